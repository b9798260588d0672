// The scheduling grid: its placing rules on the model alone, then what the
// user does with the mouse and keys on the widget.

#include "diary/planner.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

using planner::CaptionType;
using planner::CellRange;
using planner::Item;
using planner::Placement;
using planner::PlannerModel;

namespace {

using Spans = std::vector<std::pair<double, double>>;
using Lanes = std::vector<std::pair<int, int>>;

// Times are minutes after midnight and the column is an index from 0. Fields not set here keep the
// defaults of Item, and some tests rely on those, such as the tag and the caption type.
Item item(int column, int start, int end, const QString& text = {})
{
    Item it;
    it.column = column;
    it.start = start;
    it.end = end;
    it.text = text;
    return it;
}

// Minutes after midnight: at(9, 30) is 570. An hour of 24 gives 1440, the end of the day, which
// the time texts must also handle.
constexpr int at(int hour, int minute = 0) { return hour * 60 + minute; }

// Half-hour slots from 08:00 to 18:00, three columns.
void dayOfThree(PlannerModel& model)
{
    // Slots are counted from midnight and both ends are included. Slot 16 starts at 16 x 30 = 480
    // minutes, or 08:00, and slot 35 ends at 36 x 30 = 1080, or 18:00, which makes 20 rows
    // numbered 0 to 19.
    model.setInterval(30);
    model.setShownSlots(16, 35);
    // Tests name a column by its position from 0, so column 0 is Ann even though the number beside
    // her caption is 1.
    model.setColumns({{QStringLiteral("Ann"), 1}, {QStringLiteral("Bob"), 2}, {QStringLiteral("Cy"), 3}});
}

// A shown grid of dayOfThree.
struct ShownGrid : planner::Planner {
    // The size is set and the window shown before any test asks for itemRect() or cellRect(),
    // because the mouse positions are taken from that layout.
    ShownGrid()
    {
        dayOfThree(model());
        resize(700, 600);
        show();
    }
};

// Presses at `from`, moves past the drag distance, then to `to`, and lets go.
void drag(planner::Planner& grid, const QPoint& from, const QPoint& to)
{
    // The events go to the viewport, the child widget that receives the mouse in a scroll area.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, from);
    // A first short move gets the drag under way, so the long move that follows is handled as part
    // of it and not as its start.
    QTest::mouseMove(grid.viewport(), from + QPoint(0, 10));
    QTest::mouseMove(grid.viewport(), to);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, to);
}

}  // namespace

// The test data table can store a custom type only if Qt's meta-type system knows it.
Q_DECLARE_METATYPE(Spans)
Q_DECLARE_METATYPE(Lanes)

class TestPlanner : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy can record an argument only when its type is registered, and this pointer type is
    // not among the built-in ones.
    void initTestCase() { qRegisterMetaType<const QMimeData*>(); }

    void lanes_data()
    {
        // Spans are start and end pairs. The expected pairs hold the lane, counted from 0, and how
        // many lanes its cluster has, in the order the spans were given.
        QTest::addColumn<Spans>("spans");
        QTest::addColumn<Lanes>("lanes");
        QTest::newRow("apart") << Spans{{0, 1}, {2, 3}} << Lanes{{0, 1}, {0, 1}};
        // The end of a span does not belong to it, so 0 to 1 and 1 to 2 share a lane at full
        // width.
        QTest::newRow("touching ends do not overlap") << Spans{{0, 1}, {1, 2}} << Lanes{{0, 1}, {0, 1}};
        QTest::newRow("two overlapping") << Spans{{0, 2}, {1, 3}} << Lanes{{0, 2}, {1, 2}};
        // a overlaps b, b overlaps c, a ends before c: c takes a's lane back.
        QTest::newRow("chain") << Spans{{0, 2}, {1, 4}, {2, 3}} << Lanes{{0, 2}, {1, 2}, {0, 2}};
        // The results follow the input, not the order of placing. The span from 0 takes lane 0; of
        // the two starting at 1, the longer takes lane 1 and the shorter, though given first, lane
        // 2.
        QTest::newRow("three at once, the longer first on a tie")
            << Spans{{1, 2}, {0, 3}, {1, 3}} << Lanes{{2, 3}, {0, 3}, {1, 3}};
        // The first two spans overlap and share two lanes. The one at 5 touches neither, so it is
        // alone in its cluster and gets the full width.
        QTest::newRow("separate clusters keep their own counts")
            << Spans{{0, 2}, {1, 2}, {5, 6}} << Lanes{{0, 2}, {1, 2}, {0, 1}};
    }
    void lanes()
    {
        QFETCH(Spans, spans);
        QFETCH(Lanes, lanes);
        QCOMPARE(planner::assignLanes(spans), lanes);
    }

    void placing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // Both are measured in rows from the first one shown, with fractions where a time falls
        // inside a slot.
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("clippedTop");
        QTest::addColumn<bool>("clippedBottom");
        // Rows 08:00 to 18:00 (20 rows of 30 minutes).
        QTest::newRow("inside") << at(9) << at(10) << 2.0 << 4.0 << false << false;
        // 09:10 is 70 minutes after 08:00 and 09:25 is 85, so the item fills its true part of row
        // 2 and is not widened to the slot.
        QTest::newRow("inside a slot") << at(9, 10) << at(9, 25) << 70.0 / 30 << 85.0 / 30 << false << false;
        // The part before 08:00 is cut off and the top stays at 0; the flag tells that something
        // is missing above.
        QTest::newRow("starts before the day") << at(7) << at(9) << 0.0 << 2.0 << true << false;
        QTest::newRow("ends after the day") << at(17) << at(19) << 18.0 << 20.0 << false << true;
        QTest::newRow("spans the day") << at(6) << at(20) << 0.0 << 20.0 << true << true;
        // An item outside the shown hours is not dropped: it is held in the nearest row at one
        // row's height, flagged on the side where it really lies.
        QTest::newRow("wholly before: top row") << at(6) << at(7) << 0.0 << 1.0 << true << false;
        QTest::newRow("wholly after: bottom row") << at(19) << at(20) << 19.0 << 20.0 << false << true;
        // An end before the start is not taken as running past midnight. The item gets one slot
        // from its start, as an item without length does.
        QTest::newRow("ends before it starts: one slot") << at(9) << at(8) << 2.0 << 3.0 << false << false;
        QTest::newRow("no length: one slot") << at(9) << at(9) << 2.0 << 3.0 << false << false;
    }
    void placing()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(bool, clippedTop);
        QFETCH(bool, clippedBottom);
        PlannerModel model;
        dayOfThree(model);
        const Placement p = model.placement(model.addItem(item(0, start, end)));
        // qFuzzyCompare compares relative to the size of the numbers and does not work when one of
        // them is 0. Adding 1 to both sides keeps the rows with a top of 0 usable.
        QVERIFY2(qFuzzyCompare(p.top + 1, top + 1), qPrintable(QString::number(p.top)));
        QVERIFY2(qFuzzyCompare(p.bottom + 1, bottom + 1), qPrintable(QString::number(p.bottom)));
        QCOMPARE(p.clippedTop, clippedTop);
        QCOMPARE(p.clippedBottom, clippedBottom);
    }

    void overlapsSideBySideWithinTheirColumn()
    {
        PlannerModel model;
        dayOfThree(model);
        const int a = model.addItem(item(0, at(9), at(10)));
        const int b = model.addItem(item(0, at(9, 30), at(10, 30)));
        const int other = model.addItem(item(1, at(9), at(10)));
        // A lambda builds the header item, as item() has no argument for the flag. The item
        // carries column 0 too, so the checks below show that it stays out of the grid.
        const int header = model.addItem([] { Item h = item(0, 0, 0); h.inHeader = true; return h; }());
        // From 09:30 to 10:00 both items run at once, so each gets half the column. The one in the
        // next column has the same times but is not affected.
        QCOMPARE(model.placement(a).lanes, 2);
        QCOMPARE(model.placement(b).lane, 1);
        QCOMPARE(model.placement(other).lanes, 1);
        QVERIFY(model.placement(header).header);
        // One header item needs one line.
        QCOMPARE(model.headerLines(), 1);
        // The header item belongs to column 0 but is not listed among the items of its cells.
        QCOMPARE(model.itemsInColumn(0), (std::vector<int>{a, b}));

        // Stretching b clear of a gives both the whole column again.
        Item moved = *model.item(b);
        // This changes a copy; the model keeps the old times until setItem() is called.
        moved.start = at(10);
        moved.end = at(11);
        model.setItem(b, moved);
        // One item now ends at 10:00 exactly where the other starts, so they no longer overlap.
        // Changing one item must therefore place its neighbours anew as well.
        QCOMPARE(model.placement(a).lanes, 1);
        QCOMPARE(model.placement(b).lane, 0);
        // There is one flag for a row, whichever column is busy. Rows 2 to 5 are set; Bob's item
        // falls in rows 2 and 3, which Ann's items already occupy, and the header item adds none.
        const std::vector<bool> occupied = model.occupiedRows();
        QCOMPARE(std::count(occupied.begin(), occupied.end(), true), 4);  // 09:00 to 11:00 in either column
    }

    void cellsAndTimes_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("firstSlot");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rowStart");
        // A time inside a slot belongs to the row that contains it: 585 / 30 is 19.5, so row 19,
        // which starts at 570 minutes, or 09:30.
        QTest::newRow("30 from midnight") << 30 << 0 << at(9, 45) << 19 << at(9, 30);
        QTest::newRow("15 from 08:00") << 15 << 32 << at(8) << 0 << at(8);
        // 620 / 15 gives slot 41, less the first slot 32 gives row 9. That row starts at 41 x 15 =
        // 615 minutes, or 10:15.
        QTest::newRow("15 from 08:00, later") << 15 << 32 << at(10, 20) << 9 << at(10, 15);
        // A time above the grid gives a negative row instead of being pulled to row 0: slot 15
        // less 16 is -1. The caller has to check for this.
        QTest::newRow("before the first row") << 30 << 16 << at(7, 50) << -1 << at(7, 30);
    }
    void cellsAndTimes()
    {
        QFETCH(int, interval);
        QFETCH(int, firstSlot);
        QFETCH(int, minute);
        QFETCH(int, row);
        QFETCH(int, rowStart);
        PlannerModel model;
        model.setInterval(interval);
        model.setShownSlots(firstSlot, firstSlot + 40);
        QCOMPARE(model.rowAt(minute), row);
        // The way back must also work for rows outside the grid, so that row -1 still gives 07:30
        // as its start.
        QCOMPARE(model.rowStart(row), rowStart);
        QCOMPARE(model.rowEnd(row), rowStart + interval);
    }

    void selectionAndTimeTexts()
    {
        PlannerModel model;
        dayOfThree(model);
        // The numbers are the column, the first row and the last row, with the last row included.
        // Rows 2 to 5 therefore run from 09:00 to the end of row 5, at 11:00.
        model.setSelectedCells({1, 2, 5});
        QCOMPARE(model.selectionStart(), at(9));
        QCOMPARE(model.selectionEnd(), at(11));
        model.setSelectedCells({1, 18, 40});  // clipped to the last row
        QCOMPARE(model.selectedCells(), (CellRange{1, 18, 19}));
        model.setSelectedCells({7, 0, 0});  // no such column
        // A row too far down is clipped, but a column that does not exist leaves no selection at
        // all, since there is no nearest column that could be meant.
        QVERIFY(!model.selectedCells().isValid());

        Item it = item(0, at(13, 5), at(14));
        it.captionText = QStringLiteral("Ann Lee");
        // The default caption gives the times alone, although a caption text is set. On the
        // 12-hour clock the hour has no leading zero.
        QCOMPARE(model.captionOf(it), QStringLiteral("1:05pm - 2:00pm"));
        model.set24HourClock(true);
        // This type puts the item's own text after the times.
        it.captionType = CaptionType::TimeText;
        QCOMPARE(model.captionOf(it), QStringLiteral("13:05 - 14:00 Ann Lee"));
        it.captionType = CaptionType::None;
        QCOMPARE(model.captionOf(it), QString());
        // Midnight at the end of the day stays 24:00, so an end time is not mistaken for the start
        // of the day.
        QCOMPARE(model.timeText(at(24)), QStringLiteral("24:00"));
    }

    void batchedChangesComeOnce()
    {
        PlannerModel model;
        // The spy is attached before the batch begins, so a signal sent too early would be
        // counted.
        QSignalSpy changed(&model, &PlannerModel::changed);
        model.beginUpdate();
        for (int i = 0; i < 50; ++i)
            model.addItem(item(0, at(9), at(10)));
        // Between beginUpdate() and endUpdate() the model holds its signal back. The two calls
        // must be paired, or nobody hears of the changes.
        QCOMPARE(changed.count(), 0);
        model.endUpdate();
        QCOMPARE(changed.count(), 1);
        // The fifty items share the default tag 0; the search returns the first of them.
        QCOMPARE(model.findItemByTag(0), model.itemIds().front());
        model.setSelectedItem(model.itemIds().back());
        model.clearItems();
        QCOMPARE(model.itemCount(), 0);
        // Clearing the items also drops the selection, so no number of a removed item lingers. 0
        // stands for no item.
        QCOMPARE(model.selectedItem(), 0);
    }

    // ---------------------------------------------------------------- the widget

    void dragMovesAcrossColumnsAndReportsTheFormerPlace()
    {
        ShownGrid grid;
        const int id = grid.model().addItem(item(0, at(9), at(10), QStringLiteral("Jo")));
        QSignalSpy moved(&grid, &planner::Planner::itemMoved);
        QSignalSpy selected(&grid, &planner::Planner::itemSelected);

        // The middle of the item is well away from the edges, where a drag would resize instead.
        const QPoint from = grid.itemRect(id).center();
        // One column to the right and two rows down: an item at 09:00 in column 0 ends up at 10:00
        // in column 1, its length unchanged.
        const QPoint to = from + QPoint(grid.columnWidth(), 2 * grid.rowHeight());
        drag(grid, from, to);

        // The press selects the item once; the moves that follow do not report it again.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(moved.count(), 1);
        // The signal carries the column, start and end from before the move, while the model
        // already holds the new place. A listener can thus compare the two or put the item back.
        QCOMPARE(moved.first(), (QVariantList{id, 0, at(9), at(10)}));
        const Item* now = grid.model().item(id);
        QCOMPARE(now->column, 1);
        QCOMPARE(now->start, at(10));
        QCOMPARE(now->end, at(11));

        // Dragged past the end of the day it stops at the last row.
        const QPoint again = grid.itemRect(id).center();
        drag(grid, again, again + QPoint(0, 40 * grid.rowHeight()));
        // Forty rows is twice the height of the grid, so the move is limited and the item ends at
        // 18:00 instead of running off the day.
        QCOMPARE(grid.model().item(id)->end, at(18));
    }

    void edgesResizeByWholeSlots()
    {
        ShownGrid grid;
        const int id = grid.model().addItem(item(2, at(9), at(10)));
        QSignalSpy sized(&grid, &planner::Planner::itemSized);
        const QRect r = grid.itemRect(id);
        // One pixel inside the lower border, within the strip where a press takes hold of the
        // edge.
        const QPoint bottom(r.center().x(), r.bottom() - 1);
        // The three extra pixels do not add up to another slot, so the end goes from 10:00 to
        // 10:30 and not further.
        drag(grid, bottom, bottom + QPoint(0, grid.rowHeight() + 3));
        QCOMPARE(sized.count(), 1);
        // As with a move, the signal reports the former times and the model has the new ones.
        QCOMPARE(sized.first(), (QVariantList{id, at(9), at(10)}));
        QCOMPARE(grid.model().item(id)->end, at(10, 30));

        // The top edge cannot pass the end: at least one slot stays.
        const QPoint top(r.center().x(), grid.itemRect(id).top() + 1);
        // Five rows down would put the start at 11:30, past the end at 10:30. It stops at 10:00,
        // one slot above the end, and the end itself stays where it is.
        drag(grid, top, top + QPoint(0, 5 * grid.rowHeight()));
        QCOMPARE(grid.model().item(id)->start, at(10));
        QCOMPARE(grid.model().item(id)->end, at(10, 30));
    }

    void fixedItemsStayPut()
    {
        ShownGrid grid;
        Item blocked = item(0, at(12), at(13));
        // The three flags are separate: the first two stop dragging and resizing, the third stops
        // editing in place.
        blocked.movable = blocked.sizable = blocked.editable = false;
        const int id = grid.model().addItem(blocked);
        QSignalSpy moved(&grid, &planner::Planner::itemMoved);
        QSignalSpy editing(&grid, &planner::Planner::itemEditStarted);
        const QPoint from = grid.itemRect(id).center();
        // Goes sideways and down, so a change of column or of time would be noticed.
        drag(grid, from, from + QPoint(grid.columnWidth(), 50));
        // The position is asked for again, so the double click lands on the item even if the drag
        // had moved it.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.itemRect(id).center());
        QCOMPARE(moved.count(), 0);
        QCOMPARE(editing.count(), 0);
        QCOMPARE(grid.model().item(id)->start, at(12));
    }

    void keysSelectCellsAndItems()
    {
        ShownGrid grid;
        grid.setFocus();
        QSignalSpy cells(&grid, &planner::Planner::cellsSelected);
        // The click sets the cell from which the Shift keys extend the selection.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(1, 2).center());
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
        // With Shift held, row 2 stays as the anchor while the other end moves down to row 4.
        QCOMPARE(grid.model().selectedCells(), (CellRange{1, 2, 4}));
        QTest::keyClick(&grid, Qt::Key_Right);
        // Without Shift the selection shrinks to one cell. It goes on from the moving end, row 4,
        // and not from the anchor.
        QCOMPARE(grid.model().selectedCells(), (CellRange{2, 4, 4}));
        // The click and the three keys have each reported the selection once.
        QCOMPARE(cells.count(), 4);

        QSignalSpy inserting(&grid, &planner::Planner::insertRequested);
        QTest::keyClick(&grid, Qt::Key_Insert);
        QCOMPARE(inserting.count(), 1);

        // The two items stand so that their columns and times disagree: the later one is further
        // left.
        const int first = grid.model().addItem(item(0, at(9), at(10)));
        const int second = grid.model().addItem(item(2, at(8), at(9)));
        QSignalSpy deleting(&grid, &planner::Planner::deleteRequested);
        QTest::keyClick(&grid, Qt::Key_Tab);
        // Tab comes to Ann's item first although the other starts an hour earlier, so the order is
        // not by time.
        QCOMPARE(grid.model().selectedItem(), first);
        QTest::keyClick(&grid, Qt::Key_Tab);
        QCOMPARE(grid.model().selectedItem(), second);
        QTest::keyClick(&grid, Qt::Key_Delete);
        QCOMPARE(deleting.count(), 1);
        // The grid passes on the number of the selected item as a request; whoever listens decides
        // what happens to the appointment.
        QCOMPARE(deleting.first().first().toInt(), second);
    }

    void editsTextInPlace()
    {
        ShownGrid grid;
        const int id = grid.model().addItem(item(0, at(9), at(10), QStringLiteral("old")));
        QSignalSpy started(&grid, &planner::Planner::itemEditStarted);
        QSignalSpy ended(&grid, &planner::Planner::itemEditEnded);

        // The double click opens the editor without the owner's help, and the start is reported
        // once.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.itemRect(id).center());
        QVERIFY(grid.isEditing());
        QCOMPARE(started.count(), 1);
        QTest::keyClicks(grid.editor(), QStringLiteral("<b>new</b>"));
        // Escape gives up the edit: the signal says false and the item keeps its old text.
        QTest::keyClick(grid.editor(), Qt::Key_Escape);
        // Taking the entry out empties the spy, so the next check cannot be met by this earlier
        // signal.
        QCOMPARE(ended.takeFirst(), (QVariantList{id, false}));
        QCOMPARE(grid.model().item(id)->text, QStringLiteral("old"));

        grid.editItem(id);
        QTest::keyClicks(grid.editor(), QStringLiteral("<b>new</b>"));
        // Return finishes the edit instead of adding a line, and the signal says true.
        QTest::keyClick(grid.editor(), Qt::Key_Return);
        QCOMPARE(ended.takeFirst(), (QVariantList{id, true}));
        // The typed text replaces the old one and is not added to it, and the tags are kept as
        // characters.
        QCOMPARE(grid.model().item(id)->text, QStringLiteral("<b>new</b>"));
        QVERIFY(!grid.isEditing());

        // An item removed under the editor ends the edit without keeping it.
        grid.editItem(id);
        grid.model().removeItem(id);
        // There is no item left to write to, so the edit has to end as if given up. The listener
        // is still told, and can leave its editing state.
        QCOMPARE(ended.takeFirst(), (QVariantList{id, false}));
    }

    // An item's tool tip shows its text as typed, markup and all.
    void toolTipsShowPlainText()
    {
        ShownGrid grid;
        // Holds tags, an ampersand and a line break, each of which would be lost or altered if the
        // text were read as markup.
        const QString text = QStringLiteral("1001 <b>Smith</b> & Co <img src=x>\nID: 7");
        const int id = grid.model().addItem(item(0, at(9), at(10), text));
        // A help event needs the position twice, within the viewport to find the item and on the
        // screen to place the tip.
        QHelpEvent help(QEvent::ToolTip, grid.itemRect(id).center(), grid.viewport()->mapToGlobal(grid.itemRect(id).center()));
        QApplication::sendEvent(grid.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tip's text may be stored escaped. Passing it through a document gives what the user
        // reads; tags taken as markup would be missing from the result.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), text);
        // The tip is shared by the whole application and would otherwise stay visible into the
        // next test.
        QToolTip::hideText();
    }

    void headerClicksAndDrops()
    {
        ShownGrid grid;
        grid.setTitle(QStringLiteral("Kestrix Diary"));
        QSignalSpy header(&grid, &planner::Planner::headerClicked);
        QTest::mouseClick(grid.headerWidget(), Qt::LeftButton, {}, grid.headerSectionRect(2).center());
        // A click above the side bar, at the height of the column headers, belongs to no column
        // and is reported as -1.
        QTest::mouseClick(grid.headerWidget(), Qt::LeftButton, {},
                          QPoint(grid.sideBarWidth() / 2, grid.headerSectionRect(0).center().y()));
        QCOMPARE(header.count(), 2);
        QCOMPARE(header.at(0).first().toInt(), 2);
        QCOMPARE(header.at(1).first().toInt(), -1);

        // Drops come only with what the owner accepts.
        const QString format = QStringLiteral("application/x-test-client");
        // The owner decides what may be dropped; the grid itself knows nothing of the format.
        grid.acceptsDrop = [&](const QMimeData* data, QObject*) { return data->hasFormat(format); };
        const int id = grid.model().addItem(item(1, at(9), at(10)));
        QSignalSpy onCells(&grid, &planner::Planner::droppedOnCells);
        QSignalSpy onItem(&grid, &planner::Planner::droppedOnItem);
        const auto drop = [&](const QPoint& pos, bool client) {
            QMimeData data;
            // Both kinds of drop carry the same bytes and differ in the format name, so it is the
            // format that decides.
            data.setData(client ? format : QStringLiteral("text/plain"), "1001");
            // A drop goes to the widget that accepted the drag's entry.
            QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(grid.viewport(), &enter);
            QDropEvent event(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(grid.viewport(), &event);
            // Both steps must be accepted for the drop to count. The events are sent directly and
            // handled before this returns, so the data on the stack lives long enough.
            return enter.isAccepted() && event.isAccepted();
        };
        QVERIFY(!drop(grid.cellRect(0, 4).center(), false));
        QVERIFY(drop(grid.cellRect(0, 4).center(), true));
        QVERIFY(drop(grid.itemRect(id).center(), true));
        // The refused drop came first; a count of 1 shows that it sent no signal.
        QCOMPARE(onCells.count(), 1);
        // A drop on an empty cell also selects that cell, so the owner can read the place from the
        // selection.
        QCOMPARE(grid.model().selectedCells(), (CellRange{0, 4, 4}));
        QCOMPARE(onItem.count(), 1);
        QCOMPARE(onItem.first().first().toInt(), id);
        // A drop on an appointment selects the item in the same way.
        QCOMPARE(grid.model().selectedItem(), id);
    }

    void printsTheColumnsAsked()
    {
        // This grid is not shown, so printing must work without a visible window.
        planner::Planner grid;
        dayOfThree(grid.model());
        grid.resize(700, 600);
        QList<int> painted;
        grid.paintHeaderSection = [&](QPainter&, const QRect&, int column) {
            // Notes which column headers are drawn, and so which columns reach the page.
            painted << column;
            return false;
        };
        // Fills the column from the first row to the last, so a pixel taken in the body of the
        // page meets the item whatever the exact row height is.
        Item red = item(1, at(8), at(18));
        red.colour = Qt::red;
        grid.model().addItem(red);
        QImage page(800, 1000, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        // The two numbers are the first and last column to print, counted from 0, so this asks for
        // Bob's column alone.
        grid.print(painter, QRectF(0, 0, 800, 1000), 1, 1, QStringLiteral("Week Diary for Ann"));
        // The painter must let go of the image before its pixels are read.
        painter.end();
        // The header of the one column asked for is drawn once, and the two others are left out.
        QCOMPARE(painted, QList<int>{1});
        // The one column stands right of the side bar; its item is red.
        QCOMPARE(page.pixelColor(200, 600), QColor(Qt::red));
    }
};

// The grid, the tool tip and the simulated mouse all need the application object that this macro
// creates.
QTEST_MAIN(TestPlanner)
#include "tst_planner.moc"
