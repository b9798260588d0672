/*
 * Turns a scenario into a row of medians and prints the rows as a table. measure() runs the
 * program's side and the bare side alternately through timed(), which wraps each in its before and
 * after steps and takes time, painting and statement counts around the work alone. The painting
 * figures and statement counts are running totals kept elsewhere, so timed() works with
 * differences. The medians go into a Figure, which judges itself against the targets below and
 * which printTable lays out.
 */
#include "bench/scenarios/measure.h"

#include "bench/scenarios/harness.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace bench {

namespace {

// The legend in printTable spells out this limit and the next one as text, so a change here needs
// the same change there.
constexpr double RatioTarget = 1.5;
constexpr double InteractiveTargetMs = 100.0;

struct Run {
    double ms = 0.0;
    double paintMs = 0.0;
    db::StatementCounts counts;
};

// Processor time of the calling thread, which does not advance while the thread waits. 2 s and 500
// ns give 2,000,000,500.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A run that paints ends with its last painting: the rounds of events that
// bring no further painting only show that the window has settled.
Run timed(Scenario& scenario, void (Scenario::*before)(), void (Scenario::*work)(), void (Scenario::*after)())
{
    (scenario.*before)();
    const double paintedBefore = paintingMs();
    const bool cpu = scenario.timesThreadCpu();
    const bool firstPaint = scenario.endsAtFirstPaint() && work == &Scenario::program;
    // Comes after the before step, so a painting made while preparing is not taken for the first
    // one of the run.
    markFirstPaint();
    const db::StatementCounts countsBefore = db::statementCounts();
    const qint64 start = cpu ? threadCpuNs() : clockNs();
    (scenario.*work)();
    const db::StatementCounts counts = db::statementCounts() - countsBefore;
    // Thread time is settled first, because it cannot be compared with the painting moments, which
    // are on the other clock. For the rest, a painting counts only if it ended after the start:
    // with a start at 1000 ms, a last painting ending at 1120 and the window settled at 1180, the
    // run took 120 ms. Without such a painting the run ends now.
    const qint64 end = cpu                                          ? threadCpuNs()
                       : firstPaint && firstPaintEndNs() > start    ? firstPaintEndNs()
                       : lastPaintEndNs() > start                   ? lastPaintEndNs()
                                                                    : clockNs();
    // A run cut at its first painting reports that painting's length alone, since later ones fall
    // outside its time.
    const Run run{double(end - start) / 1e6, firstPaint ? firstPaintMs() : paintingMs() - paintedBefore, counts};
    (scenario.*after)();
    return run;
}

QString number(double value, int width, int decimals, bool shown = true)
{
    // A figure that does not apply becomes a dash padded to the same width, which keeps the
    // columns aligned.
    return shown ? QStringLiteral("%1").arg(value, width, 'f', decimals) : QStringLiteral("%1").arg(QStringLiteral("-"), width);
}

// "program/bare" of one count.
QString counts(const Figure& f, quint64 db::StatementCounts::*count, int width)
{
    const QString bare = f.readsDatabase ? QString::number(f.bareCounts.*count) : QStringLiteral("-");
    return QStringLiteral("%1/%2").arg(f.programCounts.*count).arg(bare).rightJustified(width);
}

}  // namespace

bool Figure::meetsTarget() const
{
    // The limits differ at the edge: a ratio of exactly 1.5 passes, while exactly 100 ms fails. A
    // scenario that reads no database is not judged by ratio, nor one that is not interactive by
    // time.
    return (!readsDatabase || ratioWithoutPaint() <= RatioTarget) && (!interactive || programMs < InteractiveTargetMs);
}

// Takes its own copy because it sorts. {3, 1, 10, 2} becomes 1, 2, 3, 10, and the two middle
// values give 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

db::StatementCounts median(const std::vector<db::StatementCounts>& runs)
{
    // Each count gets a median of its own, so the three results need not come from the same run.
    // Over an even number of runs a half is rounded up: 3 and 4 give 3.5, stored as 4.
    const auto of = [&](quint64 db::StatementCounts::*count) {
        std::vector<double> values;
        for (const db::StatementCounts& run : runs)
            values.push_back(double(run.*count));
        return quint64(std::llround(median(values)));
    };
    return {of(&db::StatementCounts::prepared), of(&db::StatementCounts::executed), of(&db::StatementCounts::fetched)};
}

Figure measure(Scenario& scenario, int repeats)
{
    std::vector<double> program;
    std::vector<double> paint;
    std::vector<double> own;
    std::vector<double> bare;
    std::vector<db::StatementCounts> programCounts;
    std::vector<db::StatementCounts> bareCounts;
    // Runs one round more than `repeats`, as round 0 is thrown away. Alternating the two sides
    // spreads any drift of the machine over both.
    for (int run = 0; run <= repeats; ++run) {
        const Run programRun = timed(scenario, &Scenario::beforeProgram, &Scenario::program, &Scenario::afterProgram);
        const Run bareRun = timed(scenario, &Scenario::beforeBare, &Scenario::bare, &Scenario::afterBare);
        if (run == 0)
            continue;  // the warm-up
        program.push_back(programRun.ms);
        paint.push_back(programRun.paintMs);
        // Subtracted run by run, before the median. With program times 10, 20, 30 and paintings 1,
        // 15, 2, the differences 9, 5, 28 have the median 9, whereas subtracting the medians would
        // give 18.
        own.push_back(programRun.ms - programRun.paintMs);
        bare.push_back(bareRun.ms);
        programCounts.push_back(programRun.counts);
        bareCounts.push_back(bareRun.counts);
    }
    // The values must stand in the order of Figure's fields. The peak belongs to the whole
    // process, so a scenario also shows what earlier ones reached.
    return {scenario.name(), scenario.interactive(), scenario.readsDatabase(), median(program), median(paint),
            median(own),     median(bare),          peakMemoryKb(),          scenario.heldKb(),
            median(programCounts), median(bareCounts)};
}

void printTable(QTextStream& out, const std::vector<Figure>& figures)
{
    // Each arg() fills the lowest placeholder left, so the calls must follow the order of the
    // columns. The headings and the figures share this template and must use the same widths; a
    // negative width aligns to the left.
    const QString row = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11  %12\n");
    out << row.arg(QStringLiteral("scenario"), -44)
               .arg(QStringLiteral("program ms"), 10)
               .arg(QStringLiteral("paint ms"), 8)
               .arg(QStringLiteral("bare ms"), 8)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("w/o paint"), 9)
               .arg(QStringLiteral("statements"), 11)
               .arg(QStringLiteral("prepared"), 9)
               .arg(QStringLiteral("rows"), 15)
               .arg(QStringLiteral("peak MB"), 7)
               .arg(QStringLiteral("held MB"), 7)
               .arg(QStringLiteral("target"));
    for (const Figure& f : figures) {
        // The bare time and both ratios become dashes for a scenario that reads no database, and a
        // negative heldKb marks a scenario without that figure.
        out << row.arg(f.scenario, -44)
                   .arg(number(f.programMs, 10, 2))
                   .arg(number(f.paintMs, 8, 2))
                   .arg(number(f.bareMs, 8, 2, f.readsDatabase))
                   .arg(number(f.ratio(), 6, 2, f.readsDatabase))
                   .arg(number(f.ratioWithoutPaint(), 9, 2, f.readsDatabase))
                   .arg(counts(f, &db::StatementCounts::executed, 11))
                   .arg(counts(f, &db::StatementCounts::prepared, 9))
                   .arg(counts(f, &db::StatementCounts::fetched, 15))
                   .arg(number(double(f.peakKb) / 1024.0, 7, 0))
                   .arg(number(double(f.heldKb) / 1024.0, 7, 1, f.heldKb >= 0))
                   .arg(f.meetsTarget() ? QStringLiteral("met") : QStringLiteral("MISSED"));
    }
    out << "paint: the program's time painting windows; ratio: program / bare; w/o paint: median of each\n"
           "program run less its painting, / bare; held: the most memory a run over many rows held\n"
           "statements, prepared, rows: program/bare, medians of a run: statements executed or opened as\n"
           "cursors, statements the database prepared (not those taken up still prepared), rows fetched;\n"
           "a bare run through the Firebird API itself or a tool (D2, D3, A) counts nothing\n"
           "target: w/o paint at most 1.5, and the interactive steps (2, 3) painted within 100 ms\n";
    out.flush();
}

}  // namespace bench
