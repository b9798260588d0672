#pragma once

// Letters recorded for clients in LETTER, and finding a recorded letter's
// file again.

#include <QString>

namespace db {
class Transaction;
}

namespace letters {

// Inserts the LETTER row of a saved letter and commits `transaction`;
// rolls back and throws db::Error when the database refuses.
void recordLetter(db::Transaction& transaction, int account, const QString& fileName, const QString& title);

// The file of a recorded letter: the name as stored; the letters folder and
// the stored name's last part (a letter recorded on another computer, with
// another drive letter); each of those with ".RTF" added. Names are matched
// without regard to letter case. Empty when none of them exists.
QString findLetterFile(const QString& stored, const QString& lettersFolder);

// The last part of a stored file name, whether it was written with "\" or "/".
QString fileNamePart(const QString& stored);

}  // namespace letters
