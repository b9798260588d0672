#pragma once

// The other practice program's data as the import wizard finds and prepares
// it: its data folder beside its program file, the work folder of copies of
// its tables (with their memo files) that the import reads instead of the
// originals, its accounts, and the wizard's summary.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace parlowe {

// One of the program's accounts: a payer that may become a group or a
// health company.
struct Account {
    QString name;
    qint64 id = 0;
};

// The data folder of an installation: the folder `dataFolderName` ("DB" or
// "db") beside the program file, found in any letter case.
QString dataFolderOf(const QString& programFile, const QString& dataFolderName);

// "kestrixback" in the data folder.
QString workFolderOf(const QString& sourceFolder);
inline const QString WorkFolderName = QStringLiteral("kestrixback");

// The table files of a folder ("*.dbf" in any letter case), in name order.
QStringList tableFiles(const QString& folder);

// Makes the work copies: every table of the source folder with its memo
// file, marked as having no production index. The original files are only
// read. Tells its steps on the banner through `say` and waits through
// `pause` as the banner asks.
class WorkCopies {
public:
    std::function<void(const QString& text)> say;
    std::function<void(int milliseconds)> pause;
    // Told each copy that could not be made (the import goes on without it).
    std::function<void(const QString& message)> onCopyFailed;

    void MakeWorkCopies(const QString& sourceFolder);
    void ResetDbfIndexFlags(const QString& workFolder);

private:
    bool copyTable(const QString& table, const QString& workFolder);
    void tell(const QString& text) const;
    void wait(int milliseconds) const;
};

// The accounts of "accounts.dbf" in the work folder, in file order. Throws
// dbf::Error when the table cannot be read.
QList<Account> readAccounts(const QString& workFolder);

// What keeps the wizard from going past its second step: the practice name
// and the data folder, empty when both will do.
QString stepTwoProblem(const QString& practiceName, const QString& sourceFolder);

// The summary shown before "Transfer", one line per item.
QStringList reportLines(const QDate& today, const QString& sourceFolder, const QString& practiceName,
                        const QStringList& groups, const QStringList& healthCompanies);

}  // namespace parlowe
