// Giving treatments and items, the tariff and stock, as the main window and
// the client form open them.

#include "billing/addtreatment.h"
#include "billing/commands.h"
#include "billing/selecttreatment.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/lookupcombo.h"
#include "platform/grid/datagrid.h"
#include "support/dropdown.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// Texts the program itself shows, so a change of its wording has to be followed here. The two
// stock texts belong to SaveClick. NoPractitioner comes while the window is being shown, so it has
// to be expected before a Window is built.
const char* OutOfStockText = "This item is out of stock";
const char* ReorderText = "This item has reached its re-order level";
const char* NoPractitioner = "No practitioner is assigned to this patient";

// A practice with two practitioners, a health company, a standard tariff
// line, one of the company's, stock items, and client 7 (practitioner 1,
// episode 2) whose payers each test sets.
class Practice : public testing::ProgramPractice {
public:
    // The rows are chosen for the sums in the tests: healthco 0 marks a standard tariff line and 3
    // one of Westcare's, and contractnum 0 means no contract. The roll has one unit and a re-order
    // level of 0, so giving that single unit reaches the level at once.
    Practice()
        : ProgramPractice({
              QStringLiteral("insert into physio (phynumber, title, first, surname) values (1, 'Dr', 'Ada', 'Lane')"),
              QStringLiteral("insert into physio (phynumber, title, first, surname) values (2, 'Mr', 'Tom', 'Reed')"),
              QStringLiteral("insert into healthco (comnumber, name) values (3, 'Westcare')"),
              QStringLiteral("insert into treat (treatnum, line, charge, healthco, code, sitecode) "
                             "values (1, 'Assessment', 40, 0, 'A1', 'S1')"),
              QStringLiteral("insert into treat (treatnum, line, charge, healthco) values (2, 'Westcare session', 55, 3)"),
              QStringLiteral("insert into item (itemnum, line, charge, numinstock, reorderlev) "
                             "values (1, 'Lumbar roll', 12.5, 1, 0)"),
              QStringLiteral("insert into patper (accnumber, first, surname, phynumber, episode, contractnum) "
                             "values (7, 'Ann', 'Hale', 1, 2, 0)"),
          })
    {
    }

    // Rewrites all three payers, so nothing of an earlier call remains. Absence is null for the
    // group and the health company but 0 for the contract. Groups 50 and contract 9 have no rows
    // of their own here; only their presence on the client counts.
    void setPayers(bool group, bool healthCo, bool contract)
    {
        practice.exec(QStringLiteral("update patper set groupaccnu = %1, comnumber = %2, contractnum = %3 "
                                     "where accnumber = 7")
                          .arg(group ? QStringLiteral("50") : QStringLiteral("null"),
                               healthCo ? QStringLiteral("3") : QStringLiteral("null"),
                               contract ? QStringLiteral("9") : QStringLiteral("0")));
        // Comes after the update because Window takes the payers from the current Patient_search
        // row. For the same reason the tests make their other changes to client 7 before calling
        // setPayers.
        makeCurrent(7);
    }
    int lines() { return value(QStringLiteral("select count(*) from pattreat")).toInt(); }
    // Reads the database and not the window's list, which may still show an older figure.
    int stock() { return value(QStringLiteral("select numinstock from item where itemnum = 1")).toInt(); }
};

// The window for client 7 with the payers of the current row, shown.
// Messages of the showing are expected by the caller beforehand.
struct Window {
    TSelectTreatment w;
    // The payers are set before show() because the showing acts on them: it ticks the boxes and
    // reports multiple destinations. Setting them afterwards would leave the window as for a
    // private client.
    Window()
    {
        const ClientPayers payers = PayersOf(DataModule2->Patient_search);
        w.HasGroup = payers.HasGroup;
        w.HasHealthCo = payers.HasHealthCo;
        w.HasContract = payers.HasContract;
        w.show();
        QCoreApplication::processEvents();  // the showing's own steps
    }
    // A click on a row of a grid, as the user picks a line.
    void pick(grid::DataGrid* grid, const QString& key, const QVariant& value)
    {
        db::Query& list = *grid->dataset();
        // locate makes the wanted row current, and the cell to click is worked out from that row.
        // A failing QVERIFY leaves only this helper; the test that called it is marked as failed
        // but runs on.
        QVERIFY(list.locate(key, {value}));
        QTableView& view = grid->view();
        const QRect cell = view.visualRect(view.model()->index(list.currentRow(), grid->columnOf(QStringLiteral("LINE"))));
        // visualRect gives viewport coordinates, and an item view takes its mouse events on the
        // viewport, so the click is sent there and not to the view itself.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The pick also settles which list SaveClick gives from: the last grid clicked, held in
    // LastGrid as DB1 for the tariff and DB2 for the items.
    void pickTreatment(int treatNum) { pick(w.TariffGrid, QStringLiteral("TREATNUM"), treatNum); }
    void pickItem(int itemNum) { pick(w.ItemsGrid, QStringLiteral("ITEMNUM"), itemNum); }
    // Sets all four boxes, ticked or not, so whatever the showing ticked for the client's payers
    // is overwritten. It therefore has to follow the building of the Window.
    void tick(bool group, bool healthCo, bool contract, bool ignore)
    {
        w.GroupBox->setChecked(group);
        w.HealthCoBox->setChecked(healthCo);
        w.ContractBox->setChecked(contract);
        w.CheckBox4->setChecked(ignore);
    }
};

// A main window's action by its text (a button's hint or an item's caption).
QAction* mainAction(const QString& text)
{
    // The search covers all levels of children and the first match wins. Billing's own actions are
    // there once attachCommands has run, which is why the tests that trigger them call it first.
    for (QAction* action : mainform->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    // Ends the whole test program, so callers need no check for null.
    qFatal("no action %s", qPrintable(text));
}

}  // namespace

// The tests work in two ways. Some build a Window and call its handlers directly; others trigger
// the main window's action and act on the modal dialog from a ModalDrivers callback, since
// trigger() returns only after the dialog has closed. A message box has to be expected before the
// step that raises it. Practice is declared first in each test so that it outlives the windows
// using its data.
class TestTreatments : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. The flag is global and a
    // successful save sets it, so without the reset a failed save could not be shown to leave it
    // false.
    void init() { TreatmentGiven = false; }

    // Each row sets what the client has against what the user ticks. A box counts only when the
    // client has that payer: "h" ticked without a company gives flags 000 and the full charge of
    // 40. Ignoring the health company removes it before conflicts are judged, so "gh" with "ghi"
    // goes to the group alone as 100.
    void destinations_data()
    {
        QTest::addColumn<QString>("payers");   // of the client: g group, h health company, c contract
        QTest::addColumn<QString>("ticked");   // the boxes: g, h, c, i (ignore the health company)
        QTest::addColumn<QString>("refusal");  // empty: given
        QTest::addColumn<QString>("flags");    // ISGROUPTREAT, ISHEALTHTREAT, ISCONTRACTTREAT
        QTest::addColumn<double>("charge");
        const QString bothGroupAndHealth = QStringLiteral("This treatment cannot be given to both the Health Company and the Group");
        QTest::newRow("private") << "" << "" << "" << "000" << 40.0;
        QTest::newRow("group") << "g" << "g" << "" << "100" << 40.0;
        QTest::newRow("health company") << "h" << "h" << "" << "010" << 40.0;
        QTest::newRow("health box without a company") << "" << "h" << "" << "000" << 40.0;
        QTest::newRow("health company ignored") << "h" << "hi" << "" << "000" << 40.0;
        QTest::newRow("group and health, health ignored") << "gh" << "ghi" << "" << "100" << 40.0;
        // In the refused rows the flags and charge only fill the columns; the test returns before
        // comparing them.
        QTest::newRow("group and health") << "gh" << "gh" << bothGroupAndHealth << "" << 0.0;
        // A contract line is still recorded and flagged 001, but the tariff's 40 becomes 0.
        QTest::newRow("contract charges nothing") << "c" << "c" << "" << "001" << 0.0;
        QTest::newRow("contract box without a contract") << "" << "c" << "" << "000" << 40.0;
        QTest::newRow("contract and group")
            << "gc" << "gc" << "This treatment cannot be given to both the Contract and the Group" << "" << 0.0;
        QTest::newRow("contract and health company")
            << "hc" << "hc" << "This treatment cannot be given to both the Contract and the Health Company" << "" << 0.0;
        QTest::newRow("contract, health company ignored") << "hc" << "hci" << "" << "001" << 0.0;
    }
    void destinations()
    {
        QFETCH(QString, payers);
        QFETCH(QString, ticked);
        QFETCH(QString, refusal);
        QFETCH(QString, flags);
        QFETCH(double, charge);
        Practice p;
        p.setPayers(payers.contains('g'), payers.contains('h'), payers.contains('c'));
        ScriptedDialogs dialogs;
        // Each letter is one payer, so two letters, as in "gh", mean two possible destinations.
        // The notice comes at the showing, whatever is ticked later, and so is expected before the
        // Window is built.
        if (payers.size() >= 2)
            dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(QStringLiteral("This patient has multiple treatment destinations")));
        Window window;
        window.tick(ticked.contains('g'), ticked.contains('h'), ticked.contains('c'), ticked.contains('i'));
        window.pickTreatment(1);
        if (!refusal.isEmpty())
            dialogs.expect(BoxKind::Info, refusal);
        window.w.SaveClick();
        dialogs.verifyDone();
        // A refusal must leave no trace: no line in the database and the window's counter still at
        // 0.
        if (!refusal.isEmpty()) {
            QCOMPARE(p.lines(), 0);
            QCOMPARE(window.w.TreatmentsGiven->text(), QStringLiteral("0"));
            return;
        }
        // Joins the three flags in the order of the flags column, so a line for the health company
        // alone reads 010. The query relies on the save having written exactly one line.
        QCOMPARE(p.value(QStringLiteral("select isgrouptreat || ishealthtreat || iscontracttreat from pattreat")).toString(),
                 flags);
        QCOMPARE(p.value(QStringLiteral("select charge from pattreat")).toDouble(), charge);
        QCOMPARE(window.w.TreatmentsGiven->text(), QStringLiteral("1"));
        QVERIFY(TreatmentGiven);
    }

    // An item with no stock is still listed; being out of stock matters only when it is given.
    void theListsShowEveryRow()
    {
        Practice p;
        p.practice.exec(QStringLiteral("insert into item (itemnum, line, charge, numinstock) values (2, 'Ice pack', 4, 0)"));
        p.setPayers(false, false, false);
        Window window;
        window.w.resize(1000, 600);
        QCoreApplication::processEvents();
        QCOMPARE(window.w.ItemsGrid->view().model()->rowCount(), 2);
        window.w.SearchItems->setText(QStringLiteral("LUM"));  // typed in any case
        // Setting the search text moves the item list's current row, so the match shows in the
        // query itself and no click is needed.
        QCOMPARE(window.w.IBQuery3.field(QStringLiteral("LINE")).asString(), QStringLiteral("Lumbar roll"));
    }

    // The three possible sources are given different values: current client 7 with episode 2,
    // client 8's own episode 5, and the diary's 8 and 4. The result 8/4 can come only from
    // TreatAccount and TreatEpisode.
    void fromTheDiary()
    {
        Practice p;
        p.practice.exec(QStringLiteral("insert into patper (accnumber, surname, episode) values (8, 'Ray', 5)"));
        p.setPayers(false, false, false);  // client 7 current, as the diary leaves it for another's appointment
        Window window;
        // Set after the showing and before the save, which reads them in place of the current
        // client's account and episode.
        window.w.FromDiary = true;
        window.w.TreatAccount = 8;
        window.w.TreatEpisode = 4;
        window.pickTreatment(1);
        window.w.SaveClick();
        QCOMPARE(p.value(QStringLiteral("select accnumber || '/' || episode from pattreat")).toString(),
                 QStringLiteral("8/4"));
    }

    // Ticking the boxes belongs to the showing and not to each activation. Otherwise a line the
    // user had made private would go to the group after any message box.
    void boxesAreTickedOncePerShowing()
    {
        Practice p;
        p.setPayers(true, false, false);
        ScriptedDialogs dialogs;
        Window window;
        QVERIFY(window.w.GroupBox->isChecked());
        // The user makes it private; a message box in front and back again
        // must not tick the box behind the user's back.
        window.w.GroupBox->setChecked(false);
        window.pickTreatment(1);
        // Called directly to stand for the window becoming active again. It leaves the boxes alone
        // but drops the picked line, so the next save is refused until a line is picked once more.
        window.w.FormActivate();
        QVERIFY(!window.w.GroupBox->isChecked());
        dialogs.expect(BoxKind::Message, "No treatment or item has been selected");
        window.w.SaveClick();
        window.pickTreatment(1);
        window.w.SaveClick();
        QCOMPARE(p.value(QStringLiteral("select isgrouptreat from pattreat")).toString(), QStringLiteral("0"));
    }

    // Checks that practitioner, date, VAT rate and health company are taken from the controls at
    // the time of each save, and that they stay set for the next one.
    void aSaveGivesWhatTheWindowShows()
    {
        Practice p;
        p.practice.exec(QStringLiteral("update patper set actived = 'Dormant' where accnumber = 7"));
        p.setPayers(false, true, false);
        Window window;
        window.w.CheckBox4->setChecked(false);  // as another test may have left it
        // One prompt entry and the client's own company, so index 1 is Westcare.
        QCOMPARE(window.w.HealthCoChooser->count(), 2);
        QCOMPARE(window.w.HealthCoChooser->itemText(1), QStringLiteral("Westcare"));
        window.w.HealthCoChosen(1);  // the company's own tariff
        // Only the "Westcare session" line has healthco 3; the standard "Assessment" is no longer
        // listed.
        QCOMPARE(window.w.IBQuery1.recordCount(), 1);
        QCOMPARE(window.w.PhysioLookup->key().toInt(), 1);  // the client's own practitioner
        // Picked with the mouse, for every later Save.
        const QString wrong = kxtest::pickWithMouse(*window.w.PhysioLookup, 1);
        // pickWithMouse returns a description of what went wrong, or an empty string when the pick
        // succeeded.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(window.w.PhysioLookup->currentText(), QStringLiteral("Mr Tom Reed"));
        window.w.TreatmentDate->setDate(QDate(2024, 3, 5));
        window.w.VatRate->setCurrentText(QStringLiteral("17.5"));
        window.pickTreatment(2);
        window.w.SaveClick();
        window.w.VatRate->setCurrentText(QStringLiteral("seventeen"));  // not a number: no VAT
        window.pickTreatment(2);
        window.w.SaveClick();
        // Puts both lines into one string, so that a single comparison covers every field. VAT on
        // the first is 55 × 17.5 / 100 = 9.625, which the cast to two decimals rounds to 9.63; the
        // second has rate 0.0 and VAT 0.00. Practitioner 2 is the one picked, not the client's
        // own, and episode 2 is the client's.
        QCOMPARE(p.value(QStringLiteral("select list(line || '/' || cast(charge as numeric(9, 2)) || '/' || phynumber "
                                        "|| '/' || episode || '/' || dat_ || '/' || cast(vatrate as numeric(5, 1)) || '/' "
                                        "|| cast(vat as numeric(9, 2)) || '/' || ishealthtreat, ';') from pattreat"))
                     .toString(),
                 QStringLiteral("Westcare session/55.00/2/2/2024-03-05/17.5/9.63/1;"
                                "Westcare session/55.00/2/2/2024-03-05/0.0/0.00/1"));
        QCOMPARE(window.w.TreatmentsGiven->text(), QStringLiteral("2"));
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(kxtest::TextMatch::startsWith(QStringLiteral("This patient is currently marked as dormant")), Answer::Yes);
        // Closing the window after lines were given to a dormant client asks whether to change
        // that. Yes writes Active to the client's row.
        window.w.reject();
        QCOMPARE(p.value(QStringLiteral("select actived from patper where accnumber = 7")).toString(),
                 QStringLiteral("Active"));
    }

    // Only a positive stock can be given from. With 1 the save leaves 0; with 0 or -1 it is
    // refused and the figure stays as it was, so a count already below zero sinks no further.
    void stock_data()
    {
        QTest::addColumn<int>("inStock");
        QTest::addColumn<int>("left");
        QTest::newRow("the last unit") << 1 << 0;
        QTest::newRow("none left") << 0 << 0;
        QTest::newRow("below none") << -1 << -1;
    }
    void stock()
    {
        QFETCH(int, inStock);
        QFETCH(int, left);
        Practice p;
        p.practice.exec(QStringLiteral("update item set numinstock = %1").arg(inStock));
        p.setPayers(false, false, false);
        ScriptedDialogs dialogs;
        Window window;
        window.pickItem(1);
        // Taking the last unit leaves 0, which equals the re-order level, so the save succeeds and
        // then informs. With nothing in stock the box is a warning and no line is written.
        dialogs.expect(inStock > 0 ? BoxKind::Info : BoxKind::Warning, inStock > 0 ? ReorderText : OutOfStockText);
        window.w.SaveClick();
        QCOMPARE(p.stock(), left);
        QCOMPARE(p.lines(), inStock > 0 ? 1 : 0);
        QCOMPARE(window.w.ItemsGiven->text(), inStock > 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // The window's list still says one in stock when the save is made, so the refusal has to rest
    // on the database's figure and not on the one displayed.
    void twoStationsTakeTheLastUnit()
    {
        Practice p;
        p.setPayers(false, false, false);
        Window window;  // shows one in stock
        window.pickItem(1);
        {
            // Another station gives the last unit meanwhile.
            db::Connection other;
            // A second connection to the same database file, with its own transaction, acts as the
            // other station. Both end with this block, before the window saves.
            other.setDatabaseName(p.practice.path());
            other.setUserName(QStringLiteral("SYSDBA"));
            other.open();
            db::Transaction transaction(other);
            TreatmentGiver giver(other, transaction);
            GiveTreatmentRequest request;
            request.account = 7;
            request.line = QStringLiteral("Lumbar roll");
            request.item = 1;
            request.date = QDate::currentDate();
            giver.Give(request);
            // The first Give took the stock from 1 to 0, so the same request now throws. The
            // checks after the window's save show that the first one stands: stock 0 and one line.
            QVERIFY_THROWS_EXCEPTION(OutOfStock, giver.Give(request));
        }
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, OutOfStockText);
        window.w.SaveClick();
        // Still 0 and not -1, and the one line counted below is the other station's.
        QCOMPARE(p.stock(), 0);
        QCOMPARE(p.lines(), 1);
        QCOMPARE(window.w.ItemsGiven->text(), QStringLiteral("0"));
        QCOMPARE(window.w.IBQuery3.field(QStringLiteral("NUMINSTOCK")).asInteger(), 0);  // shown anew
    }

    void aFailedSaveLeavesNothingAndCountsNothing()
    {
        Practice p;
        // The constraint makes the database refuse the roll's line while other lines still pass.
        // This brings about a failure inside the save that the window's own checks cannot foresee.
        p.practice.exec(QStringLiteral("alter table pattreat add constraint refuse_roll check (line <> 'Lumbar roll')"));
        p.setPayers(false, false, false);
        ScriptedDialogs dialogs;
        Window window;
        window.pickItem(1);
        // An unquoted name is stored in capitals, hence REFUSE_ROLL. Only the start is matched, as
        // the database's message may go on after it.
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(QStringLiteral("Operation violates CHECK constraint REFUSE_ROLL")));
        window.w.SaveClick();
        QCOMPARE(p.stock(), 1);  // the unit taken went back with the line
        QCOMPARE(p.lines(), 0);
        QCOMPARE(window.w.ItemsGiven->text(), QStringLiteral("0"));
        QVERIFY(!TreatmentGiven);
        QCOMPARE(window.w.IBQuery3.field(QStringLiteral("ITEMNUM")).asInteger(), 1);  // still on the item
        window.pickTreatment(1);  // the window goes on working
        window.w.SaveClick();
        QCOMPARE(window.w.TreatmentsGiven->text(), QStringLiteral("1"));
        window.w.reject();
    }

    // Goes through the refusals one at a time on a single window. The emptied tables and the
    // missing practitioner have to be in place before it is shown.
    void saveRefusals()
    {
        Practice p;
        p.practice.exec(QStringLiteral("update patper set phynumber = null where accnumber = 7"));
        p.practice.exec(QStringLiteral("delete from treat"));
        p.practice.exec(QStringLiteral("delete from item"));
        p.setPayers(false, false, false);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Message, NoPractitioner);
        Window window;
        // Nothing has been clicked since the showing, so LastGrid names no list yet.
        dialogs.expect(BoxKind::Message, "No treatment or item has been selected");
        window.w.SaveClick();
        // An empty grid has no cell to click, so the effect of the click is set by hand.
        window.w.LastGrid = QStringLiteral("DB1");  // a click on the empty tariff
        dialogs.expect(BoxKind::Warning, "Cannot add an empty treatment");
        window.w.SaveClick();
        window.w.LastGrid = QStringLiteral("DB2");  // a click on the empty stock list
        dialogs.expect(BoxKind::Warning, "Cannot add an empty item");
        window.w.SaveClick();
        // LastGrid still points at the empty stock list, yet only the date is complained of: the
        // date is checked before the chosen line, and a refused save shows one box.
        window.w.TreatmentDate->setDate({});
        dialogs.expect(BoxKind::Message, "Invalid treatment date");
        window.w.SaveClick();
        QCOMPARE(p.lines(), 0);
    }

    void giveTreatmentFromTheEventsPage()
    {
        Practice p;
        billing::attachCommands(*mainform);
        p.setPayers(false, false, true);
        ModalDrivers drivers;
        // The callback runs while the dialog is open. It has to close the dialog itself, here with
        // reject(), or trigger() below would not return.
        drivers.on(QStringLiteral("TSelectTreatment"), [](QDialog& d) {
            auto& w = static_cast<TSelectTreatment&>(d);
            QCoreApplication::processEvents();
            // The main window's action has to pass on the payers of the current client just as
            // Window does; this client has a contract only.
            QVERIFY(w.HasContract && !w.HasGroup && !w.HasHealthCo);
            QVERIFY(w.ContractBox->isChecked());
            w.LastGrid = QStringLiteral("DB1");
            w.SaveClick();
            w.reject();
        });
        mainAction(QStringLiteral("Give treatment"))->trigger();
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TSelectTreatment")});
        // Opening and closing the window must leave the main window on the same client, with the
        // events page and the account panel filled for that client.
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 7);
        QCOMPARE(mainform->EventsGrid->dataset()->recordCount(), 1);  // the events page shows the new line
        QVERIFY(mainform->panel12->isEnabled());
        QCOMPARE(mainform->panel12->text(), QStringLiteral("Account: 7  Ann Hale"));
    }

    // After the window, given to or not, the events page shows the client's
    // lines as the database holds them, with a line another station gave
    // while the window was open.
    void eventsPageAfterTheWindowShowsTheDatabase_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("lines");
        QTest::newRow("treatment given") << true << 2;
        QTest::newRow("window cancelled") << false << 1;
    }
    void eventsPageAfterTheWindowShowsTheDatabase()
    {
        QFETCH(bool, save);
        QFETCH(int, lines);
        Practice p;
        billing::attachCommands(*mainform);
        p.setPayers(false, false, false);
        mainform->PageControl1->setCurrentIndex(Tmainform::EventsPage);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TSelectTreatment"), [&](QDialog& d) {
            auto& w = static_cast<TSelectTreatment&>(d);
            QCoreApplication::processEvents();
            // Written past the window, as another station would do it. The events page can count
            // this line only by reading the database again.
            p.practice.exec(QStringLiteral("insert into pattreat (accnumber, line, charge, dat_) "
                                           "values (7, 'Given elsewhere', 10, current_date)"));
            // With a save the page shows the given line and the foreign one, 2 in all. Without it
            // the foreign line alone makes 1, which shows that cancelling refreshes the page too.
            if (save) {
                w.LastGrid = QStringLiteral("DB1");
                w.SaveClick();
            }
            w.reject();
        });
        mainAction(QStringLiteral("Give treatment"))->trigger();
        QCOMPARE(mainform->EventsGrid->dataset()->recordCount(), lines);
    }

    // The practitioners are the shared list, read again after the window
    // when their table changed, not at each showing: one another station
    // added while the window was open is listed at the next opening.
    void practitionersAsTheLastReadingLeftThem()
    {
        Practice p;
        billing::attachCommands(*mainform);
        p.setPayers(false, false, false);
        int reads = 0;
        // Counts every opening of the shared practitioner query from here on, whoever causes it.
        DataModule2->GetPhysios.afterOpen.add(nullptr, [&](db::Query&) { ++reads; });
        QList<bool> listed;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TSelectTreatment"), [&](QDialog& d) {
            auto& w = static_cast<TSelectTreatment&>(d);
            QCoreApplication::processEvents();
            QCOMPARE(w.PhysioLookup->key().toInt(), 1);
            listed << DataModule2->GetPhysios.locate(QStringLiteral("SURNAME"), {QStringLiteral("Quill")});
            // Added during the first opening only, and after the lookup, so that this opening
            // records false and the second true.
            if (listed.size() == 1)
                p.practice.exec(QStringLiteral("insert into physio (phynumber, surname) values (9, 'Quill')"));
            w.reject();
        });
        mainAction(QStringLiteral("Give treatment"))->trigger();
        mainAction(QStringLiteral("Give treatment"))->trigger();
        QCOMPARE(listed, (QList<bool>{false, true}));
        // The one reading follows the first window, because the table had changed. The second
        // window changed nothing, and neither showing reads the list itself.
        QCOMPARE(reads, 1);
    }

    // The window is kept between openings: the next client's opening lists
    // the tariff as the database holds it now, on its first line, and keeps
    // nothing of the client before (practitioner, health company, ticks,
    // line given, counters).
    void keptWindowShowsOnlyTheClientOpened()
    {
        Practice p;
        billing::attachCommands(*mainform);
        // Client 8 has no practitioner and no health company, the opposite of client 7, so
        // anything left over from the first opening would show.
        p.practice.exec(QStringLiteral("insert into patper (accnumber, first, surname) values (8, 'Ben', 'Cole')"));
        p.practice.exec(QStringLiteral("insert into treat (treatnum, line, charge, healthco) values (4, 'Review', 30, 0)"));
        p.setPayers(false, true, false);
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        QList<TSelectTreatment*> windows;
        QStringList seen;
        drivers.on(QStringLiteral("TSelectTreatment"), [&](QDialog& d) {
            auto& w = static_cast<TSelectTreatment&>(d);
            QCoreApplication::processEvents();
            windows << &w;
            QStringList chooser;
            for (int i = 0; i < w.HealthCoChooser->count(); ++i)
                chooser << w.HealthCoChooser->itemText(i);
            // One string for each opening: practitioner, chooser entries, health or private,
            // number of tariff lines, current tariff line, counter. It is taken before the
            // callback changes anything, so it holds what the opening itself set up.
            seen << QStringList{w.PhysioLookup->key().toString(), chooser.join(u','),
                                w.HealthCoBox->isChecked() ? QStringLiteral("health") : QStringLiteral("private"),
                                QString::number(w.IBQuery1.recordCount()), w.IBQuery1.field(QStringLiteral("LINE")).asString(),
                                w.TreatmentsGiven->text()}
                        .join(u'|');
            // Leaves the window on the last line with one treatment given, so the second opening
            // has a position and a counter to reset.
            w.IBQuery1.last();
            w.LastGrid = QStringLiteral("DB1");
            w.SaveClick();
            w.reject();
        });
        mainAction(QStringLiteral("Give treatment"))->trigger();
        // Added between the openings: the standard tariff grows from 2 lines (Assessment, Review)
        // to 3, and the kept window has to list the new one.
        p.practice.exec(QStringLiteral("insert into treat (treatnum, line, charge, healthco) values (5, 'Taping', 20, 0)"));
        p.makeCurrent(8);
        // Expected only now, since client 7 has a practitioner and the first opening shows no box.
        dialogs.expect(BoxKind::Message, NoPractitioner);
        mainAction(QStringLiteral("Give treatment"))->trigger();

        QCOMPARE(windows.size(), 2);
        // The same address both times proves that the window was kept and not built anew; without
        // this the comparison below would say little.
        QCOMPARE(windows.at(1), windows.at(0));
        const QStringList expected = {
            QStringLiteral("1|Click to show Health Co. treatments,Westcare|health|2|Assessment|0"),
            QStringLiteral("|No Health Company Assigned|private|3|Assessment|0"),
        };
        QCOMPARE(seen, expected);
        // The second save went to client 8, although the kept window had last given to client 7.
        QCOMPARE(p.value(QStringLiteral("select count(*) from pattreat where accnumber = 8")).toInt(), 1);
    }

    // Uses the plain practice without the seeded tariff, as the dialog needs none of those rows.
    void newTreatmentAddsAStandardTariffLine()
    {
        testing::ProgramPractice p;
        billing::attachCommands(*mainform);
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        drivers.on(QStringLiteral("TAddTreatment"), [&](QDialog& d) {
            auto& form = static_cast<TAddTreatment&>(d);
            QCOMPARE(form.windowTitle(), QStringLiteral("New Treatment"));
            // Nothing typed: refused, the dialog stays.
            dialogs.expect(BoxKind::Info, "Please enter the treatment's description");
            form.SaveClick();
            // The result is still 0, so the refused save did not accept the dialog, and the same
            // form can be filled in and saved again.
            QVERIFY(!form.result());
            form.Edit1->setText(QStringLiteral("Sports massage"));
            form.Charge->setValue(42.5);
            form.Edit3->setText(QStringLiteral("SM1"));
            // This save closes the dialog, which lets trigger() below return.
            form.SaveClick();
        });
        QAction* add = mainAction(QStringLiteral("Add a new treatment to the database"));
        QVERIFY(add->isEnabled());
        add->trigger();
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TAddTreatment")});
        // All values are matched in one count. healthco = 0 is what makes the new line part of the
        // standard tariff and not a company's.
        QCOMPARE(p.value(QStringLiteral("select count(*) from treat where line = 'Sports massage' and charge = 42.5 "
                                        "and code = 'SM1' and healthco = 0"))
                     .toInt(),
                 1);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestTreatments)
#include "tst_treatments.moc"
