#pragma once

// The open-file request another station sends on UDP port 5545:
// "ccFILENAME" ... "^" path "*" computer name.

#include <QByteArray>
#include <QString>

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

// Why a requested file is not opened (empty when it may be): only an
// existing regular file that is not a program is handed to the desktop.
QString openFileRefusal(const QString& path);
