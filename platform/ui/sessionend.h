#pragma once

#include <QObject>

class QSocketNotifier;

namespace ui {

class Dialogs;

// The end of the user's session (a logout, a shutdown, `kill`, Ctrl+C in the
// terminal that started the program): SIGTERM, SIGINT and SIGHUP become the
// signal `requested`, delivered on the thread that installed the catcher.
class SessionEndSignals : public QObject {
    Q_OBJECT

public:
    // Catches the three signals from now on. Install it before the database
    // engine is first used: the engine takes SIGINT and SIGTERM for itself and
    // hands them on only to handlers it finds already in place.
    static SessionEndSignals& install();
    // Asks for the end as a signal would; safe from a signal handler and
    // from any thread.
    static void raise();

signals:
    void requested();

private:
    SessionEndSignals();
    void readRequests();

    QSocketNotifier* notifier_ = nullptr;
};

// While the session ends nobody is there to answer: boxes are not shown
// (their texts go to the log), questions answer No (Cancel where No is not
// offered), prompts and file choosers are cancelled, and modal windows are
// declined without being shown.
void setSessionEnding(bool ending);
bool sessionEnding();

// The same while work cut short (its database connection was lost) winds
// down: nobody is asked about work that cannot be saved any more, until
// the program has stopped it and says so itself.
void setWorkAbandoned(bool abandoned);
// While the session ends or work is abandoned; ui::dialogs() then gives
// unattendedDialogs(), which shows nothing (the texts go to the log).
bool unattended();
Dialogs& unattendedDialogs();

}  // namespace ui
