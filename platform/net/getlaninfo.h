#pragma once

// The computers of the practice's network, as the messaging window lists
// them. There is no network neighbourhood to enumerate here; the list holds
// the computers named in the per-user setting "LanComputers" (names separated
// by commas or semicolons, each optionally followed by "=" and its address,
// "RECEPTION=192.168.1.10; ROOM2") and, after them, the stations whose diaries
// this program has heard on the network since it started, with the address
// they were heard from. Names are looked up as host names when no address
// is given.

#include <QHostAddress>
#include <QHostInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace net {

// This computer's name as the diary's datagrams carry it: the per-user
// setting "ComputerName" when set (two stations on one computer), otherwise
// the host name; at most 15 characters.
QString localComputerName();

}  // namespace net

class TGetLanInfo {
public:
    TGetLanInfo();

    bool ShowFullName = false;  // names listed with a leading "\\"
    std::function<void()> OnBeforeGetNames;
    std::function<void()> OnAfterGetNames;
    std::function<void(int error)> OnNetworkError;

    QString LocalComputerName;
    QString LocalUserName;
    QString LocalIPAddress;
    QStringList ComputerNames;

    // Rebuilds ComputerNames (this computer is never listed; its address, when
    // it is named, goes into LocalIPAddress).
    void RefreshNames();
    // The first IPv4 address of a computer in dotted form. A name that cannot
    // be found shows why and gives an empty text.
    QString GetIPAddress(const QString& computer) const;
    bool IsLocalMachine(const QString& computer) const;

    // A station heard on the network (a diary's change record).
    static void NoteStation(const QString& name, const QHostAddress& address);
    static void ForgetStations();
    // Looks a host name up (tests answer without asking the network).
    static inline std::function<QHostInfo(const QString& name)> LookUpHost;

private:
    static QString bareName(const QString& computer);
    QString addressKnown(const QString& computer) const;
    void add(const QString& name, const QString& address);

    std::map<QString, QString> addresses_;  // upper-case name -> address given or heard
};
