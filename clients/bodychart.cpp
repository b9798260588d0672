/*
 * Draws marks into a picture held in memory, puts the body's outline back after each change, and
 * reads and writes the window's settings. setPicture must come first: it makes the working picture
 * and the outline from the same image, and mark and erase do nothing without it. Both finish in
 * layOutline, which combines the two pixel by pixel; result turns the outcome into eight bits.
 * loadBodyPicture finds the image to start from.
 */
#include "clients/bodychart.h"

#include "platform/picture/bitmap.h"
#include "platform/picture/picturefile.h"
#include "platform/settings/settings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

void BodyChart::setPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    // Both images end up 32-bit and of equal size, which layOutline relies on when it reads their
    // lines as QRgb with one pair of indexes.
    outline_ = picture::toEightBit(picture).convertToFormat(QImage::Format_RGB32);
}

int BodyChart::mark(Mark kind, const QPoint& at, int size, const QString& text)
{
    if (picture_.isNull() || kind == Mark::None || kind == Mark::Erase)
        return size;
    QPainter painter(&picture_);
    painter.setPen(Qt::black);
    painter.setBrush(colour);
    const int x = at.x();
    const int y = at.y();
    switch (kind) {
    case Mark::Square:
        painter.drawRect(QRect(x, y, size, size));
        break;
    case Mark::Circle:
        painter.drawEllipse(QRect(x, y, size, size));
        break;
    case Mark::Triangle: {
        size = triangleSize(size);
        // The point is the apex. Size 15 becomes 16, so at (100, 50) the corners are (100, 50),
        // (108, 58) and (92, 58).
        painter.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + size / 2, y + size / 2), QPoint(x - size / 2, y + size / 2)}));
        break;
    }
    case Mark::Text: {
        // On white, whatever the colour: a note written over the drawing.
        painter.setFont(font);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        // drawText places the baseline, so the ascent is added to make the point the top of the
        // text.
        painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
        break;
    }
    default:
        break;
    }
    // Painting must end before layOutline writes to the same image's pixels.
    painter.end();
    layOutline();
    return size;
}

void BodyChart::erase(const QPoint& at)
{
    if (picture_.isNull())
        return;
    QPainter painter(&picture_);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawEllipse(at, EraseRadius, EraseRadius);
    painter.end();
    layOutline();
}

void BodyChart::layOutline()
{
    for (int y = 0; y < picture_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        const auto* mask = reinterpret_cast<const QRgb*>(outline_.constScanLine(y));
        // A black outline pixel forces black, and a white one leaves the picture as it is: red
        // ffff0000 with black ff000000 gives ff000000. Where erase has painted white, the
        // outline's own pixel returns. Repeating the step changes nothing more.
        for (int x = 0; x < picture_.width(); ++x)
            line[x] &= mask[x] | 0xff000000u;
    }
}

QImage BodyChart::result() const { return picture::toEightBit(picture_); }

namespace {

const QString State = QStringLiteral("PicformState");
const QString Top = QStringLiteral("PicformTop");
const QString Left = QStringLiteral("PicformLeft");
const QString Height = QStringLiteral("PicformHeight");
const QString Width = QStringLiteral("Picformwidth");
const QString PaneWidth = QStringLiteral("PicformScrollBoxWidth");
const QString FontName = QStringLiteral("PicformFont");
const QString FontSize = QStringLiteral("PicformFontSize");
const QString Picture = QStringLiteral("MedPicture");

std::optional<int> number(const settings::UserSettings& key, const QString& name)
{
    bool ok = false;
    const int value = key.readString(name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

BodyChartSettings BodyChartSettings::read()
{
    const settings::UserSettings key;
    BodyChartSettings s;
    s.state = number(key, State);
    const auto top = number(key, Top), left = number(key, Left), height = number(key, Height), width = number(key, Width);
    if (top && left && height && width && *height > 0 && *width > 0)
        s.geometry = QRect(*left, *top, *width, *height);
    s.paneWidth = number(key, PaneWidth);
    s.fontName = key.readString(FontName);
    s.fontSize = number(key, FontSize).value_or(12);
    s.picture = key.readString(Picture);
    return s;
}

void BodyChartSettings::write(bool withPicture) const
{
    settings::UserSettings key;
    // An unset geometry or pane width leaves the stored values alone, whereas an unset state is
    // written as 0.
    if (geometry) {
        key.writeInt(Top, geometry->top());
        key.writeInt(Left, geometry->left());
        key.writeInt(Height, geometry->height());
        key.writeInt(Width, geometry->width());
    }
    if (paneWidth)
        key.writeInt(PaneWidth, *paneWidth);
    key.writeInt(State, state.value_or(0));
    key.writeInt(FontSize, fontSize);
    key.writeString(FontName, fontName);
    if (withPicture)
        key.writeString(Picture, picture);
}

QString defaultBodyPicture() { return settings::programFile(QStringLiteral("p2_.bmp")); }

QImage loadBodyPicture(const QString& chosen, QString* path, QString* problem)
{
    QString why;
    if (!chosen.trimmed().isEmpty()) {
        const QImage image = picture::loadPictureFile(chosen, &why);
        if (!image.isNull()) {
            *path = chosen;
            return image;
        }
    }
    *path = defaultBodyPicture();
    // A chosen file that cannot be read falls through to here without a message; problem is set
    // just when this one fails too, and path names the default either way.
    const QImage image = picture::loadPictureFile(*path, &why);
    if (image.isNull())
        *problem = QStringLiteral("The body picture %1 cannot be read: %2").arg(*path, why);
    return image;
}
