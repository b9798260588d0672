// The RTF layer: reading what the corpus files hold, writing it back without
// loss, the other formats, and surviving damaged input.

#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/textprops.h"
#include "support/textdump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

namespace {

// A missing file ends the whole run through qFatal, so callers can use the bytes without a check.
// A test that went on with an empty array would fail later for a misleading reason.
QByteArray corpusFile(const QString& name)
{
    // KX_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to the
    // neighbouring literal at compile time. The tests therefore find the corpus from any working
    // directory.
    QFile file(QStringLiteral(KX_SOURCE_DIR "/tests/platform/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing corpus file %s", qPrintable(name));
    return file.readAll();
}

// The dump of the first read, and of the document written and read again.
std::pair<QString, QString> roundTrip(const QByteArray& rtf)
{
    // The comparison is between two readings, not between bytes, so the writer may lay out its RTF
    // differently from the source. Something the first read drops is missing from both dumps and
    // goes unnoticed here, which is why the reads... tests below check fixed values as well.
    rtf::Document first;
    rtf::readRtf(rtf, first);
    rtf::Document second;
    rtf::readRtf(rtf::writeRtf(first), second);
    return {kxtest::dumpDocument(first), kxtest::dumpDocument(second)};
}

// Walks the blocks in document order, including those inside table cells. An empty paragraph gives
// an empty string, so positions in the list match block numbers.
QStringList blockTexts(const QTextDocument& text)
{
    QStringList texts;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

}  // namespace

// Qt Test runs each private slot as a test and takes the rows for one from the slot of the same
// name ending in _data. Every test builds its own documents, so they can run alone or in any
// order.
class TestRtf : public QObject {
    Q_OBJECT

private slots:
    void corpusRoundTrips_data()
    {
        QTest::addColumn<QString>("file");
        // Each row is named after its file, so a failure report says which one did not survive the
        // trip.
        for (const char* name : {"formats.rtf", "lists.rtf", "table.rtf", "pictures.rtf", "headerfooter.rtf",
                                 "firstpage.rtf", "wordpad.rtf", "word.rtf"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void corpusRoundTrips()
    {
        QFETCH(QString, file);
        const auto [first, second] = roundTrip(corpusFile(file));
        QCOMPARE(second, first);
    }

    // Page distances are compared in twips, 1440 to the inch: a left margin of 1134 is about 20
    // mm, and a bottom margin of 1080 is three quarters of an inch.
    void readsFormatsAndPage()
    {
        rtf::Document document;
        rtf::readRtf(corpusFile(QStringLiteral("formats.rtf")), document);
        QCOMPARE(document.info.title, QStringLiteral("Formats letter"));
        QCOMPARE(document.info.subject, QStringLiteral("Testing formats"));
        QCOMPARE(document.info.comment, QStringLiteral("Written by hand"));
        QCOMPARE(document.page.marginLeft, 1134);
        QCOMPARE(document.page.marginBottom, 1080);
        QCOMPARE(document.page.headerDistance, 500);

        const QString dump = kxtest::dumpText(*document.body());
        // Each entry is looked for anywhere in the dump, so neither order nor extra text is
        // checked. Entries with a line break tie a paragraph's format to its first run. The
        // numbers follow Qt's enums: align4 is AlignHCenter, align2 AlignRight, align8
        // AlignJustify, valign1 superscript, valign2 subscript, tab2 a centre tab and tab1 a right
        // tab. line1:150.0 is proportional height in percent, while line2:20.0 is a fixed height.
        const QStringList expected = {
            "P align4 above8.0 below16.0\n  [Arial 16.0 bold] \"Centred bold heading\"",
            "[Times New Roman 12.0 italic] \"italic\"",
            "[Times New Roman 12.0 underline1] \"underlined\"",
            "[Times New Roman 12.0 underline2] \"dashed\"",
            "[Times New Roman 12.0 struck] \"struck\"",
            "[Times New Roman 12.0 fg#ff0000] \"red\"",
            "[Times New Roman 12.0 bg#ffff00] \"highlighted\"",
            "[Times New Roman 12.0 valign2] \"2\"",
            "[Times New Roman 12.0 valign1] \"2\"",
            "P align8 left48.0 right24.0 indent-24.0",
            "P tab0@96.0 tab2@240.0 tab1@384.0",
            "\"Name:<tab>Smith<tab>centre<tab>12.50\"",
            "P align2 line1:150.0",
            "\"Right aligned, one and a half lines.<line>Second line.\"",
            "P line2:20.0",
            "\"Accents: caf\u00e9, \u201cquoted\u201d, \u20ac euro, \uf0b7 and caps \"",
            "[Times New Roman 12.0 caps1] \"small\"",
            "P newpage\n  [Times New Roman 12.0] \"On a new page.\"",
            "P\n  [Times New Roman 12.0] \"Before a break\"\nP newpage\n  [Times New Roman 12.0] \"After the break\"",
        };
        // The whole dump goes into the message, since a plain failed check would only say that
        // something was false. The first missing part ends the test.
        for (const QString& part : expected)
            QVERIFY2(dump.contains(part), qPrintable(QStringLiteral("missing: %1\nin:\n%2").arg(part, dump)));
    }

    void readsLists()
    {
        rtf::Document document;
        rtf::readRtf(corpusFile(QStringLiteral("lists.rtf")), document);
        // The first block is skipped; the list items are expected from the second one on.
        QTextBlock block = document.body()->begin().next();
        QStringList items;
        for (; block.isValid(); block = block.next()) {
            const QTextList* list = block.textList();
            // A list item becomes "style/indent text" and an ordinary paragraph only its text. In
            // Qt's numbering -1 is a disc and -4 is decimal, so "-4/1 One" is a numbered item at
            // the first level.
            items << (list ? QStringLiteral("%1/%2 %3").arg(int(list->format().style())).arg(list->format().indent()).arg(block.text())
                           : block.text());
        }
        QCOMPARE(items, QStringList({"-1/1 First bullet", "-1/1 Second bullet", "-1/2 Sub bullet", "Steps:",
                                     "-4/1 One", "-4/1 Two", "-1/1 Old style bullet"}));
        // The first two bullets must share one QTextList, with the sub bullet left out of it. The
        // strings above would look the same if each item had a list of its own.
        QCOMPARE(document.body()->begin().next().textList()->count(), 2);
    }

    void readsTables()
    {
        rtf::Document document;
        rtf::readRtf(corpusFile(QStringLiteral("table.rtf")), document);
        QTextCursor cursor(document.body());
        // One step from the start of the document has to land in the table's first cell, so this
        // relies on exactly one block standing before the table.
        cursor.movePosition(QTextCursor::NextBlock);
        QTextTable* table = cursor.currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 3);
        QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("Treatment"));
        QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("Assessment"));
        // The first and last positions of one cell lie in different blocks, which shows that a
        // cell keeps several paragraphs.
        QCOMPARE(table->cellAt(1, 1).lastCursorPosition().block().text(), QStringLiteral("Second line"));
        QCOMPARE(table->cellAt(2, 0).columnSpan(), 2);
        QCOMPARE(table->cellAt(0, 0).format().background().color(), QColor(220, 220, 220));
        // value(0) gives a default length when there are no constraints, so a lost width shows as
        // a failed comparison and not as an out-of-range access.
        QCOMPARE(table->format().columnWidthConstraints().value(0).rawValue(), 200.0);
        QVERIFY(table->format().border() > 0);
        QCOMPARE(blockTexts(*document.body()).last(), QStringLiteral("After the table."));
    }

    void readsPictures()
    {
        rtf::Document document;
        rtf::readRtf(corpusFile(QStringLiteral("pictures.rtf")), document);
        QStringList pictures;
        for (QTextBlock block = document.body()->begin(); block.isValid(); block = block.next()) {
            // An inline picture is a fragment whose character format is an image format. Its
            // pixels are kept apart, as a document resource found by the image's name.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QTextImageFormat image = format.toImageFormat();
                const QImage shown = document.body()->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
                // The first size is the one the picture is displayed at, the second the stored
                // image's own. "40x30 image 4x3" is therefore a 4 by 3 bitmap scaled up ten times.
                // A resource that was not found would give 0x0.
                pictures << QStringLiteral("%1 %2x%3 image %4x%5")
                                .arg(image.property(rtf::PictureKind).toString())
                                .arg(image.width()).arg(image.height()).arg(shown.width()).arg(shown.height());
            }
        }
        // The metafile shows a placeholder and keeps its data; Word's
        // fallback picture beside a shape's picture is not read twice.
        QCOMPARE(pictures, QStringList({"pngblip 40x30 image 4x3", "dibitmap0 20x20 image 2x2",
                                        "wmetafile8 96x48 image 160x120", "pngblip 4x3 image 4x3"}));
    }

    void readsHeaderFooterAndFields()
    {
        rtf::Document document;
        rtf::readRtf(corpusFile(QStringLiteral("headerfooter.rtf")), document);
        QCOMPARE(document.header()->toPlainText(), QStringLiteral("Kestrix Physiotherapy"));
        QCOMPARE(document.footer()->toPlainText(), QStringLiteral("Page 1 of 3"));
        QCOMPARE(document.headerFooterPages, rtf::HeaderFooterPages::AllPages);
        const QString dump = kxtest::dumpText(*document.body());
        // The dump shows a field's instruction beside its displayed text, so this checks that the
        // instruction survives and not just the result.
        QVERIFY2(dump.contains("field<= {PAGE} + 1>] \"2\""), qPrintable(dump));
        QVERIFY2(dump.contains("field<MERGEFIELD PatFirst>] \"{PatFirst}\""), qPrintable(dump));
        QCOMPARE(document.page.paperWidth, 12240);

        rtf::Document first;
        rtf::readRtf(corpusFile(QStringLiteral("firstpage.rtf")), first);
        QCOMPARE(first.headerFooterPages, rtf::HeaderFooterPages::OnlyFirstPage);
        QCOMPARE(first.header()->toPlainText(), QStringLiteral("Only on the first page"));
        QVERIFY(kxtest::dumpText(*first.footer()).contains("field<PAGE>] \"1\""));
    }

    void pageFieldsEvaluate_data()
    {
        // All rows are evaluated for page 4 of 9, so the next page is 5, the prior page 3 and the
        // count 9.
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page") << "PAGE" << "4";
        QTest::newRow("page with switch") << " PAGE  \\* MERGEFORMAT " << "4";
        QTest::newRow("count") << "NUMPAGES" << "9";
        QTest::newRow("next") << rtf::fields::NextPage << "5";
        QTest::newRow("prior") << rtf::fields::PriorPage << "3";
        // The dash stands for "no value", which is what an instruction unrelated to page numbers
        // must give.
        QTest::newRow("not a page field") << "MERGEFIELD PatFirst" << "-";
    }
    void pageFieldsEvaluate()
    {
        QFETCH(QString, instruction);
        QFETCH(QString, shown);
        QCOMPARE(rtf::pageFieldValue(instruction, 4, 9).value_or(QStringLiteral("-")), shown);
    }

    void readsOtherDialects()
    {
        rtf::Document wordpad;
        rtf::readRtf(corpusFile(QStringLiteral("wordpad.rtf")), wordpad);
        // The Cyrillic word checks that text outside the Latin range is decoded to the right
        // characters.
        QCOMPARE(blockTexts(*wordpad.body()),
                 QStringList({"Dear Mrs Jones,", "Thank you for your letter.", QString::fromUtf8("Привет")}));

        rtf::Document word;
        rtf::readRtf(corpusFile(QStringLiteral("word.rtf")), word);
        QCOMPARE(word.info.title, QStringLiteral("Letter to GP"));
        QCOMPARE(word.info.author, QStringLiteral("Dr A. Smith"));
        // Style sheets, bookmarks, comments, footnotes, hidden text and the
        // rest leave nothing behind; Unicode with its fallbacks is read once.
        QCOMPARE(blockTexts(*word.body()),
                 QStringList({"Dear Dr Smith,", QString::fromUtf8("Re: referral— see our page."),
                              QString::fromUtf8("日本 visible")}));
        // The link's text is part of the paragraph checked above; its target lives in the
        // character format, so it is checked through the dump.
        QVERIFY(kxtest::dumpText(*word.body()).contains("link<http://example.org/>] \"our page\""));
    }

    // What other word processors write: a Unicode character with or without
    // its fallback before a tab typed into the file, and text in Mac code
    // pages. The fallback skip never eats the text after it.
    void readsOtherWritersText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("no fallback before a raw tab") << QByteArray("{\\rtf1\\ansi\\uc1 \\u8804\t8804\\par}")
                                                      << QString::fromUtf8("\u2264" "8804");
        // Here the question mark is the one fallback character and is dropped, so the tab after it
        // belongs to the text.
        QTest::newRow("fallback before a raw tab") << QByteArray("{\\rtf1\\ansi\\uc1 \\u8804?\t8804\\par}")
                                                   << QString::fromUtf8("\u2264\t8804");
        QTest::newRow("two-byte fallback") << QByteArray("{\\rtf1\\ansi\\uc2 \\u8804\\'3f\\'3f\t8804\\par}")
                                           << QString::fromUtf8("\u2264\t8804");
        // The same bytes mean other characters in Windows-1252, where 8e is a capital Z with
        // caron, so this row fails if \mac is ignored.
        QTest::newRow("mac") << QByteArray("{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Times;}}caf\\'8e \\'d2quoted\\'d3\\par}")
                             << QString::fromUtf8("caf\u00e9 \u201cquoted\u201d");
        // Each character takes two bytes, written as two separate \' escapes: 93 fa is the first
        // and 96 7b the second. They must be joined before decoding.
        QTest::newRow("mac japanese") << QByteArray("{\\rtf1\\ansi\\ansicpg10001 \\'93\\'fa\\'96\\'7b\\par}")
                                      << QString::fromUtf8("\u65e5\u672c");
        // The font's character set has to win over the document's \ansi for text written in that
        // font.
        QTest::newRow("mac cyrillic font")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset89 Geneva;}}\\f0 \\'8f\\'f0\\'e8\\'e2\\'e5\\'f2\\par}")
            << QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442");
    }
    void readsOtherWritersText()
    {
        // This local shares its name with the namespace. Before :: the compiler looks only for
        // namespaces and types, so rtf::Document still resolves, while a plain rtf means the
        // bytes.
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        rtf::Document document;
        rtf::readRtf(rtf, document);
        QCOMPARE(document.body()->toPlainText(), text);
    }

    // A document made in the editor, as the letters window makes one, comes back alike.
    void editedDocumentRoundTrips()
    {
        rtf::Document document;
        document.page.marginRight = 1880;
        // Braces and the backslash are RTF syntax, so they must be escaped in the title as well as
        // in the body text.
        document.info.title = QStringLiteral("Letter {with} \\ braces");
        document.headerFooterPages = rtf::HeaderFooterPages::NotFirstPage;
        QTextCursor cursor(document.body());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontPointSize(14);
        cursor.insertText(QStringLiteral("Dear [PatFirst],\ttabbed {braces} \\ and ünïcödé \u20ac \U0001F600"), bold);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centred);
        cursor.insertText(QStringLiteral("Centred"));
        // An explicit empty format drops the centring, which a plain insertBlock() would carry
        // over.
        cursor.insertBlock(QTextBlockFormat());
        QTextListFormat listFormat;
        listFormat.setStyle(QTextListFormat::ListLowerRoman);
        cursor.createList(listFormat);
        cursor.insertText(QStringLiteral("roman one"));
        // Without a format argument the new block inherits the current one, list membership
        // included, so "roman two" becomes the second item. The empty format given after it leaves
        // the list.
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("roman two"));
        cursor.insertBlock(QTextBlockFormat());
        QTextTableFormat tableFormat;
        tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120), QTextLength(QTextLength::FixedLength, 200)});
        QTextTable* table = cursor.insertTable(2, 2, tableFormat);
        table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell"));
        // The last position is inside the last cell. One block further is the paragraph after the
        // table, where the image belongs.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.insertImage(QImage(8, 8, QImage::Format_RGB32));  // a pasted image: stored as PNG
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertBlock(QTextBlockFormat());  // an empty paragraph before the last
        cursor.insertText(QStringLiteral("last"));
        QTextCursor footer(document.footer());
        footer.insertText(QStringLiteral("Page "));
        rtf::insertField(footer, rtf::fields::Page, QStringLiteral("1"));
        rtf::insertField(footer, rtf::fields::PageCount, QStringLiteral("1"));

        // The edited document itself is compared with what is read back, so a loss in either the
        // writer or the reader shows. roundTrip() could only compare two readings.
        rtf::Document read;
        rtf::readRtf(rtf::writeRtf(document), read);
        QString expected = kxtest::dumpDocument(document);
        // A pasted image is written as a PNG picture.
        expected.replace(QStringLiteral("picture  0.0x0.0 data 0"), QStringLiteral("picture pngblip 8.0x8.0 data"));
        QString actual = kxtest::dumpDocument(read);
        // The length of the PNG data depends on the encoder, so the number is cut from this side
        // and left out of the expected text.
        actual.replace(QRegularExpression(QStringLiteral("picture pngblip 8.0x8.0 data \\d+")),
                       QStringLiteral("picture pngblip 8.0x8.0 data"));
        QCOMPARE(actual, expected);
    }

    void formatsByContentAndName_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The enum travels as an int, so it needs no metatype for the test table.
        QTest::addColumn<int>("format");
        QTest::newRow("rtf") << QByteArray("{\\rtf1 x}") << int(rtf::Format::Rtf);
        // The byte order mark and the blanks after it must be passed over before the signature is
        // looked for.
        QTest::newRow("rtf after a byte order mark") << QByteArray("\xEF\xBB\xBF  {\\rtf1 x}") << int(rtf::Format::Rtf);
        QTest::newRow("html") << QByteArray("<!DOCTYPE html><html><body><b>x</b></body></html>") << int(rtf::Format::Html);
        QTest::newRow("html fragment") << QByteArray("<p>Dear <b>Sir</b></p>") << int(rtf::Format::Html);
        // A lone less-than sign in ordinary text must not be taken for HTML.
        QTest::newRow("text") << QByteArray("Dear Sir, 3 < 4") << int(rtf::Format::PlainText);
        QTest::newRow("empty") << QByteArray() << int(rtf::Format::PlainText);
    }
    void formatsByContentAndName()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, format);
        QCOMPARE(int(rtf::detectFormat(data)), format);
    }

    void filesSaveAndLoadInEachFormat()
    {
        QTemporaryDir dir;
        rtf::Document document;
        QTextCursor(document.body()).insertText(QStringLiteral("Dear Mr Brown, caf\u00e9"));
        // The names cover an upper-case extension and a name without one, for which RTF is the
        // expected format.
        for (const QString& name : {QStringLiteral("letter.rtf"), QStringLiteral("letter.HTM"), QStringLiteral("letter.txt"),
                                    QStringLiteral("letter")}) {
            const QString path = dir.filePath(name);
            QString error;
            QVERIFY2(rtf::saveFile(path, document, &error), qPrintable(error));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const rtf::Format expected = rtf::formatForFileName(name);
            // The format recognised from the written bytes has to agree with the one chosen from
            // the name, or a saved file would be loaded as something else.
            QCOMPARE(rtf::detectFormat(bytes), expected);
            rtf::Document loaded;
            QVERIFY(rtf::loadFile(path, loaded, &error));
            // Only the text is compared, since a plain text file cannot hold formatting.
            QCOMPARE(loaded.body()->toPlainText(), QStringLiteral("Dear Mr Brown, caf\u00e9"));
        }
        QCOMPARE(rtf::formatForFileName(QStringLiteral("x")), rtf::Format::Rtf);

        // A text file from an older program in Windows-1252.
        QFile old(dir.filePath(QStringLiteral("old.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // In Windows-1252 e9 is é and 80 is the euro sign. As UTF-8 this sequence is invalid, so
        // the loader must fall back to the older encoding.
        old.write("caf\xe9 \x80");
        // Closing flushes the buffered bytes to disk before loadFile() opens the same path.
        old.close();
        rtf::Document loaded;
        QVERIFY(rtf::loadFile(old.fileName(), loaded));
        QCOMPARE(loaded.body()->toPlainText(), QStringLiteral("caf\u00e9 \u20ac"));
    }

    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        rtf::Document document;
        QString error;
        // The folder "missing" does not exist, so the save has to fail, and its message must name
        // the file.
        QVERIFY(!rtf::saveFile(dir.filePath(QStringLiteral("missing/letter.rtf")), document, &error));
        QVERIFY(error.contains(QStringLiteral("letter.rtf")));
        rtf::Document loaded;
        QTextCursor(loaded.body()).insertText(QStringLiteral("kept"));
        QVERIFY(!rtf::loadFile(dir.filePath(QStringLiteral("none.rtf")), loaded, &error));
        // A load that fails must leave the document it was given untouched.
        QCOMPARE(loaded.body()->toPlainText(), QStringLiteral("kept"));
    }

    void damagedInputIsSurvived_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("not rtf") << QByteArray("hello") << "";
        // The end of the input closes whatever groups are still open, and the text read so far is
        // kept.
        QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 {\\b bold {\\i more") << "bold more";
        // The brace that matches the first one ends the document; everything after it is ignored.
        QTest::newRow("extra closing") << QByteArray("{\\rtf1 a}}}} b") << "a";
        // A hundred thousand open groups would exhaust the call stack of a reader that recursed
        // once per brace.
        QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') << "deep";
        // The count reaches far past the data, so the remaining bytes are swallowed as binary and
        // none of them appears as text.
        QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin999999999 xyz") << "a";
        // A negative count skips nothing, so the b after it is still text.
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb\\'4") << "ab";
        QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999 a\\li-99999999999 b\\u99999999 c}") << "ab\ufffd";
        QTest::newRow("unknown destinations") << QByteArray("{\\rtf1 a{\\*\\unknown {x}}{\\*\\pict}b}") << "ab";
        QTest::newRow("long control word") << QByteArray("{\\rtf1 \\") + QByteArray(5000, 'x') + " a}" << "a";
        QTest::newRow("row without table definition") << QByteArray("{\\rtf1 \\intbl a\\cell b\\cell\\row c}") << "a|b|c";
        // The null QString means that the text is not checked: the reader only has to get through
        // 500 cell definitions and 100 cells.
        QTest::newRow("cells beyond the limit") << QByteArray("{\\rtf1 \\trowd") + QByteArray("\\cellx100").repeated(500) +
                                                       "\\intbl " + QByteArray("x\\cell ").repeated(100) + "\\row}"
                                                << QString();
        // U+FFFC is the character Qt uses for an inline object, so the picture keeps its place
        // between a and b even without data.
        QTest::newRow("picture without data") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picw99999999\\pich99999999}b}") << "a\ufffcb";
        QTest::newRow("truncated picture") << QByteArray("{\\rtf1 {\\pict\\dibitmap0 28000000ffffff7f") << "\ufffc";
        // With no stored result the field is evaluated, and PAGE gives 1.
        QTest::newRow("field without result") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst PAGE}}}") << "1";
        QTest::newRow("nested field loop") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst {\\field{\\*\\fldinst {\\field}}}}}}") << "";
        // No list 99 is defined and level 40 is beyond the nine levels RTF has, yet the item's
        // text must stay.
        QTest::newRow("list without table") << QByteArray("{\\rtf1 \\ls99\\ilvl40 item\\par}") << "item";
    }
    void damagedInputIsSurvived()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        rtf::Document document;
        rtf::readRtf(data, document);
        if (!text.isNull()) {
            // The non-empty lines, as a table's cells give each its own.
            const QStringList lines = document.body()->toPlainText().split(QRegularExpression(QStringLiteral("[\\n\\x{2028}\\x{2029}]")),
                                                                          Qt::SkipEmptyParts);
            QCOMPARE(lines.join(u'|'), text);
        }
        // What was read can be written and read again.
        rtf::Document again;
        // Nothing is compared after this. The step passes if writing and reading the odd document
        // comes to an end without a crash.
        rtf::readRtf(rtf::writeRtf(document), again);
    }

    // Random damage to every corpus file: never a crash, never a hang.
    void fuzzedCorpusIsSurvived()
    {
        // Damaged pictures make the image readers complain; that is expected here.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // The fixed seed gives the same damage on each run, so a crash can be reproduced.
        QRandomGenerator random(19);
        // These are RTF's syntax characters, digits and letters of common control words, so a
        // replaced byte often yields something the parser has to interpret.
        const QByteArray alphabet("{}\\'*0123456789abcdefpicturowdcelxn -;");
        QElapsedTimer timer;
        timer.start();
        for (const char* name : {"formats.rtf", "lists.rtf", "table.rtf", "pictures.rtf", "headerfooter.rtf", "word.rtf"}) {
            const QByteArray original = corpusFile(QString::fromLatin1(name));
            // Six files at 150 rounds make 900 damaged documents, each read, written and read
            // again.
            for (int round = 0; round < 150; ++round) {
                QByteArray data = original;
                const int changes = 1 + random.bounded(12);
                // Removing or truncating can empty the array, and the next change would then have
                // no valid position to pick.
                for (int i = 0; i < changes && !data.isEmpty(); ++i) {
                    const int at = random.bounded(int(data.size()));
                    switch (random.bounded(4)) {
                    case 0: data[at] = alphabet[random.bounded(int(alphabet.size()))]; break;
                    case 1: data.remove(at, 1 + random.bounded(20)); break;
                    // mid() returns a copy cut off at the end of the data, so a piece of up to 39
                    // bytes can be inserted into the array it came from.
                    case 2: data.insert(at, data.mid(random.bounded(int(data.size())), random.bounded(40))); break;
                    default: data.truncate(at); break;
                    }
                }
                rtf::Document document;
                rtf::readRtf(data, document);
                rtf::Document again;
                rtf::readRtf(rtf::writeRtf(document), again);
            }
        }
        // This comes before the check, because a failing QVERIFY2 returns at once and would leave
        // messages muted for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY2(timer.elapsed() < 60000, "damaged files must read quickly");
    }

    void longDocumentReadsQuickly()
    {
        QByteArray data("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}");
        for (int i = 0; i < 4000; ++i)
            data += "\\pard\\plain\\f0\\fs24 Paragraph " + QByteArray::number(i) + " with {\\b bold} and {\\i italic} text "
                    "that runs on for a line or two of the letter.\\par\r\n";
        data += "}";
        QElapsedTimer timer;
        timer.start();
        rtf::Document document;
        rtf::readRtf(data, document);
        // Exactly 4000 blocks: the last \par ends its paragraph without leaving an empty one
        // behind.
        QCOMPARE(document.body()->blockCount(), 4000);
        const QByteArray written = rtf::writeRtf(document);
        // The timer covers reading and writing together. At this length, work that grew with the
        // square of the paragraph count would stand out.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // Counting starts at 0, so 3999 is the last paragraph and its presence shows that the
        // writer reached the end.
        QVERIFY(written.contains("Paragraph 3999"));
    }
};

// The macro creates the application object before the tests run, which Qt's fonts and text layout
// need. The moc output is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
