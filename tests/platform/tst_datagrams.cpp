// The diary's two datagrams byte for byte: the 280-byte change record and
// the 1025-byte text message.

#include "platform/net/datagrams.h"

#include <QTest>

using net::DiaryChangeRecord;

namespace {

// The tests build the expected bytes by hand and compare them with what the encoders of the net
// namespace produce, then decode them again. Data rows feed most tests, with one slot filling the
// table and its partner fetching the columns by name. The change record has fixed-width fields
// filled up with zeros, the text message is one zero-filled block, and the document request is
// plain text with separators and no padding.
QByteArray zeros(int count) { return QByteArray(count, '\0'); }

// A field of `width` bytes holding `text` and zeros after it.
QByteArray field(const QByteArray& text, int width) { return text + zeros(width - int(text.size())); }

}  // namespace

class tst_Datagrams : public QObject {
    Q_OBJECT

private slots:
    void changeRecordLayout_data();
    void changeRecordLayout();
    void changeRecordFromTheWire_data();
    void changeRecordFromTheWire();
    void messengerText_data();
    void messengerText();
    void messengerDecodeStopsAtTheFirstNul();
    void documentRequest_data();
    void documentRequest();
};

void tst_Datagrams::changeRecordLayout_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("bytes");

    // Sender 16, file 256, kind 1, three zeros and the id 4: together 280 bytes. The zeros put the
    // id at offset 276, a multiple of four.
    const auto record = [](const QByteArray& sender, const QByteArray& file, char kind, const QByteArray& id) {
        return field(sender, 16) + field(file, 256) + QByteArray(1, kind) + zeros(3) + id;
    };
    // 1234 is 0x04D2, and the lowest byte goes first: d2 04 00 00.
    QTest::newRow("added") << "RECEPTION" << "Practice.gdb" << 2 << 1234
                           << record("RECEPTION", "Practice.gdb", 2, QByteArray("\xd2\x04\x00\x00", 4));
    QTest::newRow("deleted, id of four bytes") << "ROOM2" << "p.gdb" << 1 << 0x01020304
                                               << record("ROOM2", "p.gdb", 1, QByteArray("\x04\x03\x02\x01", 4));
    // A negative id goes as two's complement, so -2 becomes fe ff ff ff.
    QTest::newRow("updated, negative id") << "A" << "x" << 0 << -2
                                          << record("A", "x", 0, QByteArray("\xfe\xff\xff\xff", 4));
    QTest::newRow("nothing sent yet") << "" << "" << 3 << 0 << record("", "", 3, zeros(4));
    // Longer texts keep a NUL within their field.
    QTest::newRow("names cut") << "ABCDEFGHIJKLMNOPQRST" << QString(300, u'f') << 2 << 7
                               << record("ABCDEFGHIJKLMNO", QByteArray(255, 'f'), 2, QByteArray("\x07\0\0\0", 4));
    // The text goes out in Windows-1252, where the euro sign is the single byte 80.
    QTest::newRow("8-bit text") << "CAF\u00c9" << "\u00e9t\u00e9 \u20ac.gdb" << 0 << 1
                                << record("CAF\xc9", "\xe9t\xe9 \x80.gdb", 0, QByteArray("\x01\0\0\0", 4));
}

void tst_Datagrams::changeRecordLayout()
{
    QFETCH(QString, sender);
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(int, id);
    QFETCH(QByteArray, bytes);

    DiaryChangeRecord record;
    record.SenderComputer = sender;
    record.DatabaseFile = file;
    record.ChangeKind = std::uint8_t(kind);
    record.AppointmentId = id;
    const QByteArray encoded = net::encodeDiaryChange(record);
    QCOMPARE(encoded.size(), 280);
    // Compared as hex so that a failure shows readable bytes.
    QCOMPARE(encoded.toHex(' '), bytes.toHex(' '));

    const std::optional<DiaryChangeRecord> back = net::decodeDiaryChange(encoded);
    QVERIFY(back);
    // The last byte of a field stays zero, so 15 of 16 and 255 of 256 characters survive the trip.
    QCOMPARE(back->SenderComputer, sender.left(15));
    QCOMPARE(back->DatabaseFile, file.left(255));
    QCOMPARE(int(back->ChangeKind), kind);
    QCOMPARE(int(back->AppointmentId), id);
}

void tst_Datagrams::changeRecordFromTheWire_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");

    // The closing 8 bytes: kind 7, three zeros and id 5. The length is given because a literal
    // would otherwise end at its first zero byte.
    const QByteArray tail = QByteArray(1, '\x07') + zeros(3) + QByteArray("\x05\0\0\0", 4);
    // The encoder leaves a zero in each field, but a received record may have none; the decoder
    // then stops at the field's width and does not run on into the next.
    QTest::newRow("fields without a NUL stay within their width")
        << QByteArray(16, 'S') + QByteArray(256, 'F') + tail << true << QString(16, u'S') << QString(256, u'F') << 7;
    QTest::newRow("bytes after a NUL are not read")
        << field(QByteArray("HOST\0junk", 9), 16) + field(QByteArray("a.gdb\0b.gdb", 11), 256) + tail << true
        << "HOST" << "a.gdb" << 7;
    // The length has to be exactly 280: 279 and 281 are both refused.
    QTest::newRow("one byte short") << zeros(279) << false << "" << "" << 0;
    QTest::newRow("one byte long") << zeros(281) << false << "" << "" << 0;
    QTest::newRow("empty") << QByteArray() << false << "" << "" << 0;
}

void tst_Datagrams::changeRecordFromTheWire()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, decoded);

    const std::optional<DiaryChangeRecord> record = net::decodeDiaryChange(datagram);
    QCOMPARE(record.has_value(), decoded);
    // A refused datagram gives an empty optional, which must not be read.
    if (!decoded)
        return;
    QTEST(record->SenderComputer, "sender");
    QTEST(record->DatabaseFile, "file");
    // Kind 7 lies outside the 0 to 3 of the layout rows and still comes through unchanged, so the
    // decoder leaves judging it to its caller.
    QTEST(int(record->ChangeKind), "kind");
    QCOMPARE(record->AppointmentId, 5);
}

void tst_Datagrams::messengerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expectedText");

    QTest::newRow("short") << "Hello\r\n" << QByteArray("Hello\r\n");
    // 1024 characters and the closing zero fill the 1025 bytes exactly.
    QTest::newRow("1024 characters whole") << QString(1024, u'x') << QByteArray(1024, 'x');
    QTest::newRow("longer cut to 1024") << QString(1500, u'y') << QByteArray(1024, 'y');
    // The pound and euro signs have a byte in the 8-bit set; the Chinese character has none and
    // becomes a question mark.
    QTest::newRow("8-bit, unknown characters as ?") << "\u00a3 5 \u20ac \u4e2d" << QByteArray("\xa3 5 \x80 ?");
    QTest::newRow("empty") << "" << QByteArray();
}

void tst_Datagrams::messengerText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expectedText);

    const QByteArray datagram = net::encodeMessengerText(text);
    QCOMPARE(datagram.size(), 1025);
    // The text, then nothing but zeros (never an earlier message's tail).
    QCOMPARE(datagram.left(expectedText.size()), expectedText);
    QCOMPARE(datagram.mid(expectedText.size()), zeros(1025 - int(expectedText.size())));
    // The comparison is with the expected bytes and not with the text, since cut or replaced
    // characters do not come back.
    QCOMPARE(net::decodeMessengerText(datagram), net::fromEightBit(expectedText));
}

void tst_Datagrams::messengerDecodeStopsAtTheFirstNul()
{
    // 5 + 1 + 1019 bytes make a full datagram in which old text follows the zero.
    QByteArray datagram = QByteArray("short") + zeros(1) + QByteArray(1019, 'T');
    QCOMPARE(net::decodeMessengerText(datagram), QStringLiteral("short"));
    // Without a NUL at most 1025 characters are read.
    QCOMPARE(net::decodeMessengerText(QByteArray(2000, 'z')), QString(1025, u'z'));
}

void tst_Datagrams::documentRequest_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain") << QStringLiteral("/srv/letters/Hale.rtf") << QStringLiteral("RECEPTION")
                           << QByteArray("ccFILE^/srv/letters/Hale.rtf*RECEPTION");
    // Stations compare names by their first 15 characters.
    QTest::newRow("long name cut to 15") << QStringLiteral("C:\\scans\\x.pdf") << QStringLiteral("TREATMENT-ROOM-TWO")
                                         << QByteArray("ccFILE^C:\\scans\\x.pdf*TREATMENT-ROOM-");
    // The name is cut after 15 characters, not bytes: three accented letters take two bytes each,
    // so 18 bytes go out and no letter is split.
    QTest::newRow("UTF-8 path and name") << QStringLiteral("/home/ann/Brief f\u00fcr M\u00fcller.pdf")
                                         << QStringLiteral("\u00c9TAGE-\u00e9t\u00e9-2024-x")
                                         << QByteArray("ccFILE^/home/ann/Brief f\xc3\xbcr M\xc3\xbcller.pdf*\xc3\x89TAGE-\xc3\xa9t\xc3\xa9-2024-");
}

void tst_Datagrams::documentRequest()
{
    QFETCH(QString, path);
    QFETCH(QString, computer);
    QFETCH(QByteArray, bytes);
    QCOMPARE(net::encodeDocumentRequest(path, computer), bytes);
}

// Encoding and decoding need neither a display nor widgets.
QTEST_GUILESS_MAIN(tst_Datagrams)
#include "tst_datagrams.moc"
