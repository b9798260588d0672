// The LZ-expanding file copy used to make a practice from the master database.

#include "platform/files/lzcopy.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray header(quint32 size)
{
    // The header is 14 bytes long: an eight-byte signature, two single characters, then the
    // expanded size with its lowest byte first, so 9 is stored as 09 00 00 00.
    QByteArray h("SZDD\x88\xF0\x27\x33", 8);
    h.append('A').append('_');
    for (int i = 0; i < 4; ++i)
        h.append(char((size >> (8 * i)) & 0xFF));
    return h;
}

// Packs bytes as literals only: one flag byte of ones before every eight bytes.
QByteArray packLiterals(const QByteArray& data)
{
    QByteArray packed = header(quint32(data.size()));
    // A last group may be shorter than eight, though its flag byte is still all ones. The 23 bytes
    // of "Kestrix master database" pack as groups of 8, 8 and 7, giving 14 + 3 + 23 = 40 bytes.
    // Empty data gives the header alone.
    for (int i = 0; i < data.size(); i += 8) {
        packed.append(char(0xFF));
        packed.append(data.mid(i, 8));
    }
    return packed;
}

}  // namespace

class TestLzCopy : public QObject {
    Q_OBJECT

private slots:
    void expands_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QByteArray>("expanded");
        QTest::newRow("literals") << packLiterals("Kestrix master database") << QByteArray("Kestrix master database");
        QTest::newRow("empty") << packLiterals(QByteArray()) << QByteArray();
        // "abc" then a match of six bytes starting at the window position of "a"
        // (4096 - 16 = 0xFF0), repeating "abc" twice.
        QByteArray withMatch = header(9);
        // Flag bits are read from the lowest: 0x07 means three literals, then a match. In F0 F3
        // the high half of the second byte completes position 0xFF0, and its low half, 3, plus 3
        // gives length 6. The match runs on into bytes it has itself just written.
        withMatch.append(char(0x07)).append("abc").append(char(0xF0)).append(char(0xF3));
        QTest::newRow("back reference") << withMatch << QByteArray("abcabcabc");
        // A match into the initial window yields its blanks.
        QByteArray blanks = header(3);
        // No flag bit is set, so the next two bytes are a match at position 0 with length 0 + 3.
        blanks.append(char(0x00)).append(char(0x00)).append(char(0x00));
        QTest::newRow("initial blanks") << blanks << QByteArray("   ");
    }
    void expands()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QByteArray, expanded);
        QCOMPARE(files::lzExpand(packed), expanded);
    }

    void damagedDataIsRefused()
    {
        QByteArray truncated = header(9);
        // The data stops halfway through the two bytes of the match.
        truncated.append(char(0x07)).append("abc").append(char(0xF0));
        QVERIFY_THROWS_EXCEPTION(files::CopyError, files::lzExpand(truncated));
        // Sixteen bytes keep the header, the flag byte and "a", while the header still promises
        // three.
        QVERIFY_THROWS_EXCEPTION(files::CopyError, files::lzExpand(packLiterals("abc").left(16)));
    }

    void copiesPlainAndPackedFiles()
    {
        QTemporaryDir dir;
        // The file is closed when f goes out of scope, so its contents are on disk before the
        // returned path is copied.
        const auto write = [&](const QString& name, const QByteArray& data) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(data);
            return f.fileName();
        };
        const auto read = [](const QString& path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        const QByteArray big(200000, 'x');
        files::lzCopyFile(write(QStringLiteral("plain.gdb"), big), dir.filePath(QStringLiteral("copy.gdb")));
        QCOMPARE(read(dir.filePath(QStringLiteral("copy.gdb"))), big);
        // Written over the earlier copy of 200000 bytes, so any remainder of that would show in
        // the comparison.
        files::lzCopyFile(write(QStringLiteral("packed.gd_"), packLiterals("practice")), dir.filePath(QStringLiteral("copy.gdb")));
        QCOMPARE(read(dir.filePath(QStringLiteral("copy.gdb"))), QByteArray("practice"));
        try {
            files::lzCopyFile(dir.filePath(QStringLiteral("missing.gdb")), dir.filePath(QStringLiteral("x.gdb")));
            QFAIL("a missing source was copied");
        } catch (const files::CopyError& e) {
            QVERIFY(e.message().startsWith(QLatin1String("Error using LZCopy")));
        }
        // A failed copy must not leave an empty target behind.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x.gdb"))));
    }
};

QTEST_MAIN(TestLzCopy)
#include "tst_lzcopy.moc"
