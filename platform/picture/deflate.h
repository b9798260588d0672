#pragma once

// Raw deflate streams (RFC 1951: no zlib or gzip header, no checksum), as
// the clinical pictures are stored.

#include "platform/picture/error.h"

#include <QByteArray>

namespace picture {

// What inflating a stream gave: the bytes unpacked, and how the stream ended.
struct Inflated {
    enum class End {
        Complete,   // the final block was reached; bytes after it are not read
        Truncated,  // the data ended before the final block
        Damaged,    // the data is not a deflate stream (from where `data` stops)
        TooLarge,   // unpacking would pass the limit: `data` holds the bytes up to it
    };
    QByteArray data;
    End end = End::Complete;
};

// The most a stored picture unpacks to: far above any bitmap a practice
// draws, low enough that a damaged or hostile value cannot exhaust memory.
inline constexpr qsizetype MaxInflatedSize = 256 * 1024 * 1024;

// Unpacks a raw deflate stream up to the end of its final block, ignoring
// whatever follows it. Never throws on bad data: `end` says what happened.
Inflated inflateRaw(const QByteArray& stream, qsizetype limit = MaxInflatedSize);

// Packs `data` into one raw deflate stream (level 1 to 9; 6 is zlib's own
// balance of size and speed). Throws PictureError when zlib fails.
QByteArray deflateRaw(const QByteArray& data, int level = 6);

}  // namespace picture
