/*
 * Loads a picture file into a QImage through a chain of checks, cheapest first: it opens, its size
 * in bytes, its kind, its size in pixels, then the decoded image. Files that begin with "BM" go to
 * readBmp, others to QImageReader. A failed check leaves through refuse(), which pairs the null
 * image with the message.
 */
#include "platform/picture/picturefile.h"

#include "platform/picture/bitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace picture {

namespace {

// `error` may be null; the caller then learns of the failure from the null image alone.
QImage refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return {};
}

QString tooLarge(const QString& name, QSize size)
{
    return QStringLiteral("The picture \"%1\" is too large (%2 x %3 pixels).\rThe largest picture that can be "
                          "added is %4 x %4 pixels.")
        .arg(name)
        .arg(size.width())
        .arg(size.height())
        .arg(MaxAddedPictureSide);
}

bool withinSide(QSize size) { return size.width() <= MaxAddedPictureSide && size.height() <= MaxAddedPictureSide; }

}  // namespace

QImage loadPictureFile(const QString& path, QString* error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("The file \"%1\" cannot be read: %2").arg(name, file.errorString()));
    if (file.size() > MaxPictureFileSize) {
        return refuse(error, QStringLiteral("The file \"%1\" is too large for a picture (%2 MB).\rThe largest "
                                            "picture file that can be added is %3 MB.")
                                 .arg(name)
                                 .arg(file.size() / (1024 * 1024))
                                 .arg(MaxPictureFileSize / (1024 * 1024)));
    }
    // peek() leaves the read position at the start, so readAll() below, or the image reader, still
    // gets the whole file.
    if (file.peek(2) == "BM") {
        QString problem;
        const QImage image = readBmp(file.readAll(), &problem);
        if (image.isNull())
            return refuse(error, QStringLiteral("The file \"%1\" cannot be added: %2").arg(name, problem));
        if (!withinSide(image.size()))
            return refuse(error, tooLarge(name, image.size()));
        return image;
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refuse(error, QStringLiteral("The file \"%1\" is not a picture that can be added").arg(name));
    // Some formats do not tell their size before decoding. An invalid size passes here, and the
    // decoded image is measured again below. A turn by setAutoTransform may swap width and height,
    // which does not matter because both sides have the same limit.
    const QSize size = reader.size();
    if (size.isValid() && !withinSide(size))
        return refuse(error, tooLarge(name, size));
    const QImage image = reader.read();
    if (image.isNull())
        return refuse(error, QStringLiteral("The file \"%1\" cannot be added: %2").arg(name, reader.errorString()));
    if (!withinSide(image.size()))
        return refuse(error, tooLarge(name, image.size()));
    return image;
}

}  // namespace picture
