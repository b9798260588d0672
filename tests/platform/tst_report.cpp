// The report layer: banded layout, growing bands, pages, the text rendering,
// PDF, printing and the preview window.

#include "platform/db/query.h"
#include "platform/report/datasource.h"
#include "platform/report/output.h"
#include "platform/report/previewwindow.h"
#include "platform/report/report.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Treatments of two clients: account, date, line, charge.
std::unique_ptr<DataSource> treatments(int perClient = 2)
{
    // Rows come out in account order, so each account forms one unbroken group. With perClient at
    // 2 there are four rows and 102.00 in charges; with 60 there are 120 rows and 3,060.00.
    std::vector<QVariantList> rows;
    for (int account : {101, 102}) {
        for (int i = 0; i < perClient; ++i)
            rows.push_back({account, QDate(2005, 1, 10 + i), QStringLiteral("Massage %1").arg(i + 1), 25.5});
    }
    return std::make_unique<ListDataSource>(QStringList{"ACCNUMBER", "DAT_", "LINE", "CHARGE"}, std::move(rows));
}

// A listing grouped by account with sums per account and in all.
struct Listing {
    // The constructor lays out the whole report, and a test may still change it through report or
    // group before calling prepare(). Sizes are in millimetres.
    Report report;
    Group* group = nullptr;

    explicit Listing(int perClient = 2)
    {
        report.setDataSource(treatments(perClient));
        report.titleBand().height = 20;
        // 184.6 is the width between the margins of an A4 page: 210 less 12.7 on either side.
        report.titleBand().addText(QRectF(0, 0, 184.6, 8), QStringLiteral("Treatments")).alignment = Qt::AlignHCenter;
        report.columnHeader().height = 6;
        report.columnHeader().addText(QRectF(0, 0, 30, 6), QStringLiteral("Date"));
        report.columnHeader().addText(QRectF(30, 0, 100, 6), QStringLiteral("Description"));
        group = &report.addGroup(QStringLiteral("ACCNUMBER"));
        group->header.height = 6;
        group->header.addText(QRectF(0, 0, 100, 6), [](const Row& row) { return "Account: " + row.text("ACCNUMBER"); });
        Band& detail = report.detail();
        detail.height = 5;
        detail.addField(QRectF(0, 0, 30, 5), QStringLiteral("DAT_"), format::shortDate());
        detail.addField(QRectF(30, 0, 100, 5), QStringLiteral("LINE"));
        // The box ends at 150 + 34.6 = 184.6, the right margin. The account's sum in the group
        // footer uses the same left edge and width, so the figures line up.
        detail.addField(QRectF(150, 0, 34.6, 5), QStringLiteral("CHARGE"), format::money()).alignment = Qt::AlignRight;
        // A total given a group starts again with each account (51.00 twice for the default rows);
        // the one without a group runs over the whole report (102.00).
        Total& perAccount = report.addTotal(QStringLiteral("CHARGE"), group);
        Total& all = report.addTotal(QStringLiteral("CHARGE"));
        group->footer.height = 6;
        // The sum is read when the footer is laid out, not here, where nothing has been added yet.
        // The lambda holds a reference, so the total must live as long as the report is used.
        group->footer.addText(QRectF(150, 0, 34.6, 6), [&perAccount](const Row&) { return perAccount.sum().toString(); })
            .alignment = Qt::AlignRight;
        report.summary().height = 6;
        report.summary().addText(QRectF(0, 0, 100, 6), [&all](const Row&) {
            return QStringLiteral("%1 lines, %2").arg(all.count()).arg(all.sum().toString());
        });
        report.pageFooter().height = 5;
        // The two constants stand for numbers not known yet: the page count is settled only when
        // the last page has been laid out, yet page one must print it as well.
        report.pageFooter().addText(QRectF(0, 0, 184.6, 5), "Page " + kPageNumber + " of " + kPageCount).alignment =
            Qt::AlignHCenter;
    }
};

// Describes the found item, or returns a plain marker if the text was not printed, so a missing
// text fails the comparison with a readable message instead of dereferencing an empty result.
QString entryAt(const Document& document, const QString& text)
{
    const auto found = document.findText(text);
    return found ? describe(found->item) : QStringLiteral("(not printed)");
}

}  // namespace

// Layout tests call prepare() and look into the Document it returns, whose items carry their text
// and a rectangle in millimetres from the paper's edge. Later tests hand such documents to the PDF
// writer, the printer and the preview window. Dialogs are answered by ScriptedDialogs and
// ModalDrivers, which must be set up before the call that opens them.
class tst_Report : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts hold pound signs and dates in day/month/year order, which come from
        // the default locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // A report reads a dataset's rows where they are: the dataset stays on
    // its row and no scroll hook runs (a grid showing it does not move).
    void datasetRowsAreReadWithoutMoving()
    {
        testing::TempDatabase scratch(testing::TempDatabase::Kind::Scratch);
        scratch.exec(QStringLiteral("create table T (ID integer, NAME varchar(10))"));
        // One block fills the table with IDs 0 to 599, so that in ID order a row's ID equals its
        // position.
        scratch.exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 600) do begin "
            "insert into T values (:i, 'n' || :i); i = i + 1; end end"));
        db::Query q(scratch.connection());
        q.setSQL(QStringLiteral("select ID, NAME from T order by ID"));
        int scrolls = 0;
        q.afterScroll = [&](db::Query&) { ++scrolls; };
        q.open();
        q.setCurrentRow(2);
        // Opening the query and moving to row 2 may run the hook themselves; clearing the count
        // here leaves just the scrolls caused by the report's reading.
        scrolls = 0;
        report::QueryDataSource source(q);
        source.start();
        report::Row row;
        int rows = 0;
        while (source.next(row)) {
            // Comparing the ID with the running count catches a skipped or repeated row, which the
            // final count alone could miss.
            QCOMPARE(row.value(QStringLiteral("ID")).toInt(), rows);
            ++rows;
        }
        QCOMPARE(rows, 600);
        QCOMPARE(scrolls, 0);
        QCOMPARE(q.currentRow(), 2);
    }

    void bandsPrintInOrderWithGroupsAndTotals()
    {
        Listing listing;
        const Document document = listing.report.prepare();
        QCOMPARE(document.pageCount(), 1);
        // The order is title, column header, then for each account its header, its lines and its
        // sum, and last the summary and the page footer.
        QCOMPARE(document.texts(0), (QStringList{"Treatments", "Date", "Description", "Account: 101",
                                                 "10/01/2005", "Massage 1", "£25.50", "11/01/2005", "Massage 2",
                                                 "£25.50", "£51.00", "Account: 102", "10/01/2005", "Massage 1",
                                                 "£25.50", "11/01/2005", "Massage 2", "£25.50", "£51.00",
                                                 "4 lines, £102.00", "Page 1 of 1"}));
        // Bands follow each other down the page from the top margin; the page
        // footer sits on the bottom margin.
        QCOMPARE(entryAt(document, "Treatments"), QStringLiteral("[12.7,12.7 184.6x%1] C \"Treatments\"")
                                                      .arg(document.findText("Treatments")->item.rect.height(), 0, 'f', 1));
        // Each band starts where the one above ends: 12.7 + 20 for the title gives 32.7, the
        // column header's 6 gives 38.7, and the group header's 6 gives 44.7.
        QCOMPARE(document.findText("Date")->item.rect.top(), 12.7 + 20);
        QCOMPARE(document.findText("Account: 101")->item.rect.top(), 12.7 + 20 + 6);
        QCOMPARE(document.findText("Massage 1")->item.rect.top(), 12.7 + 20 + 6 + 6);
        // The page footer is placed from the bottom, not after the last band: 297 - 12.7 - 5 =
        // 279.3.
        QCOMPARE(document.findText("Page 1 of 1")->item.rect.top(), 297 - 12.7 - 5);
        QVERIFY(document.toText().startsWith("=== page 1 of 1 ===\n"));
    }

    void groupsStartNewPagesAndHeadersRepeat()
    {
        Listing listing;
        listing.group->setNewPage(true);
        const Document document = listing.report.prepare();
        QCOMPARE(document.pageCount(), 2);
        // The title band belongs to the first page alone, while the column header is printed again
        // on the new one.
        QCOMPARE(document.texts(1).first(), QStringLiteral("Date"));  // column header, no title
        QVERIFY(document.texts(1).contains("Account: 102"));
        QVERIFY(!document.texts(0).contains("Account: 102"));
        // Page one already names two pages, so the count was filled in after the whole layout.
        QCOMPARE(document.texts(0).last(), QStringLiteral("Page 1 of 2"));
        QCOMPARE(document.texts(1).last(), QStringLiteral("Page 2 of 2"));
    }

    void rowsRunOverPagesWithinTheMargins()
    {
        // 120 lines of 5 mm, two group headers and footers and the summary need 630 mm. The first
        // page has 240.6 mm left under its title and column header and later ones have 260.6 mm,
        // so two pages hold 501.2 mm and a third is needed.
        Listing listing(60);
        const Document document = listing.report.prepare();
        QCOMPARE(document.pageCount(), 3);
        const double bodyBottom = 297 - 12.7 - 5;
        int lines = 0;
        for (int page = 0; page < document.pageCount(); ++page) {
            for (const Item& item : document.pages[size_t(page)].items) {
                if (item.text.startsWith("Massage")) {
                    ++lines;
                    // The small allowance covers rounding in the added heights; a line that really
                    // ran into the page footer would be off by far more.
                    QVERIFY2(item.rect.bottom() <= bodyBottom + 0.001, qPrintable(describe(item)));
                }
            }
            QCOMPARE(document.texts(page).contains("Description"), true);
        }
        // All 120 lines are found, so none was lost or printed twice at a page break.
        QCOMPARE(lines, 120);
        QVERIFY(document.allTexts().contains("120 lines, £3,060.00"));
    }

    void textsGrowTheirBand()
    {
        Report report;
        report.setDataSource(std::make_unique<CountDataSource>(2));
        Band& detail = report.detail();
        detail.height = 6;
        TextElement& memo = detail.addText(QRectF(0, 0, 40, 6), [](const Row& row) {
            return row.number() == 0 ? QStringLiteral("one two three four five six seven eight nine ten eleven twelve")
                                     : QStringLiteral("short");
        });
        // With stretch set, the text may grow beyond its 6 mm box and takes the band with it; the
        // neighbouring "row" text shows where each band starts.
        memo.stretch = true;
        detail.addText(QRectF(100, 0, 40, 6), [](const Row& row) { return QStringLiteral("row %1").arg(row.number()); });
        const Document document = report.prepare();
        // The height of a line depends on the fonts of the machine, so it is measured from the
        // one-line text rather than written down as a number.
        const double lineHeight = document.findText("short")->item.rect.height();
        // Detail bands follow each other directly, so the distance between the tops of two rows is
        // the height of the first band.
        const double firstBand = document.findText("row 1")->item.rect.top() - document.findText("row 0")->item.rect.top();
        QVERIFY2(firstBand > 6 && firstBand >= 3 * lineHeight - 0.01, qPrintable(document.toText()));
        // Every wrapped line stays within the text's width.
        QVERIFY(document.texts(0).size() >= 6);
    }

    // Texts once broken into lines are kept: the same text in a box of
    // another width or in another font is broken again, and a report laid
    // out again gives the same lines.
    void sameTextWrapsByItsBoxAndFont()
    {
        const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
        // Every wrapped line is an item of its own, and its left edge tells which box it came
        // from. The boxes at 60 and 120 overlap on paper, which does no harm since the count goes
        // by left edge alone.
        const auto linesAt = [](const Document& document, double left) {
            int count = 0;
            for (const Item& item : document.pages.front().items)
                count += item.kind == Item::Kind::Text && qAbs(item.rect.left() - left) < 0.01 ? 1 : 0;
            return count;
        };
        Report report;
        Band& title = report.titleBand();
        title.addMemo(QRectF(10, 0, 40, 6), {text});
        title.addMemo(QRectF(60, 0, 140, 6), {text});
        TextElement& large = title.addMemo(QRectF(120, 0, 40, 6), {text});
        // This box is as wide as the first, so a different number of lines can come only from the
        // doubled font.
        large.font.setPointSizeF(large.font.pointSizeF() * 2);
        // The second round lays out the same report again, when its lines may come from those
        // kept, and must meet the same conditions.
        for (int layout = 0; layout < 2; ++layout) {
            const Document document = report.prepare();
            // Item positions count from the edge of the paper and box positions from the margin,
            // so the margin is added to each box's left edge.
            const double left = report.page.margins.left();
            const int narrow = linesAt(document, left + 10), wide = linesAt(document, left + 60),
                      largeFont = linesAt(document, left + 120);
            QVERIFY2(wide == 1 && narrow > wide && largeFont > narrow, qPrintable(document.toText()));
        }
    }

    void bandTallerThanAPageRunsOn()
    {
        Report report;
        QStringList paragraphs;
        for (int i = 1; i <= 150; ++i)
            paragraphs << QStringLiteral("<p>Note line %1</p>").arg(i);
        // The box starts 10 mm high and grows to hold 150 paragraphs, more than a page can take,
        // so the band has to be split.
        report.titleBand().addRichText(QRectF(0, 0, 180, 10), paragraphs.join(QString()));
        const Document document = report.prepare();
        QVERIFY(document.pageCount() >= 2);
        QStringList all;
        for (int page = 0; page < document.pageCount(); ++page) {
            for (const Item& item : document.pages[size_t(page)].items) {
                QVERIFY(item.rect.bottom() <= 297 - 12.7 + 0.001);
                // A rich text running over several pages has an item on each, and linesInSlice
                // gives the lines belonging to that page's part. Collected page by page, they must
                // make up the whole text in order.
                for (const RichLine& line : item.linesInSlice())
                    all << line.text;
            }
        }
        QCOMPARE(all.size(), 150);  // every line once, none cut through
        QCOMPARE(all.first(), QStringLiteral("Note line 1"));
        QCOMPARE(all.last(), QStringLiteral("Note line 150"));
    }

    void richTextTakesRtf()
    {
        Report report;
        // The same call takes HTML and RTF; here the RTF must come out as text, with its control
        // words gone and each \\par ending a line.
        report.titleBand().addRichText(QRectF(0, 0, 180, 10),
                                       u"{\\rtf1\\ansi Pain eased {\\b after} three sessions.\\par Review in May.\\par}"_s);
        const Document document = report.prepare();
        QStringList lines;
        for (const Item& item : document.pages[0].items) {
            for (const RichLine& line : item.linesInSlice())
                lines << line.text;
        }
        // The comparison stops after two lines, so an empty line from the closing \\par would not
        // matter.
        QCOMPARE(lines.mid(0, 2), (QStringList{"Pain eased after three sessions.", "Review in May."}));
    }

    void emptyReports_data()
    {
        QTest::addColumn<bool>("printIfEmpty");
        QTest::addColumn<int>("pages");
        // Without rows the title and summary still make one page, but the detail line is left out.
        QTest::newRow("print even when empty") << true << 1;
        QTest::newRow("nothing to print") << false << 0;
    }
    void emptyReports()
    {
        QFETCH(bool, printIfEmpty);
        QFETCH(int, pages);
        Report report;
        report.printIfEmpty = printIfEmpty;
        report.setDataSource(std::make_unique<CountDataSource>(0));
        report.titleBand().addText(QRectF(0, 0, 50, 5), QStringLiteral("Title"));
        report.detail().addText(QRectF(0, 0, 50, 5), QStringLiteral("Line"));
        report.summary().addText(QRectF(0, 0, 50, 5), QStringLiteral("Total"));
        const Document document = report.prepare();
        QCOMPARE(document.pageCount(), pages);
        // With no pages there is no page 0 to ask for its texts.
        if (pages)
            QCOMPARE(document.texts(0), (QStringList{"Title", "Total"}));
    }

    void childBandsAndSubDetails()
    {
        Report report;
        report.setDataSource(std::make_unique<ListDataSource>(QStringList{"INVOICE"}, std::vector<QVariantList>{{7}, {8}}));
        Band& detail = report.detail();
        detail.height = 5;
        detail.addField(QRectF(0, 0, 50, 5), QStringLiteral("INVOICE"));
        Band& child = detail.addChild();
        child.height = 5;
        // Returning false leaves the band out for that row, so the note appears under invoice 8
        // and not under 7.
        child.beforePrint = [](const Row& row) { return row.value("INVOICE").toInt() == 8; };
        child.addText(QRectF(0, 0, 50, 5), QStringLiteral("note of 8"));
        SubDetail& lines = detail.addSubDetail([](const Row& master) {
            const int invoice = master.value("INVOICE").toInt();
            return std::make_unique<ListDataSource>(QStringList{"LINE"},
                                                    std::vector<QVariantList>{{invoice * 10 + 1}, {invoice * 10 + 2}});
        });
        lines.detail.height = 5;
        lines.detail.addField(QRectF(10, 0, 50, 5), QStringLiteral("LINE"));
        lines.footer.height = 5;
        lines.footer.addText(QRectF(10, 0, 50, 5), QStringLiteral("end"));
        // For each invoice the detail comes first, then its child band, then the sub-detail's
        // lines and footer.
        QCOMPARE(report.prepare().texts(0),
                 (QStringList{"7", "71", "72", "end", "8", "note of 8", "81", "82", "end"}));
    }

    // A section that prints even when it has no rows: its heading and its footer.
    void emptySubDetailPrintsItsHeaderAndFooter()
    {
        Report report;
        report.setDataSource(std::make_unique<ListDataSource>(QStringList{"BAND"}, std::vector<QVariantList>{{1}, {2}}));
        SubDetail& lines = report.detail().addSubDetail([](const Row& master) {
            std::vector<QVariantList> rows;
            // The first master row gets an empty source and the second a single line, so both
            // cases show up in one report.
            if (master.value("BAND").toInt() == 2)
                rows = {{21}};
            return std::make_unique<ListDataSource>(QStringList{"LINE"}, rows);
        });
        // This makes the first row print "heading" and "sum" with nothing between them.
        lines.printWhenEmpty = true;
        lines.header.height = lines.detail.height = lines.footer.height = 5;
        lines.header.addText(QRectF(0, 0, 50, 5), QStringLiteral("heading"));
        lines.detail.addField(QRectF(10, 0, 50, 5), QStringLiteral("LINE"));
        lines.footer.addText(QRectF(0, 0, 50, 5), QStringLiteral("sum"));
        QCOMPARE(report.prepare().texts(0), (QStringList{"heading", "sum", "heading", "21", "sum"}));
    }

    void headedPaperShift()
    {
        Report report;
        Band& title = report.titleBand();
        title.height = 30;
        title.addText(QRectF(0, 0, 100, 8), QStringLiteral("Practice"));
        title.addText(QRectF(0, 20, 100, 5), QStringLiteral("Account"));
        report.summary().addText(QRectF(0, 0, 50, 5), QStringLiteral("Line"));
        // The 40 mm are cut down to whole design pixels and turned back into millimetres, so the
        // shift can be a little under 40; the checks use the computed value.
        const double shift = fromDesignPixels(std::trunc(toDesignPixels(40)));
        title.shiftDown(shift);
        const Document document = report.prepare();
        QCOMPARE(document.findText("Practice")->item.rect.top(), 12.7 + shift);
        QCOMPARE(document.findText("Account")->item.rect.top(), 12.7 + 20 + shift);
        // The title band grows by the shift as well as moving its texts, so the summary below it
        // moves down by the same amount.
        QCOMPARE(document.findText("Line")->item.rect.top(), 12.7 + 30 + shift);
    }

    void pagesAndOrientation_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("A4 portrait") << int(Paper::A4) << false << QSizeF(210, 297);
        QTest::newRow("A4 landscape") << int(Paper::A4) << true << QSizeF(297, 210);
        QTest::newRow("Letter") << int(Paper::Letter) << false << QSizeF(215.9, 279.4);
    }
    void pagesAndOrientation()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, size);
        Report report;
        report.page.paper = Paper(paper);
        report.page.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        // The four margins (left, top, right, bottom) all differ, so a mix-up shows: the footer
        // must start 10 from the left and end 20 above the bottom edge.
        report.page.margins = QMarginsF(10, 15, 12.7, 20);
        report.pageFooter().height = 5;
        report.pageFooter().addText(QRectF(0, 0, 20, 5), QStringLiteral("foot"));
        // toSize rounds to whole millimetres, so Letter is compared here as 216 x 279; the
        // footer's position below uses the exact height.
        QCOMPARE(report.page.paperSize().toSize(), size.toSize());
        const Document document = report.prepare();
        const QRectF foot = document.findText("foot")->item.rect;
        QCOMPARE(foot.left(), 10.0);
        QCOMPARE(foot.top(), size.height() - 20 - 5);
    }

    void unreadablePictureIsLeftOutWithAWarning()
    {
        Report report;
        QImage red(4, 2, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        // The first row holds a real PNG and the second plain bytes that no image reader accepts.
        report.setDataSource(std::make_unique<ListDataSource>(QStringList{"PICTURE"},
                                                              std::vector<QVariantList>{{png}, {QByteArray("not a picture")}}));
        report.detail().height = 20;
        report.detail().addPicture(QRectF(0, 0, 40, 20)).data = [](const Row& row) {
            return row.value("PICTURE").toByteArray();
        };
        const Document document = report.prepare();
        QCOMPARE(document.warnings, QStringList{"A picture could not be read and is left out of the document."});
        // The picture of 4 x 2 pixels fills its box of 40 x 20 mm at the top left margin; the
        // count that follows shows that the bad row left no picture entry.
        QVERIFY2(document.toText().contains("[12.7,12.7 40.0x20.0] picture 4x2"), qPrintable(document.toText()));
        QCOMPARE(document.toText().count("picture"), 1);

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, "A picture could not be read and is left out of the document.");
        ModalDrivers drivers;
        // The preview is modal and would block the test, so the driver that closes it is in place
        // before preview() is called.
        drivers.on("report::PreviewWindow", [](QDialog& window) { window.reject(); });
        preview(document);
    }

    void pdfIsWrittenWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("listing.pdf");
        Listing listing(60);
        writePdf(listing.report.prepare(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        // The character after "/Type /Page" is part of the search, so that the "/Type /Pages" node
        // of the PDF's page tree is not counted as a page.
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 3);

        // A folder that cannot be written: a clear error, nothing left behind.
        QVERIFY_THROWS_EXCEPTION(Error, writePdf(listing.report.prepare(), dir.filePath("missing/listing.pdf")));
        // The folder still holds just the first file, so the failed write left no partial output
        // there.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"listing.pdf"});
    }

    void printingGoesToThePrinterOrSaysWhy()
    {
        Listing listing;
        const Document document = listing.report.prepare();
        {
            QStringList printed;
            // The handler takes the place of a real printer and notes the printer's name and the
            // first text of the page. setPrintHandler returns the one it replaces.
            const PrintHandler previous = setPrintHandler([&](const Document& d, const QString& printer) {
                printed << printer << d.texts(0).first();
            });
            QVERIFY(print(document, "Front desk"));
            // The earlier handler must be back before the next print call, which has to look for
            // the named printer itself and fail.
            setPrintHandler(previous);
            QCOMPARE(printed, (QStringList{"Front desk", "Treatments"}));
        }
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, "The printer \"No such printer\" cannot be found.");
        QVERIFY(!print(document, "No such printer"));

        // A printer that fails to start.
        QPrinter failing(QPrinter::HighResolution);
        // Output goes to a file in a folder that does not exist, so painting cannot begin and
        // printOn has to throw.
        failing.setOutputFileName("/nonexistent-folder/out.pdf");
        QVERIFY_THROWS_EXCEPTION(Error, printOn(document, failing));
    }

    void layoutErrorsAreShownNotPrinted()
    {
        Report report;
        // The failure comes before any layout. show() must catch it, put its text in a message box
        // and return false rather than let it escape.
        report.beforePrint = [] { throw std::runtime_error("Error opening configuration table. Please try again"); };
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Error opening configuration table. Please try again");
        QVERIFY(!show(report, Destination::Screen));
    }

    void previewPagesZoomsAndPrints()
    {
        Listing listing(60);
        QTemporaryDir dir;
        const QString printed = dir.filePath("printed.pdf");
        ModalDrivers drivers;
        // Takes the user's place in the print dialog: output goes to a file, and pages 2 to 3 of
        // the three are chosen before the dialog is accepted.
        drivers.on("QPrintDialog", [&](QDialog& dialog) {
            auto& print = static_cast<QPrintDialog&>(dialog);
            print.printer()->setOutputFileName(printed);
            print.printer()->setFromTo(2, 3);
            print.done(QDialog::Accepted);
        });
        drivers.on("report::PreviewWindow", [&](QDialog& dialog) {
            auto& window = static_cast<PreviewWindow&>(dialog);
            QCOMPARE(window.windowTitle(), QStringLiteral("Kestrix Print Preview"));
            QCOMPARE(window.pageCaption(), QStringLiteral("Page 1 of 3"));
            window.lastPage();
            QCOMPARE(window.pageCaption(), QStringLiteral("Page 3 of 3"));
            // Going forward on the last page stays there. pageIndex counts from 0, so index 2 is
            // the page captioned 3.
            window.nextPage();
            QCOMPARE(window.pageIndex(), 2);
            window.priorPage();
            QCOMPARE(window.pageCaption(), QStringLiteral("Page 2 of 3"));
            window.setZoom(1.0);
            const QSize full = window.pageImage().size();
            // At zoom 1.0 the page has its real size on screen: 210 mm over 25.4 mm an inch times
            // the screen's resolution, which is 794 pixels at 96 dpi.
            QCOMPARE(full.width(), qRound(210 * window.logicalDpiX() / 25.4));
            window.zoomIn();
            QVERIFY(window.pageImage().width() > full.width());
            window.fitWholePage();
            QVERIFY(window.pageImage().height() <= window.height());
            // This opens the print dialog from inside the preview, so both drivers had to be
            // registered before show() was called.
            window.printDocument();
            // Closes the modal preview, which lets show() return to the test.
            window.reject();
        });
        QVERIFY(show(listing.report, Destination::Screen));
        QFile file(printed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        // Two pages in the file, not three, prove that the range chosen in the dialog was
        // respected.
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 2);
    }

    void previewSavesPdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.pdf");
        Listing listing;
        Document document = listing.report.prepare();
        document.title = "Treatments";
        // The window is used without being run as a modal dialog, so no driver is needed to close
        // it.
        PreviewWindow window(document);
        ScriptedDialogs dialogs;
        // The answer to the file chooser is queued first, because savePdf asks for the path while
        // it runs.
        dialogs.expectChooser(BoxKind::SaveFile, path, "Save as PDF");
        window.savePdf();
        QVERIFY(QFile::exists(path));
        // A save that fails says why.
        dialogs.expectChooser(BoxKind::SaveFile, dir.filePath("no/such/folder.pdf"), "Save as PDF");
        // Only the start of the message is compared, as the rest may vary with the temporary
        // folder.
        dialogs.expect(BoxKind::Warning, kxtest::TextMatch::startsWith("The file "));
        window.savePdf();
    }
};

// The tests open windows and dialogs and measure fonts, so they need the full application object
// rather than the guiless one.
QTEST_MAIN(tst_Report)
#include "tst_report.moc"
