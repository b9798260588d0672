#pragma once

// The open-file request another station sends on UDP port 5545:
// "ccFILENAME" ... "^" path "*" computer name.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

struct OpenFileRequest {
    QString path;
    QString computer;
};

// The request in a datagram, or nothing when the datagram is not one
// ("ccFILENAME" missing, or "^" and "*" missing or out of order).
std::optional<OpenFileRequest> parseOpenFileRequest(const QByteArray& datagram);

// This computer's name as requests name it (at most 15 characters).
QString thisComputerName();

// Why a requested file is not opened (empty when it may be), in the words
// of the request's messages: only an existing regular file that a user would
// open is handed to the desktop; never a program, a launcher (".desktop") or
// a script, whatever its name says.
QString openFileRefusal(const QString& path);

// Where the single-instance listener binds, from the settings
// "SingleInstanceAddress" and "SingleInstancePort" (nothing when unset).
// Unset, it is every interface on port 5545. A value that does not parse
// never widens or wraps: an address falls back to this computer alone
// (127.0.0.1), a port to 5545; each fallback adds a warning.
struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
    QStringList warnings;
};
ListenAddress singleInstanceAddress(const std::optional<QString>& address, const std::optional<QString>& port);
