#pragma once

#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

// An amount of money held exactly, in whole 1/10000 units in 64 bits.
//
// The database keeps money in double precision columns. Every amount read
// from a column or typed by the user becomes a Money first (rounded to the
// nearest 1/10000), is summed and compared as a Money, and goes back to a
// double only when it is written to a column or parameter. So 0.10 + 0.20
// equals 0.30, and a balance that is owed by a fraction of a penny's binary
// noise is not owed at all.
class Money {
public:
    static constexpr qint64 UnitsPerPound = 10000;  // units of one whole currency unit
    static constexpr qint64 UnitsPerPenny = 100;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    // The nearest unit to `value`. A value that lies within binary noise of a
    // half unit is taken as the decimal amount it was typed as (1.00005 is
    // stored as 1.0000499999...; it rounds up, as typed).
    static Money fromDouble(double value);
    // A column's or parameter's value: null and non-numbers are 0.
    static Money fromVariant(const QVariant& value);
    // Whole pennies, e.g. 1250 for 12.50.
    static constexpr Money fromPennies(qint64 pennies) { return Money(pennies * UnitsPerPenny); }

    // An amount as a user types it: an optional minus sign, an optional
    // currency symbol of the workstation, digits with optional thousands
    // separators, and at most `maxDecimals` digits after one decimal point.
    // Blank text, letters, several points or too many decimals give nothing;
    // parseError() says which, for the message box.
    static std::optional<Money> parse(const QString& text, int maxDecimals = 2);
    static QString parseError(const QString& text, int maxDecimals = 2);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / double(UnitsPerPound); }
    // For a column or parameter (a double).
    QVariant toVariant() const { return QVariant(toDouble()); }

    // Rounded to the penny, half away from zero.
    Money roundedToPenny() const;

    constexpr bool isZero() const { return units_ == 0; }
    constexpr bool isNegative() const { return units_ < 0; }
    constexpr bool isPositive() const { return units_ > 0; }

    constexpr Money operator-() const { return Money(-units_); }
    constexpr Money operator+(Money other) const { return Money(units_ + other.units_); }
    constexpr Money operator-(Money other) const { return Money(units_ - other.units_); }
    constexpr Money& operator+=(Money other) { units_ += other.units_; return *this; }
    constexpr Money& operator-=(Money other) { units_ -= other.units_; return *this; }
    constexpr Money operator*(qint64 count) const { return Money(units_ * count); }
    // Times a quantity that may have a fraction, to the nearest unit.
    Money times(double factor) const;

    constexpr auto operator<=>(const Money&) const = default;

    // The workstation's currency format ("%m"): symbol, thousands, two
    // decimals, rounded to the penny; never "-0.00".
    QString toString() const;
    // "%8.2f": two decimals, right-aligned in at least `width` characters, no
    // symbol or thousands separators, "." as the point.
    QString toFixed(int width = 8) const;
    // Two decimals for an edit box, in the workstation's number format
    // without thousands separators ("1234.50").
    QString toEditText() const;

private:
    constexpr explicit Money(qint64 units) : units_(units) {}

    qint64 units_ = 0;
};

constexpr Money operator*(qint64 count, Money amount) { return amount * count; }
