#pragma once

// Times of day as the diary stores them in text columns: written
// "HH:MM:SS" on the 24-hour clock, read from whatever older rows and other
// programs left there ("09:00:00.0000", "9:00:00 AM", "9.00").

#include <QString>
#include <QTime>

#include <optional>

namespace diarytime {

constexpr int MinutesPerDay = 24 * 60;

// "HH:MM:SS" of a minute of the day; the end of the day (1440) is written
// "23:59:59", since no time of day reads "24:00:00".
QString toText(int minute);
// Minutes since midnight (0 to 1440), or nothing for a text that holds no
// time of day. Seconds and their fractions are dropped.
std::optional<int> fromText(const QString& text);
int fromTime(const QTime& time);
QTime toTime(int minute);
// Where a stored time text comes in a day's order: its minute of the day,
// and a text that holds no time after every time of the day. Texts are
// never compared as they stand, since "1:00:00 PM" would come before
// "9:05:00".
int orderOf(const QString& text);

}  // namespace diarytime
