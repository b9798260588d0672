/*
 * Gets the other program's data ready and reads it: the data folder is derived from the program
 * file, MakeWorkCopies fills the work folder below it, and readAccounts then opens the accounts
 * table there. Copying must come first, because readAccounts looks in the work folder alone. A
 * table that fails to copy is reported and the loop goes on, so the work folder may be incomplete.
 * The last two functions only check and format what the wizard has gathered.
 */
#include "admin/parlowesource.h"

#include "core/common.h"
#include "core/connection.h"
#include "platform/dbf/dbf.h"
#include "platform/settings/paths.h"
#include "platform/ui/dates.h"

#include <QDir>
#include <QFileInfo>

namespace parlowe {

namespace {

constexpr int CopyFailurePauseMs = 500;
constexpr int IndexResetPauseMs = 250;

// Gives bare names, so callers put the folder in front. QDir matches patterns without regard to
// letter case unless told otherwise: "*.dbf" also finds "PATPER.DBF". A folder that does not exist
// gives an empty list.
QStringList filesIn(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                  QDir::Name | QDir::IgnoreCase);
}

// The memo files kept beside a table: its name with ".dbt" or ".fpt", in
// any letter case.
QStringList memoFilesOf(const QString& table)
{
    const QFileInfo info(table);
    // completeBaseName cuts off the last suffix only: "notes.old.dbf" gives "notes.old", where
    // baseName would give "notes" and miss the memo file.
    const QString base = info.completeBaseName();
    QStringList found;
    for (const QString& file : filesIn(info.path(), {base + QStringLiteral(".dbt"), base + QStringLiteral(".fpt")}))
        found << info.dir().filePath(file);
    return found;
}

}  // namespace

QString dataFolderOf(const QString& programFile, const QString& dataFolderName)
{
    return settings::pathIn(QFileInfo(programFile).absolutePath(), dataFolderName);
}

QString workFolderOf(const QString& sourceFolder) { return QDir(sourceFolder).filePath(WorkFolderName); }

QStringList tableFiles(const QString& folder)
{
    QStringList tables;
    for (const QString& file : filesIn(folder, {QStringLiteral("*.dbf")}))
        tables << QDir(folder).filePath(file);
    return tables;
}

void WorkCopies::tell(const QString& text) const
{
    if (say)
        say(text);
}

void WorkCopies::wait(int milliseconds) const
{
    if (pause)
        pause(milliseconds);
}

void WorkCopies::MakeWorkCopies(const QString& sourceFolder)
{
    const QString workFolder = workFolderOf(sourceFolder);
    QDir().mkpath(workFolder);
    const QStringList tables = tableFiles(sourceFolder);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        tell(QStringLiteral("Copying ") + QFileInfo(tables[i]).fileName() + QStringLiteral("..."));
        // The pause falls between tables only. If the second and third of three tables fail, it
        // waits after the second and not after the third.
        if (!copyTable(tables[i], workFolder) && i + 1 < tables.size())
            wait(CopyFailurePauseMs);
    }
    ResetDbfIndexFlags(workFolder);
}

// A table and its memo files, each replacing its copy only when whole.
bool WorkCopies::copyTable(const QString& table, const QString& workFolder)
{
    try {
        for (const QString& file : QStringList{table} + memoFilesOf(table))
            CopyFileTo(file, workFolder);
        // Reached when the table and its memo files are all copied. The first EFileError leaves
        // the loop, so later files of the same table are not tried.
        return true;
    } catch (const EFileError& e) {
        const QString message = QStringLiteral("Error while copying file: ") + e.message();
        tell(message);
        if (onCopyFailed)
            onCopyFailed(message);
        return false;
    }
}

// Changes the tables in place, so it must be given the work folder and never the source. Index
// files are not among the files copied, and a copied table that still declares one would name a
// file that is not beside it.
void WorkCopies::ResetDbfIndexFlags(const QString& workFolder)
{
    for (const QString& table : tableFiles(workFolder)) {
        tell(QStringLiteral("Resetting indeces for ") + QFileInfo(table).fileName());
        wait(IndexResetPauseMs);
        dbf::clearProductionIndex(table);
    }
}

QList<Account> readAccounts(const QString& workFolder)
{
    dbf::Table table(settings::pathIn(workFolder, QStringLiteral("ACCOUNTS.DBF")));
    const int name = table.fieldIndex(QStringLiteral("NAME"));
    const int id = table.fieldIndex(QStringLiteral("ACCOUNTID"));
    // fieldIndex gives a negative number for a missing field. Checking here makes a wrong table
    // fail once, before any row is read.
    if (name < 0 || id < 0)
        throw dbf::Error(table.fileName() + QStringLiteral(": it has no fields NAME and ACCOUNTID"));
    QList<Account> accounts;
    while (table.next()) {
        bool whole = false;
        const qint64 number = table.value(id).toLongLong(&whole);
        // A row whose ACCOUNTID does not convert to an integer, such as an empty text or "A12", is
        // passed over without a message. Duplicate numbers are kept.
        if (whole)
            accounts.append({table.value(name).toString(), number});
    }
    return accounts;
}

QString stepTwoProblem(const QString& practiceName, const QString& sourceFolder)
{
    // Tested before the name's own rules, so an unfinished step gets this message and not a
    // complaint about an empty name.
    if (practiceName.isEmpty() || sourceFolder.isEmpty())
        return QStringLiteral("Please complete step 2 and 3 before commencing");
    return practice::practiceNameProblem(practiceName);
}

QStringList reportLines(const QDate& today, const QString& sourceFolder, const QString& practiceName,
                        const QStringList& groups, const QStringList& healthCompanies)
{
    QStringList lines{QStringLiteral("Kestrix / Parlowe Data Transfer. Started ") + ui::formatDate(today),
                      QString(),
                      QStringLiteral("********************* Source Data Directory *****************"),
                      QString(),
                      QDir::toNativeSeparators(sourceFolder),
                      QString(),
                      QString(),
                      QStringLiteral("********************* Destination Practice ******************"),
                      practiceName,
                      QString(),
                      QStringLiteral("********************* Groups ********************************"),
                      QString()};
    // An empty list still keeps its heading, followed by two blank lines.
    lines << groups << QString() << QStringLiteral("********************** Health Companies *********************")
          << QString() << healthCompanies << QString()
          << QStringLiteral("*************************************************************");
    return lines;
}

}  // namespace parlowe
