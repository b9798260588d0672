#include "dropdown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace kxtest {

namespace {

// The first column of the list that the user sees.
int shownColumn(const QAbstractItemView& view)
{
    const auto* table = qobject_cast<const QTableView*>(&view);
    if (!table)
        return 0;
    for (int column = 0; column < view.model()->columnCount(); ++column) {
        if (!table->isColumnHidden(column) && table->columnWidth(column) > 0)
            return column;
    }
    return 0;
}

// Brings the pages that hold `widget` to the front, as the user clicks their tabs.
void bringPagesToFront(QWidget& widget)
{
    QWidget* page = &widget;
    for (QWidget* parent = widget.parentWidget(); parent; page = parent, parent = parent->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(parent);
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
}

}  // namespace

QString dropDownWithMouse(QComboBox& combo)
{
    bringPagesToFront(combo);
    if (!combo.isVisible() || !QTest::qWaitForWindowExposed(combo.window()))
        return QStringLiteral("the box is not showing");
    QTest::mouseClick(&combo, Qt::LeftButton);
    QAbstractItemView* view = combo.view();
    QWidget* list = view->parentWidget();
    if (!QTest::qWaitFor([&] { return list->isVisible(); }))
        return QStringLiteral("no list dropped down");
    const int rows = std::min(combo.count(), combo.maxVisibleItems());
    const int column = shownColumn(*view);
    int rowsHeight = 0;
    for (int row = 0; row < rows; ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, column));
        if (cell.isEmpty() || !view->viewport()->rect().contains(cell))
            return QStringLiteral("row %1 is out of sight: %2 of a list %3 pixels high")
                .arg(row)
                .arg(QDebug::toString(cell), QString::number(list->height()));
        rowsHeight += cell.height();
    }
    if (list->height() < rowsHeight)
        return QStringLiteral("the list is %1 pixels high for rows of %2").arg(list->height()).arg(rowsHeight);
    return {};
}

QString pickWithMouse(QComboBox& combo, int row, int column)
{
    if (QString wrong = dropDownWithMouse(combo); !wrong.isEmpty())
        return wrong;
    QAbstractItemView* view = combo.view();
    const QModelIndex index = view->model()->index(row, column ? column : shownColumn(*view));
    view->scrollTo(index);  // as the user scrolls to a row further down
    const QPoint point = view->visualRect(index).center();
    // A release soon after the click that dropped the list is taken as the
    // end of that click, not as a pick.
    QTest::mouseMove(view->viewport(), point);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    if (!QTest::qWaitFor([&] { return !view->parentWidget()->isVisible(); }))
        return QStringLiteral("the list stayed open after the pick");
    return {};
}

}  // namespace kxtest
