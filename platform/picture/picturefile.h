#pragma once

#include "platform/picture/bitmap.h"

#include <QImage>
#include <QString>

namespace picture {

// Limits on a picture file a user adds: far above a body chart or a scanned
// page, below what would make every showing of the note slow.
inline constexpr qint64 MaxPictureFileSize = 64 * 1024 * 1024;
inline constexpr int MaxAddedPictureSide = MaxBitmapSide;

// Reads a picture file the user chose: a bitmap through the bitmap reader,
// any other image format the toolkit reads (PNG, JPEG, ...). A null image
// and `error` set, saying why, for a file that cannot be read, is not a
// picture, or is larger than the limits above (checked before it is read).
QImage loadPictureFile(const QString& path, QString* error);

}  // namespace picture
