// Getting paid as the user works it: the financial side bar's and the
// account page's commands open their windows; the reminders window fetches,
// prints and records; the re-print list sends each invoice to its own
// document; the invoice summary asks for a choice before it prints.

#include "billing/commands.h"
#include "billing/invoicereprint.h"
#include "billing/invrem.h"
#include "billing/patienttreeinvrun.h"
#include "billing/reprintinvoices.h"
#include "billing/selectinvoices.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/report/output.h"
#include "platform/report/previewwindow.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Ann (account 1) owes invoice 101 (40 days old) and paid 102; contract 1,
// County Council, owes 401 (20 days old) and paid 20 on it; one invoice
// comment.
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              u"update config set pracname = 'Riverside', invoiceprefix = 'RP-'"_s,
              u"insert into patper (accnumber, title, first, surname, add1) values (1, 'Ms', 'Ann', 'Ash', 'Ann House')"_s,
              u"insert into contracts (contractnum, name, add1) values (1, 'County Council', 'Guildhall')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (101, 1, current_date - 40)"_s,
              u"insert into pattreat (treatnum, accnumber, invnumber, dat_, line, charge) "
              "values (1, 1, 101, current_date - 41, 'Massage', 40)"_s,
              u"insert into invoice (invnumber, accnumber, dat_, datepaid, partpaid) "
              "values (102, 1, current_date - 40, current_date, 30)"_s,
              u"insert into pattreat (treatnum, accnumber, invnumber, dat_, line, charge) "
              "values (2, 1, 102, current_date - 41, 'Massage', 30)"_s,
              u"insert into invoice (invnumber, accnumber, dat_, iscontractinv, contractamount) "
              "values (401, 1, current_date - 20, '1', 100)"_s,
              u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount) "
              "values (1, 1, 401, current_date, 20)"_s,
              u"insert into invcom (invcomnum, descrip) values (7, 'Please pay now')"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        billing::attachCommands(*mainform);
        previousPrint_ = report::setPrintHandler(
            [this](const report::Document& document, const QString&) { printed << document.title; });
    }
    ~Practice() { report::setPrintHandler(previousPrint_); }

    void run(const QString& handler)
    {
        const Command* command = mainform->command(handler);
        QVERIFY2(command && command->available(), qPrintable(handler));
        runCommand(*command, mainform->commandState());
    }

    QStringList printed;

private:
    report::PrintHandler previousPrint_;
};

void selectRows(grid::DataGrid& grid, const QList<int>& rows)
{
    QCoreApplication::processEvents();
    QItemSelectionModel& selection = *grid.view().selectionModel();
    selection.clearSelection();
    for (int row : rows)
        selection.select(grid.view().model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

class tst_GettingPaidWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // Each command opens its window or previews its report; the account
    // page's need a current client.
    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("shows");  // a text the window or preview shows
        QTest::newRow("reminders") << u"InvoiceRemindersClick"_s << u"TInvoicereminders"_s << QString();
        QTest::newRow("re-print") << u"ReprintInvoicesClick"_s << u"TfrmInvoiceReprint"_s << QString();
        QTest::newRow("private debtors") << u"PrivateAgedDebtorsClick"_s << u"report::PreviewWindow"_s
                                         << u"Private Aged Debtors Report"_s;
        QTest::newRow("health debtors") << u"AgedHealthCoDebtsClick"_s << u"report::PreviewWindow"_s
                                        << u"Health Company Aged Debtors"_s;
        QTest::newRow("group debtors") << u"GroupAgedDebtorsClick"_s << u"report::PreviewWindow"_s
                                       << u"Group Aged Debtors Report"_s;
        QTest::newRow("statement") << u"AccountStatementClick"_s << u"report::PreviewWindow"_s << u"Ms A. Ash"_s;
        QTest::newRow("summary") << u"InvoiceSummaryClick"_s << u"TInvoiceSummary"_s << QString();
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, handler);
        QFETCH(QString, window);
        QFETCH(QString, shows);
        Practice p;
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        QString text;
        drivers.on(window, [&](QDialog& dialog) {
            if (auto* preview = qobject_cast<report::PreviewWindow*>(&dialog))
                text = preview->document().allTexts().join(u'|');
            dialog.reject();
        });
        const bool forClient = handler == u"AccountStatementClick"_s || handler == u"InvoiceSummaryClick"_s;
        if (forClient) {
            dialogs.expect(BoxKind::Info, "Please search for a patient");
            p.run(handler);
            QVERIFY(drivers.shown().isEmpty());
            p.makeCurrent(1);
        }
        if (handler == u"AccountStatementClick"_s)
            dialogs.expectQuestion(u"Print treatments on report?"_s, Answer::No);
        p.run(handler);
        QCOMPARE(drivers.shown(), QStringList{window});
        QVERIFY2(text.contains(shows), qPrintable(text));
    }

    // The client account page of the client who shares the contract's
    // number shows the client's invoices and payments, not the contract's.
    void accountPageLeavesTheContractOut()
    {
        Practice p;
        p.makeCurrent(1);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        QCOMPARE(DataModule2->getinvoices.recordCount(), 2);
        QVERIFY(!DataModule2->getinvoices.locate(u"INVNUMBER"_s, {401}));
        QCOMPARE(DataModule2->getpayments.recordCount(), 0);
    }

    // Fetched over 0 to 60 days: Ann's invoice and the contract's, not the
    // paid one. No row selected prints nothing; "Print All" to the printer
    // prints a letter for each and records the comment on each; "Details"
    // of the contract's shows the contract.
    void remindersWindow()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TInvoicereminders window(mainform);
        window.SpinEdit2->setValue(60);
        window.FetchClick();
        QCOMPARE(window.invoicelist.recordCount(), 2);
        selectRows(*window.InvoiceGrid, {});
        window.PrintSelectedClick();
        QVERIFY(p.printed.isEmpty());

        window.ToPrinter->setChecked(true);
        window.PrintAllClick();
        QCOMPARE(p.printed, (QStringList{u"Reminder RP-101"_s, u"Reminder RP-401"_s}));
        QCOMPARE(p.value(u"select count(*) from invoice where invcomnum = 7"_s).toInt(), 2);

        window.invoicelist.last();
        window.DetailsClick();
        auto* tree = window.findChild<TInvRunPatTree*>();
        QVERIFY(tree);
        QCOMPARE(tree->TreeView1->topLevelItem(0)->text(0), u"County Council"_s);
        QCOMPARE(tree->TreeView1->topLevelItem(0)->child(0)->text(0), u"Guildhall"_s);
        tree->close();
    }

    // "Reprint All" sends each invoice of the range to its own document: the
    // contract's to the contract invoice, the paid one as a receipt.
    void reprintList()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TfrmReprintInvoices list(mainform);
        list.ReprintFrom = QDate::currentDate().addDays(-60);
        list.ReprintTo = QDate::currentDate();
        list.FormActivate();
        QCOMPARE(list.IBQuery1.recordCount(), 3);
        list.ReprintAllClick();
        QCOMPARE(p.printed, (QStringList{u"Invoice RP-101"_s, u"Receipt for invoice RP-102"_s,
                                          u"Contract invoice RP-401"_s}));
        QVERIFY(!list.CancelRun->isEnabled());

        p.printed.clear();
        selectRows(*list.InvoiceGrid, {2});
        list.ReprintSelectedClick();
        QCOMPARE(p.printed, QStringList{u"Contract invoice RP-401"_s});
    }

    // The summary wants a choice; "Select all" chooses every invoice of the
    // client's own (not the contract's that shares the number).
    void summaryChooser()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TInvoiceSummary chooser(mainform);
        chooser.SummaryAccount = 1;
        chooser.FormActivate();
        QCOMPARE(chooser.IBQuery1.recordCount(), 2);
        selectRows(*chooser.InvoiceGrid, {});
        dialogs.expect(BoxKind::Info, "Please select the invoices to put on the summary");
        chooser.ShowSummary(report::Destination::Printer);
        QVERIFY(p.printed.isEmpty());
        QCoreApplication::processEvents();
        chooser.SelectAll->setChecked(true);
        QCOMPARE(chooser.SummaryInvoiceList(), (QList<int>{101, 102}));
        chooser.ShowSummary(report::Destination::Printer);
        QCOMPARE(p.printed, QStringList{u"Selected Invoice Summary"_s});
    }
};

QTEST_MAIN(tst_GettingPaidWindows)
#include "tst_gettingpaidwindows.moc"
