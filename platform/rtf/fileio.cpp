/*
 * Moves documents between files, bytes and the Document, choosing among RTF, HTML and plain text.
 * Loading reads the whole file, settles the format from the content when asked to, and fills the
 * document; saving settles it from the file name, builds all the bytes and then writes them. RTF
 * is handed to readRtf and writeRtf, while HTML and plain text carry the body alone, HTML with the
 * title besides.
 */
#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextDocument>

namespace rtf {

namespace {

// Strips the three bytes EF BB BF, which would otherwise hide the start of the text from
// detectFormat.
QByteArray withoutByteOrderMark(const QByteArray& data)
{
    return data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
}

// Plain text in UTF-8 when it is valid UTF-8, otherwise in Windows-1252.
QString decodePlainText(const QByteArray& data)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input. The single byte E9 is thus no valid UTF-8, and Windows-1252 reads it as é.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1252");
    return windows.isValid() ? windows.decode(data) : QString::fromLatin1(data);
}

}  // namespace

Format detectFormat(const QByteArray& data)
{
    // Only the first 4096 bytes are examined; empty data ends up as plain text.
    const QByteArray start = withoutByteOrderMark(data.left(4096)).trimmed();
    if (start.startsWith("{\\rtf"))
        return Format::Rtf;
    const QByteArray lower = start.toLower();
    if (lower.startsWith("<!doctype html") || lower.contains("<html") || lower.contains("<body") ||
        (lower.startsWith('<') && Qt::mightBeRichText(QString::fromLatin1(start.left(512)))))
        return Format::Html;
    return Format::PlainText;
}

Format formatForFileName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return Format::Html;
    if (suffix == QLatin1String("txt"))
        return Format::PlainText;
    // Other suffixes, and names without one, mean RTF.
    return Format::Rtf;
}

void readDocument(const QByteArray& data, Document& document, Format format)
{
    if (format == Format::Auto)
        format = detectFormat(data);
    if (format == Format::Rtf) {
        readRtf(data, document);
        return;
    }
    // These formats say nothing of headers, so old ones are emptied; the page setup stays.
    document.clearText();
    document.headerFooterPages = HeaderFooterPages::AllPages;
    if (format == Format::Html) {
        QStringDecoder html = QStringDecoder(QStringConverter::encodingForHtml(data).value_or(QStringConverter::Utf8));
        document.body()->setHtml(html.decode(withoutByteOrderMark(data)));
        document.info.title = document.body()->metaInformation(QTextDocument::DocumentTitle);
    } else {
        document.body()->setPlainText(decodePlainText(withoutByteOrderMark(data)));
    }
}

QByteArray writeDocument(const Document& document, Format format)
{
    switch (format) {
    case Format::Html: {
        document.body()->setMetaInformation(QTextDocument::DocumentTitle, document.info.title);
        return document.body()->toHtml().toUtf8();
    }
    case Format::PlainText:
        return document.body()->toPlainText().toUtf8();
    // Format::Auto also lands here and gives RTF.
    default:
        return writeRtf(document);
    }
}

bool loadFile(const QString& path, Document& document, QString* error, Format format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Reached only after a complete read, so a failed load leaves the document as it was.
    readDocument(data, document, format);
    return true;
}

bool saveFile(const QString& path, const Document& document, QString* error, Format format)
{
    if (format == Format::Auto)
        format = formatForFileName(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure keeps
    // the old file.
    QSaveFile file(path);
    const QByteArray data = writeDocument(document, format);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace rtf
