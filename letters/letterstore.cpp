/*
 * Records a saved letter as a LETTER row and later finds its file on disk. recordLetter works
 * inside the transaction handed to it, while findLetterFile needs no database: it tries up to four
 * paths in turn through existing() and takes the first that is there.
 */
#include "letters/letterstore.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>

namespace letters {

namespace {

// `path` as it exists, its last part matched without regard to letter case;
// empty when there is no such file.
QString existing(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // The exact name goes first: it saves listing the folder and wins when two files differ only
    // in letter case.
    if (info.isFile())
        return info.absoluteFilePath();
    const QDir folder = info.dir();
    if (!folder.exists())
        return {};
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return folder.absoluteFilePath(entry);
    }
    return {};
}

}  // namespace

void recordLetter(db::Transaction& transaction, int account, const QString& fileName, const QString& title)
{
    db::Query insert(transaction.connection(), &transaction);
    insert.setSQL(QStringLiteral(
        "insert into letter(accnumber,filename,descriptio) values(:accnumber, :filename,:descriptio)"));
    db::TransactionScope scope(transaction);  // a failure rolls back and is thrown on
    insert.setParam(QStringLiteral("accnumber"), account);
    insert.setParam(QStringLiteral("filename"), fileName);
    insert.setParam(QStringLiteral("descriptio"), title);
    insert.execSQL();
    scope.commit();
}

QString fileNamePart(const QString& stored)
{
    // lastIndexOf answers -1 for a missing separator, so a bare name comes back whole. In
    // "D:\Letters\a.rtf" the last one is at 10, and mid(11) gives "a.rtf".
    const qsizetype slash = std::max(stored.lastIndexOf(u'\\'), stored.lastIndexOf(u'/'));
    return stored.mid(slash + 1);
}

QString findLetterFile(const QString& stored, const QString& lettersFolder)
{
    const QString name = fileNamePart(stored);
    const QString inFolder = lettersFolder.isEmpty() || name.isEmpty() ? QString() : QDir(lettersFolder).filePath(name);
    const QString rtf = QStringLiteral(".RTF");
    // For "X:\Old\smith" and the folder "/letters" the order is "X:\Old\smith", "/letters/smith",
    // then both with ".RTF". Empty candidates fall through, as existing() answers empty for them.
    for (const QString& candidate : {stored, inFolder, stored.isEmpty() ? QString() : stored + rtf,
                                     inFolder.isEmpty() ? QString() : inFolder + rtf}) {
        const QString found = existing(candidate);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace letters
