#include "diary/diarytime.h"

#include <QRegularExpression>

namespace diarytime {

QString toText(int minute)
{
    if (minute >= MinutesPerDay)
        return QStringLiteral("23:59:59");
    minute = std::max(0, minute);
    return QStringLiteral("%1:%2:00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> fromText(const QString& text)
{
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
        hour = hour % 12 + (half == QLatin1String("p") ? 12 : 0);
    }
    if (hour == 24 && minute == 0 && second == 0)
        return MinutesPerDay;
    if (hour > 23)
        return std::nullopt;
    return hour * 60 + minute;
}

int fromTime(const QTime& time) { return time.isValid() ? time.hour() * 60 + time.minute() : 0; }

QTime toTime(int minute)
{
    if (minute >= MinutesPerDay)
        return QTime(23, 59, 59);
    return QTime(std::max(0, minute) / 60, std::max(0, minute) % 60);
}

}  // namespace diarytime
