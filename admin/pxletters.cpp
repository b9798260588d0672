/*
 * Turns the letter indexes below an installation into document rows of a practice.
 * findLetterIndexes gives the index paths, readLetterIndex makes records from one index, and
 * recordLetters inserts them in a single transaction. The account number is not read from the
 * table: it comes from the name of the folder that holds the index. A bad letter is reported
 * through a callback and left out, while an index that cannot be used at all throws.
 */
#include "admin/pxletters.h"

#include "admin/parlowesource.h"
#include "admin/rcfindfile.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"
#include "platform/settings/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace parlowe {

namespace {

QString textField(const dbf::Table& table, int index)
{
    // A negative index stands for a field the table lacks, so an optional field simply reads as
    // empty text.
    return index < 0 ? QString() : table.value(index).toString();
}

// A letter file's name as the index gives it, refused when it would lead
// out of the index's folder.
QString letterPath(const QString& folder, const QString& fileName)
{
    const QString name = fileName.trimmed();
    // Each letter must lie directly in the index's folder. "letter1.doc" is accepted, while
    // "sub/letter1.doc" and ".." are refused. The FieldError makes the caller drop this one letter
    // and go on.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        throw dbf::FieldError(QStringLiteral("the letter file \"%1\" is not a file of %2")
                                  .arg(name, QDir::toNativeSeparators(folder)));
    return settings::pathIn(folder, name);
}

}  // namespace

QString AccountFromFolder(const QString& path)
{
    // The inner call takes the folder of the file and the outer one its last part:
    // "/parlowe/1234/index.dbf" gives "1234".
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    bool whole = false;
    folder.toLongLong(&whole);
    // The text is returned as written, so "0012" stays "0012" until it is converted. A name with
    // letters, or a number too large for 64 bits, gives "ERROR".
    return whole ? folder : QStringLiteral("ERROR");
}

QStringList findLetterIndexes(const QString& installationFolder)
{
    TRCFindFile finder;
    finder.Roots = {installationFolder};
    // The work folder holds copies of tables. An index found there would give its letters a second
    // time, under a folder name that is not a number.
    finder.SkippedFolders = {WorkFolderName};
    finder.FindFiles(LetterIndexName);
    return finder.Files;
}

QList<TLetterRecord> readLetterIndex(const QString& indexPath,
                                     const std::function<void(const QString& message)>& onLetterError)
{
    const QString folder = QFileInfo(indexPath).absolutePath();
    const QString account = AccountFromFolder(indexPath);
    dbf::Table table(indexPath);
    const int date = table.fieldIndex(QStringLiteral("CORRESDATE"));
    const int title = table.fieldIndex(QStringLiteral("TITLE"));
    const int subject = table.fieldIndex(QStringLiteral("SUBJECT"));
    const int author = table.fieldIndex(QStringLiteral("AUTHOR"));
    const int file = table.fieldIndex(QStringLiteral("FILENAME"));
    // The file name is the one field a letter cannot do without; the others may be missing and
    // then stay empty.
    if (file < 0)
        throw dbf::Error(table.fileName() + QStringLiteral(": it has no field FILENAME"));
    QList<TLetterRecord> letters;
    while (table.next()) {
        try {
            TLetterRecord letter;
            // A folder without a number gives account 0, and its letters are still read and passed
            // on.
            letter.account = account == QLatin1String("ERROR") ? 0 : account.toLongLong();
            const QVariant when = date < 0 ? QVariant() : table.value(date);
            // The date field may arrive as a date with a time, of which only the day is kept. A
            // missing field leaves an invalid date.
            letter.date = when.typeId() == QMetaType::QDateTime ? when.toDateTime().date() : when.toDate();
            letter.title = textField(table, title);
            letter.subject = textField(table, subject);
            letter.author = textField(table, author);
            letter.document = letterPath(folder, table.value(file).toString());
            // Added as the last step, so a letter whose fields fail halfway never enters the list.
            letters << letter;
        } catch (const dbf::FieldError& e) {
            if (onLetterError)
                onLetterError(e.message() + QLatin1Char(' ') + table.fileName());
        }
    }
    return letters;
}

int recordLetters(db::Connection& practice, const QList<TLetterRecord>& letters,
                  const std::function<void(const QString& message)>& onInsertError)
{
    db::Transaction IBTransaction1(practice);
    db::Query IBSQL1(practice, &IBTransaction1);
    IBSQL1.setSQL(QStringLiteral(
        "insert into documents(document, documentdescription,attacheddate,accnumber, computername) "
        "values(:document, :documentdescription, :attacheddate, :accnumber, USER)"));
    int recorded = 0;
    for (const TLetterRecord& letter : letters) {
        // Started inside the loop, so an empty list opens no transaction and the function returns
        // 0 without a commit.
        IBTransaction1.ensureStarted();
        IBSQL1.setParam(QStringLiteral("document"), letter.document);
        IBSQL1.setParam(QStringLiteral("documentdescription"), letter.subject + letter.author);
        // An invalid date is stored as null.
        IBSQL1.setParam(QStringLiteral("attacheddate"), letter.date.isValid() ? QVariant(letter.date) : QVariant());
        IBSQL1.setParam(QStringLiteral("accnumber"), letter.account);
        try {
            IBSQL1.execSQL();
            // Counts only accepted inserts: ten letters of which two are refused give 8.
            ++recorded;
        } catch (const db::Error& e) {
            if (onInsertError)
                onInsertError(e.userText());
        }
    }
    // One commit covers all the letters. If it throws, the caller gets no count.
    if (IBTransaction1.active())
        IBTransaction1.commit();
    return recorded;
}

}  // namespace parlowe
