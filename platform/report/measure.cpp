#include "platform/report/measure.h"

#include <QTextLayout>

namespace report {

Measure::Measure() : device_(1, 1, QImage::Format_ARGB32)
{
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    device_.setDotsPerMeterX(dotsPerMeter);
    device_.setDotsPerMeterY(dotsPerMeter);
}

namespace {

// Texts kept per font before its store starts again: a report's texts
// repeat within it and when it is laid out again, and memory stays small.
constexpr qsizetype kWrappedPerFont = 4000;

}  // namespace

Measure& Measure::shared()
{
    static Measure measure;
    return measure;
}

QPaintDevice* Measure::referenceDevice()
{
    return shared().device();
}

Measure::FontMeasures& Measure::measures(const QFont& font)
{
    // Most texts of a report share a few fonts: the last one's measures are
    // found without making the font's key.
    if (last_ && font == lastFont_)
        return *last_;
    const QString key = font.key();
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        const QFontMetricsF metrics(font, &device_);
        found = fonts_.insert(key, FontMeasures{metrics, toMm(metrics.height()), {}});
    }
    lastFont_ = font;
    last_ = &*found;
    return *found;
}

double Measure::lineHeight(const QFont& font)
{
    return measures(font).lineHeight;
}

double Measure::width(const QFont& font, const QString& text)
{
    return toMm(measures(font).metrics.horizontalAdvance(text));
}

QStringList Measure::lines(const QFont& font, const QString& text, double wrapWidth)
{
    // Most texts of a listing are one line in a box: nothing to break.
    if (wrapWidth <= 0 && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return QStringList{text};
    if (wrapWidth <= 0)
        return wrap(font, text, 0);
    QHash<std::pair<double, QString>, QStringList>& wrapped = measures(font).wrapped;
    const std::pair<double, QString> key{wrapWidth, text};
    if (auto found = wrapped.constFind(key); found != wrapped.cend())
        return *found;
    if (wrapped.size() >= kWrappedPerFont)
        wrapped.clear();
    return wrapped.insert(key, wrap(font, text, wrapWidth)).value();
}

QStringList Measure::wrap(const QFont& font, const QString& text, double wrapWidth)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normal.split(QLatin1Char('\n'));
    if (wrapWidth <= 0)
        return paragraphs;

    QStringList result;
    const double widthPixels = toPixels(wrapWidth);
    const QFontMetricsF& fontMetrics = measures(font).metrics;
    for (const QString& paragraph : paragraphs) {
        // A short text fits without measuring it: no character is wider than the widest.
        const bool surelyFits = double(paragraph.size()) * fontMetrics.maxWidth() <= widthPixels;
        if (surelyFits || fontMetrics.horizontalAdvance(paragraph) <= widthPixels) {
            result << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPixels);
            // The blanks a line was broken at are not printed.
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            result << piece;
        }
        layout.endLayout();
    }
    return result;
}

}  // namespace report
