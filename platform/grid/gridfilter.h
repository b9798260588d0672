#pragma once

#include "platform/db/query.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace grid {

enum class FilterOperator {
    Equal,           // any of the values
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,        // the text shown holds the value, without regard to case
    Blank,           // null or empty text
    NonBlank,
};

// One column's condition. Equal takes one value or several (a row meets it
// with any of them); Blank and NonBlank take none; the others one. Values
// are stored values ("1" for a Yes/No column showing "Yes").
struct ColumnFilter {
    QString field;
    FilterOperator op = FilterOperator::Equal;
    QVariantList values;

    bool operator==(const ColumnFilter&) const = default;
};

// The rows a grid shows: those that meet the condition of every column
// that has one.
struct GridFilter {
    std::vector<ColumnFilter> columns;

    bool isEmpty() const { return columns.empty(); }
    // The field's condition (names match without regard to case); null when none.
    const ColumnFilter* find(const QString& field) const;
    // Gives the field its condition, in place of one it had.
    void set(const ColumnFilter& filter);
    void remove(const QString& field);

    bool operator==(const GridFilter&) const = default;
};

// How the values of a column compare: money to the 1/10000, as amounts are.
enum class ValueKind { Text, Number, Money, Date, DateTime };
ValueKind valueKindOf(db::FieldType type, bool currency);

// Whether a cell meets the condition: `value` as stored, `shown` as the grid
// shows it (what Contains searches).
bool meets(const ColumnFilter& filter, ValueKind kind, const QVariant& value, const QString& shown);

// The condition in words, with the column's caption and each value as the
// grid shows it: "Method = Cheque", "Date >= 01/02/2024", "Name contains ann".
QString describe(const ColumnFilter& filter, const QString& caption,
                 const std::function<QString(const QVariant&)>& shown);

// A value typed into a condition, read as the column's kind ("dd/mm/yyyy"
// for dates, the workstation's number format for numbers and amounts).
// Nothing, with `error` saying why, when it cannot be read.
std::optional<QVariant> parseFilterValue(const QString& text, ValueKind kind, QString* error = nullptr);

// The operators in the order a user picks them, and their words.
const std::vector<FilterOperator>& filterOperators();
QString operatorText(FilterOperator op);

}  // namespace grid
