#pragma once

// How a practice is named and reached: the connection strings of the login,
// Swap Practice and Create New Practice, and what this computer does with
// "localhost:" names.

#include <QString>

namespace db {
class Error;
}

namespace practice {

inline const QString TcpIp = QStringLiteral("TCP/IP");
inline const QString NetBeui = QStringLiteral("NETBUI");
inline const QString Spx = QStringLiteral("Novell SPX");

// True for "local" in any letter case: this computer.
bool isLocalServer(const QString& server);

// The login's connection string for a server, protocol and practice path;
// `previous` when no protocol is chosen.
QString connectionString(const QString& server, const QString& protocol, const QString& path,
                         const QString& previous);

// Swap Practice: a practice file of the program's data folder.
QString swapPracticeConnectionString(const QString& fileName);
// Create New Practice: the new file in the program's data folder.
QString newPracticeConnectionString(const QString& name);

// The practice file Create New Practice makes for `name`.
QString newPracticeFile(const QString& name);

// The database name a connection opens for a connection string. A
// "localhost:" name is this computer's practice: by default it is opened by
// the program's own engine (a bare path); with the per-user setting
// "LocalThroughServer" it goes through the Firebird server on this computer.
// A relative path that holds a colon names a file of the program folder,
// never a host.
QString reachableDatabaseName(const QString& connectionString);
// Whether "local" goes through the Firebird server on this computer (the
// per-user setting "LocalThroughServer") rather than the program's own engine.
bool localGoesThroughServer();

// Seconds a connection to a server may take: the per-user setting
// "ConnectTimeout", 5 when unset or not a positive number.
int connectTimeout();
// Seconds a server may take to answer a statement before the station gives
// the call up (a hung server, a pulled cable): the per-user setting
// "StatementTimeout", 30 when unset or not a positive number.
int statementTimeout();

// Whether a failed login never reached a server that answered (no server
// there, the network failed, or it never answered): the login then shows
// its could-not-connect text. Any other failure, a wrong password or an
// unknown user included, is shown in its own words.
bool serverUnreachable(const db::Error& error);

// Names that only NetBEUI or SPX could reach ("\\server\path", "server@path").
bool needsUnavailableProtocol(const QString& connectionString);
extern const QString UnavailableProtocolMessage;

// A practice name that is safe as a file name and in a connection string:
// not blank, no path separator, no ":", no "..", no control character or
// text direction mark, no leading dot. Empty text when it is safe, else the
// reason to show.
QString practiceNameProblem(const QString& name);

// Saves `path` as the user's "Current Database", which the login offers,
// unless a practice is saved already; true when it saved it. Throws
// settings::SettingsError.
bool offerFirstPractice(const QString& path);

// Lets the Firebird server's user read and write a practice file the
// program copied, when the practice is reached through the server.
void shareWithServer(const QString& file);

}  // namespace practice
