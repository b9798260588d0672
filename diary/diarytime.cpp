/*
 * Converts times of day between stored text, minutes since midnight and QTime. Minutes are the
 * common form, from 0 to 1440, where 1440 is the end of the day. Reading tries a quick
 * fixed-position parse first and leaves all other spellings to a regular expression.
 */
#include "diary/diarytime.h"

#include <QRegularExpression>

namespace diarytime {

// Minute 545 gives "09:05:00", and a negative minute is written as midnight.
QString toText(int minute)
{
    if (minute >= MinutesPerDay)
        return QStringLiteral("23:59:59");
    minute = std::max(0, minute);
    return QStringLiteral("%1:%2:00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> fromText(const QString& text)
{
    // The diary's own "HH:MM:SS" (or "HH:MM"), read without the pattern.
    const auto digit = [&](int i) { return text.at(i).isDigit() ? text.at(i).unicode() - '0' : -1; };
    // The length is tested first, so the positions read here and below exist. A text that fails
    // any of these tests isn't refused yet but goes on to the pattern: "24:00:00" fails the hour
    // test here and is read as 1440 further down.
    if ((text.size() == 8 || text.size() == 5) && text.at(2) == QLatin1Char(':') &&
        (text.size() == 5 || text.at(5) == QLatin1Char(':'))) {
        const int h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4);
        const bool seconds = text.size() == 5 || (digit(6) >= 0 && digit(7) >= 0 && digit(6) < 6);
        if (h1 >= 0 && h2 >= 0 && m1 >= 0 && m1 < 6 && m2 >= 0 && seconds) {
            const int hour = h1 * 10 + h2;
            if (hour < 24)
                return hour * 60 + m1 * 10 + m2;
        }
    }
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})\s*[:.]\s*(\d{1,2})(?:\s*[:.]\s*(\d{1,2})(?:[.,]\d*)?)?\s*(?:([AaPp])\.?\s*[Mm]\.?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const QString half = match.captured(4).toLower();
    if (minute > 59 || second > 59)
        return std::nullopt;
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns hour 12 into 0 before the afternoon is added: 12:30 AM is minute 30,
        // 12:30 PM is 750 and 1:00 PM is 780.
        hour = hour % 12 + (half == QLatin1String("p") ? 12 : 0);
    }
    if (hour == 24 && minute == 0 && second == 0)
        return MinutesPerDay;
    if (hour > 23)
        return std::nullopt;
    return hour * 60 + minute;
}

// The largest minute fromText() returns is 1440, so 1441 sorts after every readable time.
int orderOf(const QString& text) { return fromText(text).value_or(MinutesPerDay + 1); }

// An invalid time counts as midnight. Seconds are dropped, so 23:59:59 gives 1439, not 1440.
int fromTime(const QTime& time) { return time.isValid() ? time.hour() * 60 + time.minute() : 0; }

QTime toTime(int minute)
{
    // QTime has no 24:00 and would be invalid, so the end of the day becomes its last second.
    if (minute >= MinutesPerDay)
        return QTime(23, 59, 59);
    return QTime(std::max(0, minute) / 60, std::max(0, minute) % 60);
}

}  // namespace diarytime
