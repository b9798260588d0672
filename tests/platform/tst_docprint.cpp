// Printing a word-processor document: pages, header and footer on the
// pages they belong to, page-number fields and page lists.

#include "platform/docprint/docprint.h"
#include "platform/report/output.h"
#include "platform/rtf/document.h"
#include "platform/rtf/textprops.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// A letter of `paragraphs` numbered paragraphs with "Page X of Y" in the
// footer and the practice's name in the header.
void makeLetter(rtf::Document& document, int paragraphs)
{
    QTextCursor body(document.body());
    // The body starts out with one empty block, which takes the first paragraph. A new block is
    // inserted only from the second on, otherwise the letter would begin with a blank line.
    for (int i = 1; i <= paragraphs; ++i) {
        if (i > 1)
            body.insertBlock();
        body.insertText(QStringLiteral("Paragraph %1").arg(i));
    }
    QTextCursor header(document.header());
    header.insertText(QStringLiteral("Kestrix Physiotherapy"));
    QTextCursor footer(document.footer());
    footer.insertText(QStringLiteral("Page "));
    // The "1" is just the text the field holds in the document; laying out puts each page's own
    // number in its place.
    rtf::insertField(footer, rtf::fields::Page, QStringLiteral("1"));
    footer.insertText(QStringLiteral(" of "));
    rtf::insertField(footer, rtf::fields::PageCount, QStringLiteral("1"));
}

}  // namespace

// The tests lay out a document in memory and read it back with texts(page), which lists a page's
// lines from top to bottom: header first, footer last. The 200 paragraphs make the letter run to
// at least three pages.
class TestDocPrint : public QObject {
    Q_OBJECT

private slots:
    void pagesCarryHeaderFooterAndNumbers()
    {
        rtf::Document document;
        makeLetter(document, 200);
        const report::Document pages = docprint::layOut(document, QStringLiteral("Kestrix Letter"));
        QCOMPARE(pages.title, QStringLiteral("Kestrix Letter"));
        QVERIFY2(pages.pageCount() >= 3, qPrintable(QString::number(pages.pageCount())));
        const int last = pages.pageCount();
        QStringList seen;
        for (int page = 0; page < last; ++page) {
            const QStringList lines = pages.texts(page);
            QCOMPARE(lines.first(), QStringLiteral("Kestrix Physiotherapy"));
            // Pages are indexed from 0 but numbered from 1, so index 0 must read "Page 1 of" the
            // total.
            QCOMPARE(lines.last(), QStringLiteral("Page %1 of %2").arg(page + 1).arg(last));
            // Drops the header and footer lines: of 42 lines, the 40 from index 1 on are kept.
            seen << lines.mid(1, lines.size() - 2);
        }
        // Every paragraph is printed once, in order.
        QStringList expected;
        for (int i = 1; i <= 200; ++i)
            expected << QStringLiteral("Paragraph %1").arg(i);
        QCOMPARE(seen, expected);
        // The body lies between the margins, the header at its distance from the top.
        const QRectF header = pages.pages[0].items[0].rect;
        // Document measures are in twips, 1440 to the inch, and item rectangles in millimetres.
        // Both sides are compared in tenths of a millimetre, of which an inch has 254: 720 twips
        // give 127, or 12.7 mm.
        QCOMPARE(qRound(header.left() * 10), qRound(1800 * 254 / 1440.0));
        QCOMPARE(qRound(header.top() * 10), qRound(720 * 254 / 1440.0));
        QCOMPARE(pages.setup.paper, report::Paper::A4);
    }

    // Each list holds what is expected of pages 1, 2 and 3. The choice travels as an int and is
    // cast back to the enum in the test.
    void headerFooterPages_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("never") << int(rtf::HeaderFooterPages::Never) << QList<bool>{false, false, false};
        QTest::newRow("all") << int(rtf::HeaderFooterPages::AllPages) << QList<bool>{true, true, true};
        QTest::newRow("not first") << int(rtf::HeaderFooterPages::NotFirstPage) << QList<bool>{false, true, true};
        QTest::newRow("only first") << int(rtf::HeaderFooterPages::OnlyFirstPage) << QList<bool>{true, false, false};
    }
    void headerFooterPages()
    {
        QFETCH(int, choice);
        QFETCH(QList<bool>, shown);
        rtf::Document document;
        makeLetter(document, 200);
        document.headerFooterPages = rtf::HeaderFooterPages(choice);
        const report::Document pages = docprint::layOut(document, QString());
        // Guards the loop below, which reads three pages whatever the letter's length.
        QVERIFY(pages.pageCount() >= 3);
        // On a page without a header the first line is a body paragraph, so the comparison gives
        // false.
        for (int page = 0; page < 3; ++page)
            QCOMPARE(pages.texts(page).first() == QStringLiteral("Kestrix Physiotherapy"), shown[page]);
    }

    void pageFieldsInTheBody()
    {
        rtf::Document document;
        QTextCursor body(document.body());
        body.insertText(QStringLiteral("This is page "));
        rtf::insertField(body, rtf::fields::Page, QStringLiteral("1"));
        QTextBlockFormat newPage;
        // Forces the second block onto a new page, so the same field has to print a different
        // number there.
        newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        body.insertBlock(newPage);
        body.insertText(QStringLiteral("This is page "));
        rtf::insertField(body, rtf::fields::Page, QStringLiteral("1"));
        body.insertText(QStringLiteral(", the next is "));
        // The next page is simply the current one plus one: page 2 prints 3 although the document
        // ends there.
        rtf::insertField(body, rtf::fields::NextPage, QStringLiteral("2"));
        const report::Document pages = docprint::layOut(document, QString());
        QCOMPARE(pages.pageCount(), 2);
        QCOMPARE(pages.texts(0), QStringList{"This is page 1"});
        QCOMPARE(pages.texts(1), QStringList{"This is page 2, the next is 3"});
        // The document itself is not changed by printing it.
        QVERIFY(document.body()->toPlainText().startsWith(QStringLiteral("This is page 1\nThis is page 1")));
    }

    void otherPaperSizes()
    {
        rtf::Document document;
        // In twips: 16838 is 297 mm and 11906 is 210 mm. There is no orientation to set on the
        // page; it follows from the width being greater than the height.
        document.page.paperWidth = 16838;  // A4 turned
        document.page.paperHeight = 11906;
        QCOMPARE(docprint::layOut(document, QString()).setup.orientation, QPageLayout::Landscape);
        document.page.paperWidth = 8391;  // A5
        document.page.paperHeight = 11906;
        const report::Document pages = docprint::layOut(document, QString());
        // A size other than A4 is passed on as Custom with its real measures: 8391 twips * 25.4 /
        // 1440 gives 148 mm.
        QCOMPARE(pages.setup.paper, report::Paper::Custom);
        QCOMPARE(qRound(pages.setup.paperSize().width()), 148);
    }

    // The document is taken to have 6 pages. The result is sorted, names a page once however often
    // it is asked for, and stops at the last page, so "4-99" gives 4, 5 and 6.
    void pageLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("single") << "2" << QList<int>{2};
        QTest::newRow("list and range") << "5, 1-3" << QList<int>{1, 2, 3, 5};
        QTest::newRow("beyond the end") << "4-99" << QList<int>{4, 5, 6};
        QTest::newRow("repeats once") << "2,2,1-2" << QList<int>{1, 2};
        // Parts that are not a page number or a simple range are dropped without an error, and so
        // is 0, as pages count from 1. With nothing left the list is empty.
        QTest::newRow("nonsense") << "abc, 0, -3, 1-2-3" << QList<int>{};
    }
    void pageLists()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, pages);
        QCOMPARE(docprint::parsePageList(text, 6), pages);
    }

    void chosenPagesPrintAsPdf()
    {
        rtf::Document document;
        makeLetter(document, 200);
        const report::Document pages = docprint::layOut(document, QStringLiteral("Kestrix Letter"));
        // The list takes page numbers counted from 1, not indexes. Fields were filled in during
        // layout, so the second chosen page still says "Page 3" and gives the full letter's page
        // count.
        const report::Document chosen = docprint::onlyPages(pages, {1, 3});
        QCOMPARE(chosen.pageCount(), 2);
        QCOMPARE(chosen.texts(1).last(), QStringLiteral("Page 3 of %1").arg(pages.pageCount()));
        // The directory and the PDF in it are deleted when this object goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.pdf"));
        report::writePdf(chosen, path);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Every PDF file starts with this signature; the check shows that a PDF was written, not
        // what its pages look like.
        QVERIFY(pdf.readAll().startsWith("%PDF"));
    }
};

QTEST_MAIN(TestDocPrint)
#include "tst_docprint.moc"
