#pragma once

// The body chart without its window: a picture of the body on which marks
// are drawn (squares, circles, triangles, text) and erased, the body's
// outline laid back over the picture after each so that it stays visible;
// the window's settings; and where the body picture comes from.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class BodyChart {
public:
    enum class Mark { None, Square, Circle, Triangle, Text, Erase };
    static constexpr int EraseRadius = 10;

    // The picture drawn on; its outline is an 8-bit copy of it.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    const QImage& outline() const { return outline_; }
    bool isNull() const { return picture_.isNull(); }

    // The brush of shapes (the pen is black); the font of text marks.
    QColor colour = Qt::red;
    QFont font;

    // A mark at `at` of size `size`; a triangle's odd size is first raised
    // by one. Answers the size drawn.
    int mark(Mark kind, const QPoint& at, int size, const QString& text = {});
    // One step of erasing: a white disc around `at`.
    void erase(const QPoint& at);

    // What is saved: an 8-bit copy of the picture.
    QImage result() const;

    // The size a triangle is drawn with.
    static int triangleSize(int size) { return size % 2 ? size + 1 : size; }

private:
    // Every pixel of the picture ANDed with the outline's.
    void layOutline();

    QImage picture_;  // 32 bits per pixel while drawn on
    QImage outline_;  // the same size and depth
};

// The window's settings under the per-user key; a value missing or not a
// number leaves the window as designed.
struct BodyChartSettings {
    std::optional<int> state;  // "PicformState": 0 normal, 1 minimised, 2 maximised
    std::optional<QRect> geometry;  // "PicformTop", "PicformLeft", "PicformHeight", "Picformwidth"
    std::optional<int> paneWidth;   // "PicformScrollBoxWidth"
    QString fontName;               // "PicformFont"
    int fontSize = 12;              // "PicformFontSize"
    QString picture;                // "MedPicture"

    static BodyChartSettings read();
    // Writes everything but the picture, and the picture when `withPicture`
    // (the default picture is kept). Throws settings::SettingsError.
    void write(bool withPicture) const;
};

// The body picture of the program folder, "p2_.bmp".
QString defaultBodyPicture();

// The picture the chart starts with: the file of `chosen` when it can be
// read, else the program folder's body picture. `path` gets the file used;
// `problem` why none could be read (a null image then).
QImage loadBodyPicture(const QString& chosen, QString* path, QString* problem);
