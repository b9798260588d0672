/*
 * Supplies what the scenarios share: a private environment, dialogs that answer themselves, a
 * record of painting time, and the route to the practice. BenchApplication::notify writes the
 * painting figures into variables of this file, and the small functions after it read them on the
 * same clock. paintNow drives the event loop until a window settles. Every connection gets its
 * name and password through pointAt, which follows the route set by reachThroughServer, so that
 * choice must come before the first connection.
 */
#include "bench/scenarios/harness.h"

#include "diary/diarynet.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/restorehelper.h"
#include "platform/settings/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScopeGuard>
#include <QWidget>

#include <sys/resource.h>

namespace bench {

BenchEnvironment::BenchEnvironment()
{
    // The folder has to be in the environment before the settings are written below, or the writes
    // would go elsewhere. An unset variable and an empty one are treated alike.
    if (qEnvironmentVariableIsEmpty("KX_SETTINGS_DIR"))
        qputenv("KX_SETTINGS_DIR", settings_.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("KESTRIX_HOME"))
        qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR));
    db::restorehelper::setFolder(QStringLiteral(KX_PROGRAM_DIR));
    settings::UserSettings key;
    // Port 0 lets the system pick a free port.
    key.writeInt(QStringLiteral("SingleInstancePort"), 0);
    key.writeString(QStringLiteral("SingleInstanceAddress"), QStringLiteral("127.0.0.1"));
    DiaryNetSettings::useLoopback();
}

// setDialogs hands back the handler it replaces; the destructor puts it back, so nested instances
// must end in reverse order.
UnattendedDialogs::UnattendedDialogs() : previous_(ui::setDialogs(this)) {}

UnattendedDialogs::~UnattendedDialogs() { ui::setDialogs(previous_); }

ui::Reply UnattendedDialogs::show(const ui::Box& box)
{
    texts_ << box.text;
    switch (box.kind) {
    case ui::BoxKind::Message:
    case ui::BoxKind::Info:
    case ui::BoxKind::Warning:
    case ui::BoxKind::Error:
        return {ui::Answer::Ok, {}};
    case ui::BoxKind::Question:
        // A question with Yes and No has no Cancel to give, so No is the cautious answer there.
        return {box.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Cancel, {}};
    default:  // a text prompt or a chooser: cancelled
        return {ui::Answer::Cancel, {}};
    }
}

// Hands over the recorded texts and leaves an empty list, so each text is returned once.
QStringList UnattendedDialogs::takeTexts() { return std::exchange(texts_, {}); }

namespace {

// Grows for the life of the process and is never reset; a caller measures a stretch by subtracting
// two readings.
qint64 paintingNs = 0;
qint64 paintEndNs = 0;
bool inPaint = false;
// The first painting since markFirstPaint(): its end and its length.
qint64 firstPaintEnd = 0;
qint64 firstPaintLength = 0;

// The clock starts at the first call, so its readings mean something only relative to each other.
const QElapsedTimer& epoch()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

bool isPainting(QEvent::Type type)
{
    return type == QEvent::UpdateRequest || type == QEvent::UpdateLater || type == QEvent::Paint ||
           type == QEvent::Expose;
}

}  // namespace

bool BenchApplication::notify(QObject* receiver, QEvent* event)
{
    // A window paints its dirty children inside one update request: time the outermost.
    if (inPaint || !isPainting(event->type()))
        return QApplication::notify(receiver, event);
    inPaint = true;
    const qint64 start = clockNs();
    // The guard runs once the event has been handled, also when handling throws, so inPaint cannot
    // stay set. A first painting from 5,000,000 to 8,000,000 ns leaves an end of 8,000,000 and a
    // length of 3,000,000, which firstPaintMs() gives as 3.0.
    const auto done = qScopeGuard([&] {
        paintEndNs = clockNs();
        paintingNs += paintEndNs - start;
        inPaint = false;
        if (firstPaintEnd == 0) {
            firstPaintEnd = paintEndNs;
            firstPaintLength = paintEndNs - start;
        }
    });
    return QApplication::notify(receiver, event);
}

double paintingMs() { return double(paintingNs) / 1e6; }

qint64 clockNs() { return epoch().nsecsElapsed(); }

qint64 lastPaintEndNs() { return paintEndNs; }

void markFirstPaint() { firstPaintEnd = firstPaintLength = 0; }

qint64 firstPaintEndNs() { return firstPaintEnd; }

double firstPaintMs() { return double(firstPaintLength) / 1e6; }

namespace {

// Counts the paint events of a window and its children.
class PaintCounter : public QObject {
public:
    // Installed on the application, the filter sees events for children created later too, with no
    // need to watch each widget.
    explicit PaintCounter(QWidget& window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget test must come before the cast, since the application also delivers events to
        // objects that are not widgets.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == &window_ || window_.isAncestorOf(static_cast<QWidget*>(watched))))
            ++count_;
        return false;
    }

private:
    QWidget& window_;
    int count_ = 0;
};

}  // namespace

void paintNow(QWidget& window)
{
    // Views lay out and fetch from zero timers and repaint from posted
    // events: the window has settled when two rounds of events bring no
    // further paint. A window just shown must have painted first.
    constexpr int QuietRounds = 2;
    constexpr int TimeoutMs = 30000;
    // Starts counting before show(), so that a painting made during that call is not missed.
    PaintCounter paints(window);
    const bool shown = !window.isVisible();
    if (shown)
        window.show();
    QElapsedTimer clock;
    clock.start();
    int quiet = 0;
    int seen = 0;
    // If the first round brings 3 paints and the next two none, quiet goes 0, 1, 2 and the loop
    // ends after three rounds. A window shown here keeps the loop going past two quiet rounds
    // until it has painted once.
    while ((shown && paints.count() == 0) || quiet < QuietRounds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = paints.count() == seen ? quiet + 1 : 0;
        seen = paints.count();
        if (clock.elapsed() > TimeoutMs)
            throw db::Error(QStringLiteral("The window %1 was never painted.").arg(window.objectName()));
    }
}

long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A high-water mark: it does not fall when memory is released. Linux gives it in kilobytes.
    return usage.ru_maxrss;
}

namespace {

struct ServerRoute {
    bool on = false;
    QString password;
};

ServerRoute& serverRoute()
{
    static ServerRoute route;
    return route;
}

}  // namespace

void reachThroughServer(const QString& password) { serverRoute() = {true, password}; }

bool throughServer() { return serverRoute().on; }

QString databaseNameOf(const QString& practiceFile)
{
    return throughServer() ? QStringLiteral("127.0.0.1:") + practiceFile : practiceFile;
}

void pointAt(db::Connection& connection, const QString& practiceFile)
{
    connection.setDatabaseName(databaseNameOf(practiceFile));
    connection.setUserName(QStringLiteral("SYSDBA"));
    connection.setPassword(serverRoute().password);
}

void openPractice(db::Connection& connection, const QString& practiceFile)
{
    pointAt(connection, practiceFile);
    connection.open();
}

}  // namespace bench
