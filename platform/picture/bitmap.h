#pragma once

// Windows bitmap files (BMP), read and written here rather than through the
// toolkit's image plug-in: the stored pictures need a writer of a given
// depth (an 8-bit picture with a full 256-entry colour table), and a reader
// that says what is wrong with a damaged file.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace picture {

// The largest bitmap read, on either side: the largest picture a user can
// add, and at 32 bits per pixel 64 MB.
inline constexpr int MaxBitmapSide = 4096;

// The most bytes of a bitmap file that hold its headers (file header, the
// longest information header and its colour masks).
inline constexpr qsizetype BmpHeadSize = 14 + 124 + 16;

// Reads a whole BMP file: the 14-byte file header ("BM"), an information
// header of any of the Windows or OS/2 versions, the colour table and the
// pixels (1, 4, 8, 16, 24 or 32 bits per pixel; uncompressed, run-length
// encoded or with bit fields). A null image and `error` set when the bytes
// are not such a file or are cut short. Pictures of 8 bits or fewer come
// back with their colour table (Indexed8, Mono for 1 bit), 24-bit ones as
// RGB888 and 32-bit and 16-bit ones as RGB32 (ARGB32 when they carry an
// alpha mask), so that writing them at bitsPerPixel() keeps their depth.
// A picture is made only once its header is found sound, its size within
// MaxBitmapSide and its rows all present.
QImage readBmp(const QByteArray& file, QString* error = nullptr);

// The most bytes the bitmap file that starts with `head` (its first
// BmpHeadSize bytes, or all of a shorter file) can need, as its headers
// say; 0 when they show it cannot be read (readBmp then says why).
qint64 bmpFileSize(const QByteArray& head);

// The depth an image is written in when kept as it is: 1 for Mono, 8 for a
// colour table, 24 for RGB888, 32 for the other formats.
int bitsPerPixel(const QImage& image);

// The image at 8 bits per pixel, with a 256-entry colour table, reduced by
// the toolkit's own conversion (an image already at 8 bits keeps its colours).
QImage toEightBit(const QImage& image);

// Writes a BMP file (BITMAPINFOHEADER, rows bottom-up, uncompressed) of
// `bits` per pixel: 1 (two colours), 8 (a colour table of 256 entries, the
// image reduced first when it has none), 24 or 32.
QByteArray writeBmp(const QImage& image, int bits);

}  // namespace picture
