#pragma once

#include <QLocale>

namespace ui {

// The locale the program formats money, numbers and dates with: the
// workstation's own regional settings, or British English, the practice's
// home, where the workstation has none at all (the C or POSIX locale, as on a
// bare server or a session started without a language).
QLocale regionalLocale(const QLocale& workstation = QLocale::system());

// Makes regionalLocale() the default of every QLocale() the program builds.
// Called once at start-up.
void useRegionalLocale();

}  // namespace ui
