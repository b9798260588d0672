#include "platform/picture/storedpicture.h"

#include "platform/picture/bitmap.h"
#include "platform/picture/deflate.h"

namespace picture {

StoredPicture readStoredPicture(const QByteArray& value)
{
    StoredPicture result;
    if (value.isEmpty())
        return result;
    // Unpacked no further than the bitmap its headers describe can reach:
    // a few packed bytes may unpack to far more than any picture needs.
    const Inflated head = inflateRaw(value, BmpHeadSize);
    const qint64 size = bmpFileSize(head.data);
    const Inflated inflated = size > head.data.size() ? inflateRaw(value, size) : head;
    if (inflated.data.isEmpty() && inflated.end != Inflated::End::Truncated) {
        result.problem = QStringLiteral("The stored picture is damaged: it is not a packed picture");
        return result;
    }
    // A stream damaged after the whole bitmap came out still shows it.
    QString bitmapProblem;
    result.image = readBmp(inflated.data, &bitmapProblem);
    if (!result.image.isNull())
        return result;
    switch (inflated.end) {
    case Inflated::End::Truncated:
        result.problem = QStringLiteral("The stored picture is incomplete: its data ends before the picture does");
        break;
    case Inflated::End::Damaged:
        result.problem = QStringLiteral("The stored picture is damaged part of the way through");
        break;
    default:  // the stream went on past the bitmap, or ended with it
        result.problem = bitmapProblem;
        break;
    }
    return result;
}

QByteArray storePicture(const QImage& image, int bits)
{
    return deflateRaw(writeBmp(image, bits));
}

}  // namespace picture
