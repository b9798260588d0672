/*
 * Replaces a practice database by filling a copy of the master with its rows and exchanging the
 * two files. The calls build on each other: prepare makes the copy and opens it, pump reads the
 * live tables in one snapshot and writes them table by table, finish runs the closing steps inside
 * the copy, and swap closes both databases and exchanges them. Work holds the second connection
 * and the two transactions between these calls. Failures while copying are mostly counted in
 * errors_ and the work goes on; swap does not look at that count, so the caller has to check it
 * first.
 */
#include "admin/rebuild.h"

#include "core/datamod.h"
#include "database/schema.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace admin {

const QStringList Rebuild::MasterOwnedTables = {QStringLiteral("OUTOPTS"), QStringLiteral("OCCODES")};

namespace {

const QString TemporaryName = QStringLiteral("temp.gdb");

QString quoted(QString identifier)
{
    // A quote inside the name is doubled, so a"b becomes "a""b". Quoting also keeps the exact
    // letter case and lets reserved words serve as names.
    return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << quoted(name);
    return out.join(QStringLiteral(", "));
}

// Copies `from` to `to`, refusing to overwrite; 0 or the system's error
// code. A partial copy is removed.
int copyRefusingOverwrite(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    if (in < 0)
        return errno;
    // O_EXCL makes the test for an existing file and its creation one step. An existing target
    // gives EEXIST, which prepare turns into a message of its own, and that file is left alone
    // because the removal below is not reached.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL, 0660);
    if (out < 0) {
        // Saved before the close, which may set errno itself.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (ssize_t got; (got = ::read(in, buffer.data(), size_t(buffer.size()))) != 0;) {
        if (got < 0) {
            error = errno;
            break;
        }
        // write may take fewer bytes than offered: if 400000 of 1048576 go out first, the next
        // round offers the remaining 648576 from offset 400000.
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            put < 0 ? error = errno : done += put;
        }
        if (error)
            break;
    }
    ::close(in);
    // A delayed write failure can surface only at close, so its result counts too, but an earlier
    // error is kept as the cause.
    if (::close(out) != 0 && !error)
        error = errno;
    if (error)
        ::unlink(QFile::encodeName(to).constData());
    return error;
}

}  // namespace

// The rebuild's own connection to the new database and the transactions of
// the pump: a snapshot of the live practice (every table read as of one
// moment) and the writes into the new one.
struct Rebuild::Work {
    // Declared first and therefore destroyed last: the transaction on this connection must be gone
    // before the connection is. The reads transaction belongs to the live connection instead, so a
    // Work must not outlive that one either.
    db::Connection target;
    std::unique_ptr<db::Transaction> writes;
    std::unique_ptr<db::Transaction> reads;

    ~Work() { end(); }
    void end()
    {
        reads.reset();
        writes.reset();
    }
};

Rebuild::Rebuild(db::Connection& live, RebuildKind kind)
    : live_(live), kind_(kind), master_(settings::programFile(QStringLiteral("default/kestrixmaster.gdb")))
{
}

Rebuild::~Rebuild() = default;

QString Rebuild::liveFile() const { return DatabaseSwap::fileOnThisComputer(live_.databaseName()); }

QString Rebuild::temporaryFile() const { return DatabaseSwap::siblingFile(liveFile(), TemporaryName); }

QString Rebuild::temporaryDatabaseName() const
{
    return DatabaseSwap::siblingDatabaseName(live_.databaseName(), TemporaryName);
}

// Usable only after prepare has answered true; before that there is no work_ to take the
// connection from.
db::Connection& Rebuild::newDatabase() { return work_->target; }

db::Services Rebuild::temporaryServices() const
{
    return db::Services::forDatabase(temporaryDatabaseName(), live_.userName(), live_.password());
}

// Every error counts, but only one that comes with a table name reaches onRowError. Errors without
// a table, such as a failed read, are shown in a dialog by the callers.
void Rebuild::countError(const QString& message, const QString& table)
{
    ++errors_;
    if (!table.isEmpty() && onRowError)
        onRowError(message, table);
}

bool Rebuild::prepare()
{
    // The count runs on from here through pump and finish, so each prepare starts a fresh tally.
    errors_ = 0;
    if (liveFile().isEmpty()) {
        ui::dialogs().warning(kind_ == RebuildKind::MetadataUpdate
                                  ? QStringLiteral("Please perform all updates on the server computer")
                                  : QStringLiteral("Please perform the repair on the computer with the\r"
                                                   "Interbase Server on"));
        return false;
    }
    try {
        DatabaseSwap::refuseWhileShared(live_);
    } catch (const SwapError& e) {
        ui::dialogs().info(e.message());
        return false;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
    const QString temp = temporaryFile();
    // A leftover of an earlier run has to go first, since the copy below refuses to overwrite.
    if (QFileInfo::exists(temp) && !QFile::remove(temp)) {
        ui::dialogs().info(QStringLiteral("Unable to delete temp file"));
        return false;
    }
    // Shows the cause and then the general message, and answers false so that each failing check
    // can return it directly.
    const auto unableToCreate = [](const QString& why) {
        ui::dialogs().warning(why);
        ui::dialogs().warning(QStringLiteral("Unable to create temporary practice"));
        return false;
    };
    if (!QFileInfo::exists(master_))
        return unableToCreate(QStringLiteral("The master database cannot be found:\r") + master_);
    if (const int error = copyRefusingOverwrite(master_, temp)) {
        if (error == EEXIST)
            return unableToCreate(QStringLiteral("This file already exists!"));
        return unableToCreate(QStringLiteral("File error number %1 (%2)")
                                  .arg(error)
                                  .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    DatabaseSwap(liveFile()).matchAccess(temp);
    // The new database is scratch until it is swapped in: it is written
    // without forced writes (each commit of the copy would otherwise wait for
    // the disk) and switched back before the swap. Should the switch fail,
    // the copy is only slower.
    try {
        temporaryServices().setForcedWrites(db::Services::serverPath(temporaryDatabaseName()), false);
    } catch (const std::exception&) {
    }

    work_ = std::make_unique<Work>();
    // The same user and password as the live connection, so that login must be valid for the copy
    // as well.
    work_->target.setDatabaseName(temporaryDatabaseName());
    work_->target.setUserName(live_.userName());
    work_->target.setPassword(live_.password());
    try {
        work_->target.open();
    } catch (const std::exception& e) {
        // Dropped again, so that a failed prepare leaves no half-made Work behind.
        work_.reset();
        ui::dialogs().warning(QStringLiteral("Unable to connect to database\r") + db::errorText(e));
        return false;
    }
    // Only created here. Whoever needs it calls ensureStarted first, because each commit or
    // rollback during the pump ends it and the same object is used again.
    work_->writes = std::make_unique<db::Transaction>(work_->target);
    if (kind_ == RebuildKind::MetadataUpdate)
        setTriggers(false);
    return true;
}

// The update turns off every trigger of the new database except the
// "CHECK" ones while the rows go in, and turns the same ones on again.
void Rebuild::setTriggers(bool active)
{
    // A transaction of its own, apart from the one that carries the rows: the switch takes effect
    // for all listed triggers or, after an error, for none.
    db::Transaction ddl(work_->target);
    try {
        if (!active) {
            db::Query list(work_->target, &ddl);
            // Only triggers active at this moment are listed. One that the master holds as
            // inactive is therefore not in switchedOff_ and is not turned on at the end.
            list.setSQL(QStringLiteral(
                "select trim(rdb$trigger_name) from rdb$triggers "
                "where coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$trigger_inactive, 0) = 0 "
                "and rdb$trigger_name not starting with 'CHECK' order by 1"));
            list.open();
            // Filled only when switching off; the later call with true relies on this list being
            // unchanged.
            switchedOff_.clear();
            for (; !list.eof(); list.next())
                switchedOff_ << list.fieldAt(0).asString();
            list.close();
        }
        db::Query alter(work_->target, &ddl);
        for (const QString& trigger : switchedOff_) {
            alter.setSQL(QStringLiteral("alter trigger %1 %2")
                             .arg(quoted(trigger), active ? QStringLiteral("active") : QStringLiteral("inactive")));
            alter.execSQL();
        }
        ddl.commit();
    } catch (const std::exception& e) {
        ddl.rollback();
        ui::dialogs().info(db::errorText(e));
        // Counted only when switching on, which makes finish answer false.
        if (active)
            countError(db::errorText(e));
    }
}

QStringList Rebuild::tables(db::Connection& connection, db::Transaction& transaction) const
{
    db::Query list(connection, &transaction);
    // Views are left out by their stored definition, and relation type 0 keeps only ordinary
    // persistent tables, not external, monitoring or temporary ones. The names are trimmed because
    // the system tables may pad them with blanks, which would end up inside the quotes later.
    list.setSQL(QStringLiteral(
        "select trim(rdb$relation_name) from rdb$relations "
        "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
        "and coalesce(rdb$relation_type, 0) = 0 order by 1"));
    QStringList names;
    for (list.open(); !list.eof(); list.next())
        names << list.fieldAt(0).asString();
    return names;
}

QList<Rebuild::Column> Rebuild::columns(db::Connection& connection, db::Transaction& transaction,
                                        const QString& table) const
{
    db::Query list(connection, &transaction);
    // Whether a column is computed is stored with its domain in rdb$fields, hence the join.
    // Sorting by name gives an order that does not depend on the column positions, which may
    // differ between the two databases.
    list.setSQL(QStringLiteral(
        "select trim(rf.rdb$field_name), iif(f.rdb$computed_blr is null, 0, 1) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :TABLE_NAME order by 1"));
    list.setParam(QStringLiteral("TABLE_NAME"), table);
    QList<Column> found;
    for (list.open(); !list.eof(); list.next())
        found.append({list.fieldAt(0).asString(), list.fieldAt(1).asInteger() != 0});
    return found;
}

// The update copies the new structure's columns that the old one has; the
// repair copies the live table's own. Computed columns are never written.
QStringList Rebuild::columnsToCopy(const QString& table)
{
    // Read inside the pump's snapshot, so the columns match the rows copied later.
    const QList<Column> liveColumns = columns(live_, *work_->reads, table);
    const auto writable = [](const Column& c) { return !c.computed && !schema::isComputedColumn(c.name); };
    QStringList names;
    if (kind_ == RebuildKind::DataRepair) {
        for (const Column& c : liveColumns) {
            if (writable(c))
                names << c.name;
        }
        return names;
    }
    // With A, B and C in the live table and A, C and D in the new one, A and C are copied; B is
    // dropped and D is left to the new structure's default. No shared column gives an empty list,
    // and pump passes over the table.
    QStringList liveNames;
    for (const Column& c : liveColumns)
        liveNames << c.name;
    work_->writes->ensureStarted();
    for (const Column& c : columns(work_->target, *work_->writes, table)) {
        if (writable(c) && liveNames.contains(c.name))
            names << c.name;
    }
    return names;
}

// The repair leaves the master's outcome codes and options when the master
// brings its own; a master without them takes the practice's rows.
bool Rebuild::skipTable(const QString& table)
{
    if (kind_ != RebuildKind::DataRepair || !MasterOwnedTables.contains(table, Qt::CaseInsensitive))
        return false;
    // The count is taken through the writing transaction, which the commit after the previous
    // table has ended.
    work_->writes->ensureStarted();
    db::Query rows(work_->target, work_->writes.get());
    rows.setSQL(QStringLiteral("select count(*) from %1").arg(quoted(table)));
    rows.open();
    return rows.fieldAt(0).asInteger() > 0;
}

int Rebuild::pump()
{
    // Reads run in a read-only snapshot, so rows changed by the live practice during a long copy
    // cannot leave tables that disagree with each other.
    work_->reads = std::make_unique<db::Transaction>(live_);
    work_->reads->setIsolation(db::Transaction::Isolation::Snapshot);
    work_->reads->setReadOnly(true);
    PumpStatus status;
    try {
        work_->reads->start();
        const QStringList names = tables(live_, *work_->reads);
        status.tableCount = int(names.size());
        for (const QString& table : names) {
            ++status.tableNumber;
            status.table = table;
            status.tableRows = status.tableRowsDone = 0;
            if (skipTable(table))
                continue;
            status.columns = columnsToCopy(table);
            if (status.columns.isEmpty())
                continue;  // a table the new structure no longer has
            pumpTable(table, status.columns, status);
            // The stamp uses a transaction of its own, which cannot see CONFIG rows that are not
            // yet committed. So it has to follow a successful commit of that table.
            if (commitTarget(table) && kind_ == RebuildKind::MetadataUpdate &&
                table.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0)
                stampVersion();
        }
    } catch (const std::exception& e) {
        // Reached when something outside the copying of rows fails, such as listing the tables or
        // columns. The remaining tables are not tried.
        ui::dialogs().info(db::errorText(e));
        countError(db::errorText(e));
    }
    try {
        work_->reads->rollback();
    } catch (const std::exception&) {
        // Only reads were done.
    }
    // The total since prepare, not the errors of this call alone.
    return errors_;
}

void Rebuild::pumpTable(const QString& table, const QStringList& columns, PumpStatus& status)
{
    db::Query source(live_, work_->reads.get());
    db::Query target(work_->target, work_->writes.get());
    QStringList params;
    // Parameters are numbered, so column names with unusual characters never have to serve as
    // parameter names. Columns A and B of table T give: insert into "T" ("A", "B") values (:P1,
    // :P2).
    for (int i = 1; i <= columns.size(); ++i)
        params << QStringLiteral("P%1").arg(i);
    target.setSQL(QStringLiteral("insert into %1 (%2) values (:%3)")
                      .arg(quoted(table), quotedList(columns), params.join(QStringLiteral(", :"))));
    try {
        // Counted beforehand only for the progress display; the loop below ends by eof, not by
        // this number.
        source.setSQL(QStringLiteral("select count(*) from %1").arg(quoted(table)));
        source.open();
        status.tableRows = source.fieldAt(0).asInteger();
        source.close();
        // One row held at a time, however big the table.
        source.setForwardOnly(true);
        source.setSQL(QStringLiteral("select %1 from %2").arg(quotedList(columns), quoted(table)));
        source.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        countError(db::errorText(e));
        return;
    }
    int sinceCommit = 0;
    for (;;) {
        // A failure to read ends this table, since the cursor cannot be relied on afterwards,
        // while a failure to write a row costs that row and the loop goes on.
        try {
            if (source.eof())
                break;
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
            countError(db::errorText(e));
            return;
        }
        try {
            for (int i = 0; i < columns.size(); ++i)
                target.setParam(params[i], source.fieldAt(i).value());
            // Needed for each row: a commit or rollback in the previous round has ended the
            // transaction.
            work_->writes->ensureStarted();
            target.execSQL();
            ++sinceCommit;
        } catch (const std::exception& e) {
            // The rows since the last commit go with it; the error stops the swap anyway.
            try {
                work_->writes->rollback();
            } catch (const std::exception&) {
            }
            // In a repair, rows 1 to 500 are committed together. If row 730 fails, rows 501 to 729
            // are lost with it, and the count starts again so that the next commit comes after row
            // 1230. An update has no commits in between, so there a failed row takes all earlier
            // rows of its table along.
            sinceCommit = 0;
            countError(db::errorText(e), table);
        }
        ++status.tableRowsDone;
        // Failed rows are included, so the bars reach the end even when rows are refused.
        ++status.rowsTried;
        if (onProgress)
            onProgress(status);
        if (kind_ == RebuildKind::DataRepair && sinceCommit >= RepairCommitRows) {
            commitTarget(table);
            sinceCommit = 0;
        }
        try {
            source.next();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
            countError(db::errorText(e));
            return;
        }
    }
}

bool Rebuild::commitTarget(const QString& table)
{
    // Nothing open counts as success. This happens in a repair when a table is empty or when its
    // last row has just completed a batch, for example the 1000th.
    if (!work_->writes->active())
        return true;
    try {
        work_->writes->commit();
        return true;
    } catch (const std::exception& e) {
        try {
            work_->writes->rollback();
        } catch (const std::exception&) {
        }
        // One failed commit is one error, however many rows it held.
        countError(db::errorText(e), table);
        return false;
    }
}

void Rebuild::stampVersion()
{
    db::Transaction stamp(work_->target);
    try {
        db::Query update(work_->target, &stamp);
        // There is no condition, so every row of CONFIG gets the program's version, replacing the
        // one copied from the old practice.
        update.setSQL(QStringLiteral("update config set ver = :VER"));
        update.setParam(QStringLiteral("VER"), TDataModule2::ProgramVersion);
        update.execSQL();
        stamp.commit();
    } catch (const std::exception& e) {
        stamp.rollback();
        ui::dialogs().info(db::errorText(e));
        countError(db::errorText(e));
    }
}

bool Rebuild::finish()
{
    // Only errors added from here on decide the answer; those of the pump stay in errors_ without
    // making this call fail.
    const int before = errors_;
    db::Transaction resetgens(work_->target);
    try {
        db::Query run(work_->target, &resetgens);
        run.setSQL(QStringLiteral("execute procedure resetgens"));
        run.execSQL();
        resetgens.commit();
    } catch (const std::exception& e) {
        resetgens.rollback();
        ui::dialogs().info(db::errorText(e));
        countError(db::errorText(e));
    }
    // Done even after resetgens has failed, so the new database does not stay with its triggers
    // off for that reason.
    if (kind_ == RebuildKind::MetadataUpdate)
        setTriggers(true);
    return errors_ == before;
}

bool Rebuild::swap()
{
    try {
        // Asked again although prepare did so, because another station may have attached during
        // the copy.
        DatabaseSwap::refuseWhileShared(live_);
    } catch (const std::exception& e) {
        ui::dialogs().info(dynamic_cast<const SwapError*>(&e) ? static_cast<const SwapError&>(e).message()
                                                              : db::errorText(e));
        return false;
    }
    // The transactions end before their connections close; one of them reads from the live
    // database, which is closed further down.
    work_->end();
    try {
        work_->target.close();
        // Up to here a failure leaves the live connection open and its file in place, so the
        // method can simply answer false.
        temporaryServices().setForcedWrites(db::Services::serverPath(temporaryDatabaseName()), true);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
    try {
        live_.close();
    } catch (const std::exception& e) {
        // The attachment is gone whatever the last commit did; say so.
        ui::dialogs().info(db::errorText(e));
    }
    DatabaseSwap files(liveFile());
    files.onStep = onSwapStep;
    bool swapped = false;
    try {
        // The new file gets the live file's access rights while that file is still there to copy
        // them from.
        files.matchAccess(temporaryFile());
        files.replaceWith(temporaryFile());
        swapped = true;
    } catch (const SwapError& e) {
        ui::dialogs().info(e.message());
    }
    try {
        // Runs after a refused swap as well, so the program gets its database back either way. A
        // failure here is shown but does not change the answer, which tells only about the files.
        reconnect ? reconnect() : live_.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    if (!files.notice().isEmpty())
        ui::dialogs().info(files.notice());
    return swapped;
}

}  // namespace admin
