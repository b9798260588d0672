// Invoice comments picked, stored on the invoice and printed; the comment
// windows; and the invoice commands of the client pages.

#include "billing/commands.h"
#include "billing/commentpanels.h"
#include "billing/invoicecommenteditor.h"
#include "billing/invoicecommentreview.h"
#include "billing/selectinvoicecomment.h"
#include "core/commands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/report/output.h"
#include "platform/report/previewwindow.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Client 7 with invoice 100 (comment 1) and an uninvoiced line, and three
// comments.
class Practice : public testing::ProgramPractice {
public:
    // The rows carry fixed keys that the tests use as literals. Treatment 1 is on invoice 100,
    // while treatment 2, dated a day later, names no invoice and so stays uninvoiced. The prefix
    // 'RP-' and number 100 give the "RP-100" looked for in the printed texts.
    Practice()
        : ProgramPractice({
              u"update config set pracname = 'Riverside Physiotherapy', invoiceprefix = 'RP-'"_s,
              u"insert into patper (accnumber, title, first, surname) values (7, 'Mr', 'Tom', 'Hale')"_s,
              u"insert into invcom (invcomnum, line, descrip) values (1, 'Terms', 'Payable within 30 days')"_s,
              u"insert into invcom (invcomnum, line, descrip) values (2, 'Thanks', 'Thank you for your custom')"_s,
              u"insert into invcom (invcomnum, line, descrip) values (3, 'Overdue', 'This invoice is overdue')"_s,
              u"insert into invoice (invnumber, accnumber, dat_, invcomnum) values (100, 7, current_date, 1)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber, isgrouptreat, "
              "ishealthtreat, iscontracttreat) values (1, 7, current_date, 'Assessment', 40, 100, '0', '0', '0')"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, isgrouptreat, ishealthtreat, "
              "iscontracttreat) values (2, 7, current_date + 1, 'Massage', 30, '0', '0', '0')"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        billing::attachCommands(*mainform);
        makeCurrent(7);
    }

    // Runs a client page command by its handler name, as if the user had chosen it. A missing or
    // unavailable command fails the test here, but the macro returns from this helper only, so the
    // calling test goes on to its next line.
    void run(const QString& handler)
    {
        const Command* command = mainform->command(handler);
        QVERIFY2(command && command->available(), qPrintable(handler));
        // The state is taken at the moment of the run, so rows opened or located by the test
        // beforehand count.
        runCommand(*command, mainform->commandState());
    }

    // The account page's invoices, as showing the page opens them.
    void openInvoices()
    {
        InvoicesOpen = true;
        // Closed before the parameter is set, so that opening runs the query afresh and picks up
        // what the test has just changed, such as a payment date.
        DataModule2->getinvoices.close();
        DataModule2->getinvoices.setParam(u"account"_s, 7);
        DataModule2->getinvoices.open();
    }
};

// Shows the window and lets it open its list, as it does once on the screen.
void showWindow(TSelectInvoiceComment& window)
{
    window.show();
    // Showing returns before the list need be open, so this keeps the event loop turning until it
    // is, and fails if that takes too long.
    QTRY_VERIFY(window.comments.isOpen());
}

// Moves the comment list to the comment with `number`, as the user does.
void pick(TSelectInvoiceComment& window, int number)
{
    // Waits here too, because a driver of a modal window calls this without going through
    // showWindow().
    QTRY_VERIFY(window.comments.isOpen());
    window.comments.locate(u"INVCOMNUM"_s, {number});
    // Moving the dataset is not in itself a choice: the window opens on the current comment with
    // selectionMade() still false. The pick has to be signalled separately.
    window.CommentList->onPicked();
}

// The texts of the document a command shows in the preview window.
QStringList previewedBy(Practice& practice, const QString& handler)
{
    ModalDrivers drivers;
    QStringList printed;
    // The driver is set before the command runs, since a modal window holds up run() until it is
    // closed. The texts are copied while the window still exists. If no preview appears the list
    // stays empty, and the callers' contains() checks fail.
    drivers.on(u"report::PreviewWindow"_s, [&](QDialog& dialog) {
        printed = static_cast<report::PreviewWindow&>(dialog).document().allTexts();
        dialog.reject();
    });
    practice.run(handler);
    return printed;
}

}  // namespace

// Each test body builds its own Practice and counts on its starting rows. For example, one test
// stores comment 3 on invoice 100, and the next still expects to find comment 1 there.
class tst_InvoiceComments : public QObject {
    Q_OBJECT

private slots:
    // The picked column is also the expected SelectedComment, so closing without a pick must give
    // 0 and an empty text. Picking the comment already shown still counts as a choice: current 1
    // and picked 1 must give 1, not 0.
    void selectionWindow_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("picked");  // 0: closed without picking
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("keeps the comment") << 1 << 0 << "Currently selected comment is number 1" << "";
        QTest::newRow("picks another") << 1 << 3 << "Currently selected comment is number 1"
                                       << "This invoice is overdue";
        QTest::newRow("picks the one shown") << 1 << 1 << "Currently selected comment is number 1"
                                             << "Payable within 30 days";
        QTest::newRow("invoice without one") << 0 << 2 << "This invoice does not have an invoice comment"
                                             << "Thank you for your custom";
    }
    void selectionWindow()
    {
        QFETCH(int, current);
        QFETCH(int, picked);
        QFETCH(QString, label);
        QFETCH(QString, text);
        Practice practice;
        ScriptedDialogs dialogs;
        // An invoice without a comment brings up a message as the window opens, so it has to be
        // expected before the window is shown.
        if (current == 0)
            dialogs.expect(BoxKind::Info, "This invoice does not have a comment. Please select the comment you wish to use.");
        TSelectInvoiceComment window;
        window.CurrentComment = current;
        showWindow(window);
        QCOMPARE(window.windowTitle(), u"Invoice Comment selection"_s);
        QCOMPARE(window.CurrentLabel->text(), label);
        if (current)
            QCOMPARE(window.comments.field(u"INVCOMNUM"_s).asInteger(), current);
        QCOMPARE(window.CommentList->panelsHigh(), 5);
        QVERIFY(!window.selectionMade());  // opening on the comment is no choice
        if (picked)
            pick(window, picked);
        // Accepted in every row, even with nothing picked, so the 0 comes from the missing pick
        // and not from a cancelled window.
        window.accept();
        QCOMPARE(window.SelectedComment, picked);
        QCOMPARE(window.SelectedCommentText, text);
        QVERIFY(!window.comments.isOpen());
    }

    void commentDeletedMeanwhile()
    {
        Practice practice;
        TSelectInvoiceComment window;
        window.CurrentComment = 1;
        showWindow(window);
        // Comment 2 is picked before it is deleted, so the list read again after the save has no
        // such row to return to. Comment 1, on which the window opened, is still there.
        pick(window, 2);
        practice.practice.exec(u"delete from invcom where invcomnum = 2"_s);  // at another station
        // Adding a comment saves it and reads the list again.
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Current comment not found");
        window.comments.append();
        window.comments.field(u"LINE"_s).setValue(u"New"_s);
        window.comments.field(u"DESCRIP"_s).setValue(u"A new comment"_s);
        window.Navigator->button(db::NavigatorButton::Post)->click();
        // The message must not cost the user the new comment: it is stored once, and the list is
        // left open.
        QCOMPARE(practice.value(u"select count(*) from invcom where descrip = 'A new comment'"_s).toInt(), 1);
        QVERIFY(window.comments.isOpen());
    }

    void commentPickedStoredAndPrinted()
    {
        Practice practice;
        practice.openInvoices();
        ModalDrivers drivers;
        drivers.on(u"TSelectInvoiceComment"_s, [](QDialog& dialog) {
            auto& window = static_cast<TSelectInvoiceComment&>(dialog);
            QCOMPARE(window.CurrentComment, 1);
            pick(window, 3);
            window.accept();
        });
        ScriptedDialogs dialogs;
        // The question is matched whole, with \r between its lines, so the number and text must
        // both be those of the comment picked in the driver.
        dialogs.expectQuestion("You have selected comment number 3\r\"This invoice is overdue\"\rUpdate invoice settings?",
                               Answer::Yes, ui::Buttons::YesNo);
        practice.run(u"Selectinvoicecomment1Click"_s);
        QCOMPARE(practice.value(u"select invcomnum from invoice where invnumber = 100"_s).toInt(), 3);
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);  // the list is back on it

        // "Preview invoice" prints it at the foot.
        const QStringList printed = previewedBy(practice, u"SpeedButton3Click"_s);
        QVERIFY(printed.contains(u"INVOICE NO: RP-100"_s));
        QVERIFY(printed.contains(u"This invoice is overdue"_s));
    }

    void commentNotStoredWhenRefused()
    {
        Practice practice;
        practice.openInvoices();
        ModalDrivers drivers;
        drivers.on(u"TSelectInvoiceComment"_s, [](QDialog& dialog) {
            // The window itself is accepted with a pick, so only the answer No to the question
            // that follows keeps comment 1 on the invoice.
            pick(static_cast<TSelectInvoiceComment&>(dialog), 2);
            dialog.accept();
        });
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(kxtest::TextMatch::startsWith("You have selected comment number 2"), Answer::No);
        practice.run(u"Selectinvoicecomment1Click"_s);
        QCOMPARE(practice.value(u"select invcomnum from invoice where invnumber = 100"_s).toInt(), 1);
    }

    void eventsPageCommands_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("flags");  // update of the line before the command
        QTest::addColumn<QString>("message");
        QTest::newRow("comment of an uninvoiced line") << "SpeedButton25Click" << 2 << "" << "This treatment is uninvoiced";
        QTest::newRow("preview of an uninvoiced line") << "ToolButton4Click" << 2 << ""
                                                       << "Sorry, this treatment has not been invoiced";
        QTest::newRow("group line") << "ToolButton4Click" << 1 << "isgrouptreat = '1'"
                                    << "Please preview Group invoices from the Groups page";
        QTest::newRow("contract line") << "PrintinvoiceClick" << 1 << "iscontracttreat = '1'"
                                       << "Please preview Contract invoices from the Contracts page";
    }
    void eventsPageCommands()
    {
        QFETCH(QString, handler);
        QFETCH(int, line);
        QFETCH(QString, flags);
        QFETCH(QString, message);
        Practice practice;
        // Flags are set before the lines are opened, so the command sees them in the current row.
        // The update names treatment 1, the line both flagged rows use.
        if (!flags.isEmpty())
            practice.practice.exec(u"update pattreat set "_s + flags + u" where treatnum = 1"_s);
        db::Query& lines = Datamodule3->treatmentquery;
        lines.close();
        lines.setParam(u"account"_s, 7);
        lines.open();
        QVERIFY(lines.locate(u"TREATNUM"_s, {line}));
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, message);
        practice.run(handler);
    }

    void eventsPagePrintsTheLinesInvoice()
    {
        Practice practice;
        db::Query& lines = Datamodule3->treatmentquery;
        lines.close();
        lines.setParam(u"account"_s, 7);
        lines.open();
        QVERIFY(lines.locate(u"TREATNUM"_s, {1}));
        QStringList printed;
        // Takes the document in place of printing it, and keeps the earlier handler to put back.
        const report::PrintHandler previous = report::setPrintHandler(
            [&](const report::Document& document, const QString&) { printed = document.allTexts(); });
        practice.run(u"PrintinvoiceClick"_s);
        // Restored before the checks, because a failing check leaves the function at once. The
        // handler would then outlive the local list it writes to.
        report::setPrintHandler(previous);
        QVERIFY(printed.contains(u"INVOICE NO: RP-100"_s));
        QVERIFY(printed.contains(u"Assessment"_s));
    }

    void duplicateOfAPaidInvoice()
    {
        Practice practice;
        practice.practice.exec(u"update invoice set datepaid = current_date where invnumber = 100"_s);
        // Opened after the payment date is set, so the list holds the paid invoice. One command
        // must still show it as an invoice, while the other, which shows an unpaid one as an
        // invoice, now gives a receipt.
        practice.openInvoices();
        QVERIFY(previewedBy(practice, u"SpeedButton11Click"_s).contains(u"INVOICE NO: RP-100"_s));
        QVERIFY(previewedBy(practice, u"SpeedButton3Click"_s).contains(u"Receipt for invoice RP-100"_s));
    }

    void editorSavesTextOnly()
    {
        Practice practice;
        TfrmInvoiceCommentEditor editor;
        editor.show();
        QCOMPARE(editor.windowTitle(), u"Invoice Comments Editor"_s);
        QCOMPARE(editor.CommentList->panelsHigh(), 6);
        QCOMPARE(editor.comments.recordCount(), 3);
        QCOMPARE(editor.CommentList->model()->rowCount(), 3);  // every comment has its panel
        editor.comments.append();
        editor.DBMemo1->setPlainText(u"Please quote your account number"_s);
        editor.DBNavigator1->button(db::NavigatorButton::Post)->click();
        // The condition on line shows that a comment added here gets its text but no short name.
        QCOMPARE(practice.value(u"select count(*) from invcom where descrip = 'Please quote your account number' "
                                "and line is null"_s).toInt(), 1);
        QCOMPARE(editor.comments.recordCount(), 4);  // the list was read again
        editor.comments.locate(u"INVCOMNUM"_s, {2});
        editor.DBMemo1->setPlainText(u"Thank you"_s);
        editor.DBNavigator1->button(db::NavigatorButton::Post)->click();
        QCOMPARE(practice.value(u"select descrip from invcom where invcomnum = 2"_s).toString(), u"Thank you"_s);
        QCOMPARE(editor.comments.field(u"INVCOMNUM"_s).asInteger(), 2);  // and is back on the comment
    }

    void editorFromTheTablesMenu()
    {
        Practice practice;
        ModalDrivers drivers;
        drivers.on(u"TfrmInvoiceCommentEditor"_s, [](QDialog& dialog) { dialog.reject(); });
        practice.run(u"InvoiceCommentEditor1Click"_s);
        QCOMPARE(drivers.shown(), QStringList{u"TfrmInvoiceCommentEditor"_s});
    }

    void reviewPanelSavesAndStays()
    {
        Practice practice;
        QWidget owner;
        // Declared before the query that uses it, so it is destroyed after that query.
        db::Transaction transaction(DataModule2->IBDatabase1);
        db::Query list(DataModule2->IBDatabase1, &transaction);
        list.setSQL(u"select * from invcom order by invcomnum"_s);
        // OLD_INVCOMNUM stands for the key as the row was read, so the update finds the row being
        // edited; only the text is written.
        list.setModifySQL(u"update invcom set descrip = :DESCRIP where invcomnum = :OLD_INVCOMNUM"_s);
        list.open();
        list.locate(u"INVCOMNUM"_s, {2});
        // Made with new because the panel is expected to delete itself when closed, which an
        // object on the stack must not do.
        auto* review = new TInvoiceCommentReview(&owner);
        review->setDataset(&list);
        review->showOver(&owner);
        review->DBMemo1->setPlainText(u"Many thanks"_s);
        review->DBNavigator1->button(db::NavigatorButton::Post)->click();
        QCOMPARE(practice.value(u"select descrip from invcom where invcomnum = 2"_s).toString(), u"Many thanks"_s);
        QVERIFY(list.isOpen());
        QCOMPARE(list.field(u"INVCOMNUM"_s).asInteger(), 2);
        QPointer<TInvoiceCommentReview> gone(review);
        review->close();
        // Deferred deletion normally waits for the event loop, which does not run here, so the
        // pending event is delivered by hand. The guarded pointer then turns null if the panel is
        // really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
    }
};

// Creates a full widget application, which the windows shown by these tests need. The moc output
// is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_InvoiceComments)
#include "tst_invoicecomments.moc"
