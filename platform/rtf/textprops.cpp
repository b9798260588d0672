/*
 * Fields and pictures live in a QTextDocument as extra properties on ordinary character and image
 * formats, which the functions here attach and interpret. Inserting one takes a fresh number from
 * a process-wide counter, to tell neighbouring fields apart or to name a picture's image resource.
 * Picture bytes are decoded for display by their kind, with a drawn placeholder when that gives no
 * image, while the bytes themselves stay in the format, ready to be written back.
 */
#include "platform/rtf/textprops.h"

#include <QAtomicInteger>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstring>

namespace rtf {

namespace {

// Counting starts at 1 because the RTF writer takes an id of 0 to mean text outside any field.
QAtomicInteger<qint64> nextFieldId{1};
QAtomicInteger<qint64> nextPictureId{1};

quint32 readLittle32(const QByteArray& data, int at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

quint16 readLittle16(const QByteArray& data, int at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16(quint8(data[at]) | (quint8(data[at + 1]) << 8));
}

void appendLittle32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A device-independent bitmap as RTF stores it (no file header): the
// header, the colour table and the bits. Qt reads it as a BMP file once the
// file header, which says where the bits start, is put in front.
QImage decodeDib(const QByteArray& dib)
{
    const quint32 headerSize = readLittle32(dib, 0);
    // Reads beyond the data give 0, so empty or very short data is turned away here as well.
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 colourTable = 0;
    if (headerSize == 12) {
        const quint16 bits = readLittle16(dib, 10);
        // The 12-byte header has three-byte colour entries: 8 bits a pixel gives 256 * 3 = 768
        // bytes.
        if (bits <= 8)
            colourTable = (1u << bits) * 3;
    } else {
        const quint16 bits = readLittle16(dib, 14);
        const quint32 compression = readLittle32(dib, 16);
        const quint32 used = readLittle32(dib, 32);
        // Longer headers use four-byte entries, and a count of 0 means a full table: 4 bits a
        // pixel gives 16 * 4 = 64 bytes. Counts above 256 are ignored.
        if (bits <= 8)
            colourTable = (used && used <= 256 ? used : (1u << bits)) * 4;
        else if (used && used <= 256)
            colourTable = used * 4;
        // With these compressions a 40-byte header is followed by three or four colour masks of
        // four bytes; longer headers hold the masks themselves.
        if (headerSize == 40 && compression == 3)
            colourTable += 12;
        else if (headerSize == 40 && compression == 6)
            colourTable += 16;
    }
    const quint64 offset = 14ull + headerSize + colourTable;
    // The offset counts the 14 bytes of the file header, which `dib` lacks, so the limit is raised
    // by the same 14. The 64-bit sum cannot wrap for large header sizes.
    if (offset > quint64(dib.size()) + 14)
        return {};
    QByteArray file("BM");
    appendLittle32(file, quint32(14 + dib.size()));
    appendLittle32(file, 0);
    appendLittle32(file, quint32(offset));
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

QImage decodeWithFormat(const QByteArray& data, const char* format)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

QImage placeholder(const QString& kind)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 235));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, hence the
    // smaller rectangle.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    QString label = kind;
    // "wmetafile8" is labelled "wmetafile".
    label.remove(QRegularExpression(QStringLiteral("\\d+$")));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Picture\n(%1)").arg(label));
    return image;
}

}  // namespace

std::optional<QString> pageFieldValue(const QString& instruction, int page, int pageCount)
{
    const QString text = instruction.simplified();
    // Only the first word counts, in either case, so switches after it do not matter: "page \*
    // MERGEFORMAT" is still a page number.
    const QString name = text.section(u' ', 0, 0).toUpper();
    if (name == fields::Page)
        return QString::number(page);
    if (name == fields::PageCount || name == QLatin1String("SECTIONPAGES"))
        return QString::number(pageCount);
    // On page 4, "= {PAGE} + 1" gives 5. The limit of six digits keeps the step within an int.
    static const QRegularExpression formula(QStringLiteral("^=\\s*\\{\\s*PAGE\\s*\\}\\s*([+-])\\s*(\\d{1,6})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = formula.match(text);
    if (match.hasMatch()) {
        const int step = match.captured(2).toInt();
        return QString::number(match.captured(1) == QLatin1String("+") ? page + step : page - step);
    }
    return std::nullopt;
}

void insertField(QTextCursor& cursor, const QString& instruction, const QString& result)
{
    QTextCharFormat format = cursor.charFormat();
    format.setProperty(FieldInstruction, instruction);
    // Without differing ids two equal fields side by side would have the same format and merge
    // into one.
    format.setProperty(FieldId, qint64(nextFieldId.fetchAndAddRelaxed(1)));
    // A field exists only as the format of its characters, so an empty result still needs one
    // character to carry it.
    cursor.insertText(result.isEmpty() ? QStringLiteral(" ") : result, format);
    // What is typed next is ordinary text again.
    format.clearProperty(FieldInstruction);
    format.clearProperty(FieldId);
    cursor.setCharFormat(format);
}

QString mergeFieldName(const QString& instruction)
{
    const QStringList words = instruction.simplified().split(u' ');
    if (words.size() < 2 || words[0].compare(QLatin1String("MERGEFIELD"), Qt::CaseInsensitive) != 0)
        return {};
    QString name = words[1];
    if (name.startsWith(u'"') && name.endsWith(u'"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return name;
}

bool isDrawnKind(const QString& kind)
{
    // Keep this in step with the branches of pictureImage(). A kind listed here can still show as
    // a placeholder when its data does not decode.
    return kind == QLatin1String("pngblip") || kind == QLatin1String("jpegblip") || kind.startsWith(QLatin1String("dibitmap"));
}

QImage pictureImage(const Picture& picture)
{
    QImage image;
    if (picture.kind == QLatin1String("pngblip"))
        image = decodeWithFormat(picture.data, "PNG");
    else if (picture.kind == QLatin1String("jpegblip"))
        image = decodeWithFormat(picture.data, "JPEG");
    else if (picture.kind.startsWith(QLatin1String("dibitmap")))
        image = decodeDib(picture.data);
    return image.isNull() ? placeholder(picture.kind) : image;
}

void insertPicture(QTextCursor& cursor, const Picture& picture)
{
    QTextDocument* document = cursor.document();
    const QImage image = pictureImage(picture);
    const QString name = QStringLiteral("kxpict:%1").arg(nextPictureId.fetchAndAddRelaxed(1));
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);

    QSizeF size = picture.shownSize;
    // One missing side is enough to drop both, and the decoded image's size, or the placeholder's
    // 160 by 120, is used.
    if (size.width() <= 0 || size.height() <= 0)
        size = image.size();
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(size.width());
    format.setHeight(size.height());
    format.setProperty(PictureKind, picture.kind);
    // The bytes are kept even for a kind that cannot be drawn, so saving writes the picture and
    // not its placeholder.
    format.setProperty(PictureData, picture.data);
    format.setProperty(PictureOwnWidth, picture.ownWidth);
    format.setProperty(PictureOwnHeight, picture.ownHeight);
    cursor.insertImage(format);
}

Picture pictureFromFile(const QByteArray& bytes)
{
    Picture picture;
    QImage image;
    if (bytes.startsWith("\x89PNG")) {
        picture.kind = QStringLiteral("pngblip");
        picture.data = bytes;
        image = decodeWithFormat(bytes, "PNG");
    } else if (bytes.startsWith("\xFF\xD8")) {
        picture.kind = QStringLiteral("jpegblip");
        picture.data = bytes;
        image = decodeWithFormat(bytes, "JPEG");
    } else {
        image = QImage::fromData(bytes);
        if (!image.isNull()) {
            QBuffer buffer(&picture.data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            picture.kind = QStringLiteral("pngblip");
        }
    }
    // A matching signature is not enough: when decoding fails, the kind and data set above are
    // dropped and the caller sees an empty kind.
    if (image.isNull())
        return {};
    picture.ownWidth = image.width();
    picture.ownHeight = image.height();
    return picture;
}

}  // namespace rtf
