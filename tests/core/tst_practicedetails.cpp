// The practice details window (the practice's settings row and the user's
// display options), the options window's pages, and what a saved setting
// changes on the next invoice.

#include "billing/qrmdform.h"
#include "core/datamod.h"
#include "core/kestrixoptions.h"
#include "core/main.h"
#include "core/updatepracticeinfo.h"
#include "platform/db/query.h"
#include "platform/settings/settings.h"
#include "platform/ui/colorselector.h"
#include "platform/ui/colours.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// The program on a practice whose settings row has never been saved from
// the window (its flags are empty).
class Practice : public testing::ProgramPractice {
public:
    using ProgramPractice::ProgramPractice;

    // The window works in the program's own transaction and is handed a callback that reopens the
    // lookups. Tests declare it after the Practice, so it is destroyed first.
    std::unique_ptr<TUpdatePracticeInfo> openDetails()
    {
        return std::make_unique<TUpdatePracticeInfo>(*mainform, DataModule2->IBTransaction1,
                                                     [] { DataModule2->ReopenLookups(); });
    }

    // A second station on the same practice.
    std::unique_ptr<db::Connection> otherStation()
    {
        // A connection of its own sees only committed work, so reading through it shows that a
        // save was really committed.
        auto other = std::make_unique<db::Connection>();
        other->setDatabaseName(practice.path());
        other->setUserName(u"SYSDBA"_s);
        other->open();
        return other;
    }
};

// Invoice 100 of client 12, for one line.
const QStringList OneInvoice = {
    u"insert into patper (accnumber, first, surname) values (12, 'Jo', 'Bell')"_s,
    u"insert into invoice (invnumber, accnumber, dat_) values (100, 12, current_date)"_s,
    u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
    "values (1, 12, current_date, 'Assessment', 40, 100)"_s,
};

// Finds an editor by its column name. The cast gives null both for an unknown column and for an
// editor of another type; either ends the whole run, so callers use the result without a check.
template <typename Editor>
Editor* editor(TUpdatePracticeInfo& window, const char* column)
{
    auto* found = qobject_cast<Editor*>(window.editorFor(QLatin1String(column)));
    if (!found)
        qFatal("no editor for %s", column);
    return found;
}

// Clears the field and then sends single key presses, so that the editor's limits on characters
// and length apply as they do for a user. Setting the text directly would bypass a validator.
void type(TUpdatePracticeInfo& window, const char* column, const QString& text)
{
    QLineEdit* edit = editor<QLineEdit>(window, column);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The user's settings as a user who has never saved any would have them,
// for the life of this object (what the test process keeps there comes back).
class NewUser {
public:
    // Copies every value before the key is deleted, since nothing could be read back afterwards.
    NewUser()
    {
        settings::UserSettings key;
        for (const QString& name : key.valueNames())
            kept_.emplace_back(name, key.readString(name));
        key.deleteKey();
    }
    // Writes back the values that were there before. init() still clears the display options among
    // them before the next test.
    ~NewUser()
    {
        settings::UserSettings key;
        for (const auto& [name, value] : kept_)
            key.writeString(name, value);
    }

private:
    // Name and text of each value that was stored when the object was made.
    std::vector<std::pair<QString, QString>> kept_;
};

// The values init() deletes before each test. An option that a test saves and that is not listed
// here would carry over into the tests after it.
const char* const OptionValues[] = {
    "ShowPractitioner", "ShowPrivatePractitioner", "autopatientbalance", "showdna", "showtoday", "healthcocolour",
    "groupcolour", "contractcolour", "privatecolour", "gridfontcolour", "InvoiceFontColour",
    "clinictreatmentlisting", "clinicinvoicelisting", "clinicpaymentlisting", "clinicdiagnosticstats", "contacts",
    "clinicepisodeoutcomestats", "clinicpersonalstats"};

// Opens the popup and clicks the middle of the given cell, so the popup's own mapping from
// position to colour is tested too. The popup exists only after Click, so the order matters.
void chooseInPopup(TColorSelector& selector, int cell)
{
    selector.Click();
    QVERIFY(selector.Popup() && selector.Popup()->isVisible());
    QTest::mouseClick(selector.Popup(), Qt::LeftButton, {}, ui::ColorPopupLayout::cell(cell).center());
}

}  // namespace

// The tests build a practice of their own, work the real windows on it, and read the result from
// the database, the user's settings or the main window. No test relies on what another one saved.
class tst_PracticeDetails : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every one of them starts
    // from the default display options.
    void init()
    {
        settings::UserSettings key;
        for (const char* name : OptionValues)
            key.deleteValue(QLatin1String(name));
    }

    void detailsSavedShowOnAnotherStationAndOnTheNextInvoice()
    {
        // The statements give the practice one client and one invoice, which the second half of
        // the test prints.
        Practice p(OneInvoice);
        auto window = p.openDetails();
        type(*window, "PRACNAME", u"Riverside Physiotherapy"_s);
        type(*window, "PRACADD1", u"1 Mill Lane"_s);
        type(*window, "FOOTER", u"Cheques payable to Riverside"_s);
        // Only a leading minus and digits are taken.
        type(*window, "EDITSIZE", u"-1x-2"_s);
        QCOMPARE(window->EditSize->text(), u"-12"_s);
        editor<QPlainTextEdit>(*window, "RECEIPTDES")->setPlainText(u"Thank you"_s);
        editor<QComboBox>(*window, "INVOICEPOS")->setCurrentText(u"Right"_s);
        window->SaveChangesClick();

        // Opened after the save, so it reads the row as any other station would find it.
        const auto other = p.otherStation();
        // In SQL, joining a null to a text gives null, so this comparison also fails if a single
        // one of the six columns was left empty.
        QCOMPARE(testing::valueOf(*other, u"select pracname || '|' || pracadd1 || '|' || footer || '|' || editsize || "
                                           "'|' || receiptdes || '|' || invoicepos from config"_s)
                     .toString(),
                 u"Riverside Physiotherapy|1 Mill Lane|Cheques payable to Riverside|-12|Thank you|Right"_s);
        // Every save leaves the row's empty flags at their defaults.
        QCOMPARE(testing::valueOf(*other, u"select appenddate || lettersback || invheaderp || usevat || showhint || "
                                           "security from config"_s)
                     .toString(),
                 u"111000"_s);
        // The save has to change the existing row and not add a second one.
        QCOMPARE(testing::valueOf(*other, u"select count(*) from config"_s).toInt(), 1);
        // The main window takes the new name straight from the save, without a new login.
        QCOMPARE(mainform->PracticeName, u"Riverside Physiotherapy"_s);

        // The invoice form is told the invoice and the client before Prepare, which builds the
        // document from the stored data and so picks up the saved name and footer.
        TQRMDForm invoice(DataModule2->IBDatabase1);
        invoice.InvoiceNumber = 100;
        invoice.InvoiceAccount = 12;
        const report::Document document = invoice.Prepare();
        QVERIFY(document.findText(u"Riverside Physiotherapy"_s));
        QVERIFY(document.findText(u"Cheques payable to Riverside"_s));
    }

    void closingWithoutSavingDropsTheEdits()
    {
        Practice p;
        auto window = p.openDetails();
        type(*window, "PRACNAME", u"Not kept"_s);
        window->reject();
        // The name was empty at the start, so null means that the typed text never reached the
        // table.
        QVERIFY(p.value(u"select pracname from config"_s).isNull());
    }

    void aNameIsHeldToItsColumn()
    {
        Practice p;
        auto window = p.openDetails();
        type(*window, "PRACNAME", QString(120, u'n'));
        type(*window, "FOOTER", QString(90, u'f'));
        window->SaveChangesClick();
        // 120 and 90 characters are typed, and 100 and 70 are stored. The extra ones are dropped,
        // so the save does not fail on a text too long for its column.
        QCOMPARE(p.value(u"select char_length(pracname) || '/' || char_length(footer) from config"_s).toString(),
                 u"100/70"_s);
    }

    void anEmptyFlagShowsAsTheSaveWillStoreIt()
    {
        Practice p;
        auto window = p.openDetails();
        QCheckBox* header = editor<QCheckBox>(*window, "INVHEADERP");
        // The column is still null at this point. The box is ticked because 1 is what a save would
        // store for it.
        QVERIFY(header->isChecked());
        header->setChecked(false);
        window->SaveChangesClick();
        // invheaderp was unticked and gives 0; invheaderg was not touched and gets its default of
        // 1, hence "01".
        QCOMPARE(p.value(u"select invheaderp || invheaderg from config"_s).toString(), u"01"_s);
        // After the save the box must show the stored 0 and not treat it as empty, which would
        // tick it again.
        QVERIFY(!editor<QCheckBox>(*window, "INVHEADERP")->isChecked());
    }

    void aDistanceThatIsNotOneIsRefused()
    {
        Practice p;
        auto window = p.openDetails();
        type(*window, "EDITSIZE", u"99999"_s);
        QCOMPARE(window->EditSize->text(), u"9999"_s);  // more than the column holds
        // A lone minus has to be accepted while typing, as the start of a number such as -12, so
        // only the save can refuse it.
        type(*window, "EDITSIZE", u"-"_s);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(u"Please enter the distance from the page top"_s));
        window->SaveChangesClick();
        // Any save fills the empty flags, so a flag that is still null proves that no column was
        // written.
        QVERIFY(p.value(u"select appenddate from config"_s).isNull());  // nothing was written
    }

    void anotherStationsChange_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("refused");
        // The other station changes PRACNAME in both rows; the row decides whether the user edits
        // that column or a different one.
        QTest::newRow("to the same value: refused, the user's text kept") << "PRACNAME" << true;
        QTest::newRow("to another value: both kept") << "TEL1" << false;
    }
    void anotherStationsChange()
    {
        QFETCH(QString, column);
        QFETCH(bool, refused);
        Practice p;
        auto window = p.openDetails();
        // Done after the window has read the row, so the window still holds the old, empty name
        // when it saves.
        p.practice.exec(u"update config set pracname = 'Saved elsewhere'"_s);
        type(*window, column.toLatin1().constData(), u"Typed here"_s);
        ScriptedDialogs dialogs;
        if (refused)
            dialogs.expect(BoxKind::Info, db::Error::changedByAnotherUserText());
        window->SaveChangesClick();
        // The other station's name stands in both rows: in the first because the save is refused,
        // in the second because the save leaves alone a column the user did not edit.
        QCOMPARE(p.value(u"select pracname from config"_s).toString(), u"Saved elsewhere"_s);
        // In the refused row the user typed into PRACNAME, so tel1 stays null and reads as an
        // empty string.
        QCOMPARE(p.value(u"select tel1 from config"_s).toString(), refused ? QString() : u"Typed here"_s);
        // The typed text must stay in the editor after a refusal too, so that the user does not
        // lose it.
        QCOMPARE(editor<QLineEdit>(*window, column.toLatin1().constData())->text(), u"Typed here"_s);
    }

    void aRowBeingSavedElsewhereWaitsForTheUser()
    {
        Practice p;
        auto window = p.openDetails();
        const auto other = p.otherStation();
        db::Transaction theirs(*other);
        db::Query update(*other, &theirs);
        update.setSQL(u"update config set tel2 = '01'"_s);
        // The update is left uncommitted, so this transaction keeps the row locked. It changes
        // tel2 and not the name, which shows that the conflict is over the row and not over one
        // column.
        update.execSQL();

        type(*window, "PRACNAME", u"Riverside"_s);
        {
            // The block limits the expected box to the first save; the second save is meant to go
            // through without one.
            ScriptedDialogs dialogs;
            dialogs.expect(BoxKind::Info, db::Error::lockConflictText());
            window->SaveChangesClick();
        }
        // Giving up the other change frees the row. The same window then saves without anything
        // being typed again, so the refused save must have kept the edit.
        theirs.rollback();
        window->SaveChangesClick();
        QCOMPARE(p.value(u"select pracname from config"_s).toString(), u"Riverside"_s);
    }

    void aPracticeWithoutItsRowGetsOne()
    {
        Practice p;
        // Deleted before the window opens, so the window finds no row to show or to update.
        p.practice.exec(u"delete from config"_s);
        auto window = p.openDetails();
        type(*window, "PRACNAME", u"Riverside"_s);
        window->SaveChangesClick();
        // The number of rows and the name are joined, so "1Riverside" means exactly one row with
        // that name. The name is not an aggregate, so the query needs the group by.
        QCOMPARE(p.value(u"select count(*) || pracname from config group by pracname"_s).toString(), u"1Riverside"_s);
    }

    void aNewUsersDisplayOptionsAreKept()
    {
        Practice p;
        // Made before the window, so that the window finds no stored values, and destroyed after
        // it, so that the old values are put back last.
        NewUser newUser;
        QVERIFY(!settings::UserSettings().keyExists());
        auto window = p.openDetails();
        // The health company colour starts as the tooltip background, which
        // the popup shows in a square of its own and keeps when it is clicked.
        QCOMPARE(window->HealthCoColour->Color(), practice::TooltipBackground);
        window->HealthCoColour->Click();
        TColorForm* popup = window->HealthCoColour->Popup();
        QVERIFY(popup->cellLayout().customShown());
        // The colour is not one of the grid's cells, so the highlight has to be on the custom
        // square.
        QCOMPARE(popup->Highlighted(), ui::ColorPopupLayout::CustomCell);
        // The position is taken from this popup's own layout, because the custom square is shown
        // only for a colour outside the grid.
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->cellLayout().customSquare().center());
        QCOMPARE(window->HealthCoColour->Color(), practice::TooltipBackground);

        chooseInPopup(*window->GroupColour, 4);  // red
        window->AutoPatientBalance->setChecked(true);
        // Closing with accept stores the display options; SaveChangesClick is not needed for them.
        window->accept();

        settings::UserSettings key;
        // Colours are stored with red in the lowest byte, so pure red is 0x0000FF, the reverse of
        // the usual web order.
        QCOMPARE(key.readInt(u"groupcolour"_s), 0x0000FF);
        QCOMPARE(key.readInt(u"healthcocolour"_s), practice::TooltipBackground);
        QVERIFY(key.readBool(u"autopatientbalance"_s));
        // The main window must already have the new colour here, before it is next activated.
        QCOMPARE(mainform->GroupRowColour, QColor(Qt::red));
        QVERIFY(mainform->AutoShowBalance);

        // Shown again the next time, as the main window reads them.
        auto again = p.openDetails();
        QCOMPARE(again->GroupColour->Color(), 0x0000FF);
        // Black is put in first, so that red can come back only if FormActivate reads the stored
        // setting.
        mainform->GroupRowColour = Qt::black;
        mainform->FormActivate();
        QCOMPARE(mainform->GroupRowColour, QColor(Qt::red));
    }

    void aColourThatDoesNotReadKeepsItsDefault()
    {
        Practice p;
        // The text is not a number, so it cannot be read as a colour value. The window then has to
        // show the default and not 0, which would be black.
        settings::UserSettings().writeString(u"contractcolour"_s, u"green"_s);
        auto window = p.openDetails();
        QCOMPARE(window->ContractColour->Color(), 0x00C0DCC0);
    }

    void otherColoursComeFromTheDesktopDialog()
    {
        Practice p;
        auto window = p.openDetails();
        ModalDrivers drivers;
        // Registered before OtherButtonClick, which opens the dialog modally. The cast relies on
        // the driver being called for this class name only.
        drivers.on(u"QColorDialog"_s, [](QDialog& d) {
            auto& dialog = static_cast<QColorDialog&>(d);
            dialog.setCurrentColor(QColor(1, 2, 3));
            dialog.accept();
        });
        int changes = 0;
        window->PrivateColour->OnChangeColor = [&changes](TColorSelector*) { ++changes; };
        window->PrivateColour->Click();
        window->PrivateColour->Popup()->OtherButtonClick();
        QCOMPARE(window->PrivateColour->Color(), ui::valueFromColour(QColor(1, 2, 3)));
        // The choice passes through the dialog and the popup, but the owner of the selector must
        // be told of it once.
        QCOMPARE(changes, 1);
    }

    void optionsShowAndHidePages()
    {
        Practice p;
        TKestrixOptions options(*mainform);
        // There is nothing to save until a box is changed, and the same holds again after each
        // save.
        QVERIFY(!options.SaveButton->isEnabled());
        // A page's check box carries the name of its setting as its object name, so one string
        // serves for both.
        const auto box = [&options](const char* setting) { return options.findChild<QCheckBox*>(QLatin1String(setting)); };
        box("contacts")->setChecked(false);
        box("clinicdiagnosticstats")->setChecked(false);
        QVERIFY(options.SaveButton->isEnabled());
        options.SaveButtonClick();
        QVERIFY(!options.SaveButton->isEnabled());

        settings::UserSettings key;
        // The save writes a value for each page, also for those that were not changed.
        for (const QCheckBox* page : options.PageBoxes)
            QVERIFY(key.valueExists(page->objectName()));
        // Each fallback is the opposite of the expected value, so a missing setting would fail the
        // check: contacts must read false although the fallback is true, and clinicpersonalstats
        // the other way round.
        QVERIFY(!key.readBool(u"contacts"_s, true));
        QVERIFY(key.readBool(u"clinicpersonalstats"_s, false));
        QTabWidget* pages = mainform->PageControl1;
        // The contacts page is hidden by the save itself, without waiting for an activation.
        QVERIFY(!pages->isTabVisible(Tmainform::ContactsPage));
        // The diagnostic statistics follow only when the main window is next activated.
        const int diagnosticStats = 8;
        QVERIFY(pages->isTabVisible(diagnosticStats));
        mainform->FormActivate();
        QVERIFY(!pages->isTabVisible(diagnosticStats));

        box("contacts")->setChecked(true);
        options.SaveButtonClick();
        QVERIFY(pages->isTabVisible(Tmainform::ContactsPage));
        // A second window shows that the boxes are filled from the stored settings and not from
        // what the first window still holds.
        TKestrixOptions reopened(*mainform);
        QVERIFY(!reopened.findChild<QCheckBox*>(u"clinicdiagnosticstats"_s)->isChecked());
    }
};

// Supplies main() for this test program; the moc code is included here because the class is
// defined in a source file.
QTEST_MAIN(tst_PracticeDetails)
#include "tst_practicedetails.moc"
