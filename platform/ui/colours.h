#pragma once

#include <QColor>

namespace ui {

// Colours as the per-user settings keep them: 0x00BBGGRR for a plain colour,
// or a desktop colour as 0xFF000000 plus its number (8 the window text, 24
// the tooltip background, ...), shown in this desktop's own colour.
QColor colourFromValue(int value);
// A plain colour's value (never a desktop colour).
int valueFromColour(const QColor& colour);

}  // namespace ui
