// The registers of consultants, GPs, health companies, groups, practitioners
// and referrers, the two dialogs that add a group or a health company, and
// the consultant picker, on a temporary practice.

#include "clients/addregister.h"
#include "clients/commands.h"
#include "clients/patdetails.h"
#include "clients/registers.h"
#include "clients/selectcons.h"
#include "core/clientpages.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/lettercommands.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

namespace {

// Gives each test a temporary practice with known rows, drives the register windows and dialogs
// through their own buttons, fields and menus, and then compares the window's query, the shared
// lookups of DataModule2 and the stored tables. The fixture has to exist before any window,
// because it connects the program and attaches the client commands, and it is declared first so
// that it is destroyed last. Modal windows hold up their caller, so a handler or an expected box
// is always registered before the action that brings it up. A posted change is committed a little
// later, so settle comes before the stored result is read.
class Practice : public testing::ProgramPractice {
public:
    // `extra`: statements run on the practice before the program connects.
    explicit Practice(const QStringList& extra = {})
        : ProgramPractice(QStringList{
              QStringLiteral("insert into cons (consnumber, title, first, surname) values (1, 'Mr', 'Ian', 'Baxter')"),
              QStringLiteral("insert into cons (consnumber, title, first, surname) values (2, 'Ms', 'Eve', 'Moss')"),
              QStringLiteral("insert into gp (docnumber, surname, practice, add1, postcode, tel1) "
                             "values (1, 'Hart', 'Elm Surgery', '1 Elm Road', 'AB1 2CD', '0100')"),
              QStringLiteral("insert into gp (docnumber, surname, email) values (2, 'Ng', 'ng@example.org')"),
              QStringLiteral("insert into healthco (comnumber, name) values (1, 'Westcare')"),
              QStringLiteral("insert into group_ (accnumber, name) values (5001, 'Rowing Club')"),
              QStringLiteral("insert into physio (phynumber, first, surname, dormant) values (1, 'Ann', 'Lee', 0)"),
              QStringLiteral("insert into referral (refnum, name) values (1, 'Dr Patel')"),
              QStringLiteral("insert into patper (accnumber, surname, docnumber) values (1001, 'Smith', 1)"),
              QStringLiteral("execute procedure resetgens"),
          } + extra)
    {
        mainform->UserName = QStringLiteral("SYSDBA");
        clients::attachCommands(*mainform);
        DataModule2->ReopenLookups();
    }
    // These hooks are static and outlive the fixture, so they are cleared here. Otherwise the next
    // test could start with commands attached for a practice that is gone.
    ~Practice()
    {
        letters::SelectConsultant = nullptr;
        // The braced list works only while all five hooks have the same type. A new hook that
        // attachCommands fills belongs here as well.
        for (auto* hook : {&TPatientDetails::OpenEditGroups, &TPatientDetails::OpenEditHealthco,
                           &TPatientDetails::OpenGPEditForm, &TPatientDetails::OpenAddcons,
                           &TPatientDetails::OpenEdit_Physios})
            *hook = nullptr;
    }
};

// Presses the navigator's real button instead of calling the query, so the navigator's own
// handling is tested too. Qt ignores click() on a disabled button: a wrong state shows up as a
// missing change, not as an error here.
void click(db::Navigator* navigator, db::NavigatorButton button) { navigator->button(button)->click(); }

// The user's action is over: what waits for it (the commit) runs.
void settle(TRegisterEditor& window) { QTRY_VERIFY(!window.savePending()); }

// Each register's own window.
using MakeWindow = TRegisterEditor* (*)();
// Turns a window class into a plain function pointer, which a test data table can hold as a
// column. The caller owns the window returned.
template <class Window>
TRegisterEditor* make()
{
    return new Window;
}

// Walks the list row by row and compares the column as text, exactly and with case. An empty list
// gives false.
bool listHas(db::Query& list, const char* column, const QString& value)
{
    bool found = false;
    list.forEachRow([&](const db::RowRef& row) {
        // The result is overwritten for each row, so the walk has to stop at the first match. If
        // it went on, a later row with another name would turn true back into false.
        found = row.value(QLatin1String(column)).toString() == value;
        return !found;
    });
    return found;
}

// Follows a path of menu texts separated by '|', one level for each call. For "G&P's|Edit..." it
// finds the entry "G&P's", then calls itself on that entry's submenu with "Edit...". Every part
// but the last must name an entry that has a submenu. A text that is not found gives nullptr,
// which the caller checks.
QAction* menuCommand(QMenu* menu, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('|'));
    for (QAction* action : menu->actions()) {
        if (action->text() != parts.first())
            continue;
        if (parts.size() == 1)
            return action;
        return menuCommand(action->menu(), parts.mid(1).join(QLatin1Char('|')));
    }
    return nullptr;
}

}  // namespace

// Lets QtTest store the function pointer in a data column and fetch it again. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeWindow)

class TestRegisters : public QObject {
    Q_OBJECT

private slots:
    // The menu texts are compared exactly, ampersands and dots included: the groups entry ends in
    // two dots, the others in three. Changing a menu text means changing its row here.
    void theTablesMenuOpensEachRegister_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("consultants") << "Consultants..." << "TAddcons" << "Consultants";
        QTest::newRow("GPs") << "G&P's|Edit..." << "TGPEditForm" << "Kestrix GP edit form";
        QTest::newRow("groups") << "&Groups|Edit.." << "TEditGroups" << "Kestrix Group Editor";
        QTest::newRow("health companies") << "Health &Companies|Edit..." << "TEditHealthco"
                                          << "Kestrix Health Company Editor";
        QTest::newRow("practitioners") << "&Practitioners|Edit..." << "TEdit_Physios" << "Kestrix Practitioner List";
        QTest::newRow("referrals") << "Referrals..." << "Treferralsform" << "Referrals";
    }
    void theTablesMenuOpensEachRegister()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        Practice p;
        ModalDrivers drivers;
        // Registered before the command is triggered, since trigger() does not return until the
        // modal window is closed. The reject() is what closes it.
        drivers.on(window, [&](QDialog& d) {
            QCOMPARE(d.windowTitle(), caption);
            d.reject();
        });
        QAction* action = menuCommand(mainform->Tables1, command);
        QVERIFY(action && action->isEnabled());
        action->trigger();
        // The checks in the handler run only if the window appears. This comparison makes the test
        // fail when nothing opened, or when another window did.
        QCOMPARE(drivers.shown(), QStringList{window});
    }

    // A row added and one deleted, each committed at once however the user
    // got there, and the list the client forms pick from shows the change.
    void everyPostAndDeleteIsCommitted_data()
    {
        QTest::addColumn<MakeWindow>("makeWindow");
        QTest::addColumn<QString>("column");
        QTest::newRow("consultants") << &make<TAddcons> << "SURNAME";
        QTest::newRow("GPs") << &make<TGPEditForm> << "SURNAME";
        QTest::newRow("health companies") << &make<TEditHealthco> << "NAME";
        QTest::newRow("groups") << &make<TEditGroups> << "NAME";
        QTest::newRow("practitioners") << &make<TEdit_Physios> << "SURNAME";
        QTest::newRow("referrals") << &make<Treferralsform> << "NAME";
    }
    void everyPostAndDeleteIsCommitted()
    {
        QFETCH(MakeWindow, makeWindow);
        QFETCH(QString, column);
        Practice p;
        // Declared after the practice, so the window and its query are gone before the database
        // they use.
        const std::unique_ptr<TRegisterEditor> window(makeWindow());
        const RegisterDescription* description = &window->description();
        // The description holds a pointer to a member of DataModule2. Through it the same test
        // body reaches the right shared list for each of the six registers.
        db::Query& shared = DataModule2->*description->lookup;
        const QString count = QStringLiteral("select count(*) from %1 where %2 = 'Zed'").arg(description->table, column);

        // Posted by moving to another row, as the grid does.
        window->IBQuery1.append();
        window->IBQuery1.field(column).setValue(QStringLiteral("Zed"));
        // Leaving the appended row posts it. This relies on the practice already holding at least
        // one row in each register, so that there is another row to move to.
        window->IBQuery1.first();
        settle(*window);
        QCOMPARE(p.value(count).toInt(), 1);
        QVERIFY(listHas(shared, column.toLatin1(), QStringLiteral("Zed")));
        // The window goes on being used after the commit, so its query must be open again by now.
        QVERIFY(window->IBQuery1.isOpen());

        // Changed and posted with the navigator.
        QVERIFY(window->IBQuery1.locate(column, {QStringLiteral("Zed")}));
        window->IBQuery1.edit();
        window->IBQuery1.field(QStringLiteral("ADD1")).setValue(QStringLiteral("2 Low Road"));
        click(window->DBNavigator1, db::NavigatorButton::Post);
        settle(*window);
        QCOMPARE(p.value(QStringLiteral("select add1 from %1 where %2 = 'Zed'").arg(description->table, column)).toString(),
                 QStringLiteral("2 Low Road"));
        QCOMPARE(window->IBQuery1.field(column).asString(), QStringLiteral("Zed"));  // back on its row

        // Deleted (practitioners are marked dormant instead).
        ScriptedDialogs dialogs;
        // Compared by address: the window has to refer to the very description that
        // PractitionerRegister() returns, not to a copy of it.
        const bool practitioner = description == &PractitionerRegister();
        if (practitioner)
            dialogs.expect(BoxKind::Info, "Practitioners cannot be deleted, please mark them as dormant instead");
        // Deletes the current row, which the check above has just shown to be Zed.
        click(window->DBNavigator1, db::NavigatorButton::Delete);
        settle(*window);
        dialogs.verifyDone();
        // For practitioners the count stays 1 and the list still has Zed. For the other five
        // registers the count falls to 0 and the name leaves the list.
        QCOMPARE(p.value(count).toInt(), practitioner ? 1 : 0);
        QCOMPARE(listHas(shared, column.toLatin1(), QStringLiteral("Zed")), practitioner);
        window->reject();
    }

    void aDormantPractitionerLeavesThePractitionerList()
    {
        Practice p;
        TEdit_Physios window;
        QVERIFY(listHas(DataModule2->GetPhysios, "SURNAME", QStringLiteral("Lee")));
        // The field itself still reads 0, and only the grid turns it into "No". Row 0 can be asked
        // for directly because the practice has a single practitioner.
        QCOMPARE(window.IBQuery1.field(QStringLiteral("DORMANT")).displayText(), QStringLiteral("0"));
        QCOMPARE(window.Grid->view().model()->index(0, window.Grid->columnOf(QStringLiteral("DORMANT"))).data().toString(),
                 QStringLiteral("No"));
        window.IBQuery1.edit();
        window.IBQuery1.field(QStringLiteral("DORMANT")).setValue(1);
        click(window.DBNavigator1, db::NavigatorButton::Post);
        settle(window);
        // The row leaves the list but not the table, where it stays with dormant set to 1.
        QVERIFY(!listHas(DataModule2->GetPhysios, "SURNAME", QStringLiteral("Lee")));
        QCOMPARE(p.value(QStringLiteral("select dormant from physio where phynumber = 1")).toInt(), 1);
    }

    // The client form's GP button: a GP added there is offered by its GP box at once.
    void theClientFormOffersAGPAddedFromIt()
    {
        Practice p;
        ModalDrivers drivers;
        // The two windows are nested: the click on GPButton opens the GP window modally and
        // returns once the other handler has closed it. By the next line the new GP is already
        // committed, and the combo must have it.
        drivers.on(QStringLiteral("TPatientDetails"), [&](QDialog& d) {
            auto& form = static_cast<TPatientDetails&>(d);
            QVERIFY(form.GPButton->isEnabled());
            form.GPButton->click();
            // End goes to the last entry. Young comes after Hart and Ng both by name and by order
            // of adding, so the last entry can be the new GP only if the list was refreshed.
            QTest::keyClick(form.GPCombo, Qt::Key_End);
            QCOMPARE(form.GPCombo->currentText(), QStringLiteral("Young"));
            ScriptedDialogs dialogs;
            // Closing the client form asks a question, and reject() waits for the answer, so the
            // No is prepared first.
            dialogs.expectQuestion(TextMatch::any(), ui::Answer::No);
            form.reject();
        });
        // Has to be in place before the command runs, although this window is the second to
        // appear.
        drivers.on(QStringLiteral("TGPEditForm"), [](QDialog& d) {
            auto& window = static_cast<TGPEditForm&>(d);
            window.IBQuery1.append();
            window.IBQuery1.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Young"));
            window.accept();  // closing posts the row and commits it
        });
        mainform->command(QStringLiteral("ToolButton5Click"))->run();
        QCOMPARE(drivers.shown(), (QStringList{QStringLiteral("TPatientDetails"), QStringLiteral("TGPEditForm")}));
        QCOMPARE(p.value(QStringLiteral("select count(*) from gp where surname = 'Young'")).toInt(), 1);
    }

    // A commit the database refuses: shown, rolled back, the grid reopened.
    void aFailedCommitIsShownAndRolledBack()
    {
        // The trigger runs at every commit but raises its exception only while a referral named
        // Refused exists. The insert itself therefore succeeds and only the commit fails, while
        // ordinary commits go through.
        Practice p({QStringLiteral("create exception NO_COMMIT 'The practice refuses this referral'"),
                    QStringLiteral("create trigger refuse_commit on transaction commit as begin "
                                   "if (exists(select 1 from referral where name = 'Refused')) then exception NO_COMMIT; end")});
        Treferralsform window;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, TextMatch::any());
        window.IBQuery1.append();
        window.IBQuery1.field(QStringLiteral("NAME")).setValue(QStringLiteral("Refused"));
        click(window.DBNavigator1, db::NavigatorButton::Post);
        // The pending mark has to be cleared after a failed commit too, or this wait would time
        // out.
        settle(window);
        dialogs.verifyDone();
        QVERIFY(dialogs.boxes().last().text.contains(QLatin1String("The practice refuses this referral")));
        QVERIFY(window.IBQuery1.isOpen());
        QVERIFY(!listHas(window.IBQuery1, "NAME", QStringLiteral("Refused")));
        // Only Dr Patel from the fixture is left, so the insert was rolled back and not merely
        // hidden from the grid.
        QCOMPARE(p.value(QStringLiteral("select count(*) from referral")).toInt(), 1);
        QVERIFY(!listHas(DataModule2->getreferrals, "NAME", QStringLiteral("Refused")));
    }

    // A GP the database will not let go while clients point to it.
    void aRefusedDeleteLeavesTheRow()
    {
        // Hart is GP 1 and client Smith has docnumber 1, so deleting Hart raises the exception.
        // Ng, GP 2, has no clients and would not.
        Practice p({QStringLiteral("create exception GP_IN_USE 'This GP is the GP of clients'"),
                    QStringLiteral("create trigger gp_in_use for gp before delete as begin "
                                   "if (exists(select 1 from patper where docnumber = old.docnumber)) then exception GP_IN_USE; end")});
        TGPEditForm window;
        QVERIFY(window.IBQuery1.locate(QStringLiteral("SURNAME"), {QStringLiteral("Hart")}));
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, TextMatch::any());
        click(window.DBNavigator1, db::NavigatorButton::Delete);
        // There is no settle here: the delete is refused during the click itself, so the box has
        // already been shown and no commit is waiting.
        dialogs.verifyDone();
        QVERIFY(dialogs.boxes().last().text.contains(QLatin1String("This GP is the GP of clients")));
        QVERIFY(!window.savePending());
        QCOMPARE(window.IBQuery1.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Hart"));
        QCOMPARE(p.value(QStringLiteral("select count(*) from gp")).toInt(), 2);
        // The window goes on working: the next change is kept.
        window.IBQuery1.edit();
        window.IBQuery1.field(QStringLiteral("TEL2")).setValue(QStringLiteral("0199"));
        // Closing posts the edit and commits it before accept() returns, so the stored value can
        // be read at once. It would not arrive if the refused delete had left the transaction
        // unusable.
        window.accept();
        QCOMPARE(p.value(QStringLiteral("select tel2 from gp where docnumber = 1")).toString(), QStringLiteral("0199"));
    }

    void anOpenErrorKeepsTheWindow()
    {
        Practice p;
        ScriptedDialogs dialogs;
        // Prepared before the window is made, because the constructor already opens the query and
        // shows the error.
        dialogs.expect(BoxKind::Info, TextMatch::any());
        // A statement the database cannot run stands for a table it cannot read.
        static RegisterDescription broken = HealthCompanyRegister();
        // Changed in a copy, so the register's real description keeps its statement for the other
        // tests. The copy is static and so outlives the window that uses it.
        broken.statement = "select * from no_such_table";
        TRegisterEditor window(broken);
        dialogs.verifyDone();
        // The constructor finishes in spite of the error: the query is closed, but the controls
        // have been built.
        QVERIFY(!window.IBQuery1.isOpen());
        QVERIFY(window.DBNavigator1);
    }

    // A column hidden from "Customize Columns..." stays hidden the next
    // time, kept under the register's own key; the group and health company
    // grids keep theirs outside the user's key.
    void columnsCustomisedAreKept()
    {
        Practice p;
        {
            // This window lives only inside the block. The next one can know that MIDDLE is hidden
            // only from the saved settings.
            TAddcons window;
            window.CustomizeColumns->trigger();
            QVERIFY(window.columnChooserShown());
            // The chooser's check boxes carry the column names as their object names, which is how
            // one is found here.
            auto* middle = window.findChild<QCheckBox*>(QStringLiteral("MIDDLE"));
            QVERIFY(middle && middle->isChecked());
            middle->click();
            QVERIFY(window.Grid->isColumnHidden(QStringLiteral("MIDDLE")));
            // The same command closes the chooser when it is already showing.
            window.CustomizeColumns->trigger();
            QVERIFY(!window.columnChooserShown());
        }
        TAddcons again;
        QVERIFY(again.Grid->isColumnHidden(QStringLiteral("MIDDLE")));
        QVERIFY(!again.Grid->isColumnHidden(QStringLiteral("SURNAME")));
        // CONSNUMBER was never unticked here, so it is hidden by the register itself and not by
        // the user's choice.
        QVERIFY(again.Grid->isColumnHidden(QStringLiteral("CONSNUMBER")));
        QVERIFY(settings::UserSettings(QStringLiteral("SOFTWARE\\KESTRIX\\CURRENT\\consultants")).keyExists());
        { TEditGroups groups; }
        QVERIFY(settings::UserSettings(QStringLiteral("Software\\Kestrix\\groupedit")).keyExists());
    }

    // "XL" asks for the name of the spreadsheet the register's rows go to.
    void exportButtonAsksForAName()
    {
        Practice p;
        TAddcons window;
        QVERIFY(window.ExportButton && window.ExportButton->isEnabled());
        ScriptedDialogs dialogs;
        // Answered with no value instead of a name, so the test covers the question and goes no
        // further.
        dialogs.expectInput(QStringLiteral("Enter file name here e.g \"January_Payments\""), std::nullopt);
        window.ExportButton->click();
    }

    void searchMovesToTheSurname()
    {
        Practice p;
        TAddcons window;
        // Setting the text is enough to search, without Enter. "mo" finds Moss and "BAX" finds
        // Baxter, so the start of a surname will do and case is ignored. The second search goes
        // from Moss to Baxter, so it does not merely look onward from Moss.
        window.SearchEdit->setText(QStringLiteral("mo"));
        QCOMPARE(window.IBQuery1.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Moss"));
        window.SearchEdit->setText(QStringLiteral("BAX"));
        QCOMPARE(window.IBQuery1.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Baxter"));
    }

    void theEmailButtonOpensAMailtoLink()
    {
        Practice p;
        TGPEditForm window;
        QList<QUrl> opened;
        bool answer = true;
        // Takes the place of opening a real mail program. The function refers to local variables
        // of this test, so it must not be called after the test has ended.
        mainform->OpenDocument = [&](const QUrl& url) {
            opened << url;
            return answer;
        };
        QVERIFY(window.IBQuery1.locate(QStringLiteral("SURNAME"), {QStringLiteral("Hart")}));
        // The button follows the current row: Hart has no email address and Ng has one.
        QVERIFY(!window.EmailButton->isEnabled());
        QVERIFY(window.IBQuery1.locate(QStringLiteral("SURNAME"), {QStringLiteral("Ng")}));
        QVERIFY(window.EmailButton->isEnabled());
        window.EmailButton->click();
        QCOMPARE(opened, QList<QUrl>{clientMailtoUrl(QStringLiteral("ng@example.org"))});
        // The replacement reads this variable by reference, so from here on it reports failure,
        // and the next click must show the warning.
        answer = false;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, "Error sending email");
        window.EmailButton->click();
    }

    void aNewGPAtTheSameAddress()
    {
        Practice p;
        TGPEditForm window;
        QVERIFY(window.IBQuery1.locate(QStringLiteral("SURNAME"), {QStringLiteral("Hart")}));
        window.SameAddressButton->click();
        // The button has started a new row, and it stays disabled until that row is posted. Only
        // the surname is left to type in this test.
        QCOMPARE(window.IBQuery1.state(), db::DatasetState::Insert);
        QVERIFY(!window.SameAddressButton->isEnabled());
        window.IBQuery1.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Khan"));
        click(window.DBNavigator1, db::NavigatorButton::Post);
        settle(window);
        // In SQL, joining a null to a text gives null. A single field that was not copied would
        // therefore empty the whole result and fail the comparison.
        QCOMPARE(p.value(QStringLiteral("select practice || '|' || add1 || '|' || postcode || '|' || tel1 from gp "
                                        "where surname = 'Khan'"))
                     .toString(),
                 QStringLiteral("Elm Surgery|1 Elm Road|AB1 2CD|0100"));
    }

    // ---------------------------------------------------------------- the add dialogs

    void theAddDialogsCallTheirProcedures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("group");
        QTest::newRow("group") << "AddGroupClick" << "TAdd_Group" << "group_" << true;
        QTest::newRow("health company") << "AddHealthCompanyClick" << "TAddHealthCo" << "healthco" << false;
    }
    void theAddDialogsCallTheirProcedures()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(bool, group);
        Practice p;
        ModalDrivers drivers;
        // The order matters twice: it is the order of the dialog's boxes and that of the columns
        // in the select below.
        const QStringList typed = {"Harbour Ltd", "1 Quay", "Dockside", "Port", "Shire", "PO1 1AA", "0123", "0456"};
        drivers.on(window, [&](QDialog& d) {
            auto& dialog = static_cast<TAddRegisterRow&>(d);
            for (int i = 0; i < 8; ++i)
                QTest::keyClicks(dialog.Edits[i], typed[i]);
            dialog.OKClick();
        });
        mainform->command(command)->run();
        // For groups, period is added at the end with a null shown as the word null. The expected
        // text ends in "0456|", so the procedure must store an empty period, not a null one.
        const QString stored = QStringLiteral(
            "select name || '|' || add1 || '|' || add2 || '|' || add3 || '|' || add4 || '|' || postcode || '|' || tel1 "
            "|| '|' || tel2 %1 from %2 where name = 'Harbour Ltd'")
                                   .arg(group ? QStringLiteral("|| '|' || coalesce(period, 'null')") : QString(), table);
        QCOMPARE(p.value(stored).toString(), typed.join(QLatin1Char('|')) + (group ? QStringLiteral("|") : QString()));
        // The member access binds before ->*, so the description is chosen first and its lookup is
        // then applied to DataModule2.
        QVERIFY(listHas(DataModule2->*(group ? AddGroupDescription() : AddHealthCoDescription()).lookup, "NAME",
                        QStringLiteral("Harbour Ltd")));

        // Every box empty: the procedure is still called, with empty texts.
        drivers.on(window, [](QDialog& d) { static_cast<TAddRegisterRow&>(d).OKClick(); });
        mainform->command(command)->run();
        QCOMPARE(p.value(QStringLiteral("select count(*) from %1 where name = '' and tel2 = ''").arg(table)).toInt(), 1);
        QCOMPARE(drivers.shown().size(), 2);
    }

    // A name longer than its column is cut to the column's width as it is
    // typed; a row the database refuses is shown and nothing is added.
    void aNameTooLongOrRefused()
    {
        Practice p({QStringLiteral("create exception NO_COMPANY 'This company is not taken'"),
                    QStringLiteral("create trigger no_company for healthco before insert as begin "
                                   "if (new.name = 'Refused') then exception NO_COMPANY; end")});
        // Sixty letters are typed and forty are expected in the box. The same forty are then
        // looked up in the table, so what is stored matches what the user saw.
        const QString longName(60, QLatin1Char('N'));
        TAdd_Group group;
        QTest::keyClicks(group.Edits[0], longName);
        QCOMPARE(group.Edits[0]->text(), longName.left(40));
        group.OKClick();
        QCOMPARE(p.value(QStringLiteral("select count(*) from group_ where name = :name"), {{"name", longName.left(40)}}).toInt(), 1);

        TAddHealthCo company;
        QTest::keyClicks(company.Edits[0], QStringLiteral("Refused"));
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, TextMatch::any());
        company.OKClick();
        dialogs.verifyDone();
        QVERIFY(dialogs.boxes().last().text.contains(QLatin1String("This company is not taken")));
        // The dialog closes as accepted even when the row was refused. Its result therefore does
        // not tell a caller that a company was added.
        QCOMPARE(company.result(), int(QDialog::Accepted));
        QCOMPARE(p.value(QStringLiteral("select count(*) from healthco")).toInt(), 1);
        // The refused insert must not leave the dialog's transaction open.
        QVERIFY(!company.IBTransaction1.active());
    }

    // ---------------------------------------------------------------- the consultant picker

    void theConsultantLetterPicksAConsultant()
    {
        Practice p;
        // The fixture's attachCommands fills this hook. The check ends the test here instead of
        // calling through a null hook.
        QVERIFY(letters::SelectConsultant);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TSelect_Cons"), [](QDialog& d) {
            auto& picker = static_cast<TSelect_Cons&>(d);
            // The picker works on the shared consultant list, so moving that list to Moss is the
            // same as choosing her row. She has consnumber 2, the number expected below.
            QVERIFY(DataModule2->GetCons.locate(QStringLiteral("SURNAME"), {QStringLiteral("Moss")}));
            picker.CloseButton->click();
        });
        QCOMPARE(letters::SelectConsultant(), 2);
        drivers.on(QStringLiteral("TSelect_Cons"), [](QDialog& d) { d.reject(); });  // Esc
        // Zero means that nobody was picked. It must come back even though the earlier pick had
        // moved the shared list to Moss.
        QCOMPARE(letters::SelectConsultant(), 0);
    }
};

// Supplies a main() that creates the application object the windows need and runs the test slots.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestRegisters)
#include "tst_registers.moc"
