/*
 * Turns doubles, column values and typed text into whole units, and units back into text. Where a
 * value must be rounded, halves go away from zero. parse() and parseError() both rest on
 * parseUnits, so an amount and the message about it come from the same reading. The text forms
 * round to the penny first and then split or format whole pennies, which keeps binary fractions
 * out of them.
 */
#include "platform/money.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 powerOfTen(int exponent)
{
    qint64 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

// `numerator` / `denominator`, rounded half away from zero.
qint64 divideRounded(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    const qint64 remainder = numerator % denominator;
    // The remainder carries the numerator's sign, hence the absolute value; the denominator must
    // be positive. For -150 / 100 the quotient is -1 and the remainder -50, and as 100 >= 100 the
    // result moves to -2.
    if (2 * std::llabs(remainder) >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// The value as the decimal number of 15 significant digits it was most
// likely written as, in units, rounded half away from zero.
qint64 decimalUnits(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.14e", value);
    // "-d.dddddddddddddde+XX": fifteen digits and a decimal exponent.
    const bool negative = text[0] == '-';
    const char* p = text + (negative ? 1 : 0);
    qint64 digits = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + (*p - '0');
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = digits * 10^(exponent - 14); units = value * 10^4.
    const int shift = exponent - 10;
    // 1.00005 prints as 1.00005000000000e+00: digits is 100005000000000 and shift is -10, so the
    // division gives 10000.5 and rounds to 10001. From shift -18 down the value is far below half
    // a unit and stays 0.
    qint64 units = 0;
    if (shift >= 0)
        units = shift > 4 ? std::numeric_limits<qint64>::max() : digits * powerOfTen(shift);
    else if (shift > -18)
        units = divideRounded(digits, powerOfTen(-shift));
    return negative ? -units : units;
}

QString twoDecimals(Money amount, QChar point)
{
    const qint64 pennies = amount.roundedToPenny().units() / Money::UnitsPerPenny;
    // The sign is added at the end because the division loses it below one pound: -50 pennies
    // split into 0 and 50, and "0.50" then gets its minus. An amount that rounds to no pennies
    // gets none.
    const qint64 magnitude = std::llabs(pennies);
    QString text = QString::number(magnitude / 100) + point
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (pennies < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

enum class ParseFault { None, Blank, NotAnAmount, TooManyDecimals };

// Reads by the current locale and gathers digits as integers, without passing through a double.
// `units` is written only when the result is None.
ParseFault parseUnits(const QString& typed, int maxDecimals, qint64& units)
{
    const QLocale locale;
    QString text = typed.trimmed();
    if (text.isEmpty())
        return ParseFault::Blank;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1).trimmed();
    }
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty()) {
        if (text.startsWith(symbol))
            text = text.mid(symbol.size()).trimmed();
        else if (text.endsWith(symbol))
            text.chop(symbol.size());
        text = text.trimmed();
    }
    // A second minus, as in "-£-5", stays in the text and makes the loop below refuse it.
    if (!negative && text.startsWith(QLatin1Char('-'))) {  // "£-5"
        negative = true;
        text = text.mid(1);
    }
    const QChar point = locale.decimalPoint().at(0);
    const QString group = locale.groupSeparator();
    qint64 whole = 0;
    qint64 fraction = 0;
    int decimals = 0;
    int wholeDigits = 0;
    bool seenPoint = false;
    for (const QChar c : text) {
        if (c == point) {
            if (seenPoint)
                return ParseFault::NotAnAmount;
            seenPoint = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            const int digit = c.unicode() - '0';
            if (seenPoint) {
                if (++decimals > 4) {
                    if (digit != 0)
                        return ParseFault::TooManyDecimals;
                    continue;  // trailing zeros beyond a unit change nothing
                }
                fraction = fraction * 10 + digit;
            } else {
                // Fourteen digits keep whole * 10000 below 10^18, within 64 bits. Leading zeros
                // count too.
                if (++wholeDigits > 14)
                    return ParseFault::NotAnAmount;
                whole = whole * 10 + digit;
            }
        } else if (!seenPoint && !group.isEmpty() && QString(c) == group) {
            // Group positions are not checked: where the separator is a comma, "12,34" reads as
            // 1234.
            continue;
        } else {
            return ParseFault::NotAnAmount;
        }
    }
    // A lone point, minus sign or currency symbol gets through the loop without a digit.
    if (wholeDigits == 0 && decimals == 0)
        return ParseFault::NotAnAmount;
    qint64 significantDecimals = decimals;
    // Zeros at the end of the fraction come off the count while it is above the limit: with
    // maxDecimals 2, "1.500" has fraction 500 and three decimals, and one zero removed leaves two.
    // A fraction of 0 skips the limit altogether.
    for (qint64 f = fraction; significantDecimals > maxDecimals && f % 10 == 0 && f != 0; f /= 10)
        --significantDecimals;
    if (fraction != 0 && significantDecimals > maxDecimals)
        return ParseFault::TooManyDecimals;
    // "1234.5" gives whole 1234, fraction 5 and decimals 1: 12340000 + 5 * 10^3 = 12345000. Digits
    // after the fourth are counted in decimals but not held in fraction, hence the cap at 4.
    units = whole * Money::UnitsPerPound + fraction * powerOfTen(4 - std::min(decimals, 4));
    if (negative)
        units = -units;
    return ParseFault::None;
}

}  // namespace

Money Money::fromDouble(double value)
{
    // NaN and the infinities count as 0, just as a null column does.
    if (!std::isfinite(value))
        return Money();
    const double scaled = value * double(UnitsPerPound);
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    // Only a value near a half unit can round the wrong way because of its
    // binary representation; the decimal reading settles it.
    if (std::fabs(fraction - 0.5) < 1e-6)
        return Money(decimalUnits(value));
    return Money(qint64(std::llround(scaled)));
}

Money Money::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? fromDouble(number) : Money();
}

std::optional<Money> Money::parse(const QString& text, int maxDecimals)
{
    qint64 units = 0;
    if (parseUnits(text, maxDecimals, units) != ParseFault::None)
        return std::nullopt;
    return Money(units);
}

// Parses the text again and returns an empty string when parse() would accept it with the same
// limit.
QString Money::parseError(const QString& text, int maxDecimals)
{
    qint64 units = 0;
    switch (parseUnits(text, maxDecimals, units)) {
    case ParseFault::None:
        return {};
    case ParseFault::Blank:
        return QStringLiteral("Please enter an amount.");
    case ParseFault::NotAnAmount:
        return QStringLiteral("\"%1\" is not an amount.").arg(text.trimmed());
    case ParseFault::TooManyDecimals:
        return QStringLiteral("An amount has at most %1 decimal places.").arg(maxDecimals);
    }
    return {};
}

Money Money::roundedToPenny() const
{
    // 12350 units divide to 123.5 pennies, round to 124 and come back as 12400 units.
    return Money(divideRounded(units_, UnitsPerPenny) * UnitsPerPenny);
}

Money Money::times(double factor) const
{
    const long double product = (long double)units_ * (long double)factor;
    return Money(qint64(std::llroundl(product)));
}

QString Money::toString() const
{
    const qint64 pennies = roundedToPenny().units() / UnitsPerPenny;
    // Whole pennies are exact in a double; 0 is never shown as "-0.00".
    const double amount = pennies == 0 ? 0.0 : double(pennies) / 100.0;
    return QLocale().toCurrencyString(amount, QString(), 2);
}

QString Money::toFixed(int width) const
{
    return twoDecimals(*this, QLatin1Char('.')).rightJustified(width, QLatin1Char(' '));
}

QString Money::toEditText() const
{
    // The same locale point that parseUnits looks for, so the edit box's text can be parsed again.
    return twoDecimals(*this, QLocale().decimalPoint().at(0));
}
