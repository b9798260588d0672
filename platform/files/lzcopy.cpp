/*
 * Expands SZDD-packed data and copies files, unpacking on the way when the source starts with the
 * SZDD signature. The expander reads flag bytes that announce literal bytes or back references
 * into a 4096-byte ring holding the latest output. The copy goes through a QSaveFile, so a failure
 * at any step throws before commit() and leaves an existing target as it was.
 */
#include "platform/files/lzcopy.h"

#include <QFile>
#include <QSaveFile>

namespace files {

namespace {
const QByteArray Magic("SZDD\x88\xF0\x27\x33", 8);
constexpr int HeaderSize = 14;  // magic, mode, last name character, expanded size
constexpr int Window = 4096;

[[noreturn]] void fail(const QString& why) { throw CopyError(QStringLiteral("Error using LZCopy: ") + why); }
}  // namespace

// Looks at the first eight bytes alone, so the copy can decide from a short peek.
bool isLzPacked(const QByteArray& data) { return data.startsWith(Magic); }

QByteArray lzExpand(const QByteArray& packed)
{
    if (packed.size() < HeaderSize || !isLzPacked(packed))
        fail(QStringLiteral("the file is not LZ-packed"));
    const auto* p = reinterpret_cast<const unsigned char*>(packed.constData());
    // The size is stored low byte first: 00 10 00 00 means 4096.
    const quint32 expected = quint32(p[10]) | quint32(p[11]) << 8 | quint32(p[12]) << 16 | quint32(p[13]) << 24;
    QByteArray out;
    // The header's size is unproven until the end, so the reservation is capped at 1 GiB, which
    // also fits an int; the array can still grow.
    out.reserve(int(std::min<quint32>(expected, 1u << 30)));
    unsigned char window[Window];
    // The ring starts full of spaces, and a match may refer to places not written yet, so both the
    // fill and the start at 4080 must be as the packer assumes.
    std::fill(std::begin(window), std::end(window), ' ');
    int position = Window - 16;
    qsizetype at = HeaderSize;
    const qsizetype end = packed.size();
    while (at < end) {
        const unsigned flags = p[at++];
        // Bits are used from the lowest up; a set bit means a literal, a clear one a two-byte
        // match. Data may end before all eight are used.
        for (int bit = 0; bit < 8 && at < end; ++bit) {
            if (flags & (1u << bit)) {
                const unsigned char c = p[at++];
                out.append(char(c));
                window[position] = c;
                position = (position + 1) % Window;
            } else {
                if (at + 1 >= end)
                    fail(QStringLiteral("the packed data ends in the middle of a match"));
                // Twelve bits of position and four of length: F0 F2 gives position 0xFF0 (4080)
                // and length 2 + 3 = 5.
                int from = p[at] | ((p[at + 1] & 0xF0) << 4);
                const int length = (p[at + 1] & 0x0F) + 3;
                at += 2;
                // Copied byte by byte because a match may overlap its own output: with one "A"
                // just written, a match of five starting on it yields "AAAAA".
                for (int i = 0; i < length; ++i) {
                    const unsigned char c = window[from];
                    from = (from + 1) % Window;
                    out.append(char(c));
                    window[position] = c;
                    position = (position + 1) % Window;
                }
            }
        }
    }
    if (quint32(out.size()) != expected)
        fail(QStringLiteral("the expanded size does not match the header"));
    return out;
}

void lzCopyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open %1 (%2)").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot create %1 (%2)").arg(target, out.errorString()));
    // peek() leaves the read position at the start, so either branch below still sees the whole
    // file.
    const QByteArray head = in.peek(Magic.size());
    if (isLzPacked(head)) {
        const QByteArray data = lzExpand(in.readAll());
        if (out.write(data) != data.size())
            fail(QStringLiteral("cannot write %1 (%2)").arg(target, out.errorString()));
    } else {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = in.read(buffer, sizeof(buffer));
            if (got < 0)
                fail(QStringLiteral("cannot read %1 (%2)").arg(source, in.errorString()));
            if (got == 0)
                break;
            if (out.write(buffer, got) != got)
                fail(QStringLiteral("cannot write %1 (%2)").arg(target, out.errorString()));
        }
    }
    if (!out.commit())
        fail(QStringLiteral("cannot write %1 (%2)").arg(target, out.errorString()));
}

}  // namespace files
