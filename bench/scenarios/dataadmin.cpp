/*
 * Measures the administrator's jobs on a practice: backup, restore, repair and two kinds of
 * import, with a bare run of command-line tools or direct Firebird calls beside each one. The
 * scenarios share one temporary program folder holding a copy of the practice, so the heavy work
 * is done on that copy and not on the file given. Constructors prepare the lasting inputs, the
 * before and after hooks set up and clear away single runs, and program() and bare() hold the work
 * being compared. Clearing matters, because several steps refuse or behave differently when their
 * output file already exists.
 */
#include "bench/scenarios/dataadmin.h"

#include "admin/backupjob.h"
#include "admin/datapump.h"
#include "admin/importdatamodule.h"
#include "admin/parlowesource.h"
#include "admin/previousversion.h"
#include "admin/pxletters.h"
#include "admin/rebuild.h"
#include "admin/restorejob.h"
#include "bench/generator/parlowe.h"
#include "bench/generator/previousbackup.h"
#include "bench/scenarios/harness.h"
#include "core/datamod.h"
#include "database/schema.h"
#include "platform/archive/archive.h"
#include "platform/db/connection.h"
#include "platform/db/fbapi.h"
#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace bench {

using namespace Firebird;

namespace {

const QString User = QStringLiteral("SYSDBA");
constexpr int LetterCount = 200;
constexpr int ParloweImportClients = 20000;
// A tool run by hand that has not finished in this time has hung.
constexpr int ToolTimeoutMs = 10 * 60 * 1000;

// Makes an SQL identifier that keeps its exact spelling, with inner quotes doubled: a"b becomes
// "a""b". A quoted name is case-sensitive, so callers must pass names as the catalogue stores
// them.
QString quoted(QString identifier)
{
    return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Runs a command as an administrator would type it; throws when it fails.
void runTool(const QString& program, const QStringList& arguments)
{
    // Error output is merged into normal output so that the exception carries whatever the tool
    // printed. A program that cannot be started also ends here, because waitForFinished() then
    // returns false.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(ToolTimeoutMs);
    if (!finished)
        tool.kill();
    if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw db::Error(QStringLiteral("%1 failed: %2 %3")
                            .arg(program, tool.errorString(), QString::fromLocal8Bit(tool.readAll())));
}

// The result is ignored on purpose of use: clean-ups may name a file that a failed run did not
// make.
void removeFile(const QString& path) { QFile::remove(path); }

// A program folder of its own for the scenarios, the program pointed at it
// while it lives: the master, a copy of the practice and 200 letters that
// the copy records.
class AdminFolder {
public:
    // The old value of KESTRIX_HOME is taken before anything changes it, so the destructor can put
    // it back.
    explicit AdminFolder(const QString& practice) : previousHome_(qgetenv("KESTRIX_HOME"))
    {
        QDir root(dir_.path());
        for (const char* folder : {"default", "DATA", "letters", "backups", "bare", "daily_backups"})
            root.mkpath(QLatin1String(folder));
        if (!QFile::copy(QStringLiteral(KX_MASTER_DB), file(QStringLiteral("default/kestrixmaster.gdb"))) ||
            !QFile::copy(practice, this->practice()))
            throw db::Error(QStringLiteral("cannot copy the practice into %1").arg(dir_.path()));
        // QFile::copy carries the source's permissions over, so a read-only practice would give a
        // copy that the letters below could not be recorded in.
        QFile::setPermissions(this->practice(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The environment belongs to the whole process, so two of these folders must not be alive
        // at the same time.
        qputenv("KESTRIX_HOME", dir_.path().toUtf8());
        writeLetters();
    }
    ~AdminFolder() { qputenv("KESTRIX_HOME", previousHome_); }
    AdminFolder(const AdminFolder&) = delete;
    AdminFolder& operator=(const AdminFolder&) = delete;

    QString file(const QString& relative) const { return dir_.filePath(relative); }
    QString practice() const { return file(QStringLiteral("DATA/practice.gdb")); }
    const QStringList& letters() const { return letters_; }
    // Whole megabytes of 1024 x 1024 bytes, for scenario names: 44,040,192 bytes gives "42". A
    // missing file has size 0 and gives "0".
    static QString megabytes(const QString& file)
    {
        return QString::number(double(QFileInfo(file).size()) / (1024.0 * 1024.0), 'f', 0);
    }

private:
    // Letters of a few pages each, as the letters window saves them.
    void writeLetters()
    {
        db::Connection connection;
        pointAt(connection, practice());
        connection.open();
        db::Transaction transaction(connection);
        db::Query insert(connection, &transaction);
        // The number is worked out inside the insert. Rows of the same transaction are visible to
        // it, so with a highest letnum of 12 the 200 letters get 13 to 212, and with no letters
        // they start at 1. All of them go to the client with the lowest account number.
        insert.setSQL(QStringLiteral("insert into letter (letnum, accnumber, filename) "
                                     "values ((select coalesce(max(letnum), 0) + 1 from letter), "
                                     "(select min(accnumber) from patper), :FILENAME)"));
        for (int i = 0; i < LetterCount; ++i) {
            // The index is padded to three digits, so letter 7 is letter007.rtf. The full path
            // goes into the database as well as into letters_, which the bare backup hands to zip.
            const QString path = file(QStringLiteral("letters/letter%1.rtf").arg(i, 3, 10, QLatin1Char('0')));
            QFile letter(path);
            if (!letter.open(QIODevice::WriteOnly))
                throw db::Error(QStringLiteral("cannot write %1").arg(path));
            letter.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
            for (int line = 0; line < 300; ++line)
                letter.write(QStringLiteral("Dear client %1, your appointment %2 is confirmed.\\par\n").arg(i).arg(line).toUtf8());
            letter.write("}");
            letters_ << path;
            insert.setParam(QStringLiteral("FILENAME"), path);
            insert.execSQL();
        }
        transaction.commit();
    }

    QTemporaryDir dir_;
    QByteArray previousHome_;
    QStringList letters_;
};

// A connection to the folder's practice, opened before each program run and
// closed after it: a tool run by hand cannot open a file this process holds.
class AdminScenario : public Scenario {
public:
    explicit AdminScenario(AdminFolder& folder) : folder_(folder)
    {
        // The connection is pointed at the file but not opened, so a scenario's constructor and
        // its bare run find the practice free.
        pointAt(live_, folder.practice());
    }
    void beforeProgram() override { live_.open(); }
    void afterProgram() override { live_.close(); }

protected:
    AdminFolder& folder_;
    db::Connection live_;
};

// ---------------------------------------------------------------- A1 backup

class BackupScenario : public AdminScenario {
public:
    // The size in the name is read once here, because later scenarios and runs may change the
    // file.
    explicit BackupScenario(AdminFolder& folder)
        : AdminScenario(folder),
          name_(QStringLiteral("A1 back up a %1 MB practice: service, daily copy, ZIP with %2 letters")
                    .arg(AdminFolder::megabytes(folder.practice()))
                    .arg(LetterCount))
    {
    }
    QString name() const override { return name_; }
    // The service's backup file comes first, since both the daily copy and the archive are made
    // from it. The letters are then looked up through the job, as the program does, instead of
    // being taken from the folder's own list.
    void program() override
    {
        admin::BackupJob job(live_, QStringLiteral("localhost:") + folder_.practice(), User, QString());
        job.backUp(false, false, false, {});
        job.copyToDailyBackups(QDateTime::currentDateTime());
        archive::Writer writer(archive());
        writer.addFile(job.serverBackupFile());
        for (const QString& letter : job.letterFiles(folder_.file(QStringLiteral("letters"))).found)
            writer.addFile(letter);
        // One backup file and 200 letters must give 201 entries; any other count means the run did
        // not do the work that bare() is compared with.
        if (writer.write() != LetterCount + 1)
            throw db::Error(QStringLiteral("the backup archive misses letters"));
    }
    void afterProgram() override
    {
        AdminScenario::afterProgram();
        clearOutput();
    }
    // gbak, a copy, and zip at the same level.
    void bare() override
    {
        const QString gbk = folder_.file(QStringLiteral("bare/practice.GBK"));
        runTool(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), User, folder_.practice(), gbk});
        // QFile::copy does not overwrite, so this relies on clearOutput() having emptied the daily
        // folder after the run before.
        QFile::copy(gbk, folder_.file(QStringLiteral("daily_backups/bare.GBK")));
        // zip adds to an archive that already exists, so the archive of the previous run, the
        // program's or the bare one, must be gone by now. Both sides write to the same path.
        runTool(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-6"), archive(), gbk} + folder_.letters());
    }
    void afterBare() override
    {
        removeFile(folder_.file(QStringLiteral("bare/practice.GBK")));
        clearOutput();
    }

private:
    QString archive() const { return folder_.file(QStringLiteral("backups/practice.zip")); }
    const QString name_;
    // Run after both sides. The daily folder is emptied as a whole because the job names its own
    // copy there and this class does not know that name.
    void clearOutput()
    {
        removeFile(archive());
        removeFile(folder_.file(QStringLiteral("DATA/practice.GBK")));
        QDir daily(folder_.file(QStringLiteral("daily_backups")));
        for (const QString& copy : daily.entryList(QDir::Files))
            daily.remove(copy);
    }
};

// ---------------------------------------------------------------- A2 restore

class RestoreScenario : public AdminScenario {
public:
    // The backup file is made once, outside the measured runs, and both sides restore from it. It
    // must exist before the name is built, since the name gives its size.
    explicit RestoreScenario(AdminFolder& folder) : AdminScenario(folder)
    {
        db::Services::forDatabase(folder.practice(), User, QString()).backup({folder.practice(), backup()}, {});
        name_ = QStringLiteral("A2 restore the practice from its %1 MB backup file").arg(AdminFolder::megabytes(backup()));
    }
    QString name() const override { return name_; }
    // Restored beside the practice, swapped in, and the practice opened.
    void program() override
    {
        admin::RestoreJob job(live_, User, QString());
        job.restore(backup(), {});
        // Opening the restored practice is part of the measured work, and it leaves the connection
        // open for afterProgram() to close.
        live_.open();
    }
    void afterProgram() override
    {
        // The base class closes the connection first; then the practice.BAK beside the practice is
        // removed, so that full-sized files do not pile up from run to run.
        AdminScenario::afterProgram();
        removeFile(folder_.file(QStringLiteral("DATA/practice.BAK")));
    }
    // gbak's restore into a new file, with the program's page size and buffers.
    void bare() override
    {
        // With -c gbak creates a database and refuses to replace one, so afterBare() has to delete
        // the restored file before the next run.
        runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("8192"),
                                         QStringLiteral("-bu"), QStringLiteral("3000"), QStringLiteral("-use_all_space"),
                                         QStringLiteral("-user"), User, backup(), restored()});
    }
    void afterBare() override { removeFile(restored()); }

private:
    QString backup() const { return folder_.file(QStringLiteral("backups/practice.GBK")); }
    QString restored() const { return folder_.file(QStringLiteral("bare/restored.gdb")); }
    QString name_;
};

// ---------------------------------------------------------------- A3 repair

// Every row of `table` copied between two databases through the Firebird
// API: the select's output message is the insert's input, each blob copied
// segment by segment into a blob of the target.
void copyRows(db::Connection& from, db::Transaction& reads, db::Connection& to, db::Transaction& writes,
              const QString& table, const QStringList& columns)
{
    // Both statements list the same columns in the same order, which is what lets one message
    // layout and one buffer serve for reading and writing. Columns A and B of T give: select
    // "A","B" from "T", and insert into "T" ("A","B") values (?,?).
    QStringList names, marks;
    for (const QString& column : columns) {
        names << quoted(column);
        marks << QStringLiteral("?");
    }
    const QByteArray select =
        QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), quoted(table)).toUtf8();
    const QByteArray insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                  .toUtf8();
    db::fb::call([&](db::fb::Status* st) {
        IStatement* source = from.handle()->prepare(st, reads.handle(), 0, select.constData(), 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
        IStatement* target = to.handle()->prepare(st, writes.handle(), 0, insert.constData(), 3,
                                                  IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* row = source->getOutputMetadata(st);
        std::vector<std::pair<unsigned, unsigned>> blobs;  // value and null offsets
        for (unsigned i = 0; i < row->getCount(st); ++i) {
            // The lowest bit of a Firebird type code only says whether the value may be null. It
            // is masked off so that blob columns are found either way: 521 and 520 both count as
            // SQL_BLOB, which is 520.
            if ((row->getType(st, i) & ~1u) == SQL_BLOB)
                blobs.emplace_back(row->getOffset(st, i), row->getNullOffset(st, i));
        }
        std::vector<unsigned char> buffer(row->getMessageLength(st));
        std::vector<char> segment(32768);
        IResultSet* rows = source->openCursor(st, reads.handle(), nullptr, nullptr, row, 0);
        // Each fetch overwrites the buffer with the next row, so a row must be inserted before the
        // following one is read.
        while (rows->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
            for (const auto& [offset, nullOffset] : blobs) {
                // A null indicator other than zero means null. There is no blob to open then, and
                // the indicator itself travels on to the insert unchanged.
                if (*reinterpret_cast<const short*>(&buffer[nullOffset]))
                    continue;
                // A blob column holds an id that means something in the source database alone. The
                // contents are copied to a new blob in the target, and the new id replaces the old
                // one in the buffer before the insert uses it.
                auto* id = reinterpret_cast<ISC_QUAD*>(&buffer[offset]);
                IBlob* in = from.handle()->openBlob(st, reads.handle(), id, 0, nullptr);
                ISC_QUAD copy{};
                IBlob* out = to.handle()->createBlob(st, writes.handle(), &copy, 0, nullptr);
                unsigned got = 0;
                // RESULT_SEGMENT means the segment was larger than the buffer and more of it
                // follows, so it is data just like RESULT_OK. A segment of 40,000 bytes arrives as
                // 32,768 and then 7,232, and is written as two segments. Any other result ends the
                // blob.
                for (int result; (result = in->getSegment(st, unsigned(segment.size()), segment.data(), &got)) ==
                                     IStatus::RESULT_OK ||
                                 result == IStatus::RESULT_SEGMENT;)
                    out->putSegment(st, got, segment.data());
                in->close(st);
                // The new blob has to be closed, and so complete, before a row can refer to it.
                out->close(st);
                *id = copy;
            }
            // The select's own metadata describes the input, so the engine reads the parameters
            // from the places where the fetch put them.
            target->execute(st, writes.handle(), row, buffer.data(), nullptr, nullptr);
        }
        rows->close(st);
        row->release();
        target->free(st);
        source->free(st);
    });
}

// The master copied to `path` and written without forced writes, every row
// of `tables` read from `source` in one snapshot and inserted (one commit a
// table), the generators set, forced writes on again. `source` is opened for
// the copy and closed after it.
void copyIntoMasterCopy(db::Connection& source, const QString& path,
                        const std::vector<std::pair<QString, QStringList>>& tables)
{
    // QFile::copy fails if the path exists, so callers must have removed the copy of an earlier
    // run.
    if (!QFile::copy(QStringLiteral(KX_MASTER_DB), path))
        throw db::Error(QStringLiteral("cannot copy the master to %1").arg(path));
    const db::Services services = db::Services::forDatabase(path, User, QString());
    // Changed before the target is opened and set back after it is closed, so that the whole copy
    // runs without waiting for each page to reach the disk and the finished database has the
    // normal setting.
    services.setForcedWrites(path, false);
    db::Connection target;
    pointAt(target, path);
    target.open();
    source.open();
    // A single snapshot covers the tables from first to last, so rows that refer to each other
    // across tables are read as of the same moment.
    db::Transaction reads(source);
    reads.setIsolation(db::Transaction::Isolation::Snapshot);
    reads.setReadOnly(true);
    reads.start();
    db::Transaction writes(target);
    for (const auto& [table, columns] : tables) {
        writes.ensureStarted();
        copyRows(source, reads, target, writes, table, columns);
        writes.commit();
    }
    // The generators are set after the last table is committed, because the copied rows bring
    // their own keys and the procedure has to find them in place.
    writes.ensureStarted();
    db::Query resetgens(target, &writes);
    resetgens.setSQL(QStringLiteral("execute procedure resetgens"));
    resetgens.execSQL();
    writes.commit();
    reads.rollback();
    source.close();
    target.close();
    services.setForcedWrites(path, true);
}

// The columns of `table` that hold values (not the computed ones).
QStringList storedColumns(db::Connection& connection, db::Transaction& transaction, const QString& table)
{
    // Computed columns cannot be inserted into, so they must stay out of the list copyRows() gets.
    // The names come back sorted, which does no harm because both of its statements name their
    // columns. The table name is compared as given, without changing its case.
    db::Query columns(connection, &transaction);
    columns.setSQL(QStringLiteral(
        "select trim(rf.rdb$field_name) from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :TABLE_NAME and f.rdb$computed_blr is null order by 1"));
    columns.setParam(QStringLiteral("TABLE_NAME"), table);
    QStringList stored;
    for (columns.open(); !columns.eof(); columns.next()) {
        // The schema has its own list of computed columns, asked in addition to the catalogue's
        // mark; a column is left out if either one says so.
        if (!schema::isComputedColumn(columns.fieldAt(0).asString()))
            stored << columns.fieldAt(0).asString();
    }
    return stored;
}

class RepairScenario : public AdminScenario {
public:
    explicit RepairScenario(AdminFolder& folder) : AdminScenario(folder)
    {
        // beforeProgram() has not run yet, so the constructor opens the connection itself. It must
        // close it again, as the hooks and copyIntoMasterCopy() open it themselves.
        live_.open();
        db::Transaction transaction(live_);
        db::Query list(live_, &transaction);
        // Takes the practice's own permanent tables: system tables, views and temporary or
        // external tables are left out. The coalesce calls treat a flag that was left null as 0.
        list.setSQL(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                   "and coalesce(rdb$relation_type, 0) = 0 order by 1"));
        for (list.open(); !list.eof(); list.next()) {
            const QString table = list.fieldAt(0).asString();
            if (admin::Rebuild::MasterOwnedTables.contains(table, Qt::CaseInsensitive))
                continue;  // the repair keeps the master's rows
            tables_.emplace_back(table, storedColumns(live_, transaction, table));
            // The total is used in the scenario's name. It is counted once, here, over the same
            // tables that bare() copies.
            rows_ += count(transaction, table);
        }
        transaction.commit();
        live_.close();
    }
    QString name() const override
    {
        return QStringLiteral("A3 repair: %1 rows into a fresh master copy, swapped in").arg(rows_);
    }
    void program() override
    {
        admin::Rebuild repair(live_, admin::RebuildKind::DataRepair);
        // The steps depend on each other in this order, and the chain stops at the first that
        // fails, so the practice is not swapped after a pump that returned anything but 0.
        if (!(repair.prepare() && repair.pump() == 0 && repair.finish() && repair.swap()))
            throw db::Error(QStringLiteral("the repair did not replace the practice"));
    }
    void afterProgram() override
    {
        AdminScenario::afterProgram();
        removeFile(folder_.file(QStringLiteral("DATA/practice.BAK")));
    }
    // The master copied, every row read in one snapshot and inserted, the
    // generators set, forced writes on again.
    void bare() override { copyIntoMasterCopy(live_, copy(), tables_); }
    void afterBare() override { removeFile(copy()); }

private:
    QString copy() const { return folder_.file(QStringLiteral("bare/repaired.gdb")); }
    qint64 count(db::Transaction& transaction, const QString& table)
    {
        db::Query rows(live_, &transaction);
        rows.setSQL(QStringLiteral("select count(*) from %1").arg(quoted(table)));
        rows.open();
        return rows.fieldAt(0).asInteger();
    }

    std::vector<std::pair<QString, QStringList>> tables_;
    qint64 rows_ = 0;
};

// Clients in the practice, to keep the import no larger than the practice.
int clientsOf(const QString& practice)
{
    // Uses a connection of its own that is gone on return, so the file is free again for whoever
    // opens or copies it next.
    db::Connection connection;
    pointAt(connection, practice);
    connection.open();
    db::Transaction transaction(connection);
    db::Query count(connection, &transaction);
    count.setSQL(QStringLiteral("select count(*) from patper"));
    count.open();
    return int(count.fieldAt(0).asInteger());
}

// ---------------------------------------------------------------- A4 previous version

// A practice as "Create New Practice" leaves it and the first login sees it.
void makeFreshPractice(const QString& path)
{
    // Removes what an interrupted run may have left, since QFile::copy would refuse to replace it.
    removeFile(path);
    if (!QFile::copy(QStringLiteral(KX_MASTER_DB), path))
        throw db::Error(QStringLiteral("cannot copy the master to %1").arg(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db::Connection connection;
    pointAt(connection, path);
    connection.open();
    db::Transaction transaction(connection);
    db::Query config(connection, &transaction);
    // The new practice gets one settings row carrying the program's version. The bare import has
    // to take this row out again before it copies the settings.
    config.setSQL(QStringLiteral("insert into config (yearstart, ver) values (current_date, :VER)"));
    config.setParam(QStringLiteral("VER"), TDataModule2::ProgramVersion);
    config.execSQL();
    transaction.commit();
}

// The previous version's backup of the practice (written by kx-generate
// beside it) unpacked as the restorer does and pumped into a new practice
// through the pump's window, its progress painted; beside it the same rows
// copied from the practice into a new practice through the Firebird API,
// and the same statements after them.
class PreviousVersionScenario : public Scenario {
public:
    PreviousVersionScenario(AdminFolder& folder, const QString& practice) : folder_(folder)
    {
        QFile::copy(QStringLiteral(KX_PROGRAM_DIR "/tablefields.txt"), mappingFile());
        // A backup beside the practice given is used if there is one; otherwise one is written
        // from the folder's copy. A ready-made backup must belong to the same practice, or the two
        // sides would import different rows.
        backup_ = QFileInfo(practice).dir().filePath(QStringLiteral("kestrix.kxb"));
        if (!QFileInfo::exists(backup_)) {
            backup_ = folder.file(QStringLiteral("backups/kestrix.kxb"));
            writePreviousVersionBackup(folder.practice(), mappingFile(), backup_);
        }
        // The mapping is read into memory once for the bare run. The pump's window gets a fresh
        // reader of the same file for each program run.
        previousversion::MappingFile mapping(mappingFile());
        while (const auto table = mapping.next())
            tables_.push_back(*table);
        clients_ = clientsOf(folder.practice());
    }
    QString name() const override
    {
        return QStringLiteral("A4 import a previous-version practice of %1 clients: unpack, pump with its progress, "
                              "generators and flags")
            .arg(clients_);
    }
    void beforeProgram() override
    {
        makeFreshPractice(target());
        // Tables unpacked by an earlier run are cleared, so that the pump finds those of this
        // backup and no others.
        QDir(folder_.file(QStringLiteral("import"))).removeRecursively();
        QDir().mkpath(tables());
        // The pump's window is given no connection, so the program's shared one is pointed at the
        // new practice. afterProgram() closes it, which leaves it ready to be pointed again for
        // the next run.
        db::Connection& connection = DataModule2->IBDatabase1;
        pointAt(connection, target());
        connection.open();
    }
    void program() override
    {
        previousversion::unpackBackup(backup_, tables());
        TDataPumpForm window(std::make_unique<previousversion::MappingFile>(mappingFile()));
        // The folder must be set before PumpClick(), which reads the unpacked tables from it.
        window.TablesFolder = tables();
        paintNow(window);
        window.PumpClick();
        paintNow(window);
        // Both lists have to be empty, or the run imported less than the bare one. The message
        // quotes the first 300 characters of each.
        if (!window.ImportErrors->toPlainText().isEmpty() || !window.FailedTables->toPlainText().isEmpty())
            throw db::Error(QStringLiteral("the import listed errors: %1 %2")
                                .arg(window.ImportErrors->toPlainText().left(300), window.FailedTables->toPlainText().left(300)));
    }
    void afterProgram() override
    {
        // The pump's last word is its one box.
        auto* dialogs = dynamic_cast<UnattendedDialogs*>(&ui::dialogs());
        // With no unattended dialogs installed the list stays empty, and the check at the end then
        // fails the run.
        const QStringList boxes = dialogs ? dialogs->takeTexts() : QStringList();
        // Queries are closed before their connection, and the connection before its file is
        // removed. The check on the boxes comes last, so a failed run is cleared away too.
        DataModule2->CloseAllQueries();
        DataModule2->IBDatabase1.close();
        removeFile(target());
        QDir(folder_.file(QStringLiteral("import"))).removeRecursively();
        if (boxes != QStringList{QStringLiteral("You may now close this screen")})
            throw db::Error(QStringLiteral("the import showed: %1").arg(boxes.join(QStringLiteral(" | "))));
    }
    void beforeBare() override { makeFreshPractice(bareTarget()); }
    void bare() override
    {
        db::Connection source;
        pointAt(source, folder_.practice());
        source.open();
        db::Transaction reads(source);
        reads.setIsolation(db::Transaction::Isolation::Snapshot);
        reads.setReadOnly(true);
        reads.start();
        db::Connection target;
        pointAt(target, bareTarget());
        target.open();
        db::Transaction writes(target);
        for (const previousversion::TableMapping& table : tables_) {
            // The rows come from the practice itself, so the target names serve both for reading
            // and for inserting. The source names matter to the dBase files alone.
            QStringList columns;
            for (const previousversion::FieldPair& pair : table.pairs)
                columns << pair.target;
            writes.ensureStarted();
            // makeFreshPractice() has already put a settings row here. It is deleted in the same
            // transaction that copies the practice's settings, since the table would otherwise end
            // up with one row too many.
            if (table.target.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0) {
                db::Query empty(target, &writes);
                empty.setSQL(QStringLiteral("delete from config"));
                empty.execSQL();
            }
            copyRows(source, reads, target, writes, table.target, columns);
            writes.commit();
        }
        db::Query statement(target, &writes);
        // The statements run after the last table has been committed and are committed together at
        // the end.
        for (const QString& sql : previousversion::DataPump::FollowUpStatements) {
            writes.ensureStarted();
            statement.setSQL(sql);
            statement.execSQL();
        }
        writes.commit();
        reads.rollback();
    }
    void afterBare() override { removeFile(bareTarget()); }

private:
    QString mappingFile() const { return folder_.file(QStringLiteral("tablefields.txt")); }
    QString target() const { return folder_.file(QStringLiteral("DATA/imported.gdb")); }
    QString bareTarget() const { return folder_.file(QStringLiteral("bare/imported.gdb")); }
    QString tables() const { return folder_.file(QStringLiteral("import/tables")); }

    AdminFolder& folder_;
    QString backup_;
    std::vector<previousversion::TableMapping> tables_;
    qint64 clients_ = 0;
};

// ---------------------------------------------------------------- A5 import

// The other practice program's practice of `clients` clients, written by the
// generator into the folder's "parlowe" installation, imported into a new
// practice: the work copies made, the transfer, and the letter import's work
// (without its window's waits). Beside it the same rows copied through the
// Firebird API from a practice the import made before, into a fresh master
// copy, after every source row (tables and letter indexes) has been read.
class ParloweImportScenario : public Scenario {
public:
    ParloweImportScenario(AdminFolder& folder, int clients)
        : folder_(folder), installation_(folder.file(QStringLiteral("parlowe")))
    {
        ParloweSizes sizes;
        sizes.clients = clients;
        // The generator returns the groups and health companies it made. Each import needs them
        // for its choice, so this has to come before importInto().
        accounts_ = generateParlowePractice(installation_, sizes);
        name_ = QStringLiteral("A5 import the other program's practice of %L1 clients").arg(clients);
        // One import is made outside the measured runs and kept as the source of the rows that
        // bare() copies. Its columns are listed once here too.
        importInto(QStringLiteral("reference"));
        db::Connection reference;
        pointAt(reference, practice(QStringLiteral("reference")));
        reference.open();
        db::Transaction transaction(reference);
        for (const QString& table : ImportedTables)
            tables_.emplace_back(table, storedColumns(reference, transaction, table));
        transaction.commit();
    }
    QString name() const override { return name_; }
    void program() override { importInto(QStringLiteral("imported")); }
    void afterProgram() override { removeFile(practice(QStringLiteral("imported"))); }
    void bare() override
    {
        // The tables and the letter indexes, not the work copies.
        for (QDirIterator it(installation_.folder(), {QStringLiteral("*.dbf")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            // The constructor's import has already made work copies inside the installation, and
            // reading them as well would count the same rows twice. The slashes on both sides
            // match a folder of exactly that name, not a longer name that contains it.
            const QString table = it.next();
            if (!table.contains(QLatin1Char('/') + parlowe::WorkFolderName + QLatin1Char('/')))
                readEveryValue(table);
        }
        db::Connection reference;
        // Only pointed at the file; copyIntoMasterCopy() opens and closes it.
        pointAt(reference, practice(QStringLiteral("reference")));
        copyIntoMasterCopy(reference, copy(), tables_);
    }
    void afterBare() override { removeFile(copy()); }

private:
    // The tables bare() copies, in the order it copies them. A table the import fills but that is
    // not listed here would be missing from the comparison.
    static inline const QStringList ImportedTables = {
        QStringLiteral("CONFIG"),   QStringLiteral("PATPER"),   QStringLiteral("PATTREAT"), QStringLiteral("INVOICE"),
        QStringLiteral("PAYMENT"),  QStringLiteral("PHYSIO"),   QStringLiteral("GROUP_"),   QStringLiteral("HEALTHCO"),
        QStringLiteral("GP"),       QStringLiteral("CONS"),     QStringLiteral("TREAT"),    QStringLiteral("CASES"),
        QStringLiteral("TREATMENTNOTES"), QStringLiteral("TREATMENTDOCS"), QStringLiteral("DOCUMENTS")};

    QString practice(const QString& name) const { return folder_.file(QStringLiteral("DATA/%1.gdb").arg(name)); }
    QString copy() const { return folder_.file(QStringLiteral("bare/parlowe.gdb")); }

    // Does the whole import in the order its steps need: the transfer reads the work copies, and
    // the letters are recorded in the practice the transfer has made. The name decides the
    // practice's file, which afterProgram() looks for in DATA under that same name.
    void importInto(const QString& name)
    {
        parlowe::WorkCopies().MakeWorkCopies(installation_.dataFolder());
        TImportDataModule module;
        module.UserName = User;
        const parlowe::ImportChoice choice{name, parlowe::workFolderOf(installation_.dataFolder()), accounts_.groups,
                                           accounts_.healthCompanies};
        // The outcome alone is not enough: a transfer that reports success but lists failures is
        // refused as well.
        if (module.Transfer(choice) != TImportDataModule::Outcome::Imported || !module.failures().isEmpty())
            throw db::Error(QStringLiteral("the import failed: %1 %2").arg(module.problem(), module.failures().join(u' ')));
        // Records from all letter indexes are gathered first and then recorded in one call over a
        // connection of its own.
        QList<TLetterRecord> letters;
        for (const QString& index : parlowe::findLetterIndexes(installation_.folder()))
            letters += parlowe::readLetterIndex(index, {});
        db::Connection imported;
        pointAt(imported, module.practiceFile());
        imported.open();
        parlowe::recordLetters(imported, letters, {});
    }
    static void readEveryValue(const QString& path)
    {
        // The values are dropped; fetching them is the work, as it makes the bare run pay for
        // reading the source just as the import does.
        dbf::Table table(path);
        while (table.next()) {
            for (int i = 0; i < table.fields().size(); ++i)
                table.value(i);
        }
    }

    AdminFolder& folder_;
    ParloweInstallation installation_;
    ParloweAccounts accounts_;
    QString name_;
    std::vector<std::pair<QString, QStringList>> tables_;
};

}  // namespace

// The folder is declared first and so destroyed last, after the scenarios that refer to it.
// Restore and repair put a rebuilt database in place of the folder's practice, so the scenarios
// after them read that one and not the first copy.
void runDataAdminScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    AdminFolder folder(practice);
    BackupScenario backup(folder);
    run(backup);
    RestoreScenario restore(folder);
    run(restore);
    RepairScenario repair(folder);
    run(repair);
    PreviousVersionScenario previousVersion(folder, practice);
    run(previousVersion);
    // The import has at most 20,000 clients: a practice of 50,000 gives 20,000, one of 8,000 gives
    // 8,000.
    ParloweImportScenario import(folder, std::min(ParloweImportClients, clientsOf(practice)));
    run(import);
}

}  // namespace bench
