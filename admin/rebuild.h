#pragma once

// Rebuilding the connected practice into a fresh copy of the master
// database: the metadata update (brings an older practice to the current
// structure, copying the columns both structures share, and stamps the
// program's version) and the data repair (copies every row of every table).
// Both make "temp.gdb" beside the live file from the master, copy the rows
// into it over a connection of their own, finish it (generators set, triggers
// back on) and then put it in the place of the live file, keeping the old one
// as ".BAK". Any error before the swap leaves the live practice as it was.

#include "admin/databaseswap.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {
class Connection;
class Services;
class Transaction;
}

namespace admin {

enum class RebuildKind { MetadataUpdate, DataRepair };

// Where the pump is, for the windows' labels and bars.
struct PumpStatus {
    int tableCount = 0;
    int tableNumber = 0;  // from 1
    QString table;
    QStringList columns;
    qint64 tableRows = 0;
    qint64 tableRowsDone = 0;
    qint64 rowsTried = 0;  // in every table so far
};

class Rebuild {
public:
    Rebuild(db::Connection& live, RebuildKind kind);
    ~Rebuild();
    Rebuild(const Rebuild&) = delete;
    Rebuild& operator=(const Rebuild&) = delete;

    // The program folder's "default/kestrixmaster.gdb" unless set.
    void setMasterFile(const QString& file) { master_ = file; }
    const QString& masterFile() const { return master_; }
    // The practice file on this computer (empty when it lies on another).
    QString liveFile() const;
    // "temp.gdb" beside it, and the name the rebuild's connection opens it by.
    QString temporaryFile() const;
    QString temporaryDatabaseName() const;

    // Makes the temporary database from the master and connects to it. On
    // failure shows why and answers false; the live practice is untouched.
    bool prepare();
    // Copies the rows of every table of the live practice; answers the
    // number of errors (failed rows, reads and commits).
    int pump();
    // Sets the new database's generators and turns its triggers back on;
    // a failure is shown, counted, and answers false.
    bool finish();
    // Puts the new database in place of the live one: refused while another
    // station is attached; the live connection is closed for the swap and
    // opened again (by `reconnect`) whether or not the swap happened.
    // Answers whether the practice was replaced; every failure is shown.
    bool swap();

    int errorCount() const { return errors_; }
    db::Connection& newDatabase();

    // The rows of `table` go into the new database too (tests and the
    // kill tests watch them); every row tried is told to onProgress.
    std::function<void(const PumpStatus&)> onProgress;
    // A row that could not be copied: the database's message and the table.
    std::function<void(const QString& message, const QString& table)> onRowError;
    // Opens the live connection again after the swap (default: open()).
    std::function<void()> reconnect;
    // Told each step of the file swap.
    std::function<void(DatabaseSwap::Step)> onSwapStep;

    // The rows a repair commits at once.
    static constexpr int RepairCommitRows = 500;
    // Tables a repair leaves as the master holds them, when it holds rows.
    static const QStringList MasterOwnedTables;

private:
    struct Column {
        QString name;
        bool computed = false;
    };
    QStringList tables(db::Connection& connection, db::Transaction& transaction) const;
    QList<Column> columns(db::Connection& connection, db::Transaction& transaction, const QString& table) const;
    QStringList columnsToCopy(const QString& table);
    bool skipTable(const QString& table);
    void pumpTable(const QString& table, const QStringList& columns, PumpStatus& status);
    bool commitTarget(const QString& table);
    void stampVersion();
    void setTriggers(bool active);
    void countError(const QString& message, const QString& table = QString());
    db::Services temporaryServices() const;

    db::Connection& live_;
    RebuildKind kind_;
    QString master_;
    struct Work;
    std::unique_ptr<Work> work_;
    QStringList switchedOff_;  // triggers the update turned off
    int errors_ = 0;
};

}  // namespace admin
