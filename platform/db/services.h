#pragma once

// The database server's services: its users, backup, restore, validation and
// the databases it has open.
//
// A Services object says where the services run and who uses them: this
// process's own engine (no host: the practice opened as a bare path), or the
// Firebird server on a host over TCP. Each call attaches to the service
// manager with the login's user name and password, does one job and detaches.
//
// A job that fails throws db::Error with the server's own text; that includes
// a failure the service only reports once its output has ended, so a call
// that returns has succeeded. Long jobs stream their verbose lines to a
// ServiceOutput as they come; its keepGoing can stop the job, which then
// throws ServiceCancelled.

#include "platform/db/error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db {

class Connection;

namespace restorehelper {
int helperMain();
}

// A user of the server's security database.
struct ServerUser {
    QString userName;  // as the server keeps it (upper case)
    QString firstName;
    QString middleName;
    QString lastName;
};

// Where the output of a long job goes.
struct ServiceOutput {
    // Each line the service writes, as it comes.
    std::function<void(const QString& line)> line;
    // Asked after each line and at least once a second while the service is
    // silent (a good place to process pending events); false stops the job.
    std::function<bool()> keepGoing;
};

// A job stopped by its ServiceOutput's keepGoing.
class ServiceCancelled : public Error {
public:
    ServiceCancelled();
};

struct BackupOptions {
    QString database;    // the practice's path as the server sees it
    QString backupFile;  // the backup file as the server sees it
    bool ignoreChecksums = false;
    bool ignoreLimbo = false;
    bool noGarbageCollection = false;
    bool verbose = true;
};

struct RestoreOptions {
    QString backupFile;  // as the server sees it
    QString database;    // the database to write, as the server sees it
    // Replace a database of that name; otherwise create it, refusing an
    // existing file.
    bool replace = false;
    bool useAllSpace = true;
    int pageBuffers = 3000;
    int pageSize = 8192;
    bool verbose = true;
};

// What a validation does. The engine cannot check without validating, so
// `checkOnly` validates without repairing whatever else is asked.
struct ValidationOptions {
    bool listLimboTransactions = false;
    bool checkOnly = true;
    bool ignoreChecksum = false;
    bool killShadows = false;
    bool mend = false;
    bool sweep = false;
    bool validate = false;
    bool full = false;
};

// The databases the server (or this process's engine) has open.
struct DatabasesInUse {
    int attachments = 0;  // attachments to all of them together
    QStringList databases;
};

class Services {
public:
    // `host` empty: this process's own engine; otherwise the server on that
    // host ("srv", "srv/3051", "127.0.0.1").
    Services(QString host, QString userName, QString password);

    // The services of the server that holds `databaseName` (a connection's
    // database name: "host:path" or a bare path).
    static Services forDatabase(const QString& databaseName, const QString& userName, const QString& password);
    // The path part of a database name, as its server sees it.
    static QString serverPath(const QString& databaseName);

    const QString& host() const { return host_; }
    bool local() const { return host_.isEmpty(); }
    // Seconds to wait for a server that does not answer (0: the network's own wait).
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }

    // User management in the server's security database.
    std::vector<ServerUser> users() const;
    std::optional<ServerUser> user(const QString& userName) const;
    void addUser(const ServerUser& user, const QString& password) const;
    // Sets the three names (an empty one is cleared) and, when given, the password.
    void modifyUser(const ServerUser& user, const std::optional<QString>& password = std::nullopt) const;
    void deleteUser(const QString& userName) const;

    void backup(const BackupOptions& options, const ServiceOutput& output = {}) const;
    // With this process's engine the restore runs in a helper process of
    // its own (restorehelper.h), where a damaged backup file that crashes
    // the engine cannot take the program down: that is a failed restore.
    void restore(const RestoreOptions& options, const ServiceOutput& output = {}) const;
    void validate(const QString& database, const ValidationOptions& options, const ServiceOutput& output = {}) const;
    // Forced writes on `database` (a path as the server sees it): on, each
    // page is on disk when the write returns; off, the system writes it
    // when it likes. For a scratch database that nobody attaches while it
    // is switched.
    void setForcedWrites(const QString& database, bool on) const;

    DatabasesInUse databasesInUse() const;
    // Whether the server has `database` (a path as the server sees it) open.
    bool inUse(const QString& database) const;

private:
    // Where a job on the security database runs, and who asks for it.
    struct Login {
        QString host, userName, password;
        int connectTimeout;
    };
    Login login() const { return {host_, userName_, password_, connectTimeout_}; }

    // The restore in the engine of this process or of the server: what the
    // helper process runs.
    friend int restorehelper::helperMain();
    void restoreHere(const RestoreOptions& options, const ServiceOutput& output) const;
    void checkRestoreFinished(const RestoreOptions& options) const;

    QString host_;
    QString userName_;
    QString password_;
    int connectTimeout_ = 0;
};

// Attachments to the database of `connection` other than its own (other
// stations, other windows). Counts only what the login may see: an
// administrator sees every user's attachments, another user only their own.
int otherAttachments(Connection& connection);

}  // namespace db
