#pragma once

// The diary between stations. After every committed appointment change a
// diary broadcasts a change record; every other open diary of the same
// practice file that hears it shows who changed what in its status bar and
// reloads its view. The diary also receives the short text messages of the
// messaging window. Both sockets live only while the diary window is open.

#include "platform/net/datagrams.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QUdpSocket;

// Where the diary's datagrams go and where it listens: values of the
// per-user key SOFTWARE\KESTRIX\CURRENT. On a network the broadcast address
// is the network's; stations on one computer (and every test) use the
// loopback broadcast 127.255.255.255, and each gives its messages an address
// of its own in 127.0.0.0/8.
struct DiaryNetSettings {
    QHostAddress BroadcastAddress{QHostAddress::Broadcast};  // "DiaryBroadcastAddress"
    quint16 ChangePort = 4091;                                // "DiaryChangePort"
    quint16 MessagePort = 4092;                               // "DiaryMessagePort"
    QHostAddress MessageAddress{QHostAddress::AnyIPv4};       // "DiaryMessageAddress"

    static DiaryNetSettings read();
    // Keeps this program's diary network on this computer: the loopback
    // broadcast, messages on 127.0.0.1 and ports no other program uses
    // (tests and benchmarks, whose stations must hear only each other).
    static void useLoopback();
};

// The practice's file name as change records carry it: the database name
// without its server and folder ("server:C:\DATA\Practice.gdb" gives
// "Practice.gdb"), at most 255 characters.
QString DatabaseFileOf(const QString& databaseName);

// Whether a record is another station's change to this practice: the same
// file name and another computer, both without regard to case.
bool AcceptDiaryChange(const net::DiaryChangeRecord& record, const QString& ownFile, const QString& ownComputer);

// The status bar's words for a change; nothing for a kind it does not know.
std::optional<QString> DiaryChangeNotice(const net::DiaryChangeRecord& record);

// Appends one line to "NETWORKERROR.LOG" in the program folder, creating
// the file when missing. Throws std::runtime_error when it cannot.
void LogNetworkError(const QString& text);
// " " + today's date + " " + the time, as log lines end.
QString NetworkErrorStamp();

// The change socket (listening for other stations' change records and
// sending this station's) and the message socket of one diary window.
class DiaryNetwork : public QObject {
    Q_OBJECT

public:
    // The socket set-up for a diary on the practice `databaseName`.
    explicit DiaryNetwork(const QString& databaseName, QObject* parent = nullptr);
    ~DiaryNetwork() override;

    bool NetworkPresent = false;
    // Each socket keeps its own state: a port that cannot be listened on
    // leaves the diary deaf to it, and nothing more.
    bool ChangeSocketListening = false;
    bool MessageSocketListening = false;
    net::DiaryChangeRecord ChangeRecord;
    QUdpSocket* ChangeSocket = nullptr;
    QUdpSocket* MessageSocket = nullptr;
    // What the status bar tells after the set-up (empty when all is well).
    QString SetupNotice;

    // Sends ChangeRecord with this change to the other stations.
    void BroadcastDiaryChange(int kind, int appointmentId);
    // Closes both sockets (the window closes).
    void Close();

    // Tells the other stations of a change this station made while no diary
    // window was open.
    static void SendOnce(const QString& databaseName, int kind, int appointmentId);

signals:
    // Another station changed this practice's diary; `notice` is empty for
    // a change whose kind has no words.
    void changeHeard(const QString& notice);

private:
    void ReceiveDiaryChange();
    void ReceiveMessengerText();
    void showNextMessage();
    // A log line; a log that cannot be written is told once.
    void log(const QString& text, const QString& context);

    DiaryNetSettings settings_;
    QStringList messages_;
    bool messageShown_ = false;
    bool logFailureShown_ = false;
};

// The least time between two reloads for other stations' changes.
constexpr int OtherStationsReloadGap = 1000;

// Reloads asked for by other stations, paced: the first after a quiet spell
// runs at once, and while changes keep coming at most one runs per `gap`,
// so a burst of a thousand changes costs a reload or two, not a thousand.
class ReloadPacer : public QObject {
public:
    ReloadPacer(std::function<void()> reload, int gapMilliseconds, QObject* parent = nullptr);
    void request();

private:
    void run();

    std::function<void()> reload_;
    int gap_;
    QElapsedTimer last_;
    QTimer waiting_;
};
