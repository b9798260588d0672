#pragma once

// The other practice program's letters: in its installation every client's
// letters lie in a folder named by the client's account number, listed by
// the letter index "corres.dbf" in that folder. The letter import attaches
// each listed letter to its client where the file lies; no file is copied.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

// One letter an index lists.
struct TLetterRecord {
    qint64 account = 0;
    QDate date;
    QString title;
    QString subject;
    QString author;
    QString document;  // the letter file's full path
};

namespace parlowe {

inline const QString LetterIndexName = QStringLiteral("corres.dbf");

// The name of the folder that directly holds `path` when it reads as a
// whole number, else "ERROR".
QString AccountFromFolder(const QString& path);

// The letter indexes below the installation folder (where the program file
// lies) and nowhere else, the import's work folder left out.
QStringList findLetterIndexes(const QString& installationFolder);

// The letters of one index, attached to the account its folder names (0
// when the folder name is no number). Throws dbf::Error when the index
// cannot be read; a letter that cannot be read is told to `onLetterError`
// and left out.
QList<TLetterRecord> readLetterIndex(const QString& indexPath,
                                     const std::function<void(const QString& message)>& onLetterError);

// Records the letters in table DOCUMENTS of the practice in one transaction
// (the practice is written with forced writes by now: a commit waits for the
// disk); a letter the database refuses is told to `onInsertError` and not
// counted. Answers the number recorded.
int recordLetters(db::Connection& practice, const QList<TLetterRecord>& letters,
                  const std::function<void(const QString& message)>& onInsertError);

}  // namespace parlowe
