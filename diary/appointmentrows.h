#pragma once

// Appointments as the diary's printouts list them: every row of a dataset,
// in the order the appointments happen, by date and then by start time read
// as a time (the column is text, written in several forms over the years).

#include "platform/report/datasource.h"

#include <QString>

#include <vector>

namespace db {
class Query;
}

namespace diarylists {

// Opens `appointments` when closed and reads every row; throws db::Error.
std::vector<report::Row> inDateOrder(db::Query& appointments, const QString& dateColumn = QStringLiteral("STARTDATE"),
                                     const QString& timeColumn = QStringLiteral("STARTTIME"));

}  // namespace diarylists
