#pragma once

// The stored form of a clinical picture: a whole Windows bitmap file packed
// as one raw deflate stream. A value may hold bytes after the end of its
// stream (left by an older program that wrote a shorter value over a longer
// one); readers stop at the end of the stream.

#include "platform/picture/error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace picture {

// What a stored value shows: its picture, or why it shows none.
struct StoredPicture {
    QImage image;     // null when there is no picture
    QString problem;  // empty for a picture, and for no value at all
};

// Reads a stored value; a null or empty value is no picture and no problem.
StoredPicture readStoredPicture(const QByteArray& value);

// The value to store for `image`: its bitmap file at `bits` per pixel (1, 8,
// 24 or 32; 8 reduces the colours to a 256-entry table), deflated. Throws
// PictureError when the picture cannot be converted or packed, so that a
// caller never stores half a value.
QByteArray storePicture(const QImage& image, int bits);

}  // namespace picture
