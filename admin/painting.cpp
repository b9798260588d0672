/*
 * Work on the user-interface thread is kept responsive here, by an event pump limited to one pass
 * per 40 ms, a timed wait, and a service output that writes to a memo and repaints as it goes.
 */
#include "admin/painting.h"

#include "platform/db/services.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
constexpr qint64 PaintEveryMs = 40;
}

void KeepPainted::operator()()
{
    if (timer_.elapsed() >= PaintEveryMs)
        now();
}

void KeepPainted::now()
{
    QCoreApplication::processEvents();
    timer_.restart();
}

void PauseKeepingPainted(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // A nested loop: clicks handled during the wait can call back into the caller's window.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Both callbacks keep references to `memo` and `paint`, so these must outlive the returned output.
db::ServiceOutput outputTo(QPlainTextEdit* memo, KeepPainted& paint)
{
    return {[memo, &paint](const QString& line) {
                memo->appendPlainText(line);
                paint();
            },
            [&paint] {
                paint();
                return true;
            }};
}
