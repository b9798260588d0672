#pragma once

#include <QElapsedTimer>

// Long jobs run on the user-interface thread; calling this after each step
// lets the windows repaint and take clicks, at most every few dozen
// milliseconds so that the job itself stays fast.
class KeepPainted {
public:
    KeepPainted() { timer_.start(); }
    void operator()();
    // Repaints now, whatever the time.
    void now();

private:
    QElapsedTimer timer_;
};

// Waits `milliseconds` with the windows painted and taking clicks, as the
// long jobs' pauses on their banner do.
void PauseKeepingPainted(int milliseconds);

namespace db {
struct ServiceOutput;
}
class QPlainTextEdit;

// A service's lines added to `memo` as they come, the windows kept painted.
db::ServiceOutput outputTo(QPlainTextEdit* memo, KeepPainted& paint);
