/*
 * Runs administration jobs through Firebird's service manager: user accounts, backup, restore,
 * repair, write mode and the list of open databases. A job attaches, starts with a parameter block
 * whose first tag names the action, and then has its output read to the end, which is also how its
 * errors come out. Replies are tagged bytes that go through one bounds-checked reader before they
 * become users, lines or counts. User jobs try the server on this computer before the engine in
 * this process, and a local restore is handed to a helper process that calls back into the same
 * restore code.
 */
#include "platform/db/services.h"

#include "platform/db/fbapi.h"
#include "platform/db/query.h"
#include "platform/db/restorehelper.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace db {

using namespace Firebird;

namespace {

// "Database already opened with engine instance, incompatible with current".
constexpr intptr_t NoServerHere = 335544721;    // isc_network_error: nothing listens on this computer
constexpr intptr_t NoServerAnswer = 335544421;  // isc_connect_reject: nothing answered in time
// The largest reply a service query may give (its length is 16 bits).
constexpr unsigned ReplySize = 0xFFFF;
// How long one read of output waits for the service, in seconds.
constexpr unsigned char ReadTimeoutSeconds = 1;

// Integers in replies are little-endian.
qint64 readInt(const unsigned char* p, int length)
{
    // Starts at the last byte, the most significant: the bytes 2C 01 give 1, then 1 * 256 + 44 =
    // 300. Nothing extends a sign, so four bytes of FF give 4294967295, not -1.
    qint64 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

Error unreadableReply() { return Error(QStringLiteral("The database server sent a reply that could not be read.")); }

// Reads a reply of tagged items; every read is checked against the end, so a
// short or odd reply is an error, never a read past the buffer.
class ReplyReader {
public:
    ReplyReader(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

    bool atEnd() const { return p_ >= end_; }
    unsigned char tag() { return take(1)[0]; }
    qint64 number(int length) { return readInt(take(length), length); }
    // A string is a 2-byte length and then that many bytes: 03 00 61 62 63 gives "abc". A length
    // of 0 gives an empty array.
    QByteArray bytes()
    {
        const int length = int(number(2));
        return QByteArray(reinterpret_cast<const char*>(take(length)), length);
    }
    QString text() { return QString::fromUtf8(bytes()); }

private:
    const unsigned char* take(int length)
    {
        // Compares the length with what is left instead of moving the pointer first, so no pointer
        // past the end is ever formed. The position stays where it was when this throws.
        if (length < 0 || end_ - p_ < length)
            throw unreadableReply();
        const unsigned char* at = p_;
        p_ += length;
        return at;
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

// One attachment to a service manager, detached when it goes.
class ServiceAttachment {
public:
    ServiceAttachment(const QString& host, const QString& userName, const QString& password, int connectTimeout)
    {
        // The host "srv" gives "srv:service_mgr"; without a host the plain name is used.
        const QByteArray name = host.isEmpty() ? QByteArrayLiteral("service_mgr")
                                               : host.toUtf8() + QByteArrayLiteral(":service_mgr");
        fb::call([&](fb::Status* st) {
            IXpbBuilder* spb = fb::util()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            IProvider* provider = fb::master()->getDispatcher();
            // The parameter block must last until the attach call returns, and both objects must
            // go even when that call throws, so the guard frees them at the end of the lambda.
            const auto release = qScopeGuard([&] {
                provider->release();
                spb->dispose();
            });
            if (!userName.isEmpty())
                spb->insertString(st, isc_spb_user_name, userName.toUtf8().constData());
            if (!password.isEmpty())
                spb->insertString(st, isc_spb_password, password.toUtf8().constData());
            // No host means this process's engine, even with a server on this computer.
            spb->insertString(st, isc_spb_config, host.isEmpty() ? "Providers=Engine12" : "Providers=Remote");
            // A timeout of 0 or less is left out, as is one for the engine in this process, where
            // there is no network connection to wait for.
            if (!host.isEmpty() && connectTimeout > 0)
                spb->insertInt(st, isc_spb_connect_timeout, connectTimeout);
            service_ = provider->attachServiceManager(st, name.constData(), spb->getBufferLength(st),
                                                      spb->getBuffer(st));
        });
    }

    ~ServiceAttachment()
    {
        // A destructor must not let an exception out, above all while another Error is unwinding.
        // A detach that succeeds gives up the interface itself, so release() is called only when
        // it failed.
        try {
            fb::call([&](fb::Status* st) { service_->detach(st); });
        } catch (const Error&) {
            service_->release();
        }
    }

    ServiceAttachment(const ServiceAttachment&) = delete;
    ServiceAttachment& operator=(const ServiceAttachment&) = delete;

    // Starts the job the builder `fill` describes (its first tag is the action).
    template <class Fill>
    void start(Fill&& fill)
    {
        // `fill` runs before the buffer is asked for, because the length and address passed to the
        // service must describe the finished block.
        fb::call([&](fb::Status* st) {
            IXpbBuilder* spb = fb::util()->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0);
            const auto dispose = qScopeGuard([&] { spb->dispose(); });
            fill(st, spb);
            service_->start(st, spb->getBufferLength(st), spb->getBuffer(st));
        });
    }

    // One query: `send` items, one `receive` item; the reply's bytes.
    QByteArray query(const QByteArray& send, unsigned char receive)
    {
        // The whole buffer is returned, zeros after the reply included, so a reader has to stop at
        // the reply's end tag and not at the end of the array.
        QByteArray reply(int(ReplySize), '\0');
        fb::call([&](fb::Status* st) {
            service_->query(st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()), 1,
                            &receive, unsigned(reply.size()), reinterpret_cast<unsigned char*>(reply.data()));
        });
        return reply;
    }

    // Reads the job's output line by line until it ends. An error the job
    // ended with comes back from the query that finds the end, as an Error.
    void readLines(const ServiceOutput& output)
    {
        // isc_info_svc_timeout, its length (2 bytes), the seconds (4 bytes).
        const char items[] = {char(isc_info_svc_timeout), 4, 0, char(ReadTimeoutSeconds), 0, 0, 0};
        const QByteArray timed(items, sizeof items);
        for (;;) {
            // One read gives a piece of output, or an empty piece with `waiting` set once the
            // timeout has passed. The timeout is what lets `keepGoing` be asked about once a
            // second while a job is silent.
            const Chunk chunk = next(timed, isc_info_svc_line);
            if (!chunk.data.isEmpty() && output.line)
                output.line(QString::fromUtf8(chunk.data));
            // Tested before `keepGoing`, so a job that has already ended is not reported as
            // cancelled.
            if (chunk.data.isEmpty() && !chunk.waiting)
                return;
            // The throw leaves the job unread; the attachment is detached as the caller's
            // ServiceAttachment goes out of scope.
            if (output.keepGoing && !output.keepGoing())
                throw ServiceCancelled();
        }
    }

    // Reads the whole reply of a job that answers through `item` (users,
    // limbo transactions), in as many queries as it takes.
    QByteArray readAll(unsigned char item)
    {
        // The pieces are joined before anything parses them, so an item split between two queries
        // is whole again. No timeout is sent and nothing asks whether to go on, so this cannot be
        // cancelled.
        QByteArray all;
        for (;;) {
            const Chunk chunk = next({}, item);
            if (chunk.data.isEmpty() && !chunk.waiting)
                return all;
            all += chunk.data;
        }
    }

private:
    // A piece of a job's output, and whether the job is still at work
    // (an empty piece without that means the output has ended).
    struct Chunk {
        QByteArray data;
        bool waiting = false;
    };

    // A reply is the item's tag, a string, and then flags up to isc_info_end. For a line "ab" that
    // is the tag, 02 00, the two letters and the end tag.
    Chunk next(const QByteArray& send, unsigned char item)
    {
        const QByteArray reply = query(send, item);
        const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
        ReplyReader reader(data, data + reply.size());
        if (reader.tag() != item)
            throw unreadableReply();
        Chunk chunk{reader.bytes()};
        // Flags other than these two are passed over. A reply without an end tag runs the reader
        // to the end of the buffer, which throws.
        for (unsigned char flag = reader.tag(); flag != isc_info_end; flag = reader.tag()) {
            if (flag == isc_info_svc_timeout || flag == isc_info_data_not_ready)
                chunk.waiting = true;
        }
        return chunk;
    }

    IService* service_ = nullptr;
};

void insertText(fb::Status* st, IXpbBuilder* spb, unsigned char tag, const QString& text)
{
    spb->insertString(st, tag, text.toUtf8().constData());
}

// The reply is a flat run of items in which a user name opens a new record and the items after it
// belong to that user, up to the next name.
std::vector<ServerUser> parseUsers(const QByteArray& reply)
{
    std::vector<ServerUser> users;
    const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
    ReplyReader reader(data, data + reply.size());
    while (!reader.atEnd()) {
        const unsigned char tag = reader.tag();
        if (tag == isc_spb_sec_username) {
            users.push_back({reader.text(), {}, {}, {}});
            continue;
        }
        // A detail before the first user name has no record to go into, and back() on an empty
        // vector would be undefined.
        if (users.empty())
            throw unreadableReply();
        ServerUser& user = users.back();
        switch (tag) {
        case isc_spb_sec_firstname:
            user.firstName = reader.text();
            break;
        case isc_spb_sec_middlename:
            user.middleName = reader.text();
            break;
        case isc_spb_sec_lastname:
            user.lastName = reader.text();
            break;
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin:
            // The number is not kept, but its 4 bytes must be consumed or the next one would be
            // taken for a tag.
            reader.number(4);
            break;
        default:
            throw unreadableReply();
        }
    }
    return users;
}

// The lines of a limbo listing: one per transaction.
QStringList limboLines(const QByteArray& reply)
{
    QStringList lines;
    const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
    ReplyReader reader(data, data + reply.size());
    while (!reader.atEnd()) {
        // Items are told apart by tag alone and each has its own size, so an unknown tag ends the
        // parse with an error: there is no telling where the next item begins.
        switch (reader.tag()) {
        case isc_spb_single_tra_id:
        case isc_spb_multi_tra_id:
        case isc_spb_tra_id:
            // Older tags carry a 4-byte transaction number and the _64 ones carry 8 bytes; both
            // give the same line.
            lines << QStringLiteral("Transaction %1 is in limbo.").arg(reader.number(4));
            break;
        case isc_spb_single_tra_id_64:
        case isc_spb_multi_tra_id_64:
        case isc_spb_tra_id_64:
            lines << QStringLiteral("Transaction %1 is in limbo.").arg(reader.number(8));
            break;
        case isc_spb_tra_state:
        case isc_spb_tra_advise:
            // State and advice are one byte each, read as a tag just to step over them.
            reader.tag();
            break;
        case isc_spb_tra_host_site:
        case isc_spb_tra_remote_site:
        case isc_spb_tra_db_path:
            reader.bytes();
            break;
        default:
            throw unreadableReply();
        }
    }
    return lines;
}

// A job on the security database. This computer's belongs to its Firebird
// server while one runs here, so the users are reached through that server
// first: this process's engine would open the file itself whenever the
// server happened not to hold it, and keep it, and the server could then log
// no one in (nor would the engine have checked the password). Only with no
// server here, or one that cannot have it, is the file opened in this process.
template <class Login, class Fill, class Read>
void securityJob(const Login& login, Fill&& fill, Read&& read)
{
    // Each call makes its own attachment, so a second try starts from nothing. The attachment is
    // detached when the lambda returns, after `read` has taken the output.
    const auto run = [&](const QString& host) {
        ServiceAttachment service(host, login.userName, login.password, login.connectTimeout);
        service.start(fill);
        read(service);
    };
    // A host that was named is the only one tried; its failure is never answered from the users on
    // this computer.
    if (!login.host.isEmpty()) {
        run(login.host);
        return;
    }
    try {
        run(QStringLiteral("localhost"));
    } catch (const Error& e) {
        // An error with neither code goes to the caller unchanged, so that the local fallback does
        // not hide it.
        if (!e.hasGdsCode(NoServerHere) && !e.hasGdsCode(NoServerAnswer))
            throw;
        run(QString());
    }
}

// The server takes an empty user name without a word and does nothing.
void requireUserName(const QString& userName)
{
    if (userName.trimmed().isEmpty())
        throw Error(QStringLiteral("Please enter a user name."));
}

QString comparablePath(const QString& path)
{
    // An existing file is compared by its real path, with links resolved. A path that does not
    // exist on this computer is only tidied as text: "/data/../db/a.fdb" becomes "/db/a.fdb".
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(path);
}

}  // namespace

ServiceCancelled::ServiceCancelled() : Error(QStringLiteral("The operation was cancelled.")) {}

Services::Services(QString host, QString userName, QString password)
    : host_(std::move(host)), userName_(std::move(userName)), password_(std::move(password))
{
}

Services Services::forDatabase(const QString& databaseName, const QString& userName, const QString& password)
{
    // For a remote name such as "srv:/data/a.fdb" the part before the first colon, "srv", is the
    // host. A local name gives an empty host, which means this computer.
    const QString host = Connection::isRemote(databaseName) ? databaseName.section(QLatin1Char(':'), 0, 0) : QString();
    return Services(host, userName, password);
}

QString Services::serverPath(const QString& databaseName)
{
    // Takes everything after the first colon, so later colons survive: "srv:C:/a.fdb" gives
    // "C:/a.fdb" when the name counts as remote.
    return Connection::isRemote(databaseName) ? databaseName.section(QLatin1Char(':'), 1) : databaseName;
}

// With no user name in the request the service lists all the users it knows.
std::vector<ServerUser> Services::users() const
{
    std::vector<ServerUser> found;
    securityJob(
        login(),
        [](fb::Status* st, IXpbBuilder* spb) { spb->insertTag(st, isc_action_svc_display_user); },
        [&](ServiceAttachment& service) { found = parseUsers(service.readAll(isc_info_svc_get_users)); });
    return found;
}

std::optional<ServerUser> Services::user(const QString& userName) const
{
    // The name in the request narrows the listing to that user, so the first record is the answer
    // and an empty listing means there is no such user.
    std::vector<ServerUser> found;
    securityJob(
        login(),
        [&](fb::Status* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_display_user);
            insertText(st, spb, isc_spb_sec_username, userName);
        },
        [&](ServiceAttachment& service) { found = parseUsers(service.readAll(isc_info_svc_get_users)); });
    if (found.empty())
        return std::nullopt;
    return found.front();
}

void Services::addUser(const ServerUser& user, const QString& password) const
{
    // Both checks come before the job so that a missing entry costs no connection.
    requireUserName(user.userName);
    if (password.isEmpty())
        throw Error(QStringLiteral("Please enter a password for the new user."));
    // The lines are thrown away, but they must still be read to the end: that waits for the job
    // and brings out the error it ended with. The other user changes do the same.
    securityJob(
        login(),
        [&](fb::Status* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_add_user);
            insertText(st, spb, isc_spb_sec_username, user.userName);
            insertText(st, spb, isc_spb_sec_password, password);
            // Empty names are left out here, as a new user has no earlier name to overwrite.
            if (!user.firstName.isEmpty())
                insertText(st, spb, isc_spb_sec_firstname, user.firstName);
            if (!user.middleName.isEmpty())
                insertText(st, spb, isc_spb_sec_middlename, user.middleName);
            if (!user.lastName.isEmpty())
                insertText(st, spb, isc_spb_sec_lastname, user.lastName);
        },
        [](ServiceAttachment& service) { service.readLines({}); });
}

void Services::modifyUser(const ServerUser& user, const std::optional<QString>& password) const
{
    requireUserName(user.userName);
    // No value means the password stays as it is, while an empty one is refused.
    if (password && password->isEmpty())
        throw Error(QStringLiteral("Please enter a password."));
    securityJob(
        login(),
        [&](fb::Status* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_modify_user);
            insertText(st, spb, isc_spb_sec_username, user.userName);
            if (password)
                insertText(st, spb, isc_spb_sec_password, *password);
            // The names are sent even when empty, unlike in addUser, so the caller must fill in
            // all three and not just the one that changed.
            insertText(st, spb, isc_spb_sec_firstname, user.firstName);
            insertText(st, spb, isc_spb_sec_middlename, user.middleName);
            insertText(st, spb, isc_spb_sec_lastname, user.lastName);
        },
        [](ServiceAttachment& service) { service.readLines({}); });
}

void Services::deleteUser(const QString& userName) const
{
    requireUserName(userName);
    securityJob(
        login(),
        [&](fb::Status* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_delete_user);
            insertText(st, spb, isc_spb_sec_username, userName);
        },
        [](ServiceAttachment& service) { service.readLines({}); });
}


// The service that runs the job opens both files, so with a host set the paths are paths on that
// server.
void Services::backup(const BackupOptions& options, const ServiceOutput& output) const
{
    int flags = 0;
    if (options.ignoreChecksums)
        flags |= isc_spb_bkp_ignore_checksums;
    if (options.ignoreLimbo)
        flags |= isc_spb_bkp_ignore_limbo;
    if (options.noGarbageCollection)
        flags |= isc_spb_bkp_no_garbage_collect;
    // The attachment has to outlive readLines(), since the job's output can be read only through
    // it.
    ServiceAttachment service(host_, userName_, password_, connectTimeout_);
    service.start([&](fb::Status* st, IXpbBuilder* spb) {
        spb->insertTag(st, isc_action_svc_backup);
        insertText(st, spb, isc_spb_dbname, options.database);
        insertText(st, spb, isc_spb_bkp_file, options.backupFile);
        if (flags)
            spb->insertInt(st, isc_spb_options, flags);
        if (options.verbose)
            spb->insertTag(st, isc_spb_verbose);
    });
    service.readLines(output);
}

// The split is about which process reads the backup file. The helper runs restoreHere() on a
// Services without a host, so calling restore() there would start another helper instead of doing
// the work.
void Services::restore(const RestoreOptions& options, const ServiceOutput& output) const
{
    if (local())
        restorehelper::run(userName_, password_, options, output);
    else
        restoreHere(options, output);
}

void Services::restoreHere(const RestoreOptions& options, const ServiceOutput& output) const
{
    // Exactly one of replace and create is set, and the other options are added to it.
    int flags = options.replace ? isc_spb_res_replace : isc_spb_res_create;
    if (options.useAllSpace)
        flags |= isc_spb_res_use_all_space;
    ServiceAttachment service(host_, userName_, password_, connectTimeout_);
    service.start([&](fb::Status* st, IXpbBuilder* spb) {
        spb->insertTag(st, isc_action_svc_restore);
        insertText(st, spb, isc_spb_bkp_file, options.backupFile);
        insertText(st, spb, isc_spb_dbname, options.database);
        spb->insertInt(st, isc_spb_options, flags);
        // Zero or less means that no value was chosen; the item is left out and the choice stays
        // with the engine.
        if (options.pageBuffers > 0)
            spb->insertInt(st, isc_spb_res_buffers, options.pageBuffers);
        if (options.pageSize > 0)
            spb->insertInt(st, isc_spb_res_page_size, options.pageSize);
        if (options.verbose)
            spb->insertTag(st, isc_spb_verbose);
    });
    service.readLines(output);
    // Comes only after the output has ended without an error, because the check opens the new
    // database and has to find the job finished with it.
    checkRestoreFinished(options);
}

// A backup file that ends early (cut short, damaged) lets the restore job
// end without an error status, with the new database half restored and
// still shut down; only a database that came back online is restored.
void Services::checkRestoreFinished(const RestoreOptions& options) const
{
    const QString unfinished = QStringLiteral("The restore did not finish: the backup file %1 is incomplete or damaged.")
                                   .arg(options.backupFile);
    Connection restored;
    // The check takes the same route as the job: host "srv" and "/data/b.fdb" give
    // "srv:/data/b.fdb", and no host gives the bare path.
    restored.setDatabaseName(host_.isEmpty() ? options.database : host_ + QLatin1Char(':') + options.database);
    restored.setUserName(userName_);
    restored.setPassword(password_);
    restored.setConnectTimeout(connectTimeout_);
    int shutdownMode = 0;
    try {
        restored.open();
        Transaction transaction(restored);
        transaction.setReadOnly(true);
        Query mode(restored, &transaction);
        mode.setSQL(QStringLiteral("select mon$shutdown_mode from mon$database"));
        mode.open();
        shutdownMode = int(mode.fieldAt(0).asInteger());
        // Closed from the inside out: the query, the transaction it ran in, then the connection.
        // Nothing was written, so a rollback is enough.
        mode.close();
        transaction.rollback();
        restored.close();
    } catch (const Error& e) {
        // A database that cannot be opened or queried counts as unfinished too; the engine's
        // reason follows the message after a carriage return.
        throw Error(unfinished + QLatin1Char('\r') + e.message());
    }
    // Mode 0 is online, and any other value is some form of shutdown. This stands outside the try
    // block, where the catch would wrap the error and give its message twice.
    if (shutdownMode != 0)
        throw Error(unfinished);
}

void Services::setForcedWrites(const QString& database, bool on) const
{
    ServiceAttachment service(host_, userName_, password_, connectTimeout_);
    service.start([&](fb::Status* st, IXpbBuilder* spb) {
        spb->insertTag(st, isc_action_svc_properties);
        insertText(st, spb, isc_spb_dbname, database);
        // The write mode is a single byte, so it goes in as raw bytes of length 1 and not as an
        // integer. Synchronous writes are what "forced" means here.
        const unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
        spb->insertBytes(st, isc_spb_prp_write_mode, &mode, 1);
    });
    service.readLines({});
}

// Runs up to two jobs, the limbo listing first, each on an attachment of its own. An error in the
// listing stops the repair job from starting.
void Services::validate(const QString& database, const ValidationOptions& options, const ServiceOutput& output) const
{
    const auto run = [&](int flags, const auto& read) {
        ServiceAttachment service(host_, userName_, password_, connectTimeout_);
        service.start([&](fb::Status* st, IXpbBuilder* spb) {
            spb->insertTag(st, isc_action_svc_repair);
            insertText(st, spb, isc_spb_dbname, database);
            spb->insertInt(st, isc_spb_options, flags);
        });
        read(service);
    };
    // The limbo listing answers in items of its own, so it is a job apart.
    if (options.listLimboTransactions) {
        run(isc_spb_rpr_list_limbo_trans, [&](ServiceAttachment& service) {
            for (const QString& line : limboLines(service.readAll(isc_info_svc_limbo_trans))) {
                if (output.line)
                    output.line(line);
            }
        });
    }
    // Several options may ask for the same bit, which OR makes harmless: `full` alone gives full
    // and validate, and adding `validate` changes nothing.
    int flags = 0;
    if (options.checkOnly)
        flags |= isc_spb_rpr_check_db | isc_spb_rpr_validate_db;
    if (options.ignoreChecksum)
        flags |= isc_spb_rpr_ignore_checksum;
    if (options.killShadows)
        flags |= isc_spb_rpr_kill_shadows;
    if (options.mend)
        flags |= isc_spb_rpr_mend_db;
    if (options.sweep)
        flags |= isc_spb_rpr_sweep_db;
    if (options.validate)
        flags |= isc_spb_rpr_validate_db;
    if (options.full)
        flags |= isc_spb_rpr_full | isc_spb_rpr_validate_db;
    // With no repair option chosen there is no second job, so a call for the limbo listing alone
    // ends here.
    if (flags)
        run(flags, [&](ServiceAttachment& service) { service.readLines(output); });
}

// A single query answers this, with no job started and no output to read.
DatabasesInUse Services::databasesInUse() const
{
    ServiceAttachment service(host_, userName_, password_, connectTimeout_);
    const QByteArray reply = service.query({}, isc_info_svc_svr_db_info);
    const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
    ReplyReader reader(data, data + reply.size());
    if (reader.tag() != isc_info_svc_svr_db_info)
        throw unreadableReply();
    DatabasesInUse result;
    // This list has an end tag of its own, isc_info_flag_end. Stopping there keeps the unused
    // zeros of the buffer from being read as tags.
    for (unsigned char tag = reader.tag(); tag != isc_info_flag_end; tag = reader.tag()) {
        switch (tag) {
        case isc_spb_num_att:
            result.attachments = int(reader.number(4));
            break;
        case isc_spb_num_db:
            // The count of databases is read only to move past it; the names that follow are
            // collected one by one.
            reader.number(4);
            break;
        case isc_spb_dbname:
            result.databases << reader.text();
            break;
        default:
            throw unreadableReply();
        }
    }
    return result;
}

// Both sides go through comparablePath(), so a database opened through a link is still recognised.
// The list is fetched anew on each call and holds only for that moment.
bool Services::inUse(const QString& database) const
{
    const QString wanted = comparablePath(database);
    for (const QString& open : databasesInUse().databases) {
        if (comparablePath(open) == wanted)
            return true;
    }
    return false;
}

// Counts the attachments to the connection's own database, leaving out this connection and the
// engine's system ones, so 0 means no one else was there when the query ran. The read-only
// transaction is separate from any the caller has open on the connection.
int otherAttachments(Connection& connection)
{
    Transaction transaction(connection);
    transaction.setReadOnly(true);
    Query count(connection, &transaction);
    count.setSQL(QStringLiteral("select count(*) as N from mon$attachments "
                                "where mon$attachment_id <> current_connection and mon$system_flag = 0"));
    count.open();
    const int n = int(count.field(QStringLiteral("N")).asInteger());
    count.close();
    transaction.rollback();
    return n;
}

}  // namespace db
