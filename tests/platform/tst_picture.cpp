// The stored clinical pictures: raw deflate of Windows bitmaps, read from
// files written by another program and written at the depth asked.

#include "platform/picture/bitmap.h"
#include "platform/picture/deflate.h"
#include "platform/picture/picturefile.h"
#include "platform/picture/storedpicture.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace picture;

namespace {

QByteArray fixture(const char* name)
{
    return testing::readTestFile(QStringLiteral(KX_SOURCE_DIR "/tests/platform/pictures/") + QLatin1String(name));
}

// The 35-colour picture of eight.bmp and rle8.bmp: red rises along a row,
// green down the rows, blue with both.
QRgb gradientAt(int x, int y) { return qRgb(x * 36, y * 60, (x * y * 9) % 256); }

// four.bmp and twentyfour.bmp: white, a red top-left pixel, a blue
// bottom-right one and a green square in the middle.
QRgb markedAt(int x, int y)
{
    if (x == 0 && y == 0)
        return qRgb(255, 0, 0);
    if (x == 6 && y == 4)
        return qRgb(0, 0, 255);
    if (x >= 2 && x <= 4 && y >= 1 && y <= 3)
        return qRgb(0, 128, 0);
    return qRgb(255, 255, 255);
}

void verifyPixels(const QImage& image, QRgb (*expected)(int, int))
{
    QCOMPARE(image.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            QCOMPARE(QColor(image.pixel(x, y)), QColor(expected(x, y)));
    }
}

quint32 u32At(const QByteArray& file, int offset) { return qFromLittleEndian<quint32>(file.constData() + offset); }
quint16 u16At(const QByteArray& file, int offset) { return qFromLittleEndian<quint16>(file.constData() + offset); }

QByteArray packed(const QByteArray& data) { return deflateRaw(data); }

// A bitmap file whose headers claim `width` x `height` at `bits` per pixel
// (a negative height: rows top-down) and whose data stops after a colour
// table of `colours` entries and `pixels` bytes: a header of a few bytes
// may claim any size.
QByteArray lyingBitmap(qint32 width, qint32 height, int bits, int colours = 0, int pixels = 16, quint32 compression = 0)
{
    QByteArray file(14 + 40 + 4 * colours + pixels, '\0');
    auto* out = reinterpret_cast<uchar*>(file.data());
    out[0] = 'B';
    out[1] = 'M';
    qToLittleEndian(quint32(file.size()), out + 2);
    qToLittleEndian(quint32(14 + 40 + 4 * colours), out + 10);
    qToLittleEndian(quint32(40), out + 14);
    qToLittleEndian(width, out + 18);
    qToLittleEndian(height, out + 22);
    qToLittleEndian(quint16(1), out + 26);
    qToLittleEndian(quint16(bits), out + 28);
    qToLittleEndian(compression, out + 30);
    qToLittleEndian(quint32(colours), out + 46);
    return file;
}

}  // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    // Bitmaps written by another program, at the depths old pictures have.
    void readsBitmapsOfOtherWriters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("gradient");
        QTest::newRow("8 bits, 256 colours") << "eight.bmp" << 8 << true;
        QTest::newRow("8 bits run-length encoded") << "rle8.bmp" << 8 << true;
        QTest::newRow("4 bits") << "four.bmp" << 8 << false;
        QTest::newRow("24 bits") << "twentyfour.bmp" << 24 << false;
    }
    void readsBitmapsOfOtherWriters()
    {
        QFETCH(QString, file);
        QFETCH(int, bits);
        QFETCH(bool, gradient);
        QString error;
        const QImage image = readBmp(fixture(file.toLatin1().constData()), &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(bitsPerPixel(image), bits);
        verifyPixels(image, gradient ? gradientAt : markedAt);
    }

    // An added picture is stored at 8 bits with a full colour table; an
    // edited one keeps its own depth. Both read back pixel for pixel.
    void writesTheDepthAsked_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bits");
        QTest::newRow("24-bit picture added: 8 bits") << "twentyfour.bmp" << 8;
        QTest::newRow("24-bit picture edited: 24 bits") << "twentyfour.bmp" << 24;
        QTest::newRow("8-bit picture kept") << "eight.bmp" << 8;
        QTest::newRow("32 bits") << "twentyfour.bmp" << 32;
        QTest::newRow("1 bit") << "four.bmp" << 1;
    }
    void writesTheDepthAsked()
    {
        QFETCH(QString, file);
        QFETCH(int, bits);
        const QImage source = readBmp(fixture(file.toLatin1().constData()));
        const QByteArray bmp = writeBmp(source, bits);

        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(u32At(bmp, 2), quint32(bmp.size()));
        QCOMPARE(u32At(bmp, 14), 40u);
        QCOMPARE(u16At(bmp, 28), quint16(bits));
        QCOMPARE(u32At(bmp, 30), 0u);  // uncompressed
        const quint32 table = bits == 8 ? 256 : bits == 1 ? 2 : 0;
        QCOMPARE(u32At(bmp, 46), table);
        QCOMPARE(u32At(bmp, 10), 14 + 40 + 4 * table);
        const quint32 stride = ((7 * bits + 31) / 32) * 4;
        QCOMPARE(quint32(bmp.size()), 14 + 40 + 4 * table + stride * 5);

        const QImage back = readBmp(bmp);
        QCOMPARE(bitsPerPixel(back), bits);
        if (bits == 1) {  // two colours: the white stays white, the marks go dark
            QCOMPARE(QColor(back.pixel(1, 0)), QColor(Qt::white));
            QCOMPARE(QColor(back.pixel(3, 2)), QColor(Qt::black));
        } else {
            verifyPixels(back, file == QLatin1String("eight.bmp") ? gradientAt : markedAt);
        }
    }

    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QString>("problem");
        const QByteArray stream = packed(fixture("eight.bmp"));
        QTest::newRow("no value") << QByteArray() << false << QString();
        QTest::newRow("stream") << stream << true << QString();
        QTest::newRow("bytes after the stream") << fixture("trailing.deflate") << true << QString();
        QTest::newRow("unpacks past the bitmap") << packed(fixture("eight.bmp") + QByteArray(4 << 20, '\0')) << true
                                                 << QString();
        QTest::newRow("cut short") << stream.left(stream.size() / 2) << false
                                   << "The stored picture is incomplete: its data ends before the picture does";
        QTest::newRow("not deflate") << QByteArray("\xff\xff\xff\xff not a picture at all", 26) << false
                                     << "The stored picture is damaged: it is not a packed picture";
        QTest::newRow("a zlib stream, header and all") << qCompress(fixture("eight.bmp")).mid(4) << false
                                                       << "The stored picture is damaged: it is not a packed picture";
        QTest::newRow("unpacks to text") << packed("Just a note, no picture") << false
                                         << "The picture is not a bitmap";
        QTest::newRow("unpacks to a bitmap cut short") << packed(fixture("eight.bmp").left(1100)) << false
                                                       << "The bitmap is incomplete: its pixels are cut short";
    }
    // What the case notes and the clinical report show for a stored value.
    void storedValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, shows);
        QFETCH(QString, problem);
        const StoredPicture stored = readStoredPicture(value);
        QCOMPARE(!stored.image.isNull(), shows);
        QCOMPARE(stored.problem, problem);
        if (shows)
            verifyPixels(stored.image, gradientAt);
    }

    void storedValueIsRawDeflateOfTheBitmap()
    {
        const QImage image = readBmp(fixture("twentyfour.bmp"));
        const QByteArray value = storePicture(image, 8);
        const Inflated inflated = inflateRaw(value);
        QCOMPARE(inflated.end, Inflated::End::Complete);
        QCOMPARE(inflated.data, writeBmp(image, 8));
        QVERIFY_THROWS_EXCEPTION(PictureError, storePicture(QImage(), 8));
    }

    // A drawing with transparent parts keeps its few colours exactly at 8
    // bits: it is laid on white rather than dithered.
    void transparentDrawingKeepsItsColours()
    {
        QImage drawing(40, 30, QImage::Format_ARGB32);
        drawing.fill(Qt::transparent);
        for (int x = 5; x < 35; ++x) {
            drawing.setPixel(x, 10, qRgba(0, 0, 0, 255));
            drawing.setPixel(x, 20, qRgba(200, 0, 0, 255));
        }
        const QImage stored = readBmp(writeBmp(drawing, 8));
        QCOMPARE(QColor(stored.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(stored.pixel(7, 10)), QColor(Qt::black));
        QCOMPARE(QColor(stored.pixel(7, 20)), QColor(200, 0, 0));
        for (int y = 0; y < 30; ++y) {
            if (y != 10 && y != 20)
                QCOMPARE(QColor(stored.pixel(20, y)), QColor(Qt::white));
        }
    }

    // Damaged headers and hostile sizes say what is wrong and allocate nothing.
    void damagedBitmaps_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("header size") << 14 << 7u << "The bitmap's header is damaged";
        QTest::newRow("no width") << 18 << 0u << "The bitmap's header is damaged: it gives no size";
        QTest::newRow("huge") << 18 << 1000000u << "The bitmap is too large to show (1000000 x 5 pixels)";
        QTest::newRow("depth") << 28 << 7u << "The bitmap's kind cannot be shown (7 bits per pixel, compression 0)";
        QTest::newRow("jpeg inside") << 30 << 4u << "The bitmap's kind cannot be shown (8 bits per pixel, compression 4)";
    }
    void damagedBitmaps()
    {
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(QString, problem);
        QByteArray file = fixture("eight.bmp");
        if (offset == 28)
            qToLittleEndian(quint16(value), file.data() + offset);
        else
            qToLittleEndian(value, file.data() + offset);
        QString error;
        QVERIFY(readBmp(file, &error).isNull());
        QCOMPARE(error, problem);
    }

    // Headers that claim more than the file holds, or a picture above the
    // side limit, are refused before any picture is made, whether the file
    // is read as it is or unpacked from a stored value.
    void lyingHeaders_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem");
        const QString tooLarge = QStringLiteral("The bitmap is too large to show (%1 x %2 pixels)");
        const QString cutShort = QStringLiteral("The bitmap is incomplete: its pixels are cut short");
        QByteArray pastTheEnd = lyingBitmap(64, 64, 24);
        qToLittleEndian(quint32(1'000'000), pastTheEnd.data() + 10);
        QByteArray endedAtOnce = lyingBitmap(300, 200, 8, 256, 2, 1);
        endedAtOnce[endedAtOnce.size() - 1] = 1;  // the mark of the bitmap's end
        QByteArray longHeader = lyingBitmap(64, 64, 24);
        qToLittleEndian(quint32(124), longHeader.data() + 14);
        QTest::newRow("70 bytes claiming 10000 x 10000 at 24 bits") << lyingBitmap(10000, 10000, 24)
                                                                    << tooLarge.arg(10000).arg(10000);
        QTest::newRow("one pixel over the side limit") << lyingBitmap(4097, 1, 8, 256) << tooLarge.arg(4097).arg(1);
        QTest::newRow("top-down, over the side limit") << lyingBitmap(1, -5000, 32) << tooLarge.arg(1).arg(5000);
        QTest::newRow("run-length, over the side limit") << lyingBitmap(4097, 4097, 8, 256, 2, 1)
                                                         << tooLarge.arg(4097).arg(4097);
        QTest::newRow("4096 x 4096 at 32 bits in 70 bytes") << lyingBitmap(4096, 4096, 32) << cutShort;
        QTest::newRow("top-down 4096 x 4096 at 24 bits") << lyingBitmap(4096, -4096, 24) << cutShort;
        QTest::newRow("4096 x 4096 at 8 bits, table and a row") << lyingBitmap(4096, 4096, 8, 256, 4096) << cutShort;
        QTest::newRow("colour table cut short") << lyingBitmap(16, 16, 8, 256).left(100)
                                                << "The bitmap is incomplete: its colour table is cut short";
        QTest::newRow("pixels past the end") << pastTheEnd << "The bitmap is incomplete: it has no pixels";
        QTest::newRow("header longer than the file") << longHeader
                                                     << "The bitmap is incomplete: its header is cut short";
        // Runs may end the bitmap at once: a small file, a whole picture.
        QTest::newRow("run-length, ended at once") << endedAtOnce << QString();
    }
    void lyingHeaders()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        QString error;
        const QImage image = readBmp(file, &error);
        QCOMPARE(error, problem);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        const StoredPicture stored = readStoredPicture(packed(file));
        QCOMPARE(stored.problem, problem);
        QCOMPARE(stored.image.size(), image.size());
    }

    // Damage anywhere in a file gives a picture or a problem, never a crash
    // (run under AddressSanitizer too).
    void randomDamageIsSurvived()
    {
        QRandomGenerator random(20);
        for (const char* name : {"eight.bmp", "rle8.bmp", "four.bmp", "twentyfour.bmp"}) {
            const QByteArray good = fixture(name);
            for (int round = 0; round < 3000; ++round) {
                QByteArray file = good;
                for (int hits = random.bounded(1, 4); hits > 0; --hits)
                    file[random.bounded(int(file.size()))] = char(random.bounded(256));
                if (random.bounded(4) == 0)
                    file.truncate(random.bounded(int(file.size())));
                QString error;
                const QImage image = readBmp(file, &error);
                QVERIFY(image.isNull() != error.isEmpty());
            }
        }
    }

    void inflateStopsAtTheLimit()
    {
        const QByteArray big(1 << 20, 'x');
        const Inflated inflated = inflateRaw(deflateRaw(big), 1000);
        QCOMPARE(inflated.end, Inflated::End::TooLarge);
        QCOMPARE(inflated.data.size(), 1000);
    }

    // Files a user may choose to add: refused with the reason before they
    // are read whole, or read.
    void pictureFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");  // grown to this size (sparse) when larger than the content
        QTest::addColumn<QString>("problem");
        QByteArray widePng;
        QBuffer buffer(&widePng);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(QImage(MaxAddedPictureSide + 1, 2, QImage::Format_Mono).save(&buffer, "PNG"));
        QTest::newRow("a bitmap") << fixture("eight.bmp") << qint64(0) << QString();
        QTest::newRow("too many pixels") << widePng << qint64(0)
                                         << QStringLiteral("The picture \"f\" is too large (4097 x 2 pixels).\rThe "
                                                           "largest picture that can be added is 4096 x 4096 pixels.");
        QTest::newRow("too large a file") << fixture("eight.bmp") << MaxPictureFileSize + 1
                                          << QStringLiteral("The file \"f\" is too large for a picture (64 MB).\rThe "
                                                            "largest picture file that can be added is 64 MB.");
        QTest::newRow("not a picture") << QByteArray("plain text") << qint64(0)
                                       << QStringLiteral("The file \"f\" is not a picture that can be added");
        QTest::newRow("a damaged bitmap") << fixture("eight.bmp").left(60) << qint64(0) << QStringLiteral("*");
    }
    void pictureFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = testing::writeTestFile(dir.filePath(QStringLiteral("f")), content);
        if (size > content.size())
            QVERIFY(QFile::resize(path, size));
        QString error;
        const QImage image = loadPictureFile(path, &error);
        QCOMPARE(image.isNull(), !problem.isEmpty());
        if (problem == QLatin1String("*"))
            QVERIFY(error.startsWith(QStringLiteral("The file \"f\" cannot be added: ")));
        else
            QCOMPARE(error, problem);
    }
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
