#include "platform/picture/bitmap.h"

#include "platform/picture/error.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace picture {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr quint32 CoreHeaderSize = 12;
// The longest bitmap file within the side limit: 32 bits per pixel, with
// room for its headers, colour table and a colour profile.
constexpr qint64 MaxBmpFileSize = 4 * qint64(MaxBitmapSide) * MaxBitmapSide + 1024 * 1024;

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

// Little-endian reading that never runs past the end: a read out of range
// gives 0 and marks the reader.
class Bytes {
public:
    explicit Bytes(const QByteArray& data) : data_(data) {}
    qsizetype size() const { return data_.size(); }
    bool has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= data_.size(); }
    const uchar* at(qsizetype offset) const { return reinterpret_cast<const uchar*>(data_.constData()) + offset; }
    quint16 u16(qint64 offset) const { return has(offset, 2) ? qFromLittleEndian<quint16>(at(offset)) : 0; }
    quint32 u32(qint64 offset) const { return has(offset, 4) ? qFromLittleEndian<quint32>(at(offset)) : 0; }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }

private:
    const QByteArray& data_;
};

struct Header {
    quint32 size = 0;
    qint32 width = 0;
    qint32 height = 0;  // negative: rows top-down
    int bits = 0;
    quint32 compression = Rgb;
    quint32 coloursUsed = 0;
    quint32 masks[4] = {};  // red, green, blue, alpha
    bool core = false;      // OS/2 1.x: colour table entries of three bytes
};

QString fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return text;
}

// One colour channel held under a bit mask, scaled to 0..255.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 maximum = 0;

    explicit Channel(quint32 m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
            // A mask with holes counts as its lowest run of bits.
            maximum = (quint64(1) << std::countr_one(maximum)) - 1;
        }
    }
    int value(quint32 pixel) const
    {
        if (!maximum)
            return 0;
        const quint32 raw = (pixel >> shift) & maximum;
        return int((raw * 255 + maximum / 2) / maximum);
    }
};

bool readHeader(const Bytes& bytes, Header& h, QString* error)
{
    h.size = bytes.u32(FileHeaderSize);
    const qint64 at = FileHeaderSize;
    if (h.size == CoreHeaderSize) {
        h.core = true;
        h.width = bytes.u16(at + 4);
        h.height = bytes.u16(at + 6);
        h.bits = bytes.u16(at + 10);
    } else if (h.size >= 16 && h.size <= 124) {
        h.width = bytes.i32(at + 4);
        h.height = bytes.i32(at + 8);
        h.bits = bytes.u16(at + 14);
        h.compression = h.size >= 20 ? bytes.u32(at + 16) : Rgb;
        h.coloursUsed = h.size >= 36 ? bytes.u32(at + 32) : 0;
    } else {
        fail(error, QStringLiteral("The bitmap's header is damaged"));
        return false;
    }
    if (!bytes.has(at, h.size)) {
        fail(error, QStringLiteral("The bitmap is incomplete: its header is cut short"));
        return false;
    }
    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        // Masks follow a 40-byte header, or are part of a longer one.
        const int count = h.compression == AlphaBitFields || h.size >= 56 ? 4 : 3;
        for (int i = 0; i < count; ++i)
            h.masks[i] = bytes.u32(at + 40 + 4 * i);
        if (h.size == 40 && !bytes.has(at + 40, 4 * count)) {
            fail(error, QStringLiteral("The bitmap is incomplete: its colour masks are cut short"));
            return false;
        }
    }
    return true;
}

bool supported(const Header& h)
{
    switch (h.compression) {
    case Rgb:
        return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case Rle8:
        return h.bits == 8;
    case Rle4:
        return h.bits == 4;
    case BitFields:
    case AlphaBitFields:
        return !h.core && h.size != 64 && (h.bits == 16 || h.bits == 32);
    default:
        return false;
    }
}

QList<QRgb> readColourTable(const Bytes& bytes, const Header& h, qint64 at, qint64 end, QString* error, bool& ok)
{
    ok = true;
    QList<QRgb> table;
    if (h.bits > 8)
        return table;
    const int entrySize = h.core ? 3 : 4;
    const quint32 full = 1u << h.bits;
    quint32 count = h.coloursUsed == 0 || h.coloursUsed > full ? full : h.coloursUsed;
    // Some writers leave the table shorter than they say: read what lies
    // before the pixels; a table cut by the end of the file is damage.
    const qint64 room = (std::min<qint64>(end, bytes.size()) - at) / entrySize;
    if (room < qint64(count)) {
        if (end > bytes.size() || room <= 0) {
            fail(error, QStringLiteral("The bitmap is incomplete: its colour table is cut short"));
            ok = false;
            return table;
        }
        count = quint32(room);
    }
    for (quint32 i = 0; i < count; ++i) {
        const uchar* e = bytes.at(at + i * entrySize);
        table.append(qRgb(e[2], e[1], e[0]));
    }
    // Pixels may name any index their depth allows.
    while (table.size() < qsizetype(full))
        table.append(qRgb(0, 0, 0));
    return table;
}

// Uncompressed rows of 1, 4 or 8 bits into an image of colour indexes.
void readIndexedRows(const uchar* pixels, qsizetype stride, const Header& h, QImage& image)
{
    const int rows = image.height();
    for (int y = 0; y < rows; ++y) {
        const uchar* src = pixels + stride * y;
        const int target = h.height < 0 ? y : rows - 1 - y;
        uchar* dst = image.scanLine(target);
        if (h.bits == 1 || h.bits == 8) {  // Mono and Indexed8 hold rows as the file does
            std::memcpy(dst, src, size_t(image.bytesPerLine() < stride ? image.bytesPerLine() : stride));
            continue;
        }
        for (int x = 0; x < image.width(); ++x)
            dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    }
}

void readTrueColourRows(const uchar* pixels, qsizetype stride, const Header& h, QImage& image)
{
    const int rows = image.height();
    quint32 masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == Rgb && h.bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (h.compression == Rgb && h.bits == 32 && !(masks[0] | masks[1] | masks[2])) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (int y = 0; y < rows; ++y) {
        const uchar* src = pixels + stride * y;
        const int target = h.height < 0 ? y : rows - 1 - y;
        uchar* line = image.scanLine(target);
        if (h.bits == 24) {
            for (int x = 0; x < image.width(); ++x) {
                line[3 * x] = src[3 * x + 2];
                line[3 * x + 1] = src[3 * x + 1];
                line[3 * x + 2] = src[3 * x];
            }
            continue;
        }
        auto* dst = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < image.width(); ++x) {
            const quint32 p = h.bits == 16 ? qFromLittleEndian<quint16>(src + 2 * x) : qFromLittleEndian<quint32>(src + 4 * x);
            const int a = alpha.mask ? alpha.value(p) : 255;
            dst[x] = qRgba(red.value(p), green.value(p), blue.value(p), a);
        }
    }
}

// Run-length encoded 8 or 4-bit pixels into an image of colour indexes.
// Runs that would leave the picture are clipped; the data ending early
// before its end-of-bitmap mark is damage.
bool readRunLength(const Bytes& bytes, qint64 at, const Header& h, QImage& image, QString* error)
{
    const int rows = image.height();
    const int width = image.width();
    int x = 0;
    int y = 0;  // counted from the bottom row
    auto put = [&](int index) {
        if (x < width && y < rows) {
            const int target = h.height < 0 ? y : rows - 1 - y;
            image.scanLine(target)[x] = uchar(index);
        }
        ++x;
    };
    qint64 p = at;
    while (true) {
        if (!bytes.has(p, 2))
            break;
        const int count = *bytes.at(p);
        const int value = *bytes.at(p + 1);
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(h.bits == 8 ? value : (i & 1 ? value & 0x0F : value >> 4));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta
            if (!bytes.has(p, 2))
                break;
            x += *bytes.at(p);
            y += *bytes.at(p + 1);
            p += 2;
        } else {  // a literal run, padded to a whole word
            const int length = value;
            const qint64 stored = h.bits == 8 ? length : (length + 1) / 2;
            if (!bytes.has(p, stored))
                break;
            for (int i = 0; i < length; ++i) {
                const uchar byte = *bytes.at(p + (h.bits == 8 ? i : i / 2));
                put(h.bits == 8 ? byte : (i & 1 ? byte & 0x0F : byte >> 4));
            }
            p += stored + (stored & 1);
        }
        if (y >= rows)
            return true;
    }
    fail(error, QStringLiteral("The bitmap is incomplete: its pixels are cut short"));
    return false;
}

// Writers that give an alpha mask and leave every alpha value 0 mean an
// opaque picture, not an invisible one.
QImage withoutEmptyAlpha(QImage image)
{
    if (image.format() != QImage::Format_ARGB32)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]))
                return image;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QImage::Format formatFor(const Header& h)
{
    if (h.bits == 1)
        return QImage::Format_Mono;
    if (h.bits <= 8)
        return QImage::Format_Indexed8;
    if (h.bits == 24)
        return QImage::Format_RGB888;
    return h.masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Where a bitmap's parts lie, as its headers say, and the picture's size.
struct Layout {
    Header header;
    qint64 width = 0;
    qint64 height = 0;
    qint64 stride = 0;  // bytes of an uncompressed row, padded to whole words
    qint64 tableAt = 0;
    qint64 pixelsAt = 0;
    bool offsetValid = false;  // the file header's offset of the pixels can be used
};

// Reads the headers at the start of a bitmap file and checks the picture
// they describe can be shown (its kind, and a size within the side limit);
// nothing is read past the headers.
bool readLayout(const Bytes& bytes, Layout& layout, QString* error)
{
    if (bytes.size() < 2 || *bytes.at(0) != 'B' || *bytes.at(1) != 'M') {
        fail(error, QStringLiteral("The picture is not a bitmap"));
        return false;
    }
    if (bytes.size() < FileHeaderSize + 4) {
        fail(error, QStringLiteral("The bitmap is incomplete: its header is cut short"));
        return false;
    }
    Header& h = layout.header;
    if (!readHeader(bytes, h, error))
        return false;
    if (!supported(h)) {
        fail(error, QStringLiteral("The bitmap's kind cannot be shown (%1 bits per pixel, compression %2)")
                        .arg(h.bits)
                        .arg(h.compression));
        return false;
    }
    layout.width = h.width;
    layout.height = h.height < 0 ? -qint64(h.height) : h.height;
    if (layout.width <= 0 || layout.height <= 0) {
        fail(error, QStringLiteral("The bitmap's header is damaged: it gives no size"));
        return false;
    }
    if (layout.width > MaxBitmapSide || layout.height > MaxBitmapSide) {
        fail(error, QStringLiteral("The bitmap is too large to show (%1 x %2 pixels)")
                        .arg(layout.width)
                        .arg(layout.height));
        return false;
    }
    layout.stride = ((layout.width * h.bits + 31) / 32) * 4;
    layout.tableAt = FileHeaderSize + h.size;
    if (h.size == 40 && (h.compression == BitFields || h.compression == AlphaBitFields))
        layout.tableAt += h.compression == AlphaBitFields ? 16 : 12;
    const quint32 offset = bytes.u32(10);
    // An offset that points into the headers is wrong; the pixels then follow the table.
    layout.offsetValid = offset >= layout.tableAt;
    const qint64 entry = h.core ? 3 : 4;
    layout.pixelsAt = layout.offsetValid ? qint64(offset)
                                         : layout.tableAt + (h.bits <= 8 ? entry * (qint64(1) << h.bits) : 0);
    return true;
}

void put16(uchar* at, quint16 v) { qToLittleEndian(v, at); }
void put32(uchar* at, quint32 v) { qToLittleEndian(v, at); }

}  // namespace

QImage readBmp(const QByteArray& file, QString* error)
{
    const Bytes bytes(file);
    Layout layout;
    if (!readLayout(bytes, layout, error))
        return {};
    const Header& h = layout.header;
    bool tableOk = true;
    const QList<QRgb> table = readColourTable(bytes, h, layout.tableAt,
                                              layout.offsetValid ? layout.pixelsAt : bytes.size(), error, tableOk);
    if (!tableOk)
        return {};
    if (layout.pixelsAt >= bytes.size()) {
        fail(error, QStringLiteral("The bitmap is incomplete: it has no pixels"));
        return {};
    }
    // The rows must all be there before the picture is made: a header of a
    // few bytes may claim any size. (Runs of a compressed bitmap may stop
    // early by right; its size is held to the side limit alone.)
    const bool runLength = h.compression == Rle8 || h.compression == Rle4;
    const qint64 lastRow = (layout.width * h.bits + 7) / 8;  // the last row's padding may be left off
    if (!runLength && !bytes.has(layout.pixelsAt, layout.stride * (layout.height - 1) + lastRow)) {
        fail(error, QStringLiteral("The bitmap is incomplete: its pixels are cut short"));
        return {};
    }

    QImage image(int(layout.width), int(layout.height), formatFor(h));
    if (image.isNull()) {
        fail(error, QStringLiteral("There is not enough memory to show the bitmap (%1 x %2 pixels)")
                        .arg(layout.width)
                        .arg(layout.height));
        return {};
    }
    if (h.bits <= 8) {
        image.setColorTable(h.bits == 1 ? table.mid(0, 2) : table);
        image.fill(0);
    }

    if (runLength) {
        if (!readRunLength(bytes, layout.pixelsAt, h, image, error))
            return {};
        return image;
    }
    // A copy padded to whole rows, so every row can be read alike.
    QByteArray rows = file.mid(layout.pixelsAt, layout.stride * layout.height);
    rows.resize(layout.stride * layout.height, '\0');
    const auto* pixels = reinterpret_cast<const uchar*>(rows.constData());
    if (h.bits <= 8)
        readIndexedRows(pixels, layout.stride, h, image);
    else
        readTrueColourRows(pixels, layout.stride, h, image);
    return withoutEmptyAlpha(image);
}

qint64 bmpFileSize(const QByteArray& head)
{
    Layout layout;
    if (!readLayout(Bytes(head), layout, nullptr))
        return 0;
    const Header& h = layout.header;
    // A run-length encoder spends at most two bytes on a pixel, and two on
    // each row's end and on the bitmap's.
    const qint64 pixelBytes = h.compression == Rle8 || h.compression == Rle4
                                  ? 2 * (layout.width * layout.height + layout.height + 1)
                                  : layout.stride * layout.height;
    return std::min(layout.pixelsAt + pixelBytes, MaxBmpFileSize);
}

int bitsPerPixel(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return 24;
    default:
        return 32;
    }
}

QImage toEightBit(const QImage& image)
{
    if (image.format() == QImage::Format_Indexed8)
        return image;
    // A bitmap has no transparency: a picture that has some is laid on white
    // first, so that a drawing of few colours keeps exactly those colours
    // instead of being dithered over its transparent edges.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Indexed8);
    QImage opaque(image.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return {};
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque.convertToFormat(QImage::Format_Indexed8);
}

QByteArray writeBmp(const QImage& source, int bits)
{
    if (source.isNull())
        throw PictureError("There is no picture to store");
    // What is written must read back.
    if (source.width() > MaxBitmapSide || source.height() > MaxBitmapSide) {
        throw PictureError(QStringLiteral("The picture is too large to store (%1 x %2 pixels).\rThe largest picture "
                                          "that can be stored is %3 x %3 pixels.")
                               .arg(source.width())
                               .arg(source.height())
                               .arg(MaxBitmapSide)
                               .toStdString());
    }
    QImage image;
    int tableSize = 0;
    switch (bits) {
    case 1:
        image = source.convertToFormat(QImage::Format_Mono);
        tableSize = 2;
        break;
    case 8:
        image = toEightBit(source);
        tableSize = 256;
        break;
    case 24:
        image = source.convertToFormat(QImage::Format_RGB888);
        break;
    case 32:
        image = source.convertToFormat(QImage::Format_ARGB32);
        break;
    default:
        throw PictureError(QStringLiteral("A bitmap of %1 bits per pixel cannot be written").arg(bits).toStdString());
    }
    if (image.isNull())
        throw PictureError("The picture could not be converted for storing (not enough memory)");

    const qint64 width = image.width();
    const qint64 height = image.height();
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    const qint64 offset = FileHeaderSize + InfoHeaderSize + 4 * tableSize;
    const qint64 total = offset + stride * height;
    if (total > std::numeric_limits<qint32>::max())
        throw PictureError("The picture is too large to store");

    QByteArray file(total, '\0');
    auto* out = reinterpret_cast<uchar*>(file.data());
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, quint32(total));
    put32(out + 10, quint32(offset));
    uchar* info = out + FileHeaderSize;
    put32(info, InfoHeaderSize);
    put32(info + 4, quint32(width));
    put32(info + 8, quint32(height));
    put16(info + 12, 1);
    put16(info + 14, quint16(bits));
    put32(info + 16, Rgb);
    put32(info + 20, quint32(stride * height));
    put32(info + 24, quint32(std::max(image.dotsPerMeterX(), 0)));
    put32(info + 28, quint32(std::max(image.dotsPerMeterY(), 0)));
    put32(info + 32, quint32(tableSize));
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < tableSize && i < table.size(); ++i) {
        uchar* e = info + InfoHeaderSize + 4 * i;
        e[0] = uchar(qBlue(table[i]));
        e[1] = uchar(qGreen(table[i]));
        e[2] = uchar(qRed(table[i]));
    }
    for (qint64 y = 0; y < height; ++y) {
        const uchar* src = image.constScanLine(int(height - 1 - y));
        uchar* dst = out + offset + stride * y;
        if (bits <= 8) {
            std::memcpy(dst, src, size_t((width * bits + 7) / 8));
        } else if (bits == 24) {
            for (qint64 x = 0; x < width; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        } else {
            const auto* rgb = reinterpret_cast<const QRgb*>(src);
            for (qint64 x = 0; x < width; ++x)
                put32(dst + 4 * x, quint32(rgb[x]));  // ARGB32 is B, G, R, A in memory order
        }
    }
    return file;
}

}  // namespace picture
