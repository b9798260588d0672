#include "platform/db/restorehelper.h"

#include "platform/db/services.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace db::restorehelper {

namespace {

const QString ProgramName = QStringLiteral("kx-restore");

// What the helper writes back: each line of the service, then the outcome.
enum class Frame : quint8 { Line = 1, Failed = 2, Done = 3 };

// How long the program waits for the helper between two looks at its
// window (ServiceOutput::keepGoing).
constexpr int WaitMilliseconds = 250;

QString& folderSetting()
{
    static QString folder;
    return folder;
}

struct Job {
    QString userName;
    QString password;
    RestoreOptions options;
};

QDataStream& operator<<(QDataStream& out, const Job& job)
{
    const RestoreOptions& o = job.options;
    return out << job.userName << job.password << o.backupFile << o.database << o.replace << o.useAllSpace
               << qint32(o.pageBuffers) << qint32(o.pageSize) << o.verbose;
}

QDataStream& operator>>(QDataStream& in, Job& job)
{
    RestoreOptions& o = job.options;
    qint32 pageBuffers = 0;
    qint32 pageSize = 0;
    in >> job.userName >> job.password >> o.backupFile >> o.database >> o.replace >> o.useAllSpace >> pageBuffers
        >> pageSize >> o.verbose;
    o.pageBuffers = pageBuffers;
    o.pageSize = pageSize;
    return in;
}

void writeFailure(QDataStream& out, const Error& e)
{
    QList<qint64> codes;
    for (intptr_t code : e.gdsCodes())
        codes << qint64(code);
    out << quint8(Frame::Failed) << e.message() << qint32(e.sqlCode()) << codes << e.exceptionName() << e.sqlState();
}

Error readFailure(QDataStream& in)
{
    QString message, exceptionName, sqlState;
    qint32 sqlCode = 0;
    QList<qint64> codes;
    in >> message >> sqlCode >> codes >> exceptionName >> sqlState;
    return Error(message, sqlCode, std::vector<intptr_t>(codes.begin(), codes.end()), exceptionName, sqlState);
}

// What the helper said of the restore.
struct Outcome {
    bool done = false;
    std::optional<Error> failure;
};

// Reads the whole frames the helper has written so far; a frame it is still
// writing waits for the next call.
void readFrames(QDataStream& in, const ServiceOutput& output, Outcome& outcome)
{
    for (;;) {
        in.startTransaction();
        quint8 kind = 0;
        in >> kind;
        QString line;
        std::optional<Error> failure;
        switch (Frame(kind)) {
        case Frame::Line:
            in >> line;
            break;
        case Frame::Failed:
            failure = readFailure(in);
            break;
        case Frame::Done:
            break;
        default:
            if (in.commitTransaction())
                throw Error(QStringLiteral("The restore helper sent a reply that could not be read."));
            return;
        }
        if (!in.commitTransaction())
            return;
        if (Frame(kind) == Frame::Line && output.line)
            output.line(line);
        if (failure)
            outcome.failure = failure;
        if (Frame(kind) == Frame::Done)
            outcome.done = true;
    }
}

Error engineStopped(const QString& backupFile)
{
    return Error(QStringLiteral("The restore failed: the database engine stopped while it read the backup file %1, "
                                "which is damaged. Nothing was restored.")
                     .arg(QDir::toNativeSeparators(backupFile)));
}

}  // namespace

void setFolder(const QString& folder) { folderSetting() = folder; }

QString program()
{
    const QString folder = folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
    return QDir(folder).filePath(ProgramName);
}

namespace {

// Starts the helper; its engine keeps its locks in `locks`, apart from this
// process's engine, and the folder goes with the restore however the
// helper ends.
void start(QProcess& helper, const QTemporaryDir& locks)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path());
    helper.setProcessEnvironment(environment);
    // The helper goes with the program: a program killed in the middle of a
    // restore leaves no restore running on to hold the files it wrote.
    const pid_t parent = ::getpid();
    helper.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(program(), {});
    if (!helper.waitForStarted())
        throw Error(QStringLiteral("The restore cannot run: its helper program %1 could not be started (%2).")
                        .arg(QDir::toNativeSeparators(program()), helper.errorString()));
}

// Relays the helper's lines until it ends; what it said of the restore.
Outcome relay(QProcess& helper, const ServiceOutput& output)
{
    QDataStream in(&helper);
    Outcome outcome;
    while (helper.state() != QProcess::NotRunning) {
        helper.waitForReadyRead(WaitMilliseconds);
        readFrames(in, output, outcome);
        if (output.keepGoing && !output.keepGoing())
            throw ServiceCancelled();
    }
    readFrames(in, output, outcome);
    return outcome;
}

}  // namespace

void run(const QString& userName, const QString& password, const RestoreOptions& options, const ServiceOutput& output)
{
    const QTemporaryDir locks(QDir::tempPath() + QStringLiteral("/kestrix-fblock-XXXXXX"));
    QProcess helper;
    start(helper, locks);
    const auto stop = qScopeGuard([&helper] {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    });
    QByteArray job;
    QDataStream write(&job, QIODevice::WriteOnly);
    write << Job{userName, password, options};
    helper.write(job);
    helper.closeWriteChannel();

    const Outcome outcome = relay(helper, output);
    if (outcome.failure)
        throw *outcome.failure;
    if (!outcome.done || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        throw engineStopped(options.backupFile);
}

namespace {

// A copy of the helper's output, kept for its replies. The output itself,
// where the engine writes what it would ask on a console, becomes the error
// output, which the program throws away. -1 when that cannot be done.
int replyChannel()
{
    const int channel = ::dup(STDOUT_FILENO);
    if (channel < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return -1;
    return channel;
}

// The job the program wrote on the helper's input, which then has nothing
// more to give.
std::optional<Job> readJob()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray request = input.readAll();
    input.close();
    if (!std::freopen("/dev/null", "r", stdin))
        return std::nullopt;
    Job job;
    QDataStream read(request);
    read >> job;
    if (read.status() != QDataStream::Ok)
        return std::nullopt;
    return job;
}

}  // namespace

int helperMain()
{
    const int channel = replyChannel();
    ::setsid();  // no terminal of its own to ask on
    const std::optional<Job> job = readJob();
    QFile reply;
    if (channel < 0 || !job ||
        !reply.open(channel, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return 3;
    QDataStream out(&reply);
    const ServiceOutput output{[&out](const QString& line) { out << quint8(Frame::Line) << line; }, {}};
    try {
        Services(QString(), job->userName, job->password).restoreHere(job->options, output);
    } catch (const Error& e) {
        writeFailure(out, e);
        return 1;
    }
    out << quint8(Frame::Done);
    return 0;
}

}  // namespace db::restorehelper
