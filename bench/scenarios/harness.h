#pragma once

#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class QWidget;
namespace db {
class Connection;
}

namespace bench {

// What a benchmark process needs around the program: its own settings
// folder (the user's settings are never read or changed), the built program
// folder, the single-instance listener on a free loopback port, and dialogs
// that nobody answers. Values already in the environment are kept.
class BenchEnvironment {
public:
    BenchEnvironment();
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

private:
    QTemporaryDir settings_;
};

// Records every box the program shows and answers it as cautiously as it
// can (Cancel, else No). A box during a timed run means the run did not do
// the work it was meant to do.
class UnattendedDialogs : public ui::Dialogs {
public:
    UnattendedDialogs();
    ~UnattendedDialogs() override;
    UnattendedDialogs(const UnattendedDialogs&) = delete;
    UnattendedDialogs& operator=(const UnattendedDialogs&) = delete;

    ui::Reply show(const ui::Box& box) override;
    // The texts of the boxes shown since the last call.
    QStringList takeTexts();

private:
    QStringList texts_;
    ui::Dialogs* previous_ = nullptr;
};

// An application that keeps count of the time it spends painting windows,
// so that a figure can tell the toolkit's painting from the work before it.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Time spent painting so far, in milliseconds (0 unless the application is a
// BenchApplication).
double paintingMs();

// The monotonic clock the figures are taken on, in nanoseconds, and the
// moment the last painting ended on it (0 before any).
qint64 clockNs();
qint64 lastPaintEndNs();
// The first painting after markFirstPaint(): when it ended (0: none yet)
// and how long it took.
void markFirstPaint();
qint64 firstPaintEndNs();
double firstPaintMs();

// Shows `window` when it is hidden, then handles events until it has painted
// what changed and settles: views have fetched the rows they show and
// painted them.
void paintNow(QWidget& window);

// The process's peak resident memory so far, in kilobytes.
long peakMemoryKb();

// Where every connection of a run reaches the practice: by default the file
// is opened in this process with the embedded engine; through the server,
// every connection goes to the Firebird server on this computer over TCP, as
// the stations of a practice with several computers do. The server must be
// able to read and write the file. Set once, before any connection opens.
void reachThroughServer(const QString& password);
bool throughServer();

// The connection string of a practice file: the file itself, or
// "127.0.0.1:" and the file through the server.
QString databaseNameOf(const QString& practiceFile);

// Points `connection` at the practice file as its administrator, the one
// way every connection of the benchmark reaches a practice.
void pointAt(db::Connection& connection, const QString& practiceFile);

// Points `connection` at the practice and opens it.
void openPractice(db::Connection& connection, const QString& practiceFile);

}  // namespace bench
