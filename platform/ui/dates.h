#pragma once

#include <QDate>
#include <QString>

namespace ui {

// The workstation's short date format, always with a four-digit year.
QString shortDateFormat();
// A date as the program shows it ("31/01/2005"); an invalid date as empty.
QString formatDate(const QDate& date);

}  // namespace ui
