// kx-generate: makes a large practice database for the benchmarks.

#include "bench/generator/parlowe.h"
#include "bench/generator/practicegenerator.h"
#include "bench/generator/previousbackup.h"
#include "platform/db/error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// An option that was not given counts as success and leaves out untouched, so the caller's default
// stands. Text that is no whole number, such as 12x, sets out to 0 and returns false, so the
// caller must stop and not use the value.
bool readInt(const QCommandLineParser& parser, const QString& option, int& out)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    out = parser.value(option).toInt(&ok);
    if (!ok)
        say(QStringLiteral("kx-generate: --%1 wants a whole number, not '%2'").arg(option, parser.value(option)));
    return ok;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Made before the options are declared, because its defaults are shown as their defaults in
    // the help text.
    bench::PracticeSizes sizes;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a practice database from the master copy and fills it with a large, realistic practice.\n"
        "The same sizes, seed and last day give the same practice."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("practice"), QStringLiteral("The practice file to write (replaced when it exists)."));
    parser.addOptions({
        {QStringLiteral("master"), QStringLiteral("The master database to copy."), QStringLiteral("file"),
         QStringLiteral(KX_MASTER_DB)},
        {QStringLiteral("clients"), QStringLiteral("Number of clients."), QStringLiteral("n"), QString::number(sizes.clients)},
        {QStringLiteral("treatments"), QStringLiteral("Number of treatment lines."), QStringLiteral("n"),
         QString::number(sizes.treatments)},
        {QStringLiteral("years"), QStringLiteral("Years of treatments and billing."), QStringLiteral("n"),
         QString::number(sizes.years)},
        {QStringLiteral("seed"), QStringLiteral("Seed of the random choices."), QStringLiteral("n"), QString::number(sizes.seed)},
        {QStringLiteral("until"), QStringLiteral("The practice's last day (YYYY-MM-DD)."), QStringLiteral("date"),
         sizes.until.toString(Qt::ISODate)},
        {QStringLiteral("mapping"),
         QStringLiteral("The previous version's field mapping; its backup of the practice, kestrix.kxb, is written "
                        "beside the practice."),
         QStringLiteral("file"), QStringLiteral(KX_PROGRAM_DIR "/tablefields.txt")},
        {QStringLiteral("parlowe"),
         QStringLiteral("Write the other practice program's installation (program file, dBase tables and letters) into the "
                        "named folder instead of a practice; --clients (default 20000) and --seed apply.")},
    });
    // Ends the program by itself for --help or an unknown option, so the code below only sees a
    // command line that parsed.
    parser.process(app);
    // Exit code 2 stands for a wrong command line, 1 for a run that failed.
    if (parser.positionalArguments().size() != 1) {
        say(QStringLiteral("kx-generate: name one practice file to write (see --help)"));
        return 2;
    }
    // readInt works on int, so the seed passes through one and is widened afterwards. A negative
    // seed wraps round: -1 becomes 18446744073709551615.
    int seed = int(sizes.seed);
    // The chain stops at the first bad value, so one run reports one mistake.
    if (!readInt(parser, QStringLiteral("clients"), sizes.clients) ||
        !readInt(parser, QStringLiteral("treatments"), sizes.treatments) ||
        !readInt(parser, QStringLiteral("years"), sizes.years) || !readInt(parser, QStringLiteral("seed"), seed))
        return 2;
    sizes.seed = std::uint64_t(seed);
    if (parser.isSet(QStringLiteral("until")))
        sizes.until = QDate::fromString(parser.value(QStringLiteral("until")), Qt::ISODate);

    QElapsedTimer clock;
    clock.start();
    // The time takes six columns with one decimal, so that the steps line up: 12345 ms shows as
    // 12.3 with two spaces before it.
    const auto progress = [&](const QString& step) {
        say(QStringLiteral("%1 s  %2").arg(clock.elapsed() / 1000.0, 6, 'f', 1).arg(step));
    };
    // With this option the positional argument names a folder, not a practice file, and the master
    // and mapping options are not read.
    if (parser.isSet(QStringLiteral("parlowe"))) {
        bench::ParloweSizes other;
        // The default of the clients option belongs to the practice database. Copying it unasked
        // would override the smaller or larger default that ParloweSizes brings along.
        if (parser.isSet(QStringLiteral("clients")))
            other.clients = sizes.clients;
        other.seed = sizes.seed;
        try {
            const bench::ParloweInstallation installation(parser.positionalArguments().first());
            const bench::ParloweAccounts accounts = bench::generateParlowePractice(installation, other, progress);
            const auto ids = [](const QList<qint64>& list) {
                QStringList texts;
                for (qint64 id : list)
                    texts << QString::number(id);
                return texts.join(QLatin1Char(' '));
            };
            // The three texts go into one arg call, which fills its places in a single pass, so a
            // percent sign in the folder's path is not taken for a place marker.
            say(QStringLiteral("%1 clients in %2; group accounts %3, health company accounts %4")
                    .arg(other.clients)
                    .arg(installation.folder(), ids(accounts.groups), ids(accounts.healthCompanies)));
        } catch (const dbf::Error& e) {
            say(QStringLiteral("kx-generate: ") + e.message());
            return 1;
        }
        return 0;
    }
    try {
        const bench::RowCounts counts = bench::PracticeGenerator(sizes).generate(
            parser.value(QStringLiteral("master")), parser.positionalArguments().first(), progress);
        qint64 rows = 0;
        // The negative width pads the table name on the right to 12 columns, which keeps the
        // counts in one column.
        for (const auto& [table, count] : counts) {
            say(QStringLiteral("  %1 %2").arg(table, -12).arg(count));
            rows += count;
        }
        say(QStringLiteral("%1 rows in %2 s").arg(rows).arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        const QString practice = parser.positionalArguments().first();
        const QString backup = QFileInfo(practice).dir().filePath(QStringLiteral("kestrix.kxb"));
        // Reads the practice that generate has just written, so it has to come second. It shares
        // the try block: a failure here also ends with exit code 1.
        const qint64 backedUp = bench::writePreviousVersionBackup(practice, parser.value(QStringLiteral("mapping")), backup);
        say(QStringLiteral("%1 s  the previous version's backup %2: %3 rows")
                .arg(clock.elapsed() / 1000.0, 6, 'f', 1)
                .arg(backup)
                .arg(backedUp));
    } catch (const db::Error& e) {
        say(QStringLiteral("kx-generate: ") + e.message());
        return 1;
    } catch (const std::exception& e) {
        // what() gives bytes in the local encoding, unlike message(), which already gives a
        // QString.
        say(QStringLiteral("kx-generate: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}
