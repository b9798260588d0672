#pragma once

#include <QString>

namespace db {
class Query;
}

namespace grid {

enum class SummaryKind {
    Count,  // the rows whose value in the column is not null
    Sum,    // the total of the column's values
};

// A footer figure in a display format of the old grid pack: the format's
// number picture ("0", "0.00", "#,##0.00") stands for the value and the rest
// is shown as it stands ("Count is 0" gives "Count is 12", "Sum = £0.00"
// gives "Sum = £12.50"). The value is rounded half away from zero to the
// picture's decimals; one that rounds to nothing shows as zero, never "-0.00".
QString formatSummary(const QString& format, double value);

// The figure over the rows the dataset has fetched.
double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind);

}  // namespace grid
