/*
 * Carries appointment changes and short text messages between stations as UDP datagrams, and
 * spaces out the reloads asked for. A DiaryNetwork reads its settings once, while it is
 * constructed, so settings must be written before that. Each outgoing change carries the computer
 * name and database file; the receiver compares both to drop its own echoes and other practices'
 * changes before it emits changeHeard. Incoming texts wait in a queue and are shown from the event
 * loop. Send and receive failures become log lines, not exceptions for the caller.
 */
#include "diary/diarynet.h"

#include "platform/net/getlaninfo.h"
#include "platform/net/sockets.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QUdpSocket>

#include <algorithm>
#include <stdexcept>

namespace {

const QString LogFileName = QStringLiteral("NETWORKERROR.LOG");

// A host name or an IPv6 address fails the protocol test just as garbled text does, because
// QHostAddress parses literals and looks nothing up. An empty value counts as not set and falls
// back without a warning.
QHostAddress addressSetting(const settings::UserSettings& key, const QString& name, const QHostAddress& fallback)
{
    const QString text = key.readString(name).trimmed();
    if (text.isEmpty())
        return fallback;
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        qWarning().noquote() << name << "\"" + text + "\" is not an IPv4 address:" << fallback.toString() << "is used";
        return fallback;
    }
    return address;
}

quint16 portSetting(const settings::UserSettings& key, const QString& name, quint16 fallback)
{
    // Read as an int so that the range is tested before narrowing: 70000 cast straight to quint16
    // would pass as port 4464. Port 0 is refused because binding to it lets the system pick a
    // port.
    const int port = key.readInt(name, fallback);
    if (port < 1 || port > 65535) {
        qWarning().noquote() << name << port << "is not a port:" << fallback << "is used";
        return fallback;
    }
    return quint16(port);
}

// The time as the computer's long time format shows it, without a time zone.
QString longTime(const QTime& time)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes a whole word of t's with the space before it: "h:mm:ss AP t" becomes "h:mm:ss AP".
    // The word boundaries keep a t inside a longer word.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    format.remove(zone);
    return QLocale().toString(time, format.trimmed());
}

bool broadcast(QUdpSocket& socket, const net::DiaryChangeRecord& record, const DiaryNetSettings& settings)
{
    return socket.writeDatagram(net::encodeDiaryChange(record), settings.BroadcastAddress, settings.ChangePort) >= 0;
}

QString broadcastError(const QUdpSocket& socket)
{
    // Reads the socket's last error, so call it before that socket is used again.
    return QStringLiteral("BROADCAST ERROR NUMBER ") + QString::number(net::socketErrorNumber(socket.error())) +
           NetworkErrorStamp();
}

}  // namespace

DiaryNetSettings DiaryNetSettings::read()
{
    const settings::UserSettings key;
    // The member defaults serve as fallbacks, and each value is checked by itself: one bad setting
    // leaves the other three as stored.
    DiaryNetSettings s;
    s.BroadcastAddress = addressSetting(key, QStringLiteral("DiaryBroadcastAddress"), s.BroadcastAddress);
    s.MessageAddress = addressSetting(key, QStringLiteral("DiaryMessageAddress"), s.MessageAddress);
    s.ChangePort = portSetting(key, QStringLiteral("DiaryChangePort"), s.ChangePort);
    s.MessagePort = portSetting(key, QStringLiteral("DiaryMessagePort"), s.MessagePort);
    return s;
}

void DiaryNetSettings::useLoopback()
{
    settings::UserSettings key;
    key.writeString(QStringLiteral("DiaryBroadcastAddress"), QStringLiteral("127.255.255.255"));
    key.writeString(QStringLiteral("DiaryMessageAddress"), QStringLiteral("127.0.0.1"));
    // With fewer than two ports found, the stored ports stay as they are, while the loopback
    // addresses are already written.
    const std::vector<quint16> ports = net::freeLoopbackPorts(2);
    if (ports.size() == 2) {
        key.writeInt(QStringLiteral("DiaryChangePort"), ports[0]);
        key.writeInt(QStringLiteral("DiaryMessagePort"), ports[1]);
    }
}

QString DatabaseFileOf(const QString& databaseName)
{
    QString name = databaseName.trimmed();
    // The last folder separator is looked for first, so the colon of a drive letter does not
    // count. With neither separator nor colon the index is -1, and adding 1 keeps the whole name.
    const qsizetype folder = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // Without a folder a server part ends at the last ":" ("server:alias").
    name = name.mid((folder >= 0 ? folder : name.lastIndexOf(QLatin1Char(':'))) + 1);
    return name.left(net::DiaryChangeRecord::FileWidth - 1);
}

bool AcceptDiaryChange(const net::DiaryChangeRecord& record, const QString& ownFile, const QString& ownComputer)
{
    // A broadcast also reaches the station that sent it; the computer name filters that echo out.
    // It also means that two diaries on one computer ignore each other's changes.
    return record.DatabaseFile.compare(ownFile, Qt::CaseInsensitive) == 0 &&
           record.SenderComputer.compare(ownComputer, Qt::CaseInsensitive) != 0;
}

std::optional<QString> DiaryChangeNotice(const net::DiaryChangeRecord& record)
{
    // Only an update names its appointment number. A kind without words still counts as a change:
    // ReceiveDiaryChange asks for the reload with an empty notice.
    switch (record.ChangeKind) {
    case 0:
        return QStringLiteral("Appointment ") + QString::number(record.AppointmentId) + QStringLiteral(" updated by ") +
               record.SenderComputer;
    case 1:
        return QStringLiteral("Appointment deleted by ") + record.SenderComputer;
    case 2:
        return QStringLiteral("Appointment added by ") + record.SenderComputer;
    case 4:
        return QStringLiteral("Blocked period deleted by ") + record.SenderComputer;
    default:
        return std::nullopt;
    }
}

QString NetworkErrorStamp()
{
    // Taken once, so that date and time belong to the same moment even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return QLatin1Char(' ') + ui::formatDate(now.date()) + QLatin1Char(' ') + longTime(now.time());
}

void LogNetworkError(const QString& text)
{
    // The flush belongs to the test: the write may only fill a buffer, and a full disk would
    // otherwise show up when the file closes, where nothing checks it.
    QFile file(settings::programFile(LogFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
        file.write((text + QLatin1Char('\n')).toLocal8Bit()) < 0 || !file.flush())
        throw std::runtime_error(QStringLiteral("%1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())
                                     .toStdString());
}

// ---------------------------------------------------------------- the sockets

DiaryNetwork::DiaryNetwork(const QString& databaseName, QObject* parent) : QObject(parent)
{
    ChangeRecord.ChangeKind = 3;
    ChangeRecord.DatabaseFile = DatabaseFileOf(databaseName);
    NetworkPresent = net::networkPresent();
    // Both socket pointers stay null from here on, and the send and receive methods test for that,
    // so a diary without a network simply does nothing.
    if (!NetworkPresent)
        return;
    ChangeRecord.SenderComputer = net::localComputerName();
    settings_ = DiaryNetSettings::read();

    QStringList deaf;
    const auto listen = [&](QUdpSocket*& socket, const QHostAddress& address, quint16 port, const QString& what) {
        // Assigned before the bind and kept when the bind fails, because BroadcastDiaryChange can
        // still send through it.
        socket = new QUdpSocket(this);
        if (net::bindShared(*socket, address, port))
            return true;
        const int number = net::socketErrorNumber(socket->error());
        log(QStringLiteral("BIND ERROR NUMBER %1 PORT %2").arg(number).arg(port) + NetworkErrorStamp(), {});
        deaf << what.arg(port);
        return false;
    };
    // Listens on every IPv4 address, whereas the message socket binds to its configured one, so
    // that stations sharing a computer can be addressed separately.
    ChangeSocketListening = listen(ChangeSocket, QHostAddress(QHostAddress::AnyIPv4), settings_.ChangePort,
                                   QStringLiteral("changes made at other stations (UDP port %1 is in use)"));
    if (ChangeSocketListening)
        connect(ChangeSocket, &QUdpSocket::readyRead, this, &DiaryNetwork::ReceiveDiaryChange);
    MessageSocketListening = listen(MessageSocket, settings_.MessageAddress, settings_.MessagePort,
                                    QStringLiteral("LAN messages (UDP port %1 is in use)"));
    if (MessageSocketListening)
        connect(MessageSocket, &QUdpSocket::readyRead, this, &DiaryNetwork::ReceiveMessengerText);
    if (!deaf.isEmpty())
        SetupNotice = QStringLiteral("This diary cannot receive ") + deaf.join(QStringLiteral(" or ")) +
                      QStringLiteral(": see NETWORKERROR.LOG");
}

DiaryNetwork::~DiaryNetwork() { Close(); }

void DiaryNetwork::Close()
{
    for (QUdpSocket* socket : {ChangeSocket, MessageSocket}) {
        if (socket) {
            // Disconnected before closing, so that no handler of this object runs for a socket
            // being shut. The sockets are children of this object and are deleted with it, so a
            // second call does no harm.
            socket->disconnect(this);
            socket->close();
        }
    }
    ChangeSocketListening = MessageSocketListening = false;
}

void DiaryNetwork::log(const QString& text, const QString& context)
{
    try {
        LogNetworkError(text);
    } catch (const std::exception& e) {
        qWarning().noquote() << text << "(" << e.what() << ")";
        // A log that cannot be written is told once, not once a datagram.
        if (logFailureShown_)
            return;
        // Set before the box opens: its event loop may deliver another datagram whose failure
        // comes back here, and that one must not open a second box.
        logFailureShown_ = true;
        ui::dialogs().info(context + QString::fromStdString(e.what()));
    }
}

void DiaryNetwork::BroadcastDiaryChange(int kind, int appointmentId)
{
    // ChangeRecord keeps its computer and file from the constructor; only kind and number change
    // per call. A failed send is logged and not thrown, since the appointment change itself is
    // already committed.
    ChangeRecord.ChangeKind = std::uint8_t(kind);
    ChangeRecord.AppointmentId = appointmentId;
    // A socket that could not listen still sends (from a port of its own).
    if (ChangeSocket && !broadcast(*ChangeSocket, ChangeRecord, settings_))
        log(broadcastError(*ChangeSocket), QStringLiteral("Error in BroadcastNetworkMessage "));
}

void DiaryNetwork::SendOnce(const QString& databaseName, int kind, int appointmentId)
{
    if (!net::networkPresent())
        return;
    net::DiaryChangeRecord record;
    record.SenderComputer = net::localComputerName();
    record.DatabaseFile = DatabaseFileOf(databaseName);
    record.ChangeKind = std::uint8_t(kind);
    record.AppointmentId = appointmentId;
    // A temporary socket is enough for sending, as the system gives it a port on the first write.
    // Failures go to the log or the warning output, with no box.
    QUdpSocket socket;
    if (broadcast(socket, record, DiaryNetSettings::read()))
        return;
    try {
        LogNetworkError(broadcastError(socket));
    } catch (const std::exception& e) {
        qWarning().noquote() << broadcastError(socket) << "(" << e.what() << ")";
    }
}

void DiaryNetwork::ReceiveDiaryChange()
{
    // Every datagram waiting is read; a burst ends in one notice of the
    // last change and one reload request.
    constexpr int Size = net::DiaryChangeRecord::Size;
    bool heard = false;
    QString notice;
    while (ChangeSocket && ChangeSocket->hasPendingDatagrams()) {
        const qint64 pending = ChangeSocket->pendingDatagramSize();
        // At least one byte, because an empty datagram reports size 0 and must still be read to
        // leave the queue. The buffer takes the full pending size, so an overlong datagram is seen
        // as such below instead of being cut to fit.
        QByteArray datagram(int(std::clamp<qint64>(pending, 1, 65536)), '\0');
        QHostAddress from;
        const qint64 read = ChangeSocket->readDatagram(datagram.data(), datagram.size(), &from);
        const QString context = QStringLiteral("Error in BroadcastNetworkMessage ");
        if (read < 0) {
            log(QStringLiteral("Network Error  ") + QString::number(net::socketErrorNumber(ChangeSocket->error())) +
                    NetworkErrorStamp(),
                context);
            // Leaves the loop instead of going on: a failing read may leave the datagram pending,
            // and the loop would then spin on it.
            break;
        }
        if (read == 0) {
            log(QStringLiteral("The remote computer network connection has been closed while data was in transit. "
                               "Error 0") +
                    NetworkErrorStamp(),
                context);
            continue;
        }
        if (read > Size) {
            // A longer datagram does not fit the record: the read fails as
            // Windows sockets fail it, with "message too long".
            log(QStringLiteral("Network Error  10040") + NetworkErrorStamp(), context);
            continue;
        }
        if (read < Size) {
            log(QStringLiteral("Insufficient data was received from the host. Error 0") + NetworkErrorStamp(), context);
            continue;
        }
        const std::optional<net::DiaryChangeRecord> record = net::decodeDiaryChange(datagram.left(Size));
        if (!record || record->SenderComputer.isEmpty())
            continue;
        // Done before the practice is compared, so stations working on another database file are
        // noted too.
        if (record->SenderComputer.compare(ChangeRecord.SenderComputer, Qt::CaseInsensitive) != 0)
            TGetLanInfo::NoteStation(record->SenderComputer, from);
        if (!AcceptDiaryChange(*record, ChangeRecord.DatabaseFile, ChangeRecord.SenderComputer))
            continue;
        // Kept apart from the notice: a kind 2 followed by a kind 3 from the same station still
        // reads "Appointment added by" and asks for one reload.
        heard = true;
        if (const std::optional<QString> words = DiaryChangeNotice(*record))
            notice = *words;
    }
    if (heard)
        emit changeHeard(notice);
}

void DiaryNetwork::ReceiveMessengerText()
{
    while (MessageSocket && MessageSocket->hasPendingDatagrams()) {
        // Filled with zeros, so a shorter datagram is followed by zeros; whatever exceeds the
        // buffer is lost.
        QByteArray datagram(net::MessengerDatagramSize, '\0');
        if (MessageSocket->readDatagram(datagram.data(), datagram.size()) < 0)
            break;
        const QString text = net::decodeMessengerText(datagram);
        if (text.isEmpty())
            continue;
        // Sounds on arrival for each text, even while an earlier box is still up.
        QApplication::beep();
        messages_ << text;
    }
    // Shown once this handler has returned, one box at a time: messages that
    // come while a box is up wait their turn.
    if (!messageShown_ && !messages_.isEmpty())
        QTimer::singleShot(0, this, &DiaryNetwork::showNextMessage);
}

void DiaryNetwork::showNextMessage()
{
    // Tested again because two bursts may each have queued a call before the first one ran.
    if (messageShown_ || messages_.isEmpty())
        return;
    messageShown_ = true;
    ui::dialogs().message(messages_.takeFirst());
    messageShown_ = false;
    if (!messages_.isEmpty())
        QTimer::singleShot(0, this, &DiaryNetwork::showNextMessage);
}

// ---------------------------------------------------------------- pacing reloads

ReloadPacer::ReloadPacer(std::function<void()> reload, int gapMilliseconds, QObject* parent)
    : QObject(parent), reload_(std::move(reload)), gap_(gapMilliseconds)
{
    // One timeout per start; a repeating timer would go on reloading without any request.
    waiting_.setSingleShot(true);
    connect(&waiting_, &QTimer::timeout, this, &ReloadPacer::run);
}

void ReloadPacer::request()
{
    // A reload is already due, and it will cover this request too.
    if (waiting_.isActive())
        return;
    // Before the first run the timer is invalid, and the full gap is assumed so that the first
    // request runs at once. With a gap of 1000, a request 300 ms after the last run waits 700 ms.
    const qint64 since = last_.isValid() ? last_.elapsed() : gap_;
    if (since >= gap_)
        run();
    else
        waiting_.start(int(gap_ - since));
}

void ReloadPacer::run()
{
    // Started before the reload, so the gap counts from its beginning, and a request made during a
    // short reload waits for the remainder.
    last_.start();
    reload_();
}
