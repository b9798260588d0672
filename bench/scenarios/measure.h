#pragma once

#include "platform/db/statementcounts.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace bench {

// One timed piece of work, done by the program's own code and, for
// comparison, with the least the database itself needs for the same result
// (the same statements through platform/db, prepared once).
class Scenario {
public:
    virtual ~Scenario() = default;
    virtual QString name() const = 0;
    // Interactive steps answer the user directly and must stay under 100 ms.
    virtual bool interactive() const { return false; }
    // False for work that reads no database: there is no bare run.
    virtual bool readsDatabase() const { return true; }
    // Work that waits on the clock (a burst spread over a second) is timed
    // by what it costs this thread: its processor time, in both runs.
    virtual bool timesThreadCpu() const { return false; }
    // A step whose answer is its first screen: timed to the end of the
    // first painting (what follows it, the user already sees rows).
    virtual bool endsAtFirstPaint() const { return false; }

    // Untimed set-up and clean-up around each timed run.
    virtual void beforeProgram() {}
    virtual void program() = 0;
    virtual void afterProgram() {}
    virtual void beforeBare() {}
    virtual void bare() {}
    virtual void afterBare() {}

    // For work over many rows: the most memory the program's runs held above
    // what the process held before them, in kilobytes (-1: not measured).
    virtual long heldKb() const { return -1; }
};

struct Figure {
    QString scenario;
    bool interactive = false;
    bool readsDatabase = true;
    double programMs = 0.0;  // median, from the user's action to the window painted
    double paintMs = 0.0;    // median of the program runs' painting
    // Median of each program run's time less its own painting. (The
    // difference of the two medians above would carry the swings of the
    // painting, which is most of the time, into this far smaller figure.)
    double ownMs = 0.0;
    double bareMs = 0.0;     // median
    long peakKb = 0;         // the process's peak memory after the scenario
    long heldKb = -1;        // see Scenario::heldKb()
    // What a run asked of the database through platform/db, each count the
    // median over the runs. A bare run that goes to the Firebird API itself
    // or to a tool counts nothing.
    db::StatementCounts programCounts;
    db::StatementCounts bareCounts;
    double ratio() const { return programMs / bareMs; }
    // The program's own work beside the database's: painting is the toolkit's.
    double ratioWithoutPaint() const { return ownMs / bareMs; }
    // The program's work within 1.5 times the bare figure, and an interactive
    // step painted within 100 ms.
    bool meetsTarget() const;
};

// Runs the scenario once untimed (warming caches), then `repeats` times
// alternating program and bare runs, and gives the medians.
Figure measure(Scenario& scenario, int repeats);

double median(std::vector<double> values);
// Each count the median of its runs'.
db::StatementCounts median(const std::vector<db::StatementCounts>& runs);

void printTable(QTextStream& out, const std::vector<Figure>& figures);

}  // namespace bench
