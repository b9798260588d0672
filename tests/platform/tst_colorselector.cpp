// The colour button and its popup: which cell a point hits, and what a
// click on a cell chooses.

#include "platform/ui/colorselector.h"

#include <QtTest>

using ui::ColorPopupLayout;

namespace {

// The tests check ColorPopupLayout by itself, turning points into cell numbers, and then the whole
// path through the widgets: the selector opens its popup, a click on a cell sets the colour, and
// OnChangeColor is called if the colour is a different one. Setting the colour from the program
// bypasses that call.
constexpr int Black = 0x000000;
constexpr int Red = 0x0000FF;
// The value is too large for an int and becomes -16777192, a colour outside the palette, so the
// popup shows its custom square.
constexpr int TooltipBackground = int(0xFF000018u);

}  // namespace

class tst_ColorSelector : public QObject {
    Q_OBJECT

private slots:
    void popupCells_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("cell");
        QTest::newRow("first square") << Black << QPoint(5, 5) << 0;
        QTest::newRow("2 pixels around a square still count") << Black << QPoint(2, 2) << 0;
        QTest::newRow("3 pixels away does not") << Black << QPoint(1, 1) << ColorPopupLayout::NoCell;
        QTest::newRow("last square") << Black << QPoint(73, 91) << 19;
        // With four squares a row, the third in the second row is 4 + 2 = 6, and the last of five
        // rows ends at 19.
        QTest::newRow("second row, third column") << Black << QPoint(45, 27) << 6;
        QTest::newRow("custom square of a colour not in the palette")
            << TooltipBackground << QPoint(65, 107) << ColorPopupLayout::CustomCell;
        QTest::newRow("no custom square for a palette colour") << Black << QPoint(65, 107) << ColorPopupLayout::NoCell;
    }
    void popupCells()
    {
        QFETCH(int, opening);
        QFETCH(QPoint, point);
        QFETCH(int, cell);
        const ColorPopupLayout layout(opening);
        QCOMPARE(layout.hit(point), cell);
        // With the custom square shown, the button ends 9 pixels further left to make room.
        QCOMPARE(layout.otherButton().right(), layout.customShown() ? 56 : 65);
    }

    void aCellChosenTellsOnceAndOnlyOfAChange()
    {
        QWidget window;
        TColorSelector selector(&window);
        window.show();
        QCOMPARE(selector.Color(), Black);
        int changes = 0;
        selector.OnChangeColor = [&changes](TColorSelector*) { ++changes; };

        selector.Click();
        TColorForm* popup = selector.Popup();
        QCOMPARE(popup->size(), ColorPopupLayout::PopupSize);
        QCOMPARE(popup->pos(), selector.mapToGlobal(QPoint(0, selector.height())));
        QCOMPARE(popup->Highlighted(), 1);  // black
        // Cell 4 opens the second row.
        QTest::mouseClick(popup, Qt::LeftButton, {}, ColorPopupLayout::cell(4).center());
        QCOMPARE(selector.Color(), Red);
        QCOMPARE(changes, 1);
        QVERIFY(!popup->isVisible());

        // The same colour again changes nothing; Space opens the popup too.
        QTest::keyClick(&selector, Qt::Key_Space);
        QVERIFY(selector.Popup() && selector.Popup()->isVisible());
        QTest::mouseClick(selector.Popup(), Qt::LeftButton, {}, ColorPopupLayout::cell(4).center());
        QCOMPARE(changes, 1);

        // Setting the colour tells nobody.
        selector.setColor(Black);
        QCOMPARE(changes, 1);
    }
};

QTEST_MAIN(tst_ColorSelector)
#include "tst_colorselector.moc"
