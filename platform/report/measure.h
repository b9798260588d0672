#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <utility>

namespace report {

// Measures texts for the layout, in millimetres, on a reference device of
// fine resolution, so that a report lays out the same on screen, printer
// and PDF (painting places each laid-out line and never wraps again).
class Measure {
public:
    static constexpr double kDpi = 1200;

    Measure();
    QPaintDevice* device() { return &device_; }
    // The one measure of the program: every layout finds the fonts, and the
    // texts broken into lines, that an earlier layout measured.
    static Measure& shared();
    // A device of the same resolution that lives as long as the program:
    // laid-out texts keep their device to paint with later (preview, print).
    static QPaintDevice* referenceDevice();
    static double toMm(double pixels) { return pixels * 25.4 / kDpi; }
    static double toPixels(double mm) { return mm * kDpi / 25.4; }

    double lineHeight(const QFont& font);
    double width(const QFont& font, const QString& text);
    // The text broken into lines: at "\n" (also "\r\n" and "\r"), and, when
    // `wrapWidth` is above 0, between words to fit that width.
    QStringList lines(const QFont& font, const QString& text, double wrapWidth);

private:
    // A font's metrics, its line height (asking the metrics looks the font
    // up again each time) and the texts already broken into lines in it, by
    // wrap width and text.
    struct FontMeasures {
        QFontMetricsF metrics;
        double lineHeight = 0;
        QHash<std::pair<double, QString>, QStringList> wrapped;
    };
    FontMeasures& measures(const QFont& font);
    QStringList wrap(const QFont& font, const QString& text, double wrapWidth);

    QImage device_;
    QHash<QString, FontMeasures> fonts_;
    QFont lastFont_;
    FontMeasures* last_ = nullptr;
};

}  // namespace report
