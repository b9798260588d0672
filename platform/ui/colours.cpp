#include "platform/ui/colours.h"

#include <QGuiApplication>
#include <QPalette>

namespace ui {

namespace {

constexpr unsigned kSystemColour = 0xFF000000u;

// The palette role that stands for each desktop colour by its number.
QPalette::ColorRole roleOf(unsigned number)
{
    switch (number) {
    case 5:  // window background
        return QPalette::Base;
    case 9:  // caption text
    case 14:
        return QPalette::HighlightedText;
    case 2:  // active caption
    case 13:
        return QPalette::Highlight;
    case 1:  // desktop
    case 4:  // menu
    case 12:  // application workspace
    case 15:
        return QPalette::Button;
    case 16:
        return QPalette::Dark;
    case 18:
        return QPalette::ButtonText;
    case 20:
        return QPalette::Light;
    case 21:
        return QPalette::Shadow;
    case 22:
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default:  // 7 menu text, 8 window text and the rest
        return QPalette::WindowText;
    }
}

}  // namespace

QColor colourFromValue(int value)
{
    const auto bits = unsigned(value);
    if ((bits & 0xFF000000u) == kSystemColour) {
        const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                     ? QGuiApplication::palette()
                                     : QPalette();
        if ((bits & 0xFFu) == 17)  // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        return palette.color(roleOf(bits & 0xFFu));
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

int valueFromColour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

}  // namespace ui
