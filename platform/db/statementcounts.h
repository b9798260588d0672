#pragma once

#include <QtGlobal>

namespace db {

// What this process has asked of its databases, over every connection and
// thread, counted as the layer makes each call (the benchmark reads it before
// and after a run). Through a server each prepare and each execution is a
// round trip; rows come over in batches the client library sizes, so the
// rows fetched are not round trips.
struct StatementCounts {
    // Statements the database prepared. A statement taken up still prepared
    // from its connection is not prepared again and not counted.
    quint64 prepared = 0;
    // Statements run: executed (stored procedures, changes, edits posted) or
    // opened as a cursor.
    quint64 executed = 0;
    // Rows fetched from cursors.
    quint64 fetched = 0;

    // What happened between `earlier` and these counts.
    StatementCounts operator-(const StatementCounts& earlier) const;
    bool operator==(const StatementCounts&) const = default;
};

// The counts since the process started.
StatementCounts statementCounts();

}  // namespace db

namespace db::detail {

void countPrepared();
void countExecuted();
void countFetched();

}  // namespace db::detail
