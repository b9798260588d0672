// The shared data grid over a scratch database opened with the embedded
// engine: row colours, footers, sorting, the walk over selected rows, column
// layouts and choice cells.

#include "platform/db/statementcounts.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridrows.h"
#include "platform/grid/gridview.h"
#include "support/temp_practice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace grid;
using testing::TempDatabase;

// Lets a whole filter be one column of a test's data table: QTest keeps the values of addColumn
// and QFETCH by their metatype, and filterShowsTheRowsThatMeetIt hands over a GridFilter for each
// case. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(grid::GridFilter)

namespace {

// One list serves both the insert in add() and the select in items(). The order counts: add()
// names its parameters in this order, shownLines() takes column 0 for the ID, and the row clicks
// in clickingRowsKeepsASelectionOfSeveral land in column 1, NAME. A column added here needs a
// parameter there.
const QString itemColumns = QStringLiteral("ID, NAME, ACTIVE, TITLE, PAID, AMOUNT, NOTE");

// A row for add(). The tests fill it by position, and the order is not that of the table: amount,
// paid, active, note, title. So {1, "Ann", {}, {}, "1"} sets ACTIVE and leaves AMOUNT and PAID
// null. A field left out stays an invalid QVariant and is stored as null.
struct Item {
    int id;
    QString name;
    QVariant amount = {};
    QVariant paid = {};
    QVariant active = {};
    QVariant note = {};
    QVariant title = {};
};

// Renders the viewport anew at each call, so it sees the present state without waiting for a paint
// event. The point is in viewport coordinates and is used as an image pixel, which holds at a
// device pixel ratio of 1.
QColor pixelAt(QTableView& view, const QPoint& point) { return view.viewport()->grab().toImage().pixelColor(point); }

// The IDs of the dataset rows a grid shows, top to bottom (group rows left out).
QList<int> shownIds(DataGrid& grid)
{
    QList<int> ids;
    // The view's own model, not grid.model(): once the grid filters or groups, the view's rows are
    // no longer the dataset's rows.
    const QAbstractItemModel& shown = *grid.view().model();
    GridRows* rows = grid.shapedRows();
    for (int row = 0; row < shown.rowCount(); ++row) {
        // Without shaped rows the view's row is the dataset's row. With them toDataset() gives the
        // row behind the line, or a negative number for a group's header or footer, which the next
        // test skips.
        const int datasetRow = rows ? rows->toDataset(row) : row;
        if (datasetRow >= 0)
            ids << grid.dataset()->valueAt(datasetRow, grid.dataset()->field(QStringLiteral("ID")).index()).toInt();
    }
    return ids;
}

// What each row of a grouped grid shows: a group's text, "footer: " and the
// footer's text under AMOUNT, or a row's ID.
QStringList shownLines(DataGrid& grid)
{
    QStringList lines;
    // Dereferenced without a check, so the grid must be grouped before shownLines() is called;
    // with the grouping cleared shapedRows() is null.
    GridRows& rows = *grid.shapedRows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        switch (rows.kindAt(row)) {
        case GridRows::Kind::GroupHeader:
            lines << rows.groupText(row);
            break;
        case GridRows::Kind::GroupFooter:
            // A group's footer text stands under the column it sums up, so it is read from the
            // AMOUNT cell of the footer row.
            lines << QStringLiteral("footer: ") + rows.index(row, grid.columnOf(QStringLiteral("AMOUNT"))).data().toString();
            break;
        case GridRows::Kind::Data:
            // Field 0 is ID because itemColumns begins with it.
            lines << QString::number(grid.dataset()->valueAt(rows.toDataset(row), 0).toInt());
            break;
        }
    }
    return lines;
}

// A point inside a cell, clear of its text (which starts at the left).
QPoint clearOfText(const QRect& cell) { return {cell.right() - 4, cell.top() + 4}; }

// The highlight differs between an active and an inactive window, and a test window does not get
// the focus on every desktop. Asking which of the two the view is now keeps the pixel comparison
// true in both cases.
QColor selectionColour(const QTableView& view)
{
    return view.palette().color(view.isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
}

// Clicks as a user does, so the sort runs through the header's own signals. A first click on a
// column sorts ascending, a second one on the same column descending; headerClickSortsEveryRow
// relies on that.
void clickHeader(DataGrid& grid, const QString& fieldName)
{
    QHeaderView& header = *grid.view().horizontalHeader();
    const int column = grid.columnOf(fieldName);
    // The viewport position allows for a header that is scrolled sideways or has moved sections.
    // The middle of the section keeps clear of its edges, where a press would begin a resize
    // instead of a sort.
    const QPoint middle(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
}

// The fields from left to right as the user has arranged them. The header's count includes hidden
// sections, so a hidden column still has its place in the list, as NOTE has in
// layoutSavedAndRestored.
QStringList visualOrder(DataGrid& grid)
{
    const QHeaderView& header = *grid.view().horizontalHeader();
    QStringList fields;
    for (int visual = 0; visual < header.count(); ++visual)
        fields << grid.model().fieldAt(header.logicalIndex(visual))->name();
    return fields;
}

// The value a cell holds; null as QVariant().
QVariant shownValue(DataGrid& grid, int row, const QString& fieldName)
{
    // The edit role gives the value itself and not its formatted text, so numbers and dates
    // compare as such.
    const QVariant value = grid.model().index(row, grid.columnOf(fieldName)).data(Qt::EditRole);
    // A null of a type, such as an empty QDate, does not compare equal to a plain QVariant().
    // Turning every null into the latter lets the tests write one expected value for all columns.
    return value.isNull() ? QVariant() : value;
}

}  // namespace

// Every test function, and every row of its data table, runs between init() and cleanup() with a
// new database of its own, so IDs can start at 1 each time. The settings folder is shared by the
// whole run; init() clears the one key in it that the tests use.
class TestGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;
    // Held as a member so the folder outlasts every test; QTemporaryDir removes it when it is
    // destroyed.
    std::unique_ptr<QTemporaryDir> settingsDir;

    // Usable only between init() and cleanup(), while there is a scratch database.
    db::Connection& conn() { return scratch->connection(); }

    // Binds every column at each insert, so a value missing from the item is written as null and
    // not left to a default of the table.
    void add(const Item& item)
    {
        db::Query q(conn());
        q.setSQL(QStringLiteral("insert into ITEMS (%1) values (:ID, :NAME, :ACTIVE, :TITLE, :PAID, :AMOUNT, :NOTE)")
                     .arg(itemColumns));
        q.setParam(QStringLiteral("ID"), item.id);
        q.setParam(QStringLiteral("NAME"), item.name);
        q.setParam(QStringLiteral("ACTIVE"), item.active);
        q.setParam(QStringLiteral("PAID"), item.paid);
        q.setParam(QStringLiteral("AMOUNT"), item.amount);
        q.setParam(QStringLiteral("NOTE"), item.note);
        q.setParam(QStringLiteral("TITLE"), item.title);
        q.execSQL();
        // Committed row by row, so the data is stored before a test opens its dataset and does not
        // hang on what the test's own transaction does later.
        scratch->transaction().commit();
    }

    // Rows 1 to `count` of 0.01 each, more than a grid fetches at first.
    void addMany(int count)
    {
        // The loop runs inside the database as one statement, which keeps thousands of rows quick.
        // The rows are named m1, m2 and so on and share one date. That date lies between the 2019
        // and 2024 dates headerClickSortsEveryRow adds, and the names between its "apple" and
        // "zed", so those rows stay the extremes.
        scratch->exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                     "insert into ITEMS (ID, NAME, AMOUNT, PAID) values (:i, 'm' || :i, 0.01, "
                                     "date '2020-06-01'); i = i + 1; end end")
                          .arg(count));
    }

    // An editable dataset over ITEMS, in the default transaction.
    std::unique_ptr<db::Query> items()
    {
        auto q = std::make_unique<db::Query>(conn());
        // Ordered by ID so that row n holds ID n + 1 as long as a test numbers its rows from 1
        // without gaps. Many expected values below count on this.
        q->setSQL(QStringLiteral("select %1 from ITEMS order by ID").arg(itemColumns));
        // ID is not among the columns set, so an edit cannot change the key; the row is found by
        // :OLD_ID.
        q->setModifySQL(QStringLiteral("update ITEMS set NAME = :NAME, ACTIVE = :ACTIVE, TITLE = :TITLE, "
                                       "PAID = :PAID, AMOUNT = :AMOUNT, NOTE = :NOTE where ID = :OLD_ID"));
        q->setDeleteSQL(QStringLiteral("delete from ITEMS where ID = :OLD_ID"));
        // The caller owns the dataset and the grid holds a plain pointer to it. In
        // layoutSavedAndRestored it is declared before the grid, so that the grid, which saves its
        // layout as it goes, is destroyed first.
        return q;
    }

    // Reads the table with a query of its own, past the grid and its dataset, so an edit that has
    // not been posted does not show. Only the ID can be a parameter; a column name has to be put
    // into the text.
    QVariant stored(int id, const QString& column)
    {
        db::Query q(conn());
        q.setSQL(QStringLiteral("select %1 from ITEMS where ID = :ID").arg(column));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        // A missing row gives a text of its own, so a test that expects null does not pass because
        // the row has been deleted.
        return q.isEmpty() ? QVariant(QStringLiteral("(no row)")) : q.field(column).value();
    }

    // What is left in the table in ID order, read past the grid's dataset like stored().
    QList<int> storedIds()
    {
        db::Query q(conn());
        q.setSQL(QStringLiteral("select ID from ITEMS order by ID"));
        QList<int> ids;
        for (q.open(); !q.eof(); q.next())
            ids << int(q.field(QStringLiteral("ID")).asInteger());
        return ids;
    }

    // Rows 1 to `count` in a grid over `q` that selects several, walked by ID.
    void selectingSeveral(DataGrid& grid, db::Query& q, int count)
    {
        for (int id = 1; id <= count; ++id)
            add({id, QStringLiteral("p%1").arg(id)});
        // The dataset is still closed here; each caller opens it afterwards, some only once the
        // grid is shown.
        grid.setDataset(&q);
        grid.setMultiSelect(true);
        // With ID as the key, selectedKeys() gives IDs, and the walk finds its rows by ID even
        // when rows before them have gone.
        grid.setKeyField(QStringLiteral("ID"));
    }

    static void show(DataGrid& grid)
    {
        // A fixed size gives the grid room for a few dozen rows at most, which the limits on rows
        // read in the sorting and footer tests depend on.
        grid.resize(900, 400);
        grid.show();
        // Before the window is exposed the viewport may not have its final size, and both the
        // pixels compared and the number of rows fetched depend on that size.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    // Footers: the count of the rows and the sum of the amounts.
    static void countAndSum(DataGrid& grid)
    {
        // The zero in each text is the number's picture and the words around it are kept, as
        // formatSummary shows. A count leaves out nulls, and ID is never null, so this one counts
        // every row.
        grid.setSummary(QStringLiteral("ID"), SummaryKind::Count, QStringLiteral("Count is 0"));
        grid.setSummary(QStringLiteral("AMOUNT"), SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    }

    // The one key that init() deletes and the layout tests write and read. UserSettings is first
    // used after initTestCase() has set the folder, so no settings of the person running the tests
    // are touched.
    static settings::UserSettings layoutKey() { return settings::UserSettings().subKey(QStringLiteral("testgrid")); }

    // The grid over `q` as a window makes it: layout restored, then shown and opened.
    static void openWithSavedLayout(DataGrid& grid, db::Query& q)
    {
        grid.setDataset(&q);
        grid.setLayoutKey(layoutKey());
        // Restored while the dataset is still closed and the grid has no columns yet. The layout
        // has to wait for the open that brings the fields, which is what the layout tests check
        // through this helper.
        grid.restoreLayout();
        show(grid);
        q.open();
    }

    // Ann's row in the grid over `q`, shown and opened.
    void openOneRow(DataGrid& grid, db::Query& q)
    {
        add({1, QStringLiteral("Ann")});
        grid.setDataset(&q);
        show(grid);
        q.open();
    }

    // Five rows to filter and group: names in both cases, Yes/No flags,
    // amounts with a blank, dates with a blank.
    void addFiveRows()
    {
        // The sums used below come from these amounts: 10 + 20.5 + 5.25 + 20.5 = 56.25 in all. By
        // date that is 30.50 for 1 January, 20.50 for 2 January, where row 3 has no amount, and
        // 5.25 for row 4 without a date. Rows 1 and 4 have names that differ only in case.
        add({1, QStringLiteral("Ann"), 10.0, QDate(2024, 1, 1), QStringLiteral("1")});
        add({2, QStringLiteral("bob"), 20.5, QDate(2024, 1, 1), QStringLiteral("0")});
        add({3, QStringLiteral("Cal"), {}, QDate(2024, 1, 2), QStringLiteral("1")});
        add({4, QStringLiteral("ann"), 5.25, {}, {}});
        add({5, QStringLiteral("Dee"), 20.5, QDate(2024, 1, 2), QStringLiteral("0")});
    }

private slots:
    void initTestCase()
    {
        // Group texts and thousands separators follow the default locale. Without this line an
        // expected text such as "PAID : 02/01/2024" would depend on the computer's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        settingsDir = std::make_unique<QTemporaryDir>();
        // Set once before the first init(), since init() already opens the settings to delete the
        // layout key.
        qputenv("KX_SETTINGS_DIR", settingsDir->path().toUtf8());
    }

    void init()
    {
        // A new database for every test and data row, so no rows, edits or open transactions carry
        // over.
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral(
            "create table ITEMS (ID integer not null primary key, NAME varchar(25), ACTIVE varchar(1), "
            "TITLE varchar(10), PAID date, AMOUNT double precision, NOTE blob sub_type text)"));
        // A grid with a layout key saves its layout when it is destroyed. The settings folder
        // outlives the test, so without this the next test would begin with the columns of the one
        // before.
        layoutKey().deleteKey();
    }
    // Called after the test function has returned, when its queries and grids are already gone, so
    // the connection is dropped after everything that used it.
    void cleanup() { scratch.reset(); }

    // Checks painted pixels and not only the model's roles, because the selection colour and the
    // preview line come from the painting. Four rows cover the cases: plain, ACTIVE "1", ACTIVE
    // "1" but selected, and plain with a note.
    void rowColoursOnUnselectedRowsOnly()
    {
        add({1, QStringLiteral("private")});
        add({2, QStringLiteral("health co."), {}, {}, QStringLiteral("1")});
        add({3, QStringLiteral("selected"), {}, {}, QStringLiteral("1")});
        add({4, QStringLiteral("noted"), {}, {}, {}, QStringLiteral("a note under the row")});
        const QColor privateColour(255, 255, 200);
        const QColor healthCoColour(200, 230, 255);
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        // Called with a row's values to give its colours. Row 2 would get the second colour here
        // too, which is what makes it a fair test that the selection wins.
        grid.setRowColours([&](const GridRow& row) {
            RowColours colours{privateColour, Qt::darkBlue};
            if (row.value(QStringLiteral("ACTIVE")).toString() == QLatin1String("1"))
                colours.background = healthCoColour;
            return colours;
        });
        grid.setPreviewField(QStringLiteral("NOTE"));
        show(grid);
        q->open();
        // Moving the dataset also selects that row in the view; no click is needed.
        q->setCurrentRow(2);
        // Wide enough that the point sampled near the right edge of the cell is past the end of
        // the longest name.
        grid.setColumnWidth(QStringLiteral("NAME"), 200);

        QTableView& view = grid.view();
        const int name = grid.columnOf(QStringLiteral("NAME"));
        const auto cellColour = [&](int row) { return pixelAt(view, clearOfText(view.visualRect(grid.model().index(row, name)))); };
        QCOMPARE(cellColour(0), privateColour);
        QCOMPARE(cellColour(1), healthCoColour);
        QCOMPARE(cellColour(2), selectionColour(view));
        QCOMPARE(cellColour(3), privateColour);

        // The preview line under each row takes the row's colours; only a
        // row with a note has text there.
        GridView& gridView = static_cast<GridView&>(view);
        // Looks for any pixel in the first 200 of the preview band that is not the plain
        // background. It therefore only means something for rows with privateColour, such as 0 and
        // 3; in row 1 every pixel would count as ink. The outermost lines of the band are left
        // out.
        const auto inkIn = [&](int row) {
            const QRect band = gridView.previewRect(row);
            const QImage image = view.viewport()->grab().toImage();
            for (int x = band.left() + 1; x < band.left() + 200; ++x) {
                for (int y = band.top() + 1; y < band.bottom(); ++y) {
                    if (image.pixelColor(x, y) != privateColour)
                        return true;
                }
            }
            return false;
        };
        const QRect band = gridView.previewRect(3);
        QVERIFY(band.height() > 0);
        // The band may reach past the right side of the viewport, where there is no pixel to read,
        // so the sample is taken 4 pixels inside whichever ends first.
        QCOMPARE(pixelAt(view, QPoint(std::min(band.right(), view.viewport()->width()) - 4, band.top() + 2)),
                 privateColour);
        QVERIFY(!inkIn(0));
        QVERIFY(inkIn(3));
    }

    // A row's colours follow its values as they change, painted or not.
    void rowColoursFollowEdits()
    {
        add({1, QStringLiteral("first")});
        add({2, QStringLiteral("second")});
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setRowColours([](const GridRow& row) {
            return RowColours{row.value(QStringLiteral("ACTIVE")).toString() == QLatin1String("1") ? Qt::green : Qt::yellow,
                              {}};
        });
        show(grid);
        q->open();
        // Asks the model for the colour and so does not depend on a repaint. A colour kept from an
        // earlier paint would show up here as a stale value.
        const auto background = [&](int row) {
            return grid.model().index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        QCOMPARE(background(0), QColor(Qt::yellow));
        // The row is only being edited and nothing is posted: the colour has to follow the value
        // in the edit buffer, leave row 1 alone, and go back when the edit is cancelled.
        q->edit();
        q->field(QStringLiteral("ACTIVE")).setValue(QStringLiteral("1"));
        QCOMPARE(background(0), QColor(Qt::green));
        QCOMPARE(background(1), QColor(Qt::yellow));
        q->cancel();
        QCOMPARE(background(0), QColor(Qt::yellow));
    }

    void todayInBlack_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<bool>("black");
        const QDate today(2024, 2, 29);
        QTest::newRow("today") << QVariant(today) << true;
        // Only the date part counts: 17:30 on the day is still today.
        QTest::newRow("a time today") << QVariant(QDateTime(today, QTime(17, 30))) << true;
        QTest::newRow("yesterday") << QVariant(today.addDays(-1)) << false;
        QTest::newRow("tomorrow") << QVariant(today.addDays(1)) << false;
        // A null of type QDate, as an empty date field gives, is not today.
        QTest::newRow("no date") << QVariant(QMetaType(QMetaType::QDate)) << false;
    }
    void todayInBlack()
    {
        QFETCH(QVariant, date);
        QFETCH(bool, black);
        const RowColours contract{QColor(255, 220, 220), Qt::darkGreen};
        // The day is passed in, so the result does not change with the date the test runs. The
        // grid:: is needed, since inside this class the bare name finds the test function.
        const RowColours shown = grid::todayInBlack(contract, date, QDate(2024, 2, 29));
        // Today replaces both the background and the text colour; on any other day the colours
        // passed in come back unchanged.
        QCOMPARE(shown.background, black ? QColor(Qt::black) : contract.background);
        QCOMPARE(shown.text, black ? QColor(Qt::white) : contract.text);
    }

    void formatSummary_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("count") << "Count is 0" << 12.0 << "Count is 12";
        QTest::newRow("no rows") << "Count is 0" << 0.0 << "Count is 0";
        QTest::newRow("other wording") << "count = 0" << 3.0 << "count = 3";
        QTest::newRow("sum") << "Sum is 0.00" << 12.5 << "Sum is 12.50";
        // The nearest double to 1.005 lies just below it, so rounding the binary value directly
        // would give 1.00. The half penny has to be rounded as the decimal number reads.
        QTest::newRow("half a penny up") << "sum = 0.00" << 1.005 << "sum = 1.01";
        // Halves go away from zero: -2.675 becomes -2.68, though its double is a little nearer to
        // -2.67.
        QTest::newRow("negative half a penny") << "Sum is 0.00" << -2.675 << "Sum is -2.68";
        // Rounds to zero and then must not keep its sign; "-0.00" would read as a debt.
        QTest::newRow("residue below a penny") << "Sum is 0.00" << -0.004 << "Sum is 0.00";
        QTest::newRow("literal pound sign") << "Sum = £0.00" << 1234.5 << "Sum = £1234.50";
        // Thousands are separated only when the picture asks for it: the same value without a
        // comma in the picture is 1234.50 in the case above.
        QTest::newRow("thousands picture") << "Sum = #,##0.00" << 1234.5 << "Sum = 1,234.50";
    }
    void formatSummary()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // Qualified for the same reason as todayInBlack: the test function has the same name.
        QCOMPARE(grid::formatSummary(format, value), shown);
    }

    void footersCountAndSumEveryRow_data()
    {
        QTest::addColumn<QVariantList>("amounts");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sum");
        QTest::newRow("no rows") << QVariantList{} << "Count is 0" << "Sum is 0.00";
        // The row without an amount gets no date either, so the count over PAID sees one value of
        // two rows and the sum passes over the null.
        QTest::newRow("nulls not counted") << QVariantList{10.0, QVariant()} << "Count is 1" << "Sum is 10.00";
        // 0.1 + 0.2 - 0.304 = -0.004, which is shown as 0.00 without a minus sign.
        QTest::newRow("a residue is no debt") << QVariantList{0.1, 0.2, -0.304} << "Count is 3" << "Sum is 0.00";
        // 1.004 + 1.004 = 2.008, shown as 2.01. Rounding each amount first would give 1.00 + 1.00
        // = 2.00.
        QTest::newRow("rounded once, to the cent") << QVariantList{1.004, 1.004} << "Count is 2" << "Sum is 2.01";
    }
    void footersCountAndSumEveryRow()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QString, count);
        QFETCH(QString, sum);
        for (int i = 0; i < amounts.size(); ++i) {
            // PAID is null exactly where AMOUNT is, so counting PAID gives the number of rows with
            // an amount, while AMOUNT itself carries the sum.
            const QVariant paid = amounts[i].isNull() ? QVariant() : QVariant(QDate(2024, 1, 1));
            add({i + 1, QStringLiteral("n"), amounts[i], paid});
        }
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setSummary(QStringLiteral("AMOUNT"), SummaryKind::Count, QStringLiteral("Count is 0"));
        grid.setSummary(QStringLiteral("AMOUNT"), SummaryKind::Sum, QStringLiteral("Sum is 0.00"));  // replaces the count
        grid.setSummary(QStringLiteral("PAID"), SummaryKind::Count, QStringLiteral("Count is 0"));
        // A closed dataset gives an empty footer and not a count of 0, which is kept for an open
        // one without rows.
        QCOMPARE(grid.footerText(QStringLiteral("PAID")), QString());  // closed
        q->open();
        QCOMPARE(grid.footerText(QStringLiteral("PAID")), count);
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), sum);
    }

    void footersFollowTheRows()
    {
        addMany(600);
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        countAndSum(grid);
        show(grid);
        q->open();
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("Count is 600"));
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 6.00"));
        q->edit();
        q->field(QStringLiteral("AMOUNT")).setValue(1.5);
        // 600 rows of 0.01 make 6.00; with one of them at 1.50 the sum is 6.00 - 0.01 + 1.50 =
        // 7.49, before anything is posted. The footer may be worked out a little after the change,
        // hence the retry.
        QTRY_COMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 7.49"));
        // Removes the row while it is being edited, so its 1.50 goes with it: 599 rows of 0.01
        // remain, 5.99.
        QVERIFY(q->remove());
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("Count is 599"));
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 5.99"));
    }

    void walkOverSelectedRowsByKey_data()
    {
        // The selection is given as rows from 0, the visits and what is left as IDs from 1: rows
        // 0, 2 and 3 are IDs 1, 3 and 4.
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<int>("refusedId");  // the action says no at this row
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("rows apart") << QList<int>{0, 2, 3} << 0 << QList<int>{1, 3, 4} << QList<int>{2, 5, 6};
        // Selected in the order 5, 3, 4 but visited from top to bottom, as IDs 4, 5, 6.
        QTest::newRow("the last rows") << QList<int>{5, 3, 4} << 0 << QList<int>{4, 5, 6} << QList<int>{1, 2, 3};
        // Rows 1, 2 and 4 are IDs 2, 3 and 5. ID 2 is removed, ID 3 is visited but refused and
        // stays, and the walk ends there, so ID 5 is neither visited nor removed.
        QTest::newRow("stopped on the way")
            << QList<int>{1, 2, 4} << 3 << QList<int>{2, 3} << QList<int>{1, 3, 4, 5, 6};
    }
    void walkOverSelectedRowsByKey()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(int, refusedId);
        QFETCH(QList<int>, visited);
        QFETCH(QList<int>, left);
        auto q = items();
        DataGrid grid;
        selectingSeveral(grid, *q, 6);
        q->open();
        q->recordCount();
        QCoreApplication::processEvents();
        // The open has selected the current row, 0, which would otherwise join the walk in the
        // cases that do not name it.
        grid.view().selectionModel()->clearSelection();
        for (int row : selectedRows) {
            grid.view().selectionModel()->select(grid.model().index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QList<int> seen;
        // The action deletes rows under the walk, so row numbers shift as it goes: once row 0 is
        // removed, ID 3 moves from row 2 to row 1. Only the key still finds the right record.
        const bool finished = grid.forEachSelectedRow([&] {
            const int id = int(q->field(QStringLiteral("ID")).asInteger());
            seen << id;
            // No row has ID 0, so 0 means nothing is refused. The refused row is not removed,
            // because remove() is reached only when the first test holds.
            return id != refusedId && q->remove();
        });
        QCOMPARE(finished, refusedId == 0);
        QCOMPARE(seen, visited);
        QCOMPARE(storedIds(), left);
    }

    void clickingRowsKeepsASelectionOfSeveral()
    {
        auto q = items();
        DataGrid grid;
        selectingSeveral(grid, *q, 5);
        show(grid);
        q->open();
        QTableView& view = grid.view();
        const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                              view.visualRect(grid.model().index(row, 1)).center());
            // Lets anything the click has queued between view and dataset run before the next
            // click or check.
            QCoreApplication::processEvents();
        };
        clickRow(1, {});
        clickRow(3, Qt::ControlModifier);
        // The control-click moves the dataset to row 3, ID 4, and yet must not drop row 1 from the
        // selection, though a move made by the dataset itself does just that further down.
        QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), 4);
        QCOMPARE(grid.selectedKeys(), (QVariantList{2, 4}));
        clickRow(4, Qt::ControlModifier);
        QCOMPARE(grid.selectedKeys(), (QVariantList{2, 4, 5}));
        q->first();  // the dataset moving elsewhere selects its row alone
        QCOMPARE(grid.selectedKeys(), (QVariantList{1}));
    }

    void headerClickSortsEveryRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("lowest");
        QTest::addColumn<QVariant>("highest");
        // Without regard to case "apple" comes before "Banana"; by character code the capital B
        // would come first and the lowest value would be wrong.
        QTest::newRow("text, without regard to case") << "NAME" << QVariant("apple") << QVariant("zed");
        QTest::newRow("money") << "AMOUNT" << QVariant(-5.0) << QVariant(1000.0);
        // Row 598 is added without a date. It comes first when ascending and last when descending.
        QTest::newRow("dates, nulls first") << "PAID" << QVariant() << QVariant(QDate(2024, 1, 1));
    }
    // The database sorts: the grid reads no more rows than it shows, and the
    // current row stays on its record (kept by key).
    void headerClickSortsEveryRow()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, lowest);
        QFETCH(QVariant, highest);
        // The extremes lie beyond the rows a grid fetches at first.
        addMany(597);
        add({598, QStringLiteral("apple"), -5.0});
        add({599, QStringLiteral("Banana"), 1000.0, QDate(2024, 1, 1)});
        add({600, QStringLiteral("zed"), 0.5, QDate(2019, 1, 1)});
        auto q = items();
        // Sorting makes the dataset read its rows again; this key is how it finds the current
        // record among them.
        q->setKeepRowKey(QStringLiteral("ID"));
        DataGrid grid;
        grid.setDataset(q.get());
        show(grid);
        q->open();
        // Checks the starting point: with all rows already read, the test could not tell a sort by
        // the database from one in memory.
        QVERIFY(q->canFetchMore());
        q->setCurrentRow(1);

        clickHeader(grid, field);
        QVERIFY(q->canFetchMore());
        // The grid may read as far as the current record but not everything. Sorted by NAME, "m2"
        // comes after apple, Banana and the 111 names that begin with m1, at row 113, so the limit
        // leaves room for that.
        QVERIFY2(grid.model().rowCount() < 300, qPrintable(QString::number(grid.model().rowCount())));
        QCOMPARE(shownValue(grid, 0, field), lowest);
        QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), 2);  // still on its record
        QCOMPARE(grid.view().currentIndex().row(), q->currentRow());
        QCOMPARE(grid.view().horizontalHeader()->sortIndicatorSection(), grid.columnOf(field));
        // Reads on to the end, so that row 599 exists and the other extreme can be checked.
        q->last();
        QCOMPARE(shownValue(grid, 599, field), highest);

        clickHeader(grid, field);
        QCOMPARE(shownValue(grid, 0, field), highest);
        q->last();
        QCOMPARE(shownValue(grid, 599, field), lowest);
        QCOMPARE(grid.view().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        q->close();  // a reopened dataset sorts the same way
        q->open();
        QCOMPARE(shownValue(grid, 0, field), highest);
    }

    // At first a grid reads the rows it has room for (and one more, out of
    // sight), not a fixed batch; scrolling on reads more.
    void gridFetchesTheRowsItShows_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("keyHidden");
        QTest::newRow("one line a row") << false << false;
        QTest::newRow("with a preview line") << true << false;
        // Hidden as the dataset opens, as windows hide their keys.
        QTest::newRow("first column hidden") << false << true;
    }
    void gridFetchesTheRowsItShows()
    {
        QFETCH(bool, preview);
        QFETCH(bool, keyHidden);
        addMany(600);
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        if (preview)
            grid.setPreviewField(QStringLiteral("NOTE"));
        // The column is hidden from the open's hook, while the grid is still taking up the new
        // columns. A fetch that measured its rows by the first column alone would go wrong here.
        if (keyHidden)
            q->afterOpen = [&grid](db::Query&) { grid.setColumnHidden(QStringLiteral("ID"), true); };
        show(grid);
        q->open();
        QCoreApplication::processEvents();

        QTableView& view = grid.view();
        const int rowHeight = view.rowHeight(0);
        // Rounded up, so a row partly in sight counts: a viewport 370 high with rows of 24 has 15
        // whole rows and part of another, (370 + 23) / 24 = 16.
        const int inSight = (view.viewport()->height() + rowHeight - 1) / rowHeight;
        QTRY_VERIFY2(q->fetchedCount() >= inSight, "the grid leaves room empty");
        // One row out of sight is meant to be read; the second allows for a row more at the edge.
        QVERIFY2(q->fetchedCount() <= inSight + 2, "the grid read rows it has no room for");
        const int first = q->fetchedCount();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QTRY_VERIFY(q->fetchedCount() > first);
        // The dataset moving far down brings its row into sight, whichever
        // columns show (a table does not scroll to a hidden column's cell).
        q->setCurrentRow(450);
        // NAME is visible in all three cases, whereas ID is hidden in one and a hidden column's
        // cell has no rectangle to check.
        const QModelIndex moved = grid.model().index(450, grid.columnOf(QStringLiteral("NAME")));
        QTRY_VERIFY(view.viewport()->rect().contains(view.visualRect(moved).center()));
    }

    // A grid out of sight keeps a closed dataset's columns for its next
    // open; in sight, a closed dataset shows none.
    void closedDatasetColumnsInAndOutOfSight()
    {
        auto q = items();
        DataGrid grid;
        openOneRow(grid, *q);
        const int columns = grid.model().columnCount();
        // Hidden before the close: the grid then keeps its columns though the rows are gone.
        grid.hide();
        q->close();
        QCoreApplication::processEvents();
        QCOMPARE(grid.model().columnCount(), columns);
        QCOMPARE(grid.model().rowCount(), 0);
        QCOMPARE(grid.model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        // A statement with other fields that fails to open leaves them
        // under the columns kept: no column takes another field's label.
        q->setSQL(QStringLiteral("select 1 / (ID - 1) as RATIO, NAME from ITEMS order by ID"));
        // The row has ID 1, so 1 / (1 - 1) divides by zero and the open fails with the new field
        // list already in place.
        QVERIFY_THROWS_EXCEPTION(db::Error, q->open());
        // Column 0 was ID and the failed statement has RATIO in that place. The kept column shows
        // an empty label and not that of either field.
        QCOMPARE(grid.model().headerData(0, Qt::Horizontal).toString(), QString());
        grid.show();
        // Once in sight again the grid lets go of the kept columns, which may take a moment.
        QTRY_COMPARE(grid.model().columnCount(), 0);
    }

    // Widths stay with their fields when the dataset opens again with its
    // columns in other places.
    void widthsFollowFieldsIntoOtherPlaces()
    {
        auto q = items();
        DataGrid grid;
        openOneRow(grid, *q);
        grid.setColumnWidth(QStringLiteral("NAME"), 155);
        q->close();
        // NAME moves from column 1 to column 0 and four columns go, so a width kept by position
        // would end up on NOTE.
        q->setSQL(QStringLiteral("select NAME, NOTE, ID from ITEMS"));
        q->open();
        QCOMPARE(grid.view().horizontalHeader()->sectionSize(grid.columnOf(QStringLiteral("NAME"))), 155);
        QCOMPARE(shownValue(grid, 0, QStringLiteral("NAME")), QVariant(QStringLiteral("Ann")));
    }

    // The header measures each label once: a label changed is measured anew.
    void headerTakesUpARelabelledColumn()
    {
        auto q = items();
        DataGrid grid;
        openOneRow(grid, *q);
        const QHeaderView& header = *grid.view().horizontalHeader();
        const int oneLine = header.sizeHint().height();
        q->field(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Name\nin full"));
        // Changing the field's label alone is not enough; this makes the grid read its columns
        // again, and the header with them.
        grid.model().refreshColumns();
        QVERIFY(header.sizeHint().height() > oneLine);
    }

    void sortedDatasetThatFailsToOpenStaysClosed()
    {
        addMany(600);
        db::Query q(conn());
        q.setSQL(QStringLiteral("select ID, 1 / (ID - 400) as RATIO from ITEMS order by ID"));
        DataGrid grid;
        grid.setDataset(&q);
        // Sorting a closed dataset is allowed: the order is kept and applied at the next open.
        grid.sortBy(QStringLiteral("RATIO"), Qt::DescendingOrder);
        // Ordering by RATIO makes the database work out every row before it returns the first, so
        // the division at ID 400 fails the open itself. In plain ID order that row lies beyond
        // those read at first, which is why the open without a sort below succeeds.
        QVERIFY_THROWS_EXCEPTION(db::Error, q.open());  // row 400 divides by zero
        QVERIFY(!q.isOpen());
        QCOMPARE(grid.model().rowCount(), 0);
        // An empty field name takes the sort away.
        grid.sortBy(QString(), Qt::AscendingOrder);
        q.open();
        QCOMPARE(shownValue(grid, 0, QStringLiteral("ID")), QVariant(1));
    }

    void layoutSavedAndRestored()
    {
        add({1, QStringLiteral("Ann"), 10.0, QDate(2024, 1, 1)});
        add({2, QStringLiteral("Bob"), 20.0, QDate(2024, 1, 2)});
        const QStringList arranged{"AMOUNT", "ID", "NAME", "ACTIVE", "TITLE", "PAID", "NOTE"};
        {
            auto q = items();
            DataGrid grid;
            openWithSavedLayout(grid, *q);
            QHeaderView& header = *grid.view().horizontalHeader();
            // moveSection() takes places on screen, while resizeSection() and columnOf() work with
            // the model's columns; hence the visualIndex() here and not on the next line.
            header.moveSection(header.visualIndex(grid.columnOf(QStringLiteral("AMOUNT"))), 0);
            header.resizeSection(grid.columnOf(QStringLiteral("NAME")), 155);
            grid.setColumnHidden(QStringLiteral("NOTE"), true);
            grid.sortBy(QStringLiteral("NAME"), Qt::DescendingOrder);
            q->close();  // kept across a reopen
            q->open();
            QCOMPARE(visualOrder(grid), arranged);
            QCOMPARE(header.sectionSize(grid.columnOf(QStringLiteral("NAME"))), 155);
        }  // saved as the grid goes

        // A second dataset and grid that share nothing with the first but the settings key, so
        // whatever matches has come from the saved layout.
        auto q = items();
        DataGrid grid;
        openWithSavedLayout(grid, *q);
        const QHeaderView& header = *grid.view().horizontalHeader();
        QCOMPARE(visualOrder(grid), arranged);
        QCOMPARE(header.sectionSize(grid.columnOf(QStringLiteral("NAME"))), 155);
        QVERIFY(header.isSectionHidden(grid.columnOf(QStringLiteral("NOTE"))));
        QVERIFY(!header.isSectionHidden(grid.columnOf(QStringLiteral("NAME"))));
        // Bob before Ann shows that the rows were really sorted by the restored order, and not
        // only the arrow in the header set.
        QCOMPARE(shownValue(grid, 0, QStringLiteral("NAME")), QVariant("Bob"));
        QCOMPARE(header.sortIndicatorSection(), grid.columnOf(QStringLiteral("NAME")));
        QCOMPARE(header.sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void unusableLayoutLeavesTheDefaults_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("applied");
        // A line with the name and version, then JSON. The cases below each damage this text in
        // one respect, and each must be refused as a whole: nothing of an unusable layout is
        // applied, not even the parts that are still readable.
        const QString good = QStringLiteral(
            "KXGRIDLAYOUT 2\n"
            R"({"columns":[{"field":"AMOUNT","width":222,"hidden":false},)"
            R"({"field":"NAME","width":155,"hidden":true}],"sort":{"field":"NAME","order":"descending"}})");
        QTest::newRow("sound") << good << true;
        QTest::newRow("not a layout") << "AMOUNT=222" << false;
        QTest::newRow("cut short") << good.left(good.size() - 20) << false;
        QTest::newRow("older version") << QString(good).replace("KXGRIDLAYOUT 2", "KXGRIDLAYOUT 1") << false;
        QTest::newRow("no version") << QString(good).replace("KXGRIDLAYOUT 2\n", "KXGRIDLAYOUT\n") << false;
        QTest::newRow("no header") << QString(good).replace("KXGRIDLAYOUT 2\n", "") << false;
        // Drops the header line and puts the version inside the JSON, the form of the earlier
        // layout. It is refused and not converted.
        QTest::newRow("the earlier layout") << QString(good).replace("KXGRIDLAYOUT 2\n{", "{\"version\":1,") << false;
        QTest::newRow("another grid's") << QString(good).replace("{\"columns\"", "{\"grid\":\"other\",\"columns\"")
                                        << false;
        QTest::newRow("negative width") << QString(good).replace("222", "-222") << false;
        QTest::newRow("hidden as text") << QString(good).replace("true", "\"yes\"") << false;
        // Turns the second column into another AMOUNT, so two entries claim the same field.
        QTest::newRow("a column twice") << QString(good).replace("\"NAME\",\"width\"", "\"AMOUNT\",\"width\"")
                                        << false;
        QTest::newRow("unknown sort order") << QString(good).replace("descending", "down") << false;
    }
    void unusableLayoutLeavesTheDefaults()
    {
        QFETCH(QString, stored);
        QFETCH(bool, applied);
        add({1, QStringLiteral("Ann"), 10.0});
        add({2, QStringLiteral("Bob"), 20.0});
        layoutKey().writeString(QStringLiteral("Layout"), stored);
        auto q = items();
        DataGrid grid;
        // A width set before the layout is read. A refused layout has to leave it at 90, while the
        // sound one replaces it with 222.
        grid.setColumnWidth(QStringLiteral("AMOUNT"), 90);
        openWithSavedLayout(grid, *q);
        const QHeaderView& header = *grid.view().horizontalHeader();
        QCOMPARE(header.sectionSize(grid.columnOf(QStringLiteral("AMOUNT"))), applied ? 222 : 90);
        QCOMPARE(visualOrder(grid).first(), applied ? QStringLiteral("AMOUNT") : QStringLiteral("ID"));
        QCOMPARE(header.isSectionHidden(grid.columnOf(QStringLiteral("NAME"))), applied);
        // -1 means that no column is sorted.
        QCOMPARE(header.sortIndicatorSection(), applied ? grid.columnOf(QStringLiteral("NAME")) : -1);
        QCOMPARE(shownValue(grid, 0, QStringLiteral("NAME")), QVariant(applied ? "Bob" : "Ann"));
    }

    void yesNoCellsShow_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1") << QVariant("1") << "Yes";
        QTest::newRow("0") << QVariant("0") << "No";
        QTest::newRow("null") << QVariant() << "No";
        // Only "1" is Yes; null and any unexpected text count as No.
        QTest::newRow("anything else") << QVariant("x") << "No";
    }
    void yesNoCellsShow()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        add({1, QStringLiteral("Ann"), {}, {}, stored});
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setYesNoColumn(QStringLiteral("ACTIVE"));
        q->open();
        QCOMPARE(grid.model().index(0, grid.columnOf(QStringLiteral("ACTIVE"))).data().toString(), shown);
    }

    void choiceCellEditsStore_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("Yes to No") << "ACTIVE" << QVariant("1") << int(Qt::Key_Down) << "No" << "0";
        // The choices are Yes above No, so Up goes from No to Yes. Null is shown as No and starts
        // from the same place.
        QTest::newRow("No to Yes") << "ACTIVE" << QVariant("0") << int(Qt::Key_Up) << "Yes" << "1";
        QTest::newRow("null to Yes") << "ACTIVE" << QVariant() << int(Qt::Key_Up) << "Yes" << "1";
        QTest::newRow("pick list") << "TITLE" << QVariant("Mrs") << int(Qt::Key_Down) << "Ms" << "Ms";
    }
    void choiceCellEditsStore()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, before);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        const bool yesNo = field == QLatin1String("ACTIVE");
        // By position: the fifth value is ACTIVE and the seventh TITLE, so the value before the
        // edit goes into the field under test and the other stays null.
        add({1, QStringLiteral("Ann"), {}, {}, yesNo ? before : QVariant(), {}, yesNo ? QVariant() : before});
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setEditable(true);
        grid.setYesNoColumn(QStringLiteral("ACTIVE"));
        grid.setPickList(QStringLiteral("TITLE"), {QStringLiteral("Mr"), QStringLiteral("Mrs"), QStringLiteral("Ms")});
        show(grid);
        q->open();
        const QModelIndex cell = grid.model().index(0, grid.columnOf(field));
        grid.view().edit(cell);
        // The view makes the editor a child of its viewport, so finding a combo box there shows
        // that the column got a choice editor and not a line edit.
        auto* combo = grid.view().viewport()->findChild<QComboBox*>();
        QVERIFY(combo);
        QTest::keyClick(combo, Qt::Key(key));
        QTest::keyClick(combo, Qt::Key_Return);
        // Return hands the choice to the dataset but does not post it. The table changes only with
        // post(), after which it holds the stored form, such as "0", while the cell shows "No".
        QCOMPARE(q->state(), db::DatasetState::Edit);
        QVERIFY(q->post());
        QCOMPARE(stored(1, field).toString(), after);
        QCOMPARE(cell.data().toString(), shown);
    }

    // A reopen (the same rows read again) closes a cell being edited without
    // writing it and lets go of a selection of several rows.
    void reopenDropsTheEditAndTheSelection()
    {
        auto q = items();
        DataGrid grid;
        selectingSeveral(grid, *q, 3);
        grid.setEditable(true);
        show(grid);
        q->open();
        QCoreApplication::processEvents();
        // Adds row 2 to the current row 0, so that there is a selection of several rows to let go
        // of.
        grid.view().selectionModel()->select(grid.model().index(2, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QModelIndex cell = grid.model().index(0, grid.columnOf(QStringLiteral("NAME")));
        grid.view().edit(cell);
        // The editor may be deleted during the reopen; the guarded pointer then becomes null
        // instead of dangling.
        QPointer<QLineEdit> editor = grid.view().viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("typed"));

        q->reopen();
        QCoreApplication::processEvents();
        // Closed means deleted or merely hidden: a view deletes its editors later, through the
        // event loop.
        QVERIFY(!editor || !editor->isVisible());
        QCOMPARE(q->state(), db::DatasetState::Browse);
        QCOMPARE(stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("p1"));
        QCOMPARE(cell.data().toString(), QStringLiteral("p1"));
        QCOMPARE(grid.view().selectionModel()->selectedRows(), QModelIndexList{grid.model().index(0, 0)});
    }

    // After a reopen the view is on the dataset's row with that row alone
    // selected, before the open's hooks run: a row the user had selected
    // beside the current one now holds another record and must not stay
    // selected (a Delete walks the selection), and a hook that fails leaves
    // the dataset on its first row.
    void reopenPutsTheViewOnTheDatasetRow_data()
    {
        QTest::addColumn<bool>("hookFails");
        QTest::newRow("a row selected beside the current one") << false;
        QTest::newRow("the open's hook fails") << true;
    }
    void reopenPutsTheViewOnTheDatasetRow()
    {
        QFETCH(bool, hookFails);
        auto q = items();
        // The parameter lets the reopen bring other records under the same row numbers. With
        // lowest at 0 row 2 is ID 3, with lowest at 1 it is ID 4.
        q->setSQL(QStringLiteral("select %1 from ITEMS where ID > :lowest order by ID").arg(itemColumns));
        DataGrid grid;
        selectingSeveral(grid, *q, 6);
        show(grid);
        q->setParam(QStringLiteral("lowest"), 0);
        q->open();
        QCoreApplication::processEvents();
        QItemSelectionModel* selection = grid.view().selectionModel();
        if (hookFails) {
            // Away from row 0, so that the check for row 0 at the end shows a move and not just
            // the starting place.
            q->setCurrentRow(3);
            q->afterOpen = [](db::Query&) { throw db::Error(QStringLiteral("the rows could not be read")); };
        } else {  // row 0 current, row 2 alone selected (a click, then two control-clicks)
            selection->select(grid.model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Leaves row 0 current but not selected, so the current row and the selection differ
            // before the reopen.
            selection->select(grid.model().index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
        QCoreApplication::processEvents();

        q->setParam(QStringLiteral("lowest"), 1);
        if (hookFails)
            QVERIFY_THROWS_EXCEPTION(db::Error, q->reopen());
        else
            q->reopen();
        QCoreApplication::processEvents();
        QCOMPARE(q->currentRow(), 0);
        QCOMPARE(grid.view().currentIndex().row(), 0);
        // ID 2 is the first record once ID 1 is left out. Had the selection stayed on row 2, this
        // would give ID 4.
        QCOMPARE(grid.selectedKeys(), (QVariantList{2}));
    }

    // Escape gives the cell back its value (what was typed is not saved by
    // the next row move); a second Escape cancels the row.
    void escapeInACellRestoresItsValue()
    {
        add({1, QStringLiteral("Ann")});
        add({2, QStringLiteral("Bob")});
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setEditable(true);
        show(grid);
        q->open();
        const QModelIndex name = grid.model().index(0, grid.columnOf(QStringLiteral("NAME")));
        const QModelIndex amount = grid.model().index(0, grid.columnOf(QStringLiteral("AMOUNT")));

        // Made current first, since edit() works on the cell given while the later keys act on the
        // dataset's current row.
        grid.view().setCurrentIndex(amount);
        grid.view().edit(amount);
        QPointer<QLineEdit> editor = grid.view().viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_Return);  // kept: the row is being edited
        QTRY_VERIFY(!editor);
        QCOMPARE(q->field(QStringLiteral("AMOUNT")).asFloat(), 12.0);

        grid.view().edit(name);
        editor = grid.view().viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("typed"));
        // The dataset has the text already while the editor is open, so closing the editor alone
        // would not undo it; Escape has to put the old value back.
        QCOMPARE(q->field(QStringLiteral("NAME")).asString(), QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(q->field(QStringLiteral("NAME")).asString(), QStringLiteral("Ann"));
        // Escape in the cell gives up that cell only. The 12 typed earlier keeps the row in edit.
        QCOMPARE(q->state(), db::DatasetState::Edit);  // the amount is still there

        // Sent to the view, since the cell's editor has closed. This one cancels the whole row,
        // the amount included.
        QTest::keyClick(&grid.view(), Qt::Key_Escape);
        QCOMPARE(q->state(), db::DatasetState::Browse);
        QCOMPARE(q->field(QStringLiteral("AMOUNT")).isNull(), true);
        // Moving on posts a row that is being edited; with everything cancelled there must be
        // nothing left to write.
        q->next();
        QCOMPARE(stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
        QVERIFY(stored(1, QStringLiteral("AMOUNT")).isNull());
    }

    void readOnlyGridOpensNoEditor()
    {
        add({1, QStringLiteral("Ann"), {}, {}, QStringLiteral("1")});
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setYesNoColumn(QStringLiteral("ACTIVE"));
        show(grid);
        q->open();
        // setEditable() has not been called, so even a direct request to edit the cell must open
        // no editor and leave the dataset browsing.
        grid.view().edit(grid.model().index(0, grid.columnOf(QStringLiteral("ACTIVE"))));
        QVERIFY(!grid.view().viewport()->findChild<QComboBox*>());
        QCOMPARE(q->state(), db::DatasetState::Browse);
    }

    void filterShowsTheRowsThatMeetIt_data()
    {
        QTest::addColumn<GridFilter>("filter");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("sum");
        // Builds a filter of one condition; several values in it are alternatives, any of which
        // will do.
        const auto one = [](const char* field, FilterOperator op, QVariantList values) {
            return GridFilter{{ColumnFilter{QLatin1String(field), op, values}}};
        };
        using F = FilterOperator;
        // "ANN" meets both Ann and ann, "dee" meets Dee: 10 + 5.25 + 20.5 = 35.75.
        QTest::newRow("text in any case, either of two") << one("NAME", F::Equal, {"ANN", "dee"}) << QList<int>{1, 4, 5}
                                                         << "Sum is 35.75";
        QTest::newRow("Yes/No by its stored value") << one("ACTIVE", F::Equal, {"1"}) << QList<int>{1, 3} << "Sum is 10.00";
        // Looks in the text shown and not in the stored "1": "ye" is found in "Yes".
        QTest::newRow("the shown text contains") << one("ACTIVE", F::Contains, {"ye"}) << QList<int>{1, 3}
                                                 << "Sum is 10.00";
        // Row 3 has no amount and is not taken for 0. Rows 2 and 5 are equal to the limit and not
        // below it, which leaves 10 + 5.25.
        QTest::newRow("amounts below, blanks left out") << one("AMOUNT", F::Less, {20.5}) << QList<int>{1, 4}
                                                        << "Sum is 15.25";
        // To four decimals 20.50000001 is 20.5, so rows 2 and 5 meet it, though the doubles
        // differ.
        QTest::newRow("amounts equal to the 1/10000") << one("AMOUNT", F::Equal, {20.50000001}) << QList<int>{2, 5}
                                                      << "Sum is 41.00";
        QTest::newRow("dates from") << one("PAID", F::GreaterOrEqual, {QDate(2024, 1, 2)}) << QList<int>{3, 5}
                                    << "Sum is 20.50";
        QTest::newRow("blank") << one("PAID", F::Blank, {}) << QList<int>{4} << "Sum is 5.25";
        QTest::newRow("not blank") << one("AMOUNT", F::NonBlank, {}) << QList<int>{1, 2, 4, 5} << "Sum is 56.25";
        // Conditions on different columns must all hold: "n" is in Ann and ann, but row 4 has no
        // date, so only row 1 is left.
        QTest::newRow("every column's condition")
            << GridFilter{{ColumnFilter{QStringLiteral("NAME"), F::Contains, {"n"}},
                           ColumnFilter{QStringLiteral("PAID"), F::NonBlank, {}}}}
            << QList<int>{1} << "Sum is 10.00";
        QTest::newRow("nothing meets it") << one("NAME", F::Equal, {"Zed"}) << QList<int>{} << "Sum is 0.00";
    }
    // The rows shown, the footers over them, and a row picked in the view
    // is the dataset's row.
    void filterShowsTheRowsThatMeetIt()
    {
        QFETCH(GridFilter, filter);
        QFETCH(QList<int>, ids);
        QFETCH(QString, sum);
        addFiveRows();
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setYesNoColumn(QStringLiteral("ACTIVE"));
        grid.setSummary(QStringLiteral("AMOUNT"), SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
        show(grid);
        q->open();
        q->field(QStringLiteral("AMOUNT")).setCurrency(true);
        grid.setFilter(filter);
        QCOMPARE(shownIds(grid), ids);
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), sum);
        if (ids.size() > 1) {
            grid.view().setCurrentIndex(grid.view().model()->index(1, grid.columnOf(QStringLiteral("NAME"))));
            QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), ids[1]);
        }
        grid.clearFilter();
        QCOMPARE(shownIds(grid), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 56.25"));
    }

    // Groups by value, blanks first, collapsed at first; an expanded group
    // shows its rows and its footer.
    void groupsExpandAndFoot()
    {
        addFiveRows();
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        grid.setSummary(QStringLiteral("AMOUNT"), SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
        show(grid);
        q->open();
        grid.setGrouping({QStringLiteral("PAID")});
        GridRows& rows = *grid.shapedRows();
        QCOMPARE(shownLines(grid), (QStringList{"PAID : ", "PAID : 01/01/2024", "PAID : 02/01/2024"}));
        // The number is a line as now shown, not a group's number. Opening or closing a group
        // above shifts the lines below it.
        rows.setExpanded(1, true);
        QCOMPARE(shownLines(grid),
                 (QStringList{"PAID : ", "PAID : 01/01/2024", "1", "2", "footer: Sum is 30.50", "PAID : 02/01/2024"}));
        grid.view().setCurrentIndex(rows.index(3, grid.columnOf(QStringLiteral("NAME"))));
        QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), 2);
        rows.setExpanded(1, false);
        QCOMPARE(rows.rowCount(), 3);
        grid.setAllExpanded(true);
        QCOMPARE(shownLines(grid), (QStringList{"PAID : ", "4", "footer: Sum is 5.25", "PAID : 01/01/2024", "1", "2",
                                                "footer: Sum is 30.50", "PAID : 02/01/2024", "3", "5",
                                                "footer: Sum is 20.50"}));
        // The grid's own footer covers all rows and does not change with the groups that are open:
        // 5.25 + 30.50 + 20.50.
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 56.25"));

        // Sorted descending by the grouping field, the groups come that way;
        // within a group the rows keep the sort.
        grid.sortBy(QStringLiteral("PAID"), Qt::DescendingOrder);
        QCoreApplication::processEvents();
        QCOMPARE(shownLines(grid).first(), QStringLiteral("PAID : 02/01/2024"));
        grid.setGrouping({QStringLiteral("PAID"), QStringLiteral("NAME")});
        grid.sortBy(QStringLiteral("ID"), Qt::AscendingOrder);
        QCoreApplication::processEvents();
        grid.setAllExpanded(true);
        // For the grid's lines written out one after another: group headers with their level and
        // text, and data rows, without the group footers that shownLines() gives. A header has a
        // negative datasetRow.
        const std::vector<GridRows::Line> lines = grid.allLines();
        QStringList written;
        for (const GridRows::Line& line : lines)
            written << (line.datasetRow < 0 ? QString::number(line.level) + u' ' + line.groupText
                                            : QString::number(q->valueAt(line.datasetRow, 0).toInt()));
        QCOMPARE(written, (QStringList{"0 PAID : ", "1 NAME : ann", "4", "0 PAID : 01/01/2024", "1 NAME : Ann", "1",
                                       "1 NAME : bob", "2", "0 PAID : 02/01/2024", "1 NAME : Cal", "3", "1 NAME : Dee",
                                       "5"}));
        // An empty list ends the grouping and shapedRows() becomes null, so the reference taken
        // above must not be used from here on.
        grid.setGrouping({});
        QVERIFY(!grid.shapedRows());
        QCOMPARE(shownIds(grid), (QList<int>{1, 2, 3, 4, 5}));
    }

    // A row posted with another value of the grouping field moves to its group.
    void postedRowMovesToItsGroup()
    {
        addFiveRows();
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        show(grid);
        q->open();
        grid.setGrouping({QStringLiteral("PAID")});
        grid.setAllExpanded(true);
        QVERIFY(q->locate(QStringLiteral("ID"), {1}));
        q->edit();
        q->field(QStringLiteral("PAID")).setValue(QDate(2024, 1, 2));
        QVERIFY(q->post());
        // The blank group has ID 4 and 1 January keeps ID 2. ID 1 is now in 2 January, ahead of 3
        // and 5 because the rows keep their ID order within a group. The regrouping may come
        // shortly after the post.
        QTRY_COMPARE(shownIds(grid), (QList<int>{4, 2, 1, 3, 5}));
    }

    // The footers of a large result come from the database: the grid holds
    // no more rows than it shows.
    void footersOfRowsNotReadYet()
    {
        addMany(3000);
        auto q = items();
        DataGrid grid;
        grid.setDataset(q.get());
        countAndSum(grid);
        grid.setSummary(QStringLiteral("NAME"), SummaryKind::Selected, QStringLiteral("0 selected"));
        grid.setMultiSelect(true);
        show(grid);
        q->open();
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("Count is 3000"));
        QCOMPARE(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("Sum is 30.00"));
        // Checked after the footers have been read: they gave the count and sum of 3000 rows
        // without making the dataset fetch them.
        QVERIFY2(q->fetchedCount() < 600, qPrintable(QString::number(q->fetchedCount())));
        QItemSelectionModel& selection = *grid.view().selectionModel();
        // Row 0 is already selected as the current one and selecting it again adds nothing, so the
        // footer says 3.
        for (int row : {0, 2, 5})
            selection.select(grid.model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTRY_COMPARE(grid.footerText(QStringLiteral("NAME")), QStringLiteral("3 selected"));
    }

    // A footer of the rows' number takes the count its owner has read: the
    // database is asked nothing more. Without one the database counts.
    void rowsFooterTakesTheCountItsOwnerRead_data()
    {
        QTest::addColumn<int>("ownersCount");  // -1: none read
        QTest::addColumn<quint64>("statements");
        QTest::newRow("read by the owner") << 3000 << quint64(0);
        QTest::newRow("none read") << -1 << quint64(1);
    }
    void rowsFooterTakesTheCountItsOwnerRead()
    {
        QFETCH(int, ownersCount);
        DataGrid grid;
        grid.setSummary(QStringLiteral("ID"), SummaryKind::Rows, QStringLiteral("Count is 0"));
        // An empty optional means that the owner has no count to offer and the grid must find its
        // own. That is different from 0, which would be a count.
        grid.setRowCountSource([ownersCount]() -> std::optional<qint64> {
            if (ownersCount < 0)
                return std::nullopt;
            return ownersCount;
        });
        addMany(3000);
        auto q = items();
        grid.setDataset(q.get());
        show(grid);
        q->open();
        // Taken after the open, so that the statements of the open itself are not counted against
        // the footer.
        const db::StatementCounts before = db::statementCounts();
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("Count is 3000"));
        // Both cases show the same text, so only the number of statements tells where the count
        // came from: none with the owner's count, one without.
        QTEST((db::statementCounts() - before).executed, "statements");
    }

    void layoutRoundTrip()
    {
        ColumnLayout layout;
        layout.grid = QStringLiteral("payments");
        layout.columns = {{QStringLiteral("PAYDATE"), 120, false}, {QStringLiteral("PAYNUMBER"), 0, true}};
        layout.sortField = QStringLiteral("PAYAMOUNT");
        layout.sortOrder = Qt::DescendingOrder;
        layout.groupFields = {QStringLiteral("PAYDATE"), QStringLiteral("METHODPAY")};
        // Between them the conditions hold each kind of value a filter can meet here: text, a null
        // among the values, a date, a number, and no value at all. Each has to come back with its
        // type, or the filter would compare wrongly after a restore.
        layout.filter.columns = {
            {QStringLiteral("METHODPAY"), FilterOperator::Equal, {QStringLiteral("Cheque"), QVariant()}},
            {QStringLiteral("PAYDATE"), FilterOperator::GreaterOrEqual, {QDate(2024, 2, 29)}},
            {QStringLiteral("PAYAMOUNT"), FilterOperator::Less, {12.5}},
            {QStringLiteral("BANKSLIP"), FilterOperator::NonBlank, {}}};
        const std::optional<ColumnLayout> read = ColumnLayout::fromBytes(layout.toBytes());
        QVERIFY(read);
        QCOMPARE(read->grid, layout.grid);
        QCOMPARE(read->columns.size(), size_t(2));
        QCOMPARE(read->columns[1].hidden, true);
        QCOMPARE(read->sortOrder, Qt::DescendingOrder);
        QCOMPARE(read->groupFields, layout.groupFields);
        QCOMPARE(read->filter.columns.size(), size_t(4));
        QCOMPARE(read->filter.columns[0].values, layout.filter.columns[0].values);
        QCOMPARE(read->filter.columns[1].values.first().toDate(), QDate(2024, 2, 29));
        QCOMPARE(read->filter.columns[2].values.first().toDouble(), 12.5);
        QVERIFY(read->filter.columns[3].values.isEmpty());
    }

    void damagedLayoutRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        ColumnLayout layout;
        layout.grid = QStringLiteral("payments");
        layout.columns = {{QStringLiteral("PAYDATE"), 120, false}};
        layout.filter.columns = {{QStringLiteral("METHODPAY"), FilterOperator::Equal, {QStringLiteral("Cheque")}}};
        // Written by the same code that reads it, so every case below is refused for the one
        // change made to it.
        const QByteArray good = layout.toBytes();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << good.left(good.size() - 5);
        QTest::newRow("a byte changed in the header") << QByteArray(good).replace("KXGRID", "KXGRIP");
        QTest::newRow("another version") << QByteArray(good).replace("LAYOUT 2", "LAYOUT 3");
        QTest::newRow("foreign bytes") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        QTest::newRow("an unknown condition") << QByteArray(good).replace("\"equal\"", "\"like\"");
        // Leaves the condition "equal" with an empty list. NonBlank may have no values, as
        // layoutRoundTrip shows, but equal needs one.
        QTest::newRow("a condition without its value") << QByteArray(good).replace("[\"s\",\"Cheque\"]", "");
        // Each value is written with a mark of its kind, "s" for text; with an unknown mark the
        // whole layout is refused and not just that value.
        QTest::newRow("a value of no known kind") << QByteArray(good).replace("[\"s\",", "[\"x\",");
    }
    void damagedLayoutRefused()
    {
        QFETCH(QByteArray, bytes);
        // Damage is reported as an empty optional and not as an exception, so a caller has to test
        // the result before using it.
        QVERIFY(!ColumnLayout::fromBytes(bytes));
    }

    // A snapshot brings a grid's filter, grouping and sort with it; one of
    // another grid changes nothing.
    void snapshotAppliedWhole()
    {
        addFiveRows();
        auto q = items();
        DataGrid grid;
        grid.setGridName(QStringLiteral("items"));
        grid.setDataset(q.get());
        show(grid);
        q->open();
        grid.setColumnFilter({QStringLiteral("AMOUNT"), FilterOperator::Greater, {6}});
        grid.setGrouping({QStringLiteral("PAID")});
        grid.sortBy(QStringLiteral("NAME"), Qt::DescendingOrder);
        // Taken with filter, grouping and sort set. The three lines after it undo them all, so
        // what the grid shows later can only come from the snapshot.
        const ColumnLayout snapshot = grid.currentLayout();
        grid.clearFilter();
        grid.setGrouping({});
        grid.sortBy(QStringLiteral("ID"), Qt::AscendingOrder);

        DataGrid other;
        other.setGridName(QStringLiteral("something else"));
        other.setDataset(q.get());
        // Another name is enough for a refusal, even over the same dataset, and the refusal must
        // leave the grid's filter empty.
        QVERIFY(!other.applySnapshot(snapshot));
        QVERIFY(other.filter().isEmpty());

        // Goes through bytes and back, so it is the written form that is applied and not just the
        // object in memory.
        QVERIFY(grid.applySnapshot(*ColumnLayout::fromBytes(snapshot.toBytes())));
        QCoreApplication::processEvents();
        QCOMPARE(grid.grouping(), QStringList{QStringLiteral("PAID")});
        grid.setAllExpanded(true);
        // More than 6 leaves IDs 1, 2 and 5. By date, then by name descending, that is bob and Ann
        // on 1 January and Dee on 2 January. Groups start collapsed, so they are expanded first.
        QCOMPARE(shownIds(grid), (QList<int>{2, 1, 5}));
        QCOMPARE(grid.filterText(), QStringLiteral("(AMOUNT > 6)"));
    }
};

// The grids are widgets and need a full application object, unlike the lock file test, which does
// without a GUI.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
