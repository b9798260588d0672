/*
 * Keeps the list of known computers and turns a computer's name into an IPv4 address.
 * RefreshNames() rebuilds the list from the setting and then from the stations heard, passing each
 * through add(), which drops duplicates and sets this computer apart. GetIPAddress() answers from
 * the addresses that rebuild left behind before it asks for a look-up. Stations noted by
 * NoteStation() go into one list shared by the whole program and reach an object's ComputerNames
 * only at its next RefreshNames().
 */
#include "platform/net/getlaninfo.h"

#include "platform/net/sockets.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>

#include <vector>

namespace {

struct HeardStation {
    QString name;
    QString address;
};

// The stations heard, in the order first heard.
std::vector<HeardStation>& heardStations()
{
    static std::vector<HeardStation> stations;
    return stations;
}

QString firstIPv4(const QHostInfo& info)
{
    // An IPv4 address mapped into IPv6 passes too; building it anew from its 32 bits gives the
    // dotted form.
    for (const QHostAddress& address : info.addresses()) {
        bool isIPv4 = false;
        address.toIPv4Address(&isIPv4);
        if (isIPv4)
            return QHostAddress(address.toIPv4Address()).toString();
    }
    return {};
}

QHostInfo lookUp(const QString& name)
{
    return TGetLanInfo::LookUpHost ? TGetLanInfo::LookUpHost(name) : QHostInfo::fromName(name);
}

}  // namespace

namespace net {

QString localComputerName()
{
    const QString configured = settings::UserSettings().readString(QStringLiteral("ComputerName")).trimmed();
    // The cut applies to both sources: "reception-desk-12" becomes "reception-desk-".
    return (configured.isEmpty() ? QHostInfo::localHostName() : configured).left(15);
}

}  // namespace net

TGetLanInfo::TGetLanInfo()
    : LocalComputerName(net::localComputerName()),
      LocalUserName(qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")))
{
}

QString TGetLanInfo::bareName(const QString& computer)
{
    QString name = computer.trimmed();
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return name;
}

bool TGetLanInfo::IsLocalMachine(const QString& computer) const
{
    return bareName(computer).compare(LocalComputerName, Qt::CaseInsensitive) == 0;
}

// The first entry for a name wins, whatever its case, so an address from the setting stands before
// the one a station was heard from. The key is stored before the local check, so addressKnown()
// finds this computer's given address too, although it is not listed.
void TGetLanInfo::add(const QString& name, const QString& address)
{
    const QString key = name.toUpper();
    if (name.isEmpty() || addresses_.count(key))
        return;
    addresses_[key] = address;
    if (IsLocalMachine(name)) {
        LocalIPAddress = address.isEmpty() ? firstIPv4(lookUp(name)) : address;
        return;
    }
    ComputerNames << (ShowFullName ? QStringLiteral("\\\\") + name : name);
}

void TGetLanInfo::RefreshNames()
{
    if (OnBeforeGetNames)
        OnBeforeGetNames();
    ComputerNames.clear();
    addresses_.clear();
    LocalIPAddress.clear();
    const QString listed = settings::UserSettings().readString(QStringLiteral("LanComputers"));
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString& entry : listed.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const QString name = bareName(equals < 0 ? entry : entry.left(equals));
        const QString address = equals < 0 ? QString() : entry.mid(equals + 1).trimmed();
        // Text that is no address is dropped but the name stays, to be looked up when its address
        // is asked for.
        add(name, QHostAddress(address).isNull() ? QString() : address);
    }
    for (const HeardStation& station : heardStations())
        add(station.name, station.address);
    if (OnAfterGetNames)
        OnAfterGetNames();
}

QString TGetLanInfo::addressKnown(const QString& computer) const
{
    const auto found = addresses_.find(bareName(computer).toUpper());
    return found != addresses_.end() ? found->second : QString();
}

QString TGetLanInfo::GetIPAddress(const QString& computer) const
{
    if (const QString known = addressKnown(computer); !known.isEmpty())
        return known;
    const QString name = bareName(computer);
    if (const QHostAddress given(name); given.protocol() == QAbstractSocket::IPv4Protocol)
        return given.toString();
    const QHostInfo found = lookUp(name);
    if (const QString address = firstIPv4(found); !address.isEmpty())
        return address;
    // A look-up that succeeded without any IPv4 address is reported as 11004, a failed one as
    // 11001.
    const int number = found.error() == QHostInfo::NoError ? 11004 : 11001;
    ui::dialogs().message(name + QStringLiteral(": ") + net::socketErrorText(number));
    return {};
}

void TGetLanInfo::NoteStation(const QString& name, const QHostAddress& address)
{
    if (name.isEmpty())
        return;
    bool isIPv4 = false;
    const QHostAddress v4(address.toIPv4Address(&isIPv4));
    const QString dotted = isIPv4 ? v4.toString() : address.toString();
    for (HeardStation& station : heardStations()) {
        if (station.name.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the address is replaced, so the station keeps its place and the spelling first
            // heard.
            station.address = dotted;
            return;
        }
    }
    heardStations().push_back({name, dotted});
}

void TGetLanInfo::ForgetStations() { heardStations().clear(); }
