/*
 * Builds the strings that name a practice database, turns them into what the database layer opens,
 * and judges names and errors for the login. A login choice becomes a string in connectionString.
 * Before connecting, reachableDatabaseName keeps or strips its "localhost:" prefix by a per-user
 * setting. The functions keep no state between calls: settings are read at each call, and the
 * strings carry everything else.
 */
#include "core/connection.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/settings/paths.h"
#include "platform/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <unistd.h>

namespace practice {

const QString UnavailableProtocolMessage = QStringLiteral(
    "The NETBUI and Novell SPX protocols are not available on this computer.\r"
    "Please choose TCP/IP and log in again.");

namespace {
const QString LocalhostPrefix = QStringLiteral("localhost:");
constexpr int DefaultConnectTimeout = 5;
constexpr int DefaultStatementTimeout = 30;

// Zero and negative stored values count as unset, so callers get a positive number as long as the
// fallback is one: a stored 0 or -3 with fallback 5 gives 5.
int positiveSetting(const QString& name, int fallback)
{
    const int seconds = settings::UserSettings().readInt(name, fallback);
    return seconds > 0 ? seconds : fallback;
}

QString dataFile(const QString& relative) { return settings::programFile(relative); }
}  // namespace

bool isLocalServer(const QString& server)
{
    return server.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
}

QString connectionString(const QString& server, const QString& protocol, const QString& path,
                         const QString& previous)
{
    // Tested before the protocol, so a local server gets the "localhost:" form whatever protocol
    // is chosen, even one this computer lacks.
    if (isLocalServer(server))
        return LocalhostPrefix + path;
    if (protocol == TcpIp)
        return server + QLatin1Char(':') + path;
    if (protocol == NetBeui)
        return QStringLiteral("\\\\") + server + QLatin1Char('\\') + path;
    if (protocol == Spx)
        return server + QLatin1Char('@') + path;
    return previous;
}

QString swapPracticeConnectionString(const QString& fileName)
{
    return LocalhostPrefix + dataFile(QStringLiteral("DATA/") + fileName);
}

QString newPracticeFile(const QString& name)
{
    return dataFile(QStringLiteral("data/") + name + QStringLiteral(".gdb"));
}

QString newPracticeConnectionString(const QString& name)
{
    // The capitals do no harm: reachableDatabaseName matches the prefix in any letter case.
    return QStringLiteral("LOCALHOST:") + newPracticeFile(name);
}

QString reachableDatabaseName(const QString& connectionString)
{
    if (!connectionString.startsWith(LocalhostPrefix, Qt::CaseInsensitive))
        return connectionString;
    QString path = connectionString.mid(LocalhostPrefix.size());
    // A relative path holding a colon ("data:2024/x.gdb") would read as a
    // host and its path: it names a file of the program folder.
    if (QDir::isRelativePath(path) && db::Connection::isRemote(path))
        path = settings::programFile(path);
    // The prefix is cut from the input, not rebuilt, so its spelling survives: through the server
    // "LOCALHOST:/d/x.gdb" stays as it is, otherwise it becomes "/d/x.gdb".
    return localGoesThroughServer() ? connectionString.left(LocalhostPrefix.size()) + path : path;
}

bool localGoesThroughServer()
{
    return settings::UserSettings().readBool(QStringLiteral("LocalThroughServer"), false);
}

int connectTimeout() { return positiveSetting(QStringLiteral("ConnectTimeout"), DefaultConnectTimeout); }

int statementTimeout() { return positiveSetting(QStringLiteral("StatementTimeout"), DefaultStatementTimeout); }

bool serverUnreachable(const db::Error& error)
{
    constexpr intptr_t NetworkRequestFailed = 335544721;
    // What a server that accepted the connection and never answered gives at the timeout.
    constexpr intptr_t ConnectionRejected = 335544421;
    // The server's refusal of the name and password.
    constexpr intptr_t LoginRefused = 335544472;
    // The error's own code is its first; the network's codes may follow a
    // refusal that the server did send.
    if (error.hasGdsCode(LoginRefused))
        return false;
    // Only the error's first code counts here, while the refusal above is looked for among all its
    // codes.
    return error.gdsCode() == NetworkRequestFailed || error.gdsCode() == ConnectionRejected;
}

bool needsUnavailableProtocol(const QString& connectionString)
{
    if (connectionString.startsWith(QLatin1String("\\\\")))
        return true;
    const int at = connectionString.indexOf(QLatin1Char('@'));
    const int colon = connectionString.indexOf(QLatin1Char(':'));
    return at > 0 && (colon < 0 || at < colon);
}

namespace {

// Marks and embeddings that reorder text as it is shown: a name holding them
// reads differently from the file it names.
bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString practiceNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A practice name cannot be blank.\rPlease enter another name.");
    const QString refusal = QStringLiteral(
        "A practice name cannot contain \"/\", \"\\\", \":\", \"..\", control characters or text direction marks, "
        "nor start with a dot.\rPlease enter another name.");
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return refusal;
    for (const char32_t c : name.toUcs4()) {
        // Direction marks are format characters in Unicode, not control characters, so the
        // category test alone would let them through.
        if (QChar::category(c) == QChar::Other_Control || isBidiControl(c))
            return refusal;
    }
    return {};
}

bool offerFirstPractice(const QString& path)
{
    settings::UserSettings key;
    const QString saved = QStringLiteral("Current Database");
    // A saved value of spaces alone counts as none and is replaced.
    if (!key.readString(saved).trimmed().isEmpty())
        return false;
    key.writeString(saved, path);
    return true;
}

void shareWithServer(const QString& file)
{
    // An owner of -1 leaves the owner unchanged. Without a "firebird" group only the permissions
    // below are set.
    if (const group* firebird = getgrnam("firebird"))
        (void)::chown(QFile::encodeName(file).constData(), uid_t(-1), firebird->gr_gid);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

}  // namespace practice
