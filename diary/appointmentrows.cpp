/*
 * Copies every row out of the query, then sorts the copies by date and start time, leaving the
 * dataset itself in its own order.
 */
#include "diary/appointmentrows.h"

#include "diary/diarytime.h"

#include <algorithm>

namespace diarylists {

std::vector<report::Row> inDateOrder(db::Query& appointments, const QString& dateColumn, const QString& timeColumn)
{
    report::QueryDataSource source(appointments);
    source.start();
    std::vector<report::Row> rows;
    for (report::Row row; source.next(row);)
        rows.push_back(row);
    // A missing date comes first, as the database sorts nulls.
    std::stable_sort(rows.begin(), rows.end(), [&](const report::Row& a, const report::Row& b) {
        const QDate dateA = a.value(dateColumn).toDate(), dateB = b.value(dateColumn).toDate();
        if (dateA != dateB)
            return dateA < dateB;
        // As text "10:00" would sort before "9:00"; orderOf compares them as times, and rows that
        // tie keep the query's order.
        return diarytime::orderOf(a.text(timeColumn)) < diarytime::orderOf(b.text(timeColumn));
    });
    return rows;
}

}  // namespace diarylists
