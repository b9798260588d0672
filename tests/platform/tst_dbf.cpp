// The dBase reader over real tables from other projects' test folders (good
// ones read whole, damaged copies refused by name and reason), the writer
// read back, and the production-index mark.

#include "platform/dbf/dbf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// KX_SOURCE_DIR has to be a string literal, because it is joined at compile time with the path
// that follows it.
QString sample(const QString& name) { return QStringLiteral(KX_SOURCE_DIR "/tests/platform/dbf/") + name; }

// Copies sample tables into `dir` (a damaged copy is made from one).
QString copySample(const QTemporaryDir& dir, const QString& name)
{
    const QString copy = dir.filePath(name);
    // QFile::copy does not overwrite, so a name can be copied into a directory once. It also
    // passes on the source's permissions, and a read-only source tree would give a copy that
    // patch() cannot open for writing; hence the permissions set next.
    QFile::copy(sample(name), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// Overwrites bytes in place: ReadWrite does not truncate, so the rest of the file stays as it was.
// The QVERIFY and QCOMPARE macros return from the function they stand in, which is why this one
// returns void.
void patch(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Where the first record of the table `path` starts (its header's length).
qint64 firstRecord(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray head = file.read(12);
    // Bytes 8 and 9 hold the length, low byte first: 0x61 0x01 gives 0x61 | 0x01 << 8 = 353. The
    // quint8 casts keep a byte above 0x7F from turning negative and setting the upper bits.
    return quint8(head[8]) | quint8(head[9]) << 8;
}

// The value of `field` on the `row`th live record (from 1).
QVariant valueAt(dbf::Table& table, int row, const QString& field)
{
    // Needs a table on which next() has not been called yet, since it counts forward from there.
    // Deleted records are passed over by next() and do not count towards `row`.
    for (int i = 0; i < row; ++i)
        table.next();
    return table.value(table.fieldIndex(field));
}

}  // namespace

class TestDbf : public QObject {
    Q_OBJECT

private slots:
    // Every value of every live record reads, deleted records are skipped,
    // and the values are those the files hold: text without its padding,
    // numbers, dates, logicals, memos of each memo format, code pages.
    void readsSampleTables_data()
    {
        // liveRows is how often next() succeeds in the whole file; row and field pick the one
        // value compared with expected. Field names need not match the file's case: memotest.dbf
        // is asked for "memo" here and for "MEMO" in a later test.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("liveRows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("prefixOnly");
        const auto add = [](const char* tag, const char* file, int rows, int row, const char* field,
                            const QVariant& expected, bool prefix = false) {
            QTest::newRow(tag) << QString(file) << rows << row << QString(field) << expected << prefix;
        };
        add("dBase III text", "dbase_03.dbf", 12, 1, "point_id", QString("0507121"));
        add("dBase III date", "dbase_03.dbf", 12, 1, "DATE_VISIT", QDate(2005, 7, 12));
        add("dBase III number", "dbase_03.dbf", 12, 2, "Max_PDOP", 4.9);
        add("dBase III memo", "dbase_83.dbf", 67, 1, "desc", QString("Our Original assortment...a little taste"), true);
        add("dBase III integer", "dbase_83.dbf", 67, 2, "ID", qint64(26));
        add("dBase IV memo", "dbase_8b.dbf", 10, 1, "MEMO", QString("First memo\r\n"));
        add("dBase IV logical", "dbase_8b.dbf", 10, 2, "LOGICAL", true);
        // A blank logical must read as an empty QVariant, which does not compare equal to false.
        add("dBase IV blank logical", "dbase_8b.dbf", 10, 3, "LOGICAL", QVariant());
        add("dBase IV float", "dbase_8b.dbf", 10, 1, "FLOAT", 1.23456789012346);
        add("FoxPro memo", "dbase_f5.dbf", 975, 2, "OBSE", QString("El meu pare.\r\nGuerra: \r\n- hi va"), true);
        add("FoxPro text", "dbase_f5.dbf", 975, 1, "NOM", QString("joan-ramon"));
        add("Windows-1251", "cp1251.dbf", 4, 1, "NAME", QString::fromUtf8("амбулаторно-поликлиническое"));
        add("NUL-padded", "dbase_03_nullchar.dbf", 3, 2, "OTHERTXT", QString("ping"));
        add("NUL first", "dbase_03_nullchar.dbf", 3, 2, "TXTCOL", QVariant());
        add("Visual FoxPro memo", "memotest.dbf", 2, 2, "memo", QString("Bob memo"));
        add("deleted skipped", "memotest.dbf", 2, 2, "NAME", QString("Bob"));
    }
    void readsSampleTables()
    {
        QFETCH(QString, file);
        QFETCH(int, liveRows);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QFETCH(bool, prefixOnly);

        // A first pass reads each value and drops it: a value that cannot be read throws, and that
        // would end the test here. It also leaves this table at its end, so the comparison below
        // opens a second one.
        dbf::Table whole(sample(file));
        int rows = 0;
        while (whole.next()) {
            ++rows;
            for (int i = 0; i < whole.fields().size(); ++i)
                whole.value(i);
        }
        QCOMPARE(rows, liveRows);

        dbf::Table table(sample(file));
        const QVariant value = valueAt(table, row, field);
        // Long memos are compared by their start, and doubles with a relative tolerance, because a
        // decimal such as 1.23456789012346 has no exact binary form. That tolerance shrinks to
        // nothing at zero.
        if (prefixOnly)
            QVERIFY2(value.toString().startsWith(expected.toString()), qPrintable(value.toString()));
        else if (expected.typeId() == QMetaType::Double)
            QVERIFY(qFuzzyCompare(value.toDouble(), expected.toDouble()));
        else
            QCOMPARE(value, expected);
    }

    // A damaged table is refused when it is opened, with its name and what
    // is wrong; nothing is read past the end of a file.
    void refusesDamagedTables_data()
    {
        // A row's damage is made by writing bytes at offset, by cutting the file to cutTo bytes,
        // or by leaving out the memo file. Where the cut or the missing memo is the damage, the
        // patch just puts a table type byte at offset 0.
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("cutTo");  // -1: not cut
        QTest::addColumn<bool>("dropMemo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << "dbase_03.dbf" << qint64(0) << QByteArray("\x03") << qint64(4000) << false
                                   << "more than the file holds";
        QTest::newRow("header past the end") << "dbase_03.dbf" << qint64(8) << QByteArray("\xff\xff") << qint64(-1)
                                             << false << "header length 65535";
        // The length is passed because a QByteArray made from a plain C string stops at the first
        // NUL and would be empty here. Offset 10 holds the record length.
        QTest::newRow("no record length") << "dbase_03.dbf" << qint64(10) << QByteArray("\0\0", 2) << qint64(-1)
                                          << false << "records have no length";
        // 0x10 0x00 is a record length of 16, low byte first, which is less than the table's
        // fields add up to.
        QTest::newRow("fields longer than records") << "dbase_03.dbf" << qint64(10) << QByteArray("\x10\x00", 2)
                                                    << qint64(-1) << false << "its fields need";
        // Offset 96 is 32 + 2 * 32: the byte after the 32-byte header and two 32-byte field
        // descriptors, where a table of two fields has its end mark. The X takes that mark away.
        QTest::newRow("field list without end") << "dbase_03_nullchar.dbf" << qint64(96) << QByteArray("X")
                                                << qint64(-1) << false << "field list";
        QTest::newRow("not a table") << "dbase_03.dbf" << qint64(0) << QByteArray("PK") << qint64(-1) << false
                                     << "not a dBase table";
        QTest::newRow("unknown code page") << "dbase_03.dbf" << qint64(29) << QByteArray("\x7f") << qint64(-1)
                                           << false << "language driver 0x7F";
        QTest::newRow("memo file missing") << "dbase_83.dbf" << qint64(0) << QByteArray("\x83") << qint64(-1) << true
                                           << "memo file dbase_83.dbt is missing";
        QTest::newRow("shorter than a header") << "memotest.dbf" << qint64(0) << QByteArray("\x30") << qint64(20)
                                               << false << "shorter than a table's header";
    }
    void refusesDamagedTables()
    {
        QFETCH(QString, file);
        QFETCH(qint64, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, cutTo);
        QFETCH(bool, dropMemo);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString copy = copySample(dir, file);
        // Both memo files are copied whichever table is tested, so that a missing memo is never
        // the reason for a refusal unless dropMemo asks for it.
        for (const QString& memo : {QStringLiteral("dbase_83.dbt"), QStringLiteral("memotest.FPT")}) {
            if (!dropMemo)
                copySample(dir, memo);
        }
        // The patch comes before the cut: a write past the new end would make the file longer
        // again.
        patch(copy, offset, bytes);
        if (cutTo >= 0)
            QVERIFY(QFile::resize(copy, cutTo));
        // The error has to come from the constructor, before next() is ever called. An exception
        // of another type is not caught here and fails the test.
        try {
            dbf::Table table(copy);
            QFAIL("the damaged table was opened");
        } catch (const dbf::Error& e) {
            QVERIFY2(e.message().startsWith(file + QStringLiteral(": ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // A value that cannot be read (a memo block past the memo file's end, a
    // date that is no date) is an error of that value alone: the row's other
    // values and the later rows still read.
    void unreadableValueLeavesTheRest_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("reason");
        // The memo field holds a block number of four bytes, low byte first: 0x00007FFF = 32767,
        // far past the end of this small memo file.
        QTest::newRow("memo past the end") << "memotest.dbf" << "MEMO" << QByteArray("\xff\x7f\x00\x00", 4) << "NAME"
                                           << "outside memotest.FPT";
        QTest::newRow("impossible date") << "dbase_03.dbf" << "Date_Visit" << QByteArray("20051399") << "Type"
                                         << "\"20051399\" is no date";
    }
    void unreadableValueLeavesTheRest()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, other);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString copy = copySample(dir, file);
        copySample(dir, QStringLiteral("memotest.FPT"));
        // The field's place is taken from the undamaged copy, and the inner scope closes that
        // table before its file is patched.
        int fieldOffset = 0;
        {
            dbf::Table table(copy);
            fieldOffset = table.fields()[table.fieldIndex(field)].offset;
        }
        // The header's length plus the field's offset is the value's place in the first record.
        // This holds only while offset counts from the record's start, with the deletion mark byte
        // included.
        patch(copy, firstRecord(copy) + fieldOffset, bytes);
        dbf::Table table(copy);
        // The patch went into the first record of the file, so that record must not be a deleted
        // one: next() would skip it and the damage would never be read.
        QVERIFY(table.next());
        QVERIFY(!table.value(table.fieldIndex(other)).isNull());
        try {
            table.value(table.fieldIndex(field));
            QFAIL("the damaged value was read");
        } catch (const dbf::FieldError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            // The search is case-sensitive, so the data rows must spell the field as the message
            // does.
            QVERIFY2(e.message().contains(field), qPrintable(e.message()));
        }
        // The failed value must leave the table usable: the next row is reached and the same field
        // reads there.
        QVERIFY(table.next());
        QVERIFY(!table.value(table.fieldIndex(field)).isNull());
    }

    // What the writer writes reads back as written; until finish() neither
    // the table nor its memo file exists under its name.
    void writtenTableReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PATPER.DBF"));
        // 704 characters do not fit in one 512-byte memo block, and the different ending shows up
        // a tail that was lost or cut.
        const QString longMemo = QString(700, QLatin1Char('x')) + QStringLiteral(" end");
        {
            // A field is given as name, type, length and decimals. The values passed to append()
            // follow this order.
            dbf::Writer writer(path, {{"ACCNUMBER", 'N', 11, 0}, {"SURNAME", 'C', 30, 0}, {"CHARGE", 'N', 20, 4},
                                      {"DOB", 'D', 8, 0}, {"BILLHEALTH", 'L', 1, 0}, {"NOTES", 'M', 10, 0}});
            writer.append({101, QString::fromUtf8("Bérénice"), 40.5, QDate(1970, 2, 3), true, longMemo});
            writer.append({102, QVariant(), QVariant(), QVariant(), false, QVariant()});
            QVERIFY(!QFile::exists(path));
            writer.finish();
        }
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("PATPER.DBT"))));
        dbf::Table table(path);
        QCOMPARE(table.recordCount(), qint64(2));
        QVERIFY(table.next());
        QCOMPARE(table.value(0), QVariant(qint64(101)));
        QCOMPARE(table.value(1), QVariant(QString::fromUtf8("Bérénice")));
        QCOMPARE(table.value(2), QVariant(40.5));
        QCOMPARE(table.value(3), QVariant(QDate(1970, 2, 3)));
        QCOMPARE(table.value(4), QVariant(true));
        QCOMPARE(table.value(5), QVariant(longMemo));
        QVERIFY(table.next());
        // The values appended as empty variants read back as null, while the logical false next to
        // them stays false and is not taken for a blank.
        for (int i : {1, 2, 3, 5})
            QVERIFY(table.value(i).isNull());
        QCOMPARE(table.value(4), QVariant(false));
        QVERIFY(!table.next());
    }

    // Only a dBase table loses its production-index mark; any other file
    // named ".dbf" is left as it is.
    void productionIndexMarkOnlyInTables_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cleared");
        // 64 bytes are enough for a header: byte 0 is the table type and byte 28 the mark. The zip
        // sample keeps the mark and differs in its first two bytes alone, so the type has to
        // decide. The 20-byte sample has no byte 28 at all.
        QByteArray table(64, '\0');
        table[0] = '\x83';
        table[28] = 1;
        QByteArray zip = table;
        zip.replace(0, 2, "PK");
        QTest::newRow("table") << table << true;
        QTest::newRow("zip named .dbf") << zip << false;
        QTest::newRow("shorter than a header") << table.left(20) << false;
    }
    void productionIndexMarkOnlyInTables()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, cleared);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("X.DBF")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(dbf::clearProductionIndex(file.fileName()), cleared);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected = content;
        // The whole content is compared, so a change to another byte fails too.
        if (cleared)
            expected[28] = 0;
        QCOMPARE(file.readAll(), expected);
    }
};

// No widget or window is used, so a QCoreApplication will do and the test runs without a display.
// The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDbf)
#include "tst_dbf.moc"
