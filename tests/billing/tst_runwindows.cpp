// The invoice runs' windows and the account screens as the user works them:
// the wizard's refusals, a private run made, printed and taken back, a
// printer failing half-way, the group run window, individual group
// invoicing from the Groups page, a group invoice paid and unpaid on its
// account screen, and the contracts manager's monthly invoices.

#include "billing/accountscreen.h"
#include "billing/add_payment.h"
#include "billing/addcontract.h"
#include "billing/contractinvoice.h"
#include "billing/commands.h"
#include "billing/grouppiggybank.h"
#include "billing/individualgroupinvoices.h"
#include "billing/invrun.h"
#include "billing/showinvoices.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/report/output.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

const QString RunComplete =
    u"Invoice Run complete, please press the \"Delete Invoices\" button\rif you wish to remove the created invoices"_s;

// Clients 10 (private), 11 (private and health company) and 12 (private),
// group 500 with members 20 and 21, contracts 2 and 3; treatments in March
// 2025; one payment method.
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              u"update config set pracname = 'Riverside', invoiceprefix = 'RP-'"_s,
              u"insert into methodpy (methodpay) values ('Cash')"_s,
              u"insert into healthco (comnumber, name) values (3, 'Wellcare')"_s,
              u"insert into patper (accnumber, title, first, surname) values (10, 'Ms', 'Ann', 'Ash')"_s,
              u"insert into patper (accnumber, title, first, surname, comnumber) values (11, 'Mr', 'Ben', 'Birch', 3)"_s,
              u"insert into patper (accnumber, title, first, surname) values (12, 'Ms', 'Cat', 'Cole')"_s,
              u"insert into group_ (accnumber, name, add1) values (500, 'Back Class', 'Hall Road')"_s,
              u"insert into patper (accnumber, first, surname, groupaccnu) values (20, 'Dan', 'Dale', 500)"_s,
              u"insert into patper (accnumber, first, surname, groupaccnu) values (21, 'Eve', 'Elm', 500)"_s,
              u"insert into contracts (contractnum, name, monthlyamount, includeinbilling) values (2, 'Council', 100, '1')"_s,
              u"insert into contracts (contractnum, name, monthlyamount, includeinbilling) values (3, 'Works', 50, '0')"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge) values (1, 10, '2025-03-03', 'Massage', 40)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge) values (2, 11, '2025-03-04', 'Massage', 35)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, ishealthtreat) "
              "values (3, 11, '2025-03-05', 'Assessment', 55, '1')"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge) values (4, 12, '2025-03-06', 'Massage', 45)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, isgrouptreat) "
              "values (5, 20, '2025-03-07', 'Class', 20, '1')"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, isgrouptreat) "
              "values (6, 21, '2025-03-07', 'Class', 25.5, '1')"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        billing::attachCommands(*mainform);
        previousPrint_ = report::setPrintHandler([this](const report::Document& document, const QString&) {
            if (failPrintingAt > 0 && printed.size() + 1 == failPrintingAt)
                throw report::Error(u"The printer is out of paper."_s);
            printed << document.title;
        });
    }
    ~Practice() { report::setPrintHandler(previousPrint_); }

    void run(const QString& handler)
    {
        const Command* command = mainform->command(handler);
        QVERIFY2(command && command->available(), qPrintable(handler));
        runCommand(*command, mainform->commandState());
    }
    int count(const QString& sql) { return value(sql).toInt(); }
    // The wizard over March 2025.
    void chooseMarch(TInvRun& wizard)
    {
        wizard.DateFrom->setDate(QDate(2025, 3, 1));
        wizard.DateTo->setDate(QDate(2025, 3, 31));
    }

    QStringList printed;
    int failPrintingAt = 0;  // the print that fails (1 for the first); 0: none

private:
    report::PrintHandler previousPrint_;
};

// Selects the rows of the run window's grid.
void selectRows(TRunWindow& window, const QList<int>& rows)
{
    QCoreApplication::processEvents();  // the grid catches up with the rows read
    QItemSelectionModel& selection = *window.InvoiceGrid->view().selectionModel();
    selection.clearSelection();
    for (int row : rows)
        selection.select(window.InvoiceGrid->view().model()->index(row, 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

class tst_RunWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // A period that ends before it starts, or holds nothing to invoice,
    // opens no run window.
    void wizardRefusesEmptyAndBackwardPeriods()
    {
        Practice p;
        ScriptedDialogs dialogs;
        ModalDrivers drivers;  // a run window opening would fail the test
        TInvRun wizard(mainform);
        wizard.DateFrom->setDate(QDate(2025, 3, 31));
        wizard.DateTo->setDate(QDate(2025, 3, 1));
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(u"The period ends before it starts."_s));
        wizard.DisplaySelectionsClick();
        wizard.DateFrom->setDate(QDate(2025, 4, 1));
        wizard.DateTo->setDate(QDate(2025, 4, 30));
        dialogs.expect(BoxKind::Info, "There are no outstanding treatments for this period");
        wizard.DisplaySelectionsClick();
        wizard.GroupClients->setChecked(true);
        dialogs.expect(BoxKind::Info, "There are no outstanding treatments for this period");
        wizard.DisplaySelectionsClick();
        QVERIFY(drivers.shown().isEmpty());
    }

    // From the side bar: the selected rows' invoices, then the rest, each
    // printed twice; then the day's invoices taken back.
    void privateRunMadePrintedAndTakenBack()
    {
        Practice p;
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(u"TInvRun"_s, [&](QDialog& dialog) {
            auto& wizard = static_cast<TInvRun&>(dialog);
            p.chooseMarch(wizard);
            QVERIFY(wizard.ToPrinter->isChecked());
            wizard.DisplaySelectionsClick();
            dialog.reject();
        });
        drivers.on(u"TShowInvoices"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TRunWindow&>(dialog);
            window.RunDate->setDate(QDate(2025, 4, 1));
            window.Copies->setValue(2);
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 4);  // Ann, Cat, Ben private; Ben health last
            selectRows(window, {0, 3});
            window.CreateSelectedOnly(true);
            QCOMPARE(p.count(u"select count(*) from invoice"_s), 2);
            QCOMPARE(p.printed.size(), 4);
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 2);

            dialogs.expect(BoxKind::Info, RunComplete);
            window.CreateAll(true);
            QCOMPARE(p.count(u"select count(*) from invoice where dat_ = '2025-04-01'"_s), 4);
            QCOMPARE(p.count(u"select count(*) from invoice where ishealthinv = '1' and accnumber = 11"_s), 1);
            QCOMPARE(p.printed.size(), 8);
            QCOMPARE(window.CreatedInvoices.size(), 2);
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 0);

            dialogs.expectQuestion(u"Are you sure you wish to remove invoices dated 01/04/2025?"_s, Answer::Yes);
            window.DeleteInvoices();
            QCOMPARE(p.count(u"select count(*) from invoice"_s), 0);
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 4);
            dialog.reject();
        });
        p.run(u"InvoiceRunClick"_s);
        QCOMPARE(drivers.shown(), (QStringList{u"TInvRun"_s, u"TShowInvoices"_s}));
    }

    // The printer fails on the second invoice: the two made are kept and
    // counted, the run says where it stopped, and the rest is not invoiced.
    void printerFailingHalfWay()
    {
        Practice p;
        p.failPrintingAt = 2;
        ScriptedDialogs dialogs;
        TInvRun wizard(mainform);
        p.chooseMarch(wizard);
        ModalDrivers drivers;
        drivers.on(u"TShowInvoices"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TRunWindow&>(dialog);
            dialogs.expect(BoxKind::Warning, "The printer is out of paper.");
            dialogs.expect(BoxKind::Warning, TextMatch::startsWith(u"Printing failed at invoice "_s));
            window.CreateAll(true);
            QCOMPARE(window.CreatedInvoices.size(), 2);
            QVERIFY(dialogs.boxes().last().text.contains(u"The 2 invoices made so far are kept"_s));
            QVERIFY(dialogs.boxes().last().text.contains(u"2 accounts were not invoiced"_s));
            dialog.reject();
        });
        wizard.DisplaySelectionsClick();
        QCOMPARE(p.count(u"select count(*) from invoice"_s), 2);
        QCOMPARE(p.count(u"select count(*) from pattreat where invnumber is null and isgrouptreat = '0'"_s), 2);
    }

    // The group run: "Create selected invoice only" says it is complete
    // only once it is; "Delete Invoices" shows the group's row again.
    void groupRunWindow()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TInvRun wizard(mainform);
        p.chooseMarch(wizard);
        wizard.GroupClients->setChecked(true);
        wizard.ToScreen->setChecked(true);
        ModalDrivers drivers;
        drivers.on(u"TGroupShowInvoices"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TRunWindow&>(dialog);
            window.RunDate->setDate(QDate(2025, 4, 1));
            // Invoiced meanwhile at another station: nothing made, no "complete".
            p.practice.exec(u"update pattreat set invnumber = 0 where isgrouptreat = '1'"_s);
            window.CreateSelectedOnly(false);
            QCOMPARE(p.count(u"select count(*) from invoice"_s), 0);
            p.practice.exec(u"update pattreat set invnumber = null where invnumber = 0"_s);
            window.RefreshGrids();

            dialogs.expect(BoxKind::Info, TextMatch::startsWith(u"Group Invoice Run complete"_s));
            window.CreateSelectedOnly(false);
            QCOMPARE(p.value(u"select invoicetotal from invoice where accnumber = 500 and isgroupinv = '1'"_s).toDouble(),
                     45.5);
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 0);
            dialogs.expectQuestion(u"Are you sure you wish to remove ALL invoices dated 01/04/2025?"_s, Answer::Yes);
            window.DeleteInvoices();
            QCOMPARE(window.InvoiceGrid->dataset()->recordCount(), 1);
            dialog.reject();
        });
        wizard.DisplaySelectionsClick();
    }

    // From the Groups page: both members selected make two group invoices,
    // each printed and each with one member's lines. When the printer fails
    // on the first, that invoice is kept and counted, the window says where
    // it stopped, and the other member is not invoiced.
    void individualGroupInvoicing_data()
    {
        QTest::addColumn<int>("failPrintingAt");
        QTest::addColumn<int>("made");
        QTest::addColumn<QString>("value");
        QTest::newRow("all printed") << 0 << 2 << u"£45.50"_s;
        QTest::newRow("the printer fails on the first") << 1 << 1 << u"£20.00"_s;
    }
    void individualGroupInvoicing()
    {
        QFETCH(int, failPrintingAt);
        QFETCH(int, made);
        QFETCH(QString, value);
        Practice p;
        p.failPrintingAt = failPrintingAt;
        const bool stops = failPrintingAt > 0;
        ScriptedDialogs dialogs;
        mainform->PageControl1->setCurrentIndex(Tmainform::GroupsPage);
        QVERIFY(DataModule2->GetGroups.locate(u"ACCNUMBER"_s, {500}));
        mainform->GroupDate->setDate(QDate(2025, 3, 31));
        ModalDrivers drivers;
        drivers.on(u"TfrmIndividualGroupInvoices"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TfrmIndividualGroupInvoices&>(dialog);
            QTableView& view = window.MembersGrid->view();
            view.selectAll();
            if (stops) {
                dialogs.expect(BoxKind::Warning, "The printer is out of paper.");
                dialogs.expect(BoxKind::Warning, TextMatch::startsWith(u"Printing failed at invoice "_s));
            }
            dialogs.expect(BoxKind::Info, u"%1 invoices created successfully. Total value = %2"_s.arg(made).arg(value));
            window.InvoiceAndPrintClick();
            QCOMPARE(p.printed.size(), stops ? 0 : 2);
            if (stops) {
                const QString stopped = dialogs.boxes()[1].text;
                const int invoice = p.count(u"select invnumber from invoice where accnumber = 500"_s);
                QVERIFY2(stopped.startsWith(u"Printing failed at invoice %1 (account 20 Dan Dale)"_s.arg(invoice)),
                         qPrintable(stopped));
                QVERIFY(stopped.contains(u"The 1 invoices made so far are kept"_s));
                QVERIFY(stopped.contains(u"1 accounts were not invoiced"_s));
            }
            QCOMPARE(window.members.recordCount(), 2 - made);  // the members left to invoice
            dialog.reject();
        });
        p.run(u"ToolButton31Click"_s);
        QCOMPARE(p.count(u"select count(*) from invoice where accnumber = 500 and isgroupinv = '1'"_s), made);
        QCOMPARE(p.count(u"select count(distinct invnumber) from pattreat where isgrouptreat = '1'"_s), made);
    }

    // A group invoice paid through its account screen (one transaction with
    // its mark), then unpaid after the question.
    void groupPaymentAndUnpayOnTheAccountScreen()
    {
        Practice p;
        p.practice.exec(u"insert into invoice (invnumber, accnumber, dat_, isgroupinv) values (900, 500, '2025-04-01', '1')"_s);
        p.practice.exec(u"update pattreat set invnumber = 900 where isgrouptreat = '1'"_s);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        mainform->PageControl1->setCurrentIndex(Tmainform::GroupsPage);
        QVERIFY(DataModule2->GetGroups.locate(u"ACCNUMBER"_s, {500}));
        drivers.on(u"TAddGroupPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            QCOMPARE(window.InvoiceTotal(), Money::fromDouble(45.5));
            window.AmountEdit->setText(u"45.50"_s);
            window.MethodCombo->setCurrentIndex(window.MethodCombo->findText(u"Cash"_s));
            window.JustPay->click();
        });
        drivers.on(u"TGroupAccounts"_s, [&](QDialog& dialog) {
            auto& screen = static_cast<TGroupAccounts&>(dialog);
            QVERIFY(screen.invoices.locate(u"INVNUMBER"_s, {900}));
            screen.OptionsClick(0);
            QCOMPARE(p.value(u"select datepaid from invoice where invnumber = 900"_s).toDate(), QDate::currentDate());
            QCOMPARE(screen.payments.recordCount(), 1);
            QCOMPARE(screen.invoices.field(u"INVNUMBER"_s).asInteger(), 900);
            dialogs.expect(BoxKind::Info, "Invoice 900 is already paid");
            screen.OptionsClick(0);

            dialogs.expectQuestion(TextMatch::startsWith(u"You have selected to unpay this invoice\r"_s), Answer::Yes);
            screen.OptionsClick(1);
            QVERIFY(p.value(u"select datepaid from invoice where invnumber = 900"_s).isNull());
            QCOMPARE(screen.payments.recordCount(), 0);
            QVERIFY(!screen.PaymentNavigator->button(db::NavigatorButton::Delete)->isVisible());
            dialog.accept();
        });
        p.run(u"piggyClick"_s);
        QCOMPARE(p.count(u"select count(*) from payment"_s), 0);
    }

    // The contracts manager: a date first; every contract marked for billing
    // invoiced and counted once committed; one the database refuses is told
    // and skipped; an excluded contract asks before any number is drawn.
    void contractsManager()
    {
        Practice p;
        p.practice.exec(u"insert into contracts (contractnum, name, monthlyamount, includeinbilling) values (4, 'Refused', 70, '1')"_s);
        p.practice.exec(u"create exception REFUSED 'Refused by the test'"_s);
        p.practice.exec(u"create trigger REFUSE_CONTRACT for INVOICE before insert as begin if (new.ACCNUMBER = 4) then "
                        "exception REFUSED; end"_s);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(u"TfrmAddContract"_s, [&](QDialog& dialog) {
            auto& manager = static_cast<TfrmAddContract&>(dialog);
            dialogs.expect(BoxKind::Info, "Please enter a date to invoice the treatments up to");
            manager.InvoiceAllClick();
            manager.InvoiceUpTo->setDate(QDate(2025, 3, 31));
            manager.InvoiceUpToChange(QDate(2025, 3, 31));
            dialogs.expectQuestion(u"Raise invoices for all contracts marked for billing?"_s, Answer::Yes);
            dialogs.expectQuestion(u"After creating invoices do you wish Kestrix to print them?"_s, Answer::Yes);
            dialogs.expect(BoxKind::Info, TextMatch::any());  // the database's refusal
            dialogs.expect(BoxKind::Info, "1 invoices created. Value = £100.00");
            manager.InvoiceAllClick();
            QCOMPARE(p.printed.size(), 1);

            QVERIFY(Datamodule3->contracts.locate(u"CONTRACTNUM"_s, {3}));
            const qint64 numbers = p.value(u"select gen_id(invoice_num, 0) from rdb$database"_s).toLongLong();
            dialogs.expectQuestion(u"Raise invoice for Works for £50.00"_s, Answer::Yes);
            dialogs.expectQuestion(u"Works is marked as \"not included\" - Proceed anyway?"_s, Answer::No);
            manager.InvoiceSelectedClick();
            QCOMPARE(p.value(u"select gen_id(invoice_num, 0) from rdb$database"_s).toLongLong(), numbers);
            dialog.reject();
        });
        p.run(u"Addeditcontracts1Click"_s);
        QCOMPARE(p.count(u"select count(*) from invoice where iscontractinv = '1'"_s), 1);
        QCOMPARE(p.value(u"select contractdate from config"_s).toDate(), QDate(2025, 3, 31));
    }

    // The manager bills the contracts as they stand, not as the main window
    // read them at login: it reads them when it opens and again before
    // "Invoice And Print All". A contract invoiced for this month already is
    // named and billed again only when the user says so, No being the default.
    void contractsBilledAsTheyStandOncePerMonth()
    {
        Practice p;
        // At another station after login: Council out of billing, Works in at a new amount.
        p.practice.exec(u"update contracts set includeinbilling = '0' where contractnum = 2"_s);
        p.practice.exec(u"update contracts set includeinbilling = '1', monthlyamount = 75.4 where contractnum = 3"_s);
        const auto invoicedAgain = [&p](const QString& name) {
            const int last = p.count(u"select max(invnumber) from invoice"_s);
            return u"%1 has already been invoiced for %2 (invoice %3).\rInvoice it again?"_s.arg(
                name, invoice::monthAndYear(QDate::currentDate()), QString::number(last));
        };
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(u"TfrmAddContract"_s, [&](QDialog& dialog) {
            auto& manager = static_cast<TfrmAddContract&>(dialog);
            manager.InvoiceUpTo->setDate(QDate(2025, 3, 31));
            QVERIFY(Datamodule3->contracts.locate(u"CONTRACTNUM"_s, {3}));
            dialogs.expectQuestion(u"Raise invoice for Works for £75.40"_s, Answer::Yes);
            dialogs.expectQuestion(TextMatch::startsWith(u"Print invoice "_s), Answer::No);
            manager.InvoiceSelectedClick();

            // Council back in billing at another station while the manager is open.
            p.practice.exec(u"update contracts set includeinbilling = '1', monthlyamount = 99.99 where contractnum = 2"_s);
            dialogs.expectQuestion(u"Raise invoices for all contracts marked for billing?"_s, Answer::Yes);
            dialogs.expectQuestion(u"After creating invoices do you wish Kestrix to print them?"_s, Answer::No);
            dialogs.expectQuestion(invoicedAgain(u"Works"_s), Answer::No);
            dialogs.expect(BoxKind::Info, "1 invoices created. Value = £99.99");
            manager.InvoiceAllClick();
            QCOMPARE(dialogs.boxes()[dialogs.boxes().size() - 2].defaultAnswer, Answer::No);

            // Pressed again: both are named; Yes bills Council again, No keeps Works once.
            dialogs.expectQuestion(u"Raise invoices for all contracts marked for billing?"_s, Answer::Yes);
            dialogs.expectQuestion(u"After creating invoices do you wish Kestrix to print them?"_s, Answer::No);
            dialogs.expectQuestion(invoicedAgain(u"Council"_s), Answer::Yes);
            dialogs.expectQuestion(TextMatch::startsWith(u"Works has already been invoiced for "_s), Answer::No);
            dialogs.expect(BoxKind::Info, "1 invoices created. Value = £99.99");
            manager.InvoiceAllClick();

            // The selected contract is asked about the same way.
            QVERIFY(Datamodule3->contracts.locate(u"CONTRACTNUM"_s, {3}));
            dialogs.expectQuestion(u"Raise invoice for Works for £75.40"_s, Answer::Yes);
            dialogs.expectQuestion(TextMatch::startsWith(u"Works has already been invoiced for "_s), Answer::No);
            manager.InvoiceSelectedClick();
            dialog.reject();
        });
        p.run(u"Addeditcontracts1Click"_s);
        QCOMPARE(p.value(u"select list(accnumber || ':' || cast(contractamount as numeric(10,2)), ' ') from "
                         "(select accnumber, contractamount from invoice where iscontractinv = '1' order by invnumber)"_s)
                     .toString(),
                 u"3:75.40 2:99.99 2:99.99"_s);
    }
};

QTEST_MAIN(tst_RunWindows)
#include "tst_runwindows.moc"
