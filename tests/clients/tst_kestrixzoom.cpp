// The zoom window borrowing the main window's events and account pages and
// giving them back.

#include "clients/commands.h"
#include "clients/kestrixzoom.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QTabWidget>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;

namespace {

// Client 1 owns invoice 100 with one treatment of 40 on it. The zoom test reads the number 100
// back from getinvoices, so both places must change together.
const QStringList Seed = {
    "insert into patper (accnumber, first, surname) values (1, 'Jane', 'Smith')",
    "insert into invoice (invnumber, accnumber, dat_) values (100, 1, current_date)",
    "insert into pattreat (treatnum, accnumber, dat_, charge, invnumber) values (1, 1, current_date, 40, 100)",
};

// The titles come in tab order, so comparing two such lists checks the number, order and captions
// of the pages at once.
QStringList tabTitles(QTabWidget* tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

}  // namespace

class TestKestrixZoom : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::ProgramPractice> practice_;

private slots:
    void init()
    {
        // The practice is built before mainform is dereferenced. QtTest calls init() and cleanup()
        // around each data row, so no row sees the page moves of the one before.
        practice_ = std::make_unique<testing::ProgramPractice>(Seed);
        clients::attachCommands(*mainform);
        practice_->makeCurrent(1);
    }
    void cleanup() { practice_.reset(); }

    void zoomBorrowsThePagesAndGivesThemBack_data()
    {
        QTest::addColumn<bool>("account");
        QTest::newRow("events zoom") << false;
        QTest::newRow("account zoom") << true;
    }
    void zoomBorrowsThePagesAndGivesThemBack()
    {
        QFETCH(bool, account);
        QTabWidget* main = mainform->PageControl1;
        // Titles and page pointers are taken before the button is pressed. Comparing the pointers
        // afterwards shows that the very same widgets came back to their old positions, not just
        // pages with equal captions.
        const QStringList mainTitles = tabTitles(main);
        QWidget* events = main->widget(Tmainform::EventsPage);
        QWidget* accountPage = main->widget(Tmainform::AccountPage);
        QAction* pressed = account ? mainform->ZoomAccountButton : mainform->ZoomEventsButton;
        QVERIFY(pressed->isEnabled());

        ModalDrivers drivers;
        // This runs while the zoom is open. The cast relies on the driver being registered under
        // the name of that class.
        drivers.on(QStringLiteral("TfrmKestrixZoom"), [&](QDialog& d) {
            auto& zoom = static_cast<TfrmKestrixZoom&>(d);
            QCOMPARE(mainform->ZoomWindow, &d);
            QCOMPARE(tabTitles(zoom.PageControl1), QStringList({"Client &events", "Client &Account"}));
            QCOMPARE(zoom.PageControl1->currentWidget(), account ? accountPage : events);
            // Both pages leave the main window whichever button was pressed, so two tabs are
            // missing in either row, and both buttons show as checked.
            QCOMPARE(main->count(), mainTitles.size() - 2);
            QVERIFY(mainform->ZoomEventsButton->isChecked() && mainform->ZoomAccountButton->isChecked());
            QVERIFY(Datamodule3->treatmentquery.isOpen() && DataModule2->getinvoices.isOpen() &&
                    DataModule2->getpayments.isOpen());
            QCOMPARE(DataModule2->getinvoices.field(QStringLiteral("INVNUMBER")).asInteger(), 100);
            // The user's own settings of a page go with it.
            events->setProperty("touched", true);
            // Pressing either button again closes the zoom.
            mainform->ZoomEventsButton->trigger();
        });
        // The test starts from a third page, so the final index check can pass only if closing the
        // zoom moved the main window to the page that was zoomed.
        main->setCurrentIndex(Tmainform::PersonalPage);
        pressed->trigger();

        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TfrmKestrixZoom")});
        QCOMPARE(tabTitles(main), mainTitles);
        QCOMPARE(main->widget(Tmainform::EventsPage), events);
        QCOMPARE(main->widget(Tmainform::AccountPage), accountPage);
        QVERIFY(events->property("touched").toBool());
        QCOMPARE(main->currentIndex(), int(account ? Tmainform::AccountPage : Tmainform::EventsPage));
        QCOMPARE(mainform->ZoomWindow, nullptr);
        QVERIFY(!mainform->ZoomEventsButton->isChecked() && !mainform->ZoomAccountButton->isChecked());
        // Only the query behind the page now showing has to be open; the state of the other one is
        // left unchecked.
        QVERIFY(account ? DataModule2->getinvoices.isOpen() : Datamodule3->treatmentquery.isOpen());
    }

    void anErrorReopeningTheInvoicesIsShown()
    {
        DataModule2->getinvoices.close();
        // The table does not exist, so opening the query fails. The SQL keeps the :account
        // parameter.
        DataModule2->getinvoices.setSQL(QStringLiteral("select * from no_such_table where accnumber = :account"));
        ScriptedDialogs dialogs;
        dialogs.expect(ui::BoxKind::Info, TextMatch::any());
        // The window is only constructed, never run, so the error box has to come from the
        // constructor. The payments must still open after the invoices have failed.
        TfrmKestrixZoom zoom(true);
        QVERIFY(!DataModule2->getinvoices.isOpen());
        QVERIFY(DataModule2->getpayments.isOpen());
    }
};

QTEST_MAIN(TestKestrixZoom)
#include "tst_kestrixzoom.moc"
