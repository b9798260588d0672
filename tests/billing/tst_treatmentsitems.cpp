// The tariff and stock editor.

#include "billing/commands.h"
#include "billing/treatmentsitems.h"
#include "core/main.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/report/report.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// The text must match the window's question exactly, since the closing test scripts its answer
// against this string.
const char* Pending = "There are updates pending, commit changes?";

// A practice database with one standard tariff line (healthco 0), one line belonging to company 3,
// and two stock items. The tests rely on these exact keys and amounts, so changing a row here
// changes the expected sums and counts below.
class Practice : public testing::ProgramPractice {
public:
    // The rows are inserted with explicit keys, which do not move the sequences on, so the
    // sequences are restarted separately at the end.
    Practice()
        : ProgramPractice({
              QStringLiteral("insert into healthco (comnumber, name) values (3, 'Westcare')"),
              QStringLiteral("insert into treat (treatnum, line, charge, healthco) values (1, 'Assessment', 40, 0)"),
              QStringLiteral("insert into treat (treatnum, line, charge, healthco) values (2, 'Westcare session', 55, 3)"),
              QStringLiteral("insert into item (itemnum, line, charge, suppcharge, vatamount, numinstock) "
                             "values (1, 'Lumbar roll', 12.5, 2.1, 0.42, 3)"),
              QStringLiteral("insert into item (itemnum, line, charge, suppcharge, vatamount, numinstock) "
                             "values (2, 'Ice pack', 4, 1.05, 0.21, 2)"),
              QStringLiteral("alter sequence gen_treat restart with 2"),
              QStringLiteral("alter sequence newitem restart with 2"),
          })
    {
    }
};

// Goes through the real button, so a test takes the same path as a user's click.
void click(db::Navigator* navigator, db::NavigatorButton button) { navigator->button(button)->click(); }

// The cell editor the grid has open.
QLineEdit* openEditor(grid::DataGrid* grid)
{
    // Searches the viewport because item views parent their cell editors there. An editor that was
    // closed but not yet destroyed can still be among the children, hence the test for visibility.
    // Gives nullptr when no line edit is open, so callers must check before typing.
    for (auto* editor : grid->view().viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// The user leaves the cell: what was typed is kept and the editor goes.
void leaveCell(grid::DataGrid* grid, QLineEdit* editor)
{
    // Item delegates may act on Return only in a later pass of the event loop. The two signals
    // below make the commit and the close happen now. The commit has to come first, because
    // closing gives up the editor that holds the text.
    QTest::keyClick(editor, Qt::Key_Return);
    QAbstractItemDelegate* delegate = grid->view().itemDelegate();
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Views release a closed editor with deleteLater. Delivering those deletions here destroys the
    // editor before the test goes on, so `editor` must not be used after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types `text` into a cell of the grid's current row and presses Enter.
void typeIntoCell(grid::DataGrid* grid, const QString& fieldName, const QString& text)
{
    QTableView& view = grid->view();
    // The row comes from the dataset and the column from the field name, so the cell stays right
    // if the grid's columns are reordered.
    const QModelIndex cell = view.model()->index(grid->dataset()->currentRow(), grid->columnOf(fieldName));
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto* editor = openEditor(grid);
    // A failing QVERIFY returns from this helper only. The calling test carries on, already marked
    // as failed.
    QVERIFY(editor);
    editor->selectAll();
    // Real key events reach the editor, so whatever it does with each key applies as it would for
    // a user.
    QTest::keyClicks(editor, text);
    leaveCell(grid, editor);
}

}  // namespace

// Drives the tariff and stock window through its buttons, grids and keys, then checks both what it
// shows and what reached the database. Each test that needs data builds its own Practice before
// the window, because the window reads its rows from that database. Dialogs are answered by
// ModalDrivers or ScriptedDialogs, which have to be set up before the action that opens them.
// Reading through `p.value` tells a stored change from one that exists only in the window.
class TestTreatmentsItems : public QObject {
    Q_OBJECT

private slots:
    void theMenuOpensTheEditor()
    {
        Practice p;
        billing::attachCommands(*mainform);
        ModalDrivers drivers;
        // The driver is registered before the menu action runs, because a modal dialog would
        // otherwise wait for a user. Rejecting it lets the trigger return.
        drivers.on(QStringLiteral("TTreatmentsItems"), [](QDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Kestrix Treatments and Items Editor"));
            d.reject();
        });
        // The action is found by its visible text. If the text changes, nothing is triggered and
        // the check of the dialogs shown fails on an empty list.
        for (QAction* action : mainform->Tables1->actions()) {
            if (action->text() == QLatin1String("Treatment/Items Editor..."))
                action->trigger();
        }
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TTreatmentsItems")});
    }

    void stockValue()
    {
        // The value is quantity times cost plus VAT: 3 x (210 + 42) = 756 pennies.
        QCOMPARE(StockValue(3, Money::fromPennies(210), Money::fromPennies(42)), Money::fromPennies(756));
        QCOMPARE(StockValue(0, Money::fromPennies(210), Money::fromPennies(42)), Money());
        Practice p;
        TTreatmentsItems window;
        QCOMPARE(window.items.field(QStringLiteral("STOCKVALUE")).displayLabel(), QStringLiteral("Value"));
        // Lumbar roll gives 3 x (2.10 + 0.42) = 7.56 and Ice pack 2 x (1.05 + 0.21) = 2.52,
        // together 10.08.
        QCOMPARE(window.ItemsGrid->footerText(QStringLiteral("STOCKVALUE")), QStringLiteral("Sum is 10.08"));
    }

    void theItemsPrintShrinksToThePage()
    {
        Practice p;
        TTreatmentsItems window;
        window.show();
        ModalDrivers drivers;
        drivers.on(QStringLiteral("report::PreviewWindow"), [](QDialog& d) { d.reject(); });
        // The button is recognised by its tooltip. Without a match no preview opens and the check
        // after the loop fails.
        for (QToolButton* button : window.findChildren<QToolButton*>()) {
            if (button->toolTip() == QLatin1String("Print the items"))
                button->click();
        }
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("report::PreviewWindow")});

        grid::GridPrintSetup setup;
        setup.shrinkToPageWidth = true;
        window.ItemsGrid->setColumnWidth(QStringLiteral("LINE"), 600);  // wider than the page together
        const report::Document printout = grid::gridReport(*window.ItemsGrid, setup)->prepare();
        const QStringList texts = printout.texts(0);
        // Headings, cell values and the footer must all be printed; 7.56 is the stock value of the
        // Lumbar roll row.
        for (const char* text : {"Code", "Item", "Value", "Ice pack", "Lumbar roll", "7.56", "Sum is 10.08"})
            QVERIFY2(texts.contains(QLatin1String(text)), text);
        // Headings are the display labels, so the raw field name must not appear.
        QVERIFY(!texts.contains(QStringLiteral("ITEMNUM")));
        const auto value = printout.findText(QStringLiteral("Value"));
        // The right edge may reach 197.3, with 0.01 allowed for rounding. Value would lie beyond
        // that if the widened LINE column were not scaled down.
        QVERIFY(value && value->item.rect.right() <= 210 - 12.7 + 0.01);
        setup.shrinkToPageWidth = false;  // the columns past the margin are left off
        QVERIFY(!grid::gridReport(*window.ItemsGrid, setup)->prepare().texts(0).contains(QStringLiteral("Value")));
    }

    void emptyListsLeaveTheEditorUsable()
    {
        Practice p;
        // Both tables are emptied before the window is built, so it opens with no current row in
        // either list.
        p.practice.exec(QStringLiteral("delete from treat"));
        p.practice.exec(QStringLiteral("delete from item"));
        TTreatmentsItems window;
        // An empty list sums to 0.00 instead of leaving the footer blank.
        QCOMPARE(window.ItemsGrid->footerText(QStringLiteral("STOCKVALUE")), QStringLiteral("Sum is 0.00"));
        QVERIFY(window.StandardList->isChecked());
        // The handler is called directly with no tariff line to act on. The remaining steps have
        // no checks of their own: the test passes if they run through.
        window.StandardListClick();
        click(window.TreatmentsNavigator, db::NavigatorButton::Refresh);
        window.reject();
    }

    // Every way of adding a tariff line opens the new line's editor in its
    // first column, wherever the cursor was: what the user types as a line
    // never lands in the charge of another line.
    void aTariffLineAdded_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("navigator") << "navigator";
        QTest::newRow("Insert key") << "insert";
        QTest::newRow("Down at the last row") << "down";
    }
    void aTariffLineAdded()
    {
        QFETCH(QString, way);
        Practice p;
        TTreatmentsItems window;
        window.show();
        ScriptedDialogs dialogs;  // no box: nothing typed goes where it does not belong
        grid::DataGrid* grid = window.TreatmentsGrid;
        QTableView& view = grid->view();
        QCoreApplication::processEvents();  // the grid catches up with the rows read
        // The cursor in the charge of the last line.
        window.treatments.last();
        view.setCurrentIndex(view.model()->index(window.treatments.currentRow(), grid->columnOf(QStringLiteral("CHARGE"))));
        // "down" falls through to Key_Down, which adds a line only because the cursor was put on
        // the last row above.
        if (way == QLatin1String("navigator"))
            click(window.TreatmentsNavigator, db::NavigatorButton::Insert);
        else
            QTest::keyClick(&view, way == QLatin1String("insert") ? Qt::Key_Insert : Qt::Key_Down);
        QCoreApplication::processEvents();  // the new row's editor opens
        QCOMPARE(window.treatments.state(), db::DatasetState::Insert);
        QCOMPARE(grid->firstEditableColumn(), grid->columnOf(QStringLiteral("CODE")));
        QCOMPARE(view.currentIndex().column(), grid->firstEditableColumn());
        // QPointer becomes null when the editor is destroyed, which lets the waits after each Tab
        // see that the old editor has gone before the next one is looked up.
        QPointer<QLineEdit> editor = openEditor(grid);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("IA1"));
        // Tab goes on to the line and then the charge, as a user types a line.
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_VERIFY(!editor);
        QCOMPARE(view.currentIndex().column(), grid->columnOf(QStringLiteral("LINE")));
        editor = openEditor(grid);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("Initial assessment"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_VERIFY(!editor);
        QCOMPARE(view.currentIndex().column(), grid->columnOf(QStringLiteral("CHARGE")));
        QLineEdit* charge = openEditor(grid);
        QVERIFY(charge);
        // Selecting everything first makes the typed figure replace whatever the new cell already
        // shows.
        charge->selectAll();
        QTest::keyClicks(charge, QStringLiteral("32.50"));
        leaveCell(grid, charge);
        click(window.TreatmentsNavigator, db::NavigatorButton::Post);
        // The cast fixes two decimals, so the text compares as 32.50. The healthco condition also
        // proves that the new line joined the standard list.
        QCOMPARE(p.value(QStringLiteral("select code || ':' || cast(charge as numeric(10,2)) from treat "
                                        "where line = 'Initial assessment' and healthco = 0")).toString(),
                 QStringLiteral("IA1:32.50"));
        QCOMPARE(p.value(QStringLiteral("select count(*) from treat")).toInt(), 3);  // the others unchanged
        QCOMPARE(p.value(QStringLiteral("select charge from treat where treatnum = 1")).toDouble(), 40.0);
        QVERIFY(!window.UpdatesPending());
        QCOMPARE(window.treatments.field(QStringLiteral("LINE")).asString(), QStringLiteral("Initial assessment"));
        window.reject();  // nothing pending: no question
    }

    void standardListAndHealthCompany()
    {
        Practice p;
        TTreatmentsItems window;
        window.show();
        // Moving the dataset to the company's line is enough: the checkbox and the lookup must
        // follow the current row.
        QVERIFY(window.treatments.locate(QStringLiteral("TREATNUM"), {2}));
        QVERIFY(!window.StandardList->isChecked());
        QVERIFY(window.HealthCoLookup->isVisible());
        QCOMPARE(window.HealthCoLookup->currentText(), QStringLiteral("Westcare"));
        // Ticked on a company's line: the line goes to the standard list.
        window.StandardList->click();
        QVERIFY(!window.HealthCoLookup->isVisible());
        click(window.TreatmentsNavigator, db::NavigatorButton::Post);
        QCOMPARE(p.value(QStringLiteral("select healthco from treat where treatnum = 2")).toInt(), 0);
        // Unticked on a standard line: the lookup shows and the line stays standard until a company is chosen.
        window.StandardList->click();
        QVERIFY(window.HealthCoLookup->isVisible());
        QCOMPARE(window.treatments.field(QStringLiteral("HEALTHCO")).asInteger(), 0);
    }

    void aChargeThatIsNotANumber()
    {
        Practice p;
        TTreatmentsItems window;
        window.show();
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Error, "'abc' is not a valid floating point value");
        typeIntoCell(window.ItemsGrid, QStringLiteral("CHARGE"), QStringLiteral("abc"));
        dialogs.verifyDone();
        // Drops the refused edit, so the window has nothing left to ask about when it is rejected
        // below.
        window.items.cancel();
        QCOMPARE(p.value(QStringLiteral("select charge from item where itemnum = 1")).toDouble(), 12.5);
        window.reject();
    }

    void closingWithUpdatesPending_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stock");
        // The second column is the stock expected in the database afterwards: 9 if the change is
        // committed, the seeded 3 if it is rolled back.
        QTest::newRow("commit") << int(Answer::Yes) << 9;
        QTest::newRow("roll back") << int(Answer::No) << 3;
    }
    void closingWithUpdatesPending()
    {
        QFETCH(int, answer);
        QFETCH(int, stock);
        Practice p;
        TTreatmentsItems window;
        window.show();
        // Posted by moving to another row, not by the navigator: not committed yet.
        window.items.edit();
        window.items.field(QStringLiteral("NUMINSTOCK")).setValue(9);
        // Leaving the row posts the edit, so the change is pending while the database read below
        // still gives 3.
        window.items.next();
        QVERIFY(window.UpdatesPending());
        QCOMPARE(p.value(QStringLiteral("select numinstock from item where itemnum = 1")).toInt(), 3);
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(Pending, Answer(answer));
        window.reject();
        QCOMPARE(p.value(QStringLiteral("select numinstock from item where itemnum = 1")).toInt(), stock);
    }
};

QTEST_MAIN(TestTreatmentsItems)
#include "tst_treatmentsitems.moc"
