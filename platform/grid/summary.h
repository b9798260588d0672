#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace grid {

enum class SummaryKind {
    Count,     // the rows whose value in the column is not null
    Sum,       // the total of the column's values
    Rows,      // the rows, whatever the column holds
    Selected,  // the rows selected in the grid
};

// A footer figure in a display format of the old grid pack: the format's
// number picture ("0", "0.00", "#,##0.00") stands for the value and the rest
// is shown as it stands ("Count is 0" gives "Count is 12", "Sum = £0.00"
// gives "Sum = £12.50"). The value is rounded half away from zero to the
// picture's decimals; one that rounds to nothing shows as zero, never "-0.00".
QString formatSummary(const QString& format, double value);

// The figure over the rows the dataset has fetched.
double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind);
// The figure over the given rows of the dataset.
double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind, const std::vector<int>& rows);

// Counts and sums over every row of a dataset's statement, worked out by the
// database (the statement wrapped in an aggregate, with the dataset's
// parameters, in its transaction), so that a grid shows them without reading
// its rows. Amounts are summed to the 1/10000, as money is.
class DatabaseSummary {
public:
    struct Figure {
        QString field;
        SummaryKind kind;
    };

    DatabaseSummary();
    ~DatabaseSummary();

    // Whether the database can work the figures out for the dataset: each a
    // count or sum of a column of its statement.
    static bool canSummarize(const db::Query& dataset, const std::vector<Figure>& figures);
    // The figures, in order; nothing when the database refuses the aggregate
    // (a statement that cannot be wrapped), so the caller sums the rows.
    std::optional<std::vector<double>> figures(db::Query& dataset, const std::vector<Figure>& figures);

private:
    std::unique_ptr<db::Query> aggregate_;
};

}  // namespace grid
