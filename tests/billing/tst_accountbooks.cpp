// The practice's expenditure and income books: lines and their totals,
// bad amounts, the period reports and grids, the edit lock, and banking
// other income on a paying-in slip.

#include "billing/bookcommands.h"
#include "billing/booklists.h"
#include "billing/bookperiodgrid.h"
#include "billing/bookreports.h"
#include "billing/pracacc32.h"
#include "billing/pracinc32.h"
#include "core/commands.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/navigator.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using billing::TPeriodGrid;
using billing::TPracticeAccounts;
using billing::TPracticeIncome;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// The date addLine gives its lines, later than those of the fixture's own lines (2 to 4 May 2024).
const QDate Day(2024, 5, 10);
const QString EditLocked = u"This screen is edit locked, edits are therefore disabled.\r"
                           "If you wish to edit a record please switch off EditLock by unchecking the EditLock box\r"
                           "Please remember to switch EditLock back on before leaving this screen if you wish to "
                           "prevent accidental editing"_s;

// Expected figures are formatted by the same Money code the program uses, so the tests check
// amounts and do not depend on how a currency is written.
QString pounds(qint64 pennies) { return Money::fromPennies(pennies).toString(); }

QString period(const QDate& from, const QDate& to) { return ui::formatDate(from) + u" - "_s + ui::formatDate(to); }

// Supplier 3 (Medisupply) with expenditure line 30; supplier 4 without
// lines; income source 5 (Room hire) with lines 70 (no slip) and 71 (on
// slip 40 of other income already); bank 1. The expenditure screen's edit lock is off.
class Practice : public testing::ProgramPractice {
public:
    explicit Practice(const QStringList& more = {})
        : ProgramPractice(QStringList{
                              u"insert into account (pracaccnum, name, supplier) values (3, 'Medisupply', '1')"_s,
                              u"insert into account (pracaccnum, name, supplier) values (4, 'Office World', '1')"_s,
                              u"insert into accsub (prim, pracaccnum, dat_, line, category, amount, vat, quantity, total, recon) "
                              "values (30, 3, '2024-05-02', 'Couch roll', 'Consumables', 4, 0, 5, 20, 'F')"_s,
                              u"insert into incacc (incaccnum, name) values (5, 'Room hire')"_s,
                              u"insert into incsub (prim, incaccnum, dat_, line, amount, vat, quantity, total) "
                              "values (70, 5, '2024-05-03', 'Studio', 30, 0, 1, 30)"_s,
                              u"insert into incsub (prim, incaccnum, dat_, line, amount, vat, quantity, total, slipnum) "
                              "values (71, 5, '2024-05-04', 'Studio', 30, 0, 1, 30, 40)"_s,
                              u"insert into bank (bank, name, accname) values (1, 'Northbank', 'Clinic')"_s,
                              u"insert into bankslip (bankslip, bank, dat_, otherincome) values (40, 1, '2024-05-04', '1')"_s,
                              u"insert into methodpy (methodpay) values ('Cash')"_s,
                              u"execute procedure RESETGENS"_s,
                          } + more)
    {
        // A stored value, even false, keeps the expenditure screen from asking about the edit lock
        // when it opens. The editLock test deletes it to bring the question back.
        settings::UserSettings().writeBool(u"EditLock"_s, false);
        mainform->UserName = u"SYSDBA"_s;
    }
};

// Selecting the old text first makes the typed text replace it. The finished signal is emitted by
// hand because the focus need not leave the editor here, and the screen acts on the value only
// when editing finishes. An empty text sends no keys, so it would leave the old content in place.
void type(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    emit edit.editingFinished();
}

// A new line typed into the screen's editor and saved with its navigator.
void addLine(billing::TAccountBook& screen, const QString& amount, const QString& vat, const QString& quantity)
{
    // Insert has to come before the editors are filled, so that they write to the new line and not
    // to the current one, and Post comes last to save it.
    screen.LineNavigator->button(db::NavigatorButton::Insert)->click();
    screen.DateEdit->setDate(Day);
    // Setting the date from code is not a user's edit, so the signal is sent separately.
    emit screen.DateEdit->dateEdited(Day);
    type(*screen.AmountEdit, amount);
    // A null text means the editor is left untouched, which is how the tests get a line without
    // VAT or quantity.
    if (!vat.isNull())
        type(*screen.VatEdit, vat);
    if (!quantity.isNull())
        type(*screen.QuantityEdit, quantity);
    screen.LineNavigator->button(db::NavigatorButton::Post)->click();
}

// Replaces the grid's selection with the lines whose PRIM is in keys; an empty list leaves nothing
// selected.
void selectLines(billing::TAccountBook& screen, const QList<int>& keys)
{
    QCoreApplication::processEvents();  // the grid shows the rows read again
    QItemSelectionModel& selection = *screen.LineGrid->view().selectionModel();
    selection.clearSelection();
    // Only rows already fetched are looked at, and a key that is not among them is passed over
    // silently. The dataset's row number is used as the grid's row number, so both must be in the
    // same order.
    for (int row = 0; row < screen.lines.fetchedCount(); ++row) {
        if (keys.contains(screen.lines.rowAt(row).value(u"PRIM"_s).toInt()))
            selection.select(screen.LineGrid->model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Works for a report class with a period and a Prepare method. The period must be set before
// Prepare, which builds the pages whose texts are returned. Counting in the returned list compares
// whole texts, so "Class" does not match "Classes".
template <class Report>
QStringList printed(const QDate& from, const QDate& to)
{
    Report report;
    report.PeriodFrom = from;
    report.PeriodTo = to;
    return report.Prepare().allTexts();
}

}  // namespace

// Qt Test runs each slot as a test, once for each row of the slot of the same name ending in _data
// where there is one. Each test creates its Practice before any screen: the screens are built
// without being given a database, and locals are destroyed in reverse order, so the practice
// outlives them.
class tst_AccountBooks : public QObject {
    Q_OBJECT

private slots:
    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("window");
        QTest::newRow("banking") << "Banking1Click" << "billing::TBankslipForm";
        QTest::newRow("suppliers") << "Suppliers1Click" << "billing::TAdd_Suppliers";
        QTest::newRow("expenditure") << "Expenditure2Click" << "billing::TPracticeAccounts";
        QTest::newRow("income") << "Income1Click" << "billing::TPracticeIncome";
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, handler);
        QFETCH(QString, window);
        Practice p;
        billing::attachBookCommands(*mainform);
        ModalDrivers drivers;
        // The driver is set before the command runs, because a modal window holds up runCommand
        // until it closes. Rejecting it lets the test go on, and the list of shown windows then
        // proves that exactly the expected one opened.
        drivers.on(window, [](QDialog& dialog) { dialog.reject(); });
        const Command* command = mainform->command(handler);
        QVERIFY(command && command->available());
        runCommand(*command, mainform->commandState());
        QCOMPARE(drivers.shown(), QStringList{window});
    }

    // A line's total is quantity x (amount + VAT); no quantity is one item
    // and no VAT nothing, and the screen's figures add the line in.
    void lineSavedWithItsTotal_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("storedQuantity");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("exVat");
        QTest::addColumn<qint64>("vatTotal");
        // Amounts are typed per item and expected in pennies: 3 x (10.00 + 2.00) = 36.00, stored
        // as 3600, of which 3000 is without VAT and 600 is VAT.
        QTest::newRow("expenditure, 3 at 10.00 + 2.00") << false << "2" << "3" << 3 << 3600LL << 3000LL << 600LL;
        QTest::newRow("expenditure, no quantity") << false << "2" << QString() << 1 << 1200LL << 1000LL << 200LL;
        QTest::newRow("income, 2 at 10.00 + 2.00") << true << "2" << "2" << 2 << 2400LL << 2000LL << 400LL;
        QTest::newRow("income, no quantity nor VAT") << true << QString() << QString() << 1 << 1000LL << 1000LL << 0LL;
    }
    void lineSavedWithItsTotal()
    {
        QFETCH(bool, income);
        QFETCH(QString, vat);
        QFETCH(QString, quantity);
        QFETCH(int, storedQuantity);
        QFETCH(qint64, total);
        QFETCH(qint64, exVat);
        QFETCH(qint64, vatTotal);
        Practice p;
        std::unique_ptr<billing::TAccountBook> screen;
        if (income)
            screen = std::make_unique<TPracticeIncome>();
        else
            screen = std::make_unique<TPracticeAccounts>();
        QVERIFY(screen->accounts.locate(u"NAME"_s, {income ? u"Room hire"_s : u"Office World"_s}));
        // Room hire already has two lines of 30.00, so the new line is measured as a difference:
        // 60.00 before and 84.00 after adding 2 at 12.00.
        const Money before = screen->shownTotals().total;
        addLine(*screen, u"10"_s, vat, quantity);

        const QString table = income ? u"incsub"_s : u"accsub"_s;
        const QString where = income ? u" where incaccnum = 5 and prim > 71"_s : u" where pracaccnum = 4"_s;
        QCOMPARE(p.value(u"select quantity from "_s + table + where).toInt(), storedQuantity);
        QCOMPARE(Money::fromVariant(p.value(u"select total from "_s + table + where)), Money::fromPennies(total));
        if (income) {
            // A null reads as 0.0 here, so this accepts either a null or a zero where no VAT was
            // typed.
            QCOMPARE(p.value(u"select vat from incsub"_s + where).toDouble(), vat.isNull() ? 0.0 : 2.0);
            // The two tables mark an unreconciled line differently: '0' in incsub, 'F' in accsub.
            QCOMPARE(p.value(u"select reconciled from incsub"_s + where).toString(), u"0"_s);
        } else {
            QCOMPARE(p.value(u"select recon from accsub"_s + where).toString(), u"F"_s);
        }
        QCOMPARE(screen->shownTotals().total - before, Money::fromPennies(total));
        if (!income) {  // the supplier had no lines before
            QCOMPARE(screen->ExVatLabel->text(), pounds(exVat));
            QCOMPARE(screen->VatLabel->text(), pounds(vatTotal));
        }
    }

    // Lines saved elsewhere, with nothing where an amount or VAT should be.
    void missingAmountsCountAsNothing()
    {
        Practice p({u"insert into accsub (prim, pracaccnum, dat_, amount, vat, quantity, total) values (31, 3, '2024-05-03', null, 1, 2, 2)"_s,
                    u"insert into accsub (prim, pracaccnum, dat_, amount, vat, quantity, total) values (32, 3, '2024-05-03', 7, null, 1, 7)"_s,
                    u"insert into accsub (prim, pracaccnum, dat_, amount, vat, quantity, total) values (33, 3, '2024-05-03', 1, 1, null, null)"_s});
        TPracticeAccounts screen;
        QVERIFY(screen.accounts.locate(u"NAME"_s, {u"Medisupply"_s}));
        const billing::BookTotals totals = screen.shownTotals();
        QCOMPARE(totals.total, Money::fromPennies(2000 + 200 + 700));
        QCOMPARE(totals.withoutVat, Money::fromPennies(2000 + 0 + 700 + 100));
        QCOMPARE(totals.vat, Money::fromPennies(0 + 200 + 0 + 100));
        QCOMPARE(screen.TotalLabel->text(), pounds(2900));
    }

    void badAmountsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "12a" << "\"12a\" is not an amount.";
        QTest::newRow("too many decimals") << "4.005" << "An amount has at most 2 decimal places.";
    }
    void badAmountsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Practice p;
        ScriptedDialogs dialogs;
        TPracticeIncome screen;
        screen.LineNavigator->button(db::NavigatorButton::Insert)->click();
        // A good amount goes in first, so that there is a value to fall back to: after the refusal
        // both the field and the editor must show 4 again.
        type(*screen.AmountEdit, u"4"_s);
        // The box opens while type is still running, so its answer has to be scripted beforehand.
        dialogs.expect(BoxKind::Error, message);
        type(*screen.AmountEdit, typed);
        QCOMPARE(screen.lines.field(u"AMOUNT"_s).asFloat(), 4.0);
        QCOMPARE(screen.AmountEdit->text(), u"4"_s);
    }

    // An account with lines is not deleted: they would be left with none.
    void accountWithLinesKept()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TPracticeAccounts screen;
        QVERIFY(screen.accounts.locate(u"NAME"_s, {u"Medisupply"_s}));
        dialogs.expect(BoxKind::Info, "This supplier has 1 expenditure lines, so it cannot be deleted.\r"
                                      "Please delete its lines first.");
        // The refusal leaves the supplier in place. The second delete, on a supplier without
        // lines, goes through with no message scripted.
        screen.AccountNavigator->button(db::NavigatorButton::Delete)->click();
        QVERIFY(screen.accounts.locate(u"NAME"_s, {u"Office World"_s}));
        screen.AccountNavigator->button(db::NavigatorButton::Delete)->click();
        // LIST joins the names with commas, so this single comparison shows both that Medisupply
        // is still there and that Office World is gone.
        QCOMPARE(p.value(u"select list(name) from account"_s).toString(), u"Medisupply"_s);
    }

    void editLock()
    {
        Practice p;
        // Practice has stored the lock as off; without a stored value the screen asks its question
        // on opening.
        settings::UserSettings().deleteValue(u"EditLock"_s);
        {
            // The inner block destroys the first screen before the second opens. Answering No
            // leaves the lock off for that screen, and the next one is expected to ask again.
            ScriptedDialogs dialogs;
            dialogs.expectQuestion(TextMatch::startsWith(u"This screen can now be edit locked."_s), Answer::No);
            TPracticeAccounts screen;
            QVERIFY(!screen.EditLock->isChecked());
        }
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(TextMatch::startsWith(u"This screen can now be edit locked."_s), Answer::Yes);
        TPracticeAccounts screen;
        QVERIFY(screen.EditLock->isChecked());
        QVERIFY(settings::UserSettings().readBool(u"EditLock"_s));
        QVERIFY(screen.accounts.locate(u"NAME"_s, {u"Medisupply"_s}));
        dialogs.expect(BoxKind::Info, EditLocked);
        type(*screen.AmountEdit, u"9"_s);
        QCOMPARE(p.value(u"select amount from accsub where prim = 30"_s).toDouble(), 4.0);
        addLine(screen, u"5"_s, u"1"_s, u"1"_s);  // adding stays possible
        QCOMPARE(p.value(u"select count(*) from accsub"_s).toInt(), 2);
    }

    // Each line of the period once, with the arithmetic of its columns, under
    // its category, with the subtotals and the grand totals.
    void incomeReportArithmetic_data()
    {
        // The columns are QVariants so that an empty one is stored as a database null. A missing
        // quantity counts as one: 12.50 + 2.50 = 15.00. A missing amount leaves only the VAT: 4 x
        // 0.75 = 3.00.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QVariant>("vat");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("vatTotal");
        QTest::addColumn<qint64>("total");
        QTest::newRow("2 at 50.00 with 10.00 VAT") << QVariant(2) << QVariant(50.0) << QVariant(10.0) << 10000LL << 2000LL << 12000LL;
        QTest::newRow("no quantity") << QVariant() << QVariant(12.5) << QVariant(2.5) << 1250LL << 250LL << 1500LL;
        QTest::newRow("no VAT") << QVariant(3) << QVariant(11.0) << QVariant() << 3300LL << 0LL << 3300LL;
        QTest::newRow("no amount") << QVariant(4) << QVariant() << QVariant(0.75) << 0LL << 300LL << 300LL;
    }
    void incomeReportArithmetic()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, amount);
        QFETCH(QVariant, vat);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, vatTotal);
        QFETCH(qint64, total);
        Practice p;
        db::Transaction t(p.practice.connection());
        db::Query line(p.practice.connection(), &t);
        // June holds none of the fixture's lines, so the category and grand totals equal this
        // single line. The insert gives no total, only the columns the expected figures are worked
        // out from.
        line.setSQL(u"insert into incsub (incaccnum, dat_, line, category, quantity, amount, vat) "
                    "values (5, '2024-06-01', 'Class', 'Classes', :q, :a, :v)"_s);
        line.setParam(u"q"_s, quantity);
        line.setParam(u"a"_s, amount);
        line.setParam(u"v"_s, vat);
        line.execSQL();
        // The commit comes before the report is prepared, so that the report can read the line
        // from its own transaction.
        t.commit();

        const QStringList texts = printed<billing::TIncomeReport>(QDate(2024, 6, 1), QDate(2024, 6, 30));
        QVERIFY(texts.contains(u"Income for period "_s + period(QDate(2024, 6, 1), QDate(2024, 6, 30))));
        QVERIFY(texts.contains(u"Classes"_s));
        QCOMPARE(texts.count(u"Class"_s), 1);
        // On the line, in its category's subtotals and in the grand totals.
        const QList<qint64> figures = {subtotal, vatTotal, total};
        // Each figure is expected in three places, and equal figures share one text. With no VAT,
        // 33.00 is both subtotal and total, so it must appear six times and 0.00 three times.
        for (qint64 figure : figures)
            QCOMPARE(texts.count(pounds(figure)), 3 * figures.count(figure));
    }

    void identicalIncomeLinesBothPrinted()
    {
        const QString studio = u"insert into incsub (incaccnum, dat_, line, category, quantity, amount, vat) "
                               "values (5, '2024-06-02', 'Studio', 'Hire', 1, 30, 0)"_s;
        // The two rows agree in every column given, so a report that merged equal rows would print
        // one Studio and halve the sums.
        Practice p({studio, studio});
        const QStringList texts = printed<billing::TIncomeReport>(QDate(2024, 6, 1), QDate(2024, 6, 30));
        QCOMPARE(texts.count(u"Studio"_s), 2);
        QVERIFY(texts.contains(u"Grand totals:"_s));
        QCOMPARE(texts.count(pounds(6000)), 4);  // subtotal and total, twice each
    }

    void expenditureReportByCategory()
    {
        Practice p({u"insert into accsub (prim, pracaccnum, dat_, line, category, amount, vat, quantity, total) "
                    "values (31, 4, '2024-05-05', 'Paper', 'Office', 10, 2, 3, 36)"_s});
        const QStringList texts = printed<billing::TExpenditureReport>(QDate(2024, 5, 1), QDate(2024, 5, 31));
        QVERIFY(texts.contains(u"Expenditure for period "_s + period(QDate(2024, 5, 1), QDate(2024, 5, 31))));
        for (const QString& heading : {u"Consumables"_s, u"Office"_s, u"Medisupply"_s, u"Office World"_s})
            QVERIFY2(texts.contains(heading), qPrintable(heading));
        QCOMPARE(texts.count(u"Subtotals:"_s), 2);
        // 3 items at 10.00 with 2.00 VAT each: amount, VAT, total, total VAT.
        for (qint64 pennies : {1000, 200, 3600, 600})
            QVERIFY2(texts.contains(pounds(pennies)), qPrintable(pounds(pennies)));
        // Grand totals: amounts 4.00 + 10.00, totals 20.00 + 36.00.
        QVERIFY(texts.contains(pounds(1400)));
        // The totals take quantity into account but the 14.00 above does not: it adds the prices
        // of single items, where quantity x amount would give 20.00 + 30.00 = 50.00.
        QVERIFY(texts.contains(pounds(5600)));
    }

    void periodWithNothing()
    {
        Practice p;
        const QStringList texts = printed<billing::TIncomeReport>(QDate(2020, 1, 1), QDate(2020, 12, 31));
        QVERIFY(texts.contains(u"Grand totals:"_s));
        // With no lines there are no categories either, so the zeros come from the three grand
        // totals alone.
        QCOMPARE(texts.count(pounds(0)), 3);
        QVERIFY(!texts.contains(u"Subtotals:"_s));

        ScriptedDialogs dialogs;
        TPracticeIncome screen;
        screen.PeriodFrom->setDate(QDate(2024, 2, 1));
        screen.PeriodTo->setDate(QDate(2024, 1, 1));
        // A period that runs backwards is answered with a warning when the report is asked for;
        // setting the dates raises nothing by itself.
        dialogs.expect(BoxKind::Warning, "The start of the period is after its end.\rPlease choose the dates again.");
        screen.ReportClick();
    }

    // The period grids correct lines but add none: a line without an
    // account would be hidden from the account's screen.
    void periodGridsAddNoLines_data()
    {
        QTest::addColumn<bool>("income");
        QTest::newRow("expenditure") << false;
        QTest::newRow("income") << true;
    }
    void periodGridsAddNoLines()
    {
        QFETCH(bool, income);
        Practice p;
        std::unique_ptr<TPeriodGrid> grid;
        if (income)
            grid = std::make_unique<billing::TfrmincomePreview>();
        else
            grid = std::make_unique<billing::TfrmExpenditurePreview>();
        grid->PeriodFrom = QDate(2024, 5, 1);
        grid->PeriodTo = QDate(2024, 5, 31);
        grid->show();
        QCOMPARE(grid->lines.recordCount(), income ? 2 : 1);
        QVERIFY(!grid->Navigator->button(db::NavigatorButton::Insert)->isVisibleTo(grid.get()));
        // Besides the hidden button, the dataset itself refuses a new line, so other ways of
        // adding one fail as well.
        QVERIFY_THROWS_EXCEPTION(db::Error, grid->lines.append());
        grid->Grid->view().setFocus();
        // Down on the last row is the key press that can start a new line in a data grid, so the
        // cursor is moved there first.
        grid->lines.last();
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Down})
            QTest::keyClick(&grid->Grid->view(), key);
        QCOMPARE(grid->lines.state(), db::DatasetState::Browse);

        // An empty period: nothing to edit, and no line starts.
        grid->PeriodFrom = grid->PeriodTo = QDate(2020, 1, 1);
        // Hiding and showing again makes the grid read the new period; setting the dates alone
        // would leave the May lines in it.
        grid->hide();
        grid->show();
        QVERIFY(grid->lines.isEmpty());
        grid->Navigator->button(db::NavigatorButton::Edit)->click();
        QCOMPARE(grid->lines.state(), db::DatasetState::Browse);
        QCOMPARE(grid->Grid->footerText(u"DAT_"_s), u"Count is 0"_s);
        grid->accept();
        QCOMPARE(p.value(u"select count(*) from "_s + (income ? u"incsub"_s : u"accsub"_s)).toInt(), income ? 2 : 1);
    }

    // Lines 70 and 71 chosen: 71 stays on its slip, 70 goes on the new one,
    // which is written when banking is finished.
    void bankingFinished()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TPracticeIncome screen;
        QVERIFY(screen.PrepareButton->isEnabled());
        QVERIFY(!screen.SelectBankButton->isEnabled());
        screen.PrepareButton->click();
        const int slip = screen.SlipNumber;
        // Preparing already reserves the slip's number, above the existing slip 40, although no
        // slip is stored yet. The lines can thus be given the number before the slip exists.
        QVERIFY(slip > 40);
        QCOMPARE(screen.windowTitle(), u"YOU ARE IN BANKING MODE"_s);
        QCOMPARE(screen.StatusLine->text(), u"Select the records you wish to bank using bankslip number "_s + QString::number(slip));
        // With nothing selected, banking must only show its message. The test goes on from there
        // in the same banking session.
        selectLines(screen, {});
        dialogs.expect(BoxKind::Info, "No income to bank");
        screen.BankPaymentsClick();
        screen.SelectBankButton->click();
        QVERIFY(screen.BankGrid->isVisibleTo(&screen));
        // The argument is a row of the bank list, while ChosenBank holds the bank's key: row 0 is
        // bank 1.
        screen.BankChosen(0);
        QCOMPARE(screen.ChosenBank, 1);
        QVERIFY(screen.FinishButton->isEnabled());
        selectLines(screen, {70, 71});
        screen.BankPaymentsButton->click();
        QCOMPARE(p.value(u"select slipnum from incsub where prim = 70"_s).toInt(), slip);
        QCOMPARE(p.value(u"select slipnum from incsub where prim = 71"_s).toInt(), 40);
        // Still only slip 40: the lines carry the new number first, and the slip's own row is
        // written by Finish.
        QCOMPARE(p.value(u"select count(*) from bankslip"_s).toInt(), 1);
        screen.FinishButton->click();
        QCOMPARE(p.value(u"select otherincome from bankslip where bankslip = :s"_s, {{u"s"_s, slip}}).toString(), u"1"_s);
        QCOMPARE(p.value(u"select bank from bankslip where bankslip = :s"_s, {{u"s"_s, slip}}).toInt(), 1);
        QCOMPARE(screen.windowTitle(), u"Kestrix Income Accounts"_s);
        QVERIFY(screen.PrepareButton->isEnabled());
        QVERIFY(!screen.FinishButton->isEnabled());
        // Closing after Finish must not release the lines, unlike closing in the middle of
        // banking.
        screen.reject();
        QCOMPARE(p.value(u"select slipnum from incsub where prim = 70"_s).toInt(), slip);
    }

    // The slip cannot be written (its bank went meanwhile): banking goes on
    // until it can.
    void bankingFailedStaysInBankingMode()
    {
        Practice p({u"insert into bank (bank, name, accname) values (2, 'Southbank', 'Zeta')"_s});
        ScriptedDialogs dialogs;
        TPracticeIncome screen;
        screen.PrepareButton->click();
        const int slip = screen.SlipNumber;
        screen.SelectBankButton->click();
        screen.BankChosen(0);  // Northbank ("Clinic" sorts first)
        selectLines(screen, {70});
        screen.BankPaymentsButton->click();
        // The bank is deleted after it was chosen, so the screen holds a key that no longer exists
        // when it tries to write the slip.
        p.practice.exec(u"delete from bank where bank = 1"_s);
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(u"This bank account has been removed"_s));
        screen.FinishButton->click();
        QCOMPARE(p.value(u"select count(*) from bankslip"_s).toInt(), 1);
        QCOMPARE(screen.windowTitle(), u"YOU ARE IN BANKING MODE"_s);
        QCOMPARE(screen.SlipNumber, slip);
        screen.SelectBankButton->click();
        // Row 0 is now bank 2, as the list no longer has Northbank. Finishing then succeeds
        // without the line being selected again.
        screen.BankChosen(0);
        QCOMPARE(screen.ChosenBank, 2);
        screen.FinishButton->click();
        QCOMPARE(p.value(u"select bank from bankslip where bankslip = :s"_s, {{u"s"_s, slip}}).toInt(), 2);
        QCOMPARE(p.value(u"select slipnum from incsub where prim = 70"_s).toInt(), slip);
    }

    // Closed before "Finish Banking": no slip, and its lines are free again.
    void bankingAbandoned()
    {
        Practice p;
        TPracticeIncome screen;
        screen.PrepareButton->click();
        screen.SelectBankButton->click();
        screen.BankChosen(0);
        selectLines(screen, {70});
        screen.BankPaymentsButton->click();
        // The line has its slip number in the database at once, so the close that follows has
        // something to undo.
        QVERIFY(!p.value(u"select slipnum from incsub where prim = 70"_s).isNull());
        screen.reject();
        QVERIFY(p.value(u"select slipnum from incsub where prim = 70"_s).isNull());
        // Only the lines of the abandoned slip are released; a line on an earlier slip keeps its
        // number.
        QCOMPARE(p.value(u"select slipnum from incsub where prim = 71"_s).toInt(), 40);
        QCOMPARE(p.value(u"select count(*) from bankslip"_s).toInt(), 1);
    }

    void pickListEditorAsksBeforeDroppingAChange()
    {
        Practice p;
        ScriptedDialogs dialogs;
        billing::TExpCatForm editor;
        QCOMPARE(editor.windowTitle(), u"Expenditure Categories"_s);
        editor.Navigator->button(db::NavigatorButton::Insert)->click();
        // Posting an empty description is refused and the new row stays open, so the text typed
        // next goes into that same row.
        dialogs.expect(BoxKind::Info, "Please enter the category description.");
        editor.Navigator->button(db::NavigatorButton::Post)->click();
        type(*editor.Edit, u"Rent"_s);
        // Cancel keeps the change pending and the row in editing, so closing a second time asks
        // again; Yes then saves it.
        dialogs.expectQuestion("Category information has changed\rWould you like to save it?", Answer::Cancel,
                               ui::Buttons::YesNoCancel);
        editor.reject();
        QVERIFY(db::isEditing(editor.list));
        dialogs.expectQuestion(TextMatch::startsWith(u"Category information has changed"_s), Answer::Yes);
        editor.reject();
        QCOMPARE(p.value(u"select expcat from expcat"_s).toString(), u"Rent"_s);
    }
};

// Widgets need a QApplication, which this macro creates when the widgets module is in use. The moc
// output is included below it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(tst_AccountBooks)
#include "tst_accountbooks.moc"
