/*
 * Packs and unpacks the datagrams byte by byte at fixed offsets, so the layout depends neither on
 * struct padding nor on the machine's byte order. The fixed-size encoders start from a zeroed
 * buffer, which supplies the terminators and the padding. Their texts pass through toEightBit,
 * which yields exactly one byte per UTF-16 unit; the document request is UTF-8 of free length
 * instead.
 */
#include "platform/net/datagrams.h"

#include "platform/ui/textlimit.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace net {

namespace {

// 16 + 256, the end of the two text fields: a change to either width must move both offsets.
constexpr int KindOffset = 272;
constexpr int IdOffset = 276;

// Up to `width` bytes of a text field, NUL-terminated within the field.
void putText(QByteArray& out, int offset, int width, const QString& text)
{
    // The field's last byte is left alone and serves as the terminator, so the buffer must arrive
    // zeroed and reach to offset + width.
    const QByteArray bytes = toEightBit(text).left(width - 1);
    std::memcpy(out.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// A text field up to its first NUL, never beyond its width.
QString takeText(const QByteArray& in, int offset, int width)
{
    // mid() stops at the end of a shorter datagram, so any length can be read. A field without a
    // NUL is taken whole.
    const QByteArray field = in.mid(offset, width);
    const qsizetype end = field.indexOf('\0');
    return fromEightBit(end < 0 ? field : field.left(end));
}

}  // namespace

QByteArray toEightBit(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
            continue;
        }
        // Characters outside the code page become "?", never a NUL or nothing.
        const QByteArray one = encoder.isValid() ? QByteArray(encoder.encode(QString(c))) : QByteArray();
        bytes += (!encoder.isValid() || encoder.hasError() || one.size() != 1) ? QByteArray("?") : one;
        // Clears the error state, or one unknown character would turn the later non-ASCII ones
        // into "?" as well.
        encoder.resetState();
    }
    return bytes;
}

QString fromEightBit(const QByteArray& bytes)
{
    // Plain ASCII (names, file names, most messages) needs no code page.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    // Without a converter the bytes are read as Latin-1, which agrees with the code page from 0xA0
    // up.
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

QByteArray encodeDiaryChange(const DiaryChangeRecord& record)
{
    QByteArray out(DiaryChangeRecord::Size, '\0');
    putText(out, 0, DiaryChangeRecord::ComputerWidth, record.SenderComputer);
    putText(out, DiaryChangeRecord::ComputerWidth, DiaryChangeRecord::FileWidth, record.DatabaseFile);
    out[KindOffset] = char(record.ChangeKind);
    // Unsigned, so that a negative id is shifted as a plain bit pattern: -2 goes out as FE FF FF
    // FF, low byte first.
    const auto id = std::uint32_t(record.AppointmentId);
    for (int i = 0; i < 4; ++i)
        out[IdOffset + i] = char((id >> (8 * i)) & 0xff);
    return out;
}

std::optional<DiaryChangeRecord> decodeDiaryChange(const QByteArray& datagram)
{
    if (datagram.size() != DiaryChangeRecord::Size)
        return std::nullopt;
    DiaryChangeRecord record;
    record.SenderComputer = takeText(datagram, 0, DiaryChangeRecord::ComputerWidth);
    record.DatabaseFile = takeText(datagram, DiaryChangeRecord::ComputerWidth, DiaryChangeRecord::FileWidth);
    record.ChangeKind = std::uint8_t(datagram[KindOffset]);
    std::uint32_t id = 0;
    // Each byte is made unsigned before it is widened; a signed char of 0x80 or more would set all
    // the higher bits of the id.
    for (int i = 0; i < 4; ++i)
        id |= std::uint32_t(std::uint8_t(datagram[IdOffset + i])) << (8 * i);
    record.AppointmentId = std::int32_t(id);
    return record;
}

QByteArray encodeMessengerText(const QString& text)
{
    // Zeroed for every message: nothing of an earlier, longer one goes along.
    QByteArray out(MessengerDatagramSize, '\0');
    // One byte shorter than the datagram, so a text cut at the limit still ends in a NUL.
    const QByteArray bytes = toEightBit(text).left(MessengerTextLength);
    std::memcpy(out.data(), bytes.constData(), size_t(bytes.size()));
    return out;
}

QString decodeMessengerText(const QByteArray& datagram)
{
    return takeText(datagram, 0, MessengerDatagramSize);
}

QByteArray encodeDocumentRequest(const QString& path, const QString& computer)
{
    // The path goes in whole; only the name is shortened.
    return "ccFILE^" + path.toUtf8() + "*" + ui::leftCharacters(computer, ComputerNameLength).toUtf8();
}

}  // namespace net
