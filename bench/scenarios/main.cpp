// kx-bench: times the program's scenarios on a generated practice beside
// the bare database doing the same work.

#include "bench/scenarios/harness.h"
#include "bench/scenarios/scenarios.h"
#include "platform/db/error.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// The handler that was installed before ours; messages that are not dropped go on to it.
QtMessageHandler standardMessages = nullptr;

// The offscreen platform warns of every window it cannot size by hints.
void quieterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        standardMessages(type, context, message);
}

}  // namespace

// Returns 2 for wrong arguments or a missing practice file, 1 when a db::Error ends the run, and 0
// once the table is printed.
int main(int argc, char* argv[])
{
    standardMessages = qInstallMessageHandler(quieterMessages);
    // Has to precede the application object, which loads the platform plugin as it is constructed.
    // A platform already named in the environment wins, so the scenarios can also be run on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A plain QApplication would leave the painting figures at zero, because they are collected in
    // BenchApplication::notify.
    bench::BenchApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix Premium"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the program's scenarios on a practice made by kx-generate, beside the bare database\n"
        "doing the same work, and prints the medians, their ratio and the peak memory."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("practice"), QStringLiteral("The practice file to work on."));
    parser.addOption({QStringLiteral("repeats"), QStringLiteral("Timed runs of each scenario."), QStringLiteral("n"),
                      QStringLiteral("11")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Only the scenarios whose name starts with this (e.g. 2)."),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("server"),
                      QStringLiteral("Every connection through the Firebird server on 127.0.0.1 (SYSDBA's password in "
                                     "KX_FB_PASSWORD, default kxtest), as the stations of a practice with several "
                                     "computers reach it; the practice file is made readable and writable for the "
                                     "server.")});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool repeatsOk = false;
    const int repeats = parser.value(QStringLiteral("repeats")).toInt(&repeatsOk);
    // Text such as "abc" clears repeatsOk. Zero is refused as well, since only the warm-up would
    // run and there would be no figures to take a median of.
    if (parser.positionalArguments().size() != 1 || !repeatsOk || repeats < 1) {
        err << "kx-bench: name one practice file and a positive number of repeats (see --help)\n";
        return 2;
    }
    // Made absolute because the path may be handed to the server, a process with a working
    // directory of its own.
    const QString practice = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    if (!QFileInfo(practice).isFile()) {
        err << "kx-bench: no practice at " << practice << "\n";
        return 2;
    }

    const bool server = parser.isSet(QStringLiteral("server"));
    if (server) {
        const QByteArray password = qgetenv("KX_FB_PASSWORD");
        // Must happen before runScenarios opens connections, as each one reads the route when it
        // is pointed at the practice.
        bench::reachThroughServer(password.isEmpty() ? QStringLiteral("kxtest") : QString::fromUtf8(password));
        // The server runs as a user of its own.
        QFile::setPermissions(practice, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ReadOther | QFile::WriteOther);
    }

    // Lives until main returns, because its temporary settings folder is removed with it.
    bench::BenchEnvironment environment;
    try {
        // Progress goes to the error stream, which leaves standard output with the table alone
        // when it is redirected. The flush shows each line as soon as its scenario is done.
        const auto figures = bench::runScenarios(practice, repeats, parser.value(QStringLiteral("only")), [&](const bench::Figure& figure) {
            err << "measured: " << figure.scenario << "\n";
            err.flush();
        });
        out << "Practice " << practice << (server ? " through the Firebird server on 127.0.0.1" : "") << ", "
            << QThread::idealThreadCount() << " cores, median of " << repeats << " runs each\n";
        bench::printTable(out, figures);
    } catch (const db::Error& e) {
        err << "kx-bench: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
