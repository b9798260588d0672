/*
 * Opens the letter windows and fills them from the current row of Patient_search and the shared
 * lists. Client letters go through ClientLetter, which takes the one modeless window, sets
 * template, values and consultant, and then shows it; template editing and group letters each use
 * a modal window of their own. main.LettersWindow marks a letter in progress, while
 * LetterConsultant and LetterConsultantAccount carry the chosen consultant from the menu to the
 * letter.
 */
#include "letters/lettercommands.h"

#include "core/datamod.h"
#include "core/main.h"
#include "letters/view_letters.h"
#include "letters/wp1.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>

namespace letters {

namespace {

const QString ConsultantTemplate = QStringLiteral("Cons.RTF");

db::Query& client()
{
    return DataModule2->Patient_search;
}

QString clientText(const char* column)
{
    return client().field(QLatin1String(column)).asString();
}

QString clientDate(const char* column)
{
    const db::Field& field = client().field(QLatin1String(column));
    // A null date becomes empty text; others take the short form of the application's default
    // locale.
    return field.isNull() ? QString() : QLocale().toString(field.asDate(), QLocale::ShortFormat);
}

// Copies `columns` of the row of `list` whose `keyField` is `key` into the
// window's placeholders `prefix` + name; false when the list has no such row.
bool copyFromList(TWPForm& window, db::Query& list, const QString& keyField, const QVariant& key, const QString& prefix,
                  const QList<std::pair<const char*, const char*>>& columns)
{
    // A client without this link has a null or empty key. Leaving here keeps the window's
    // placeholders as they were.
    if (!list.isOpen() || key.isNull() || key.toString().isEmpty())
        return false;
    // Looking the key column up by itself tests whether the row exists. A null in one of the other
    // columns is no failure and simply gives empty text below.
    if (list.lookup(keyField, {key}, keyField).isNull())
        return false;
    // The prefix brings the opening bracket and the closing one is added here: "[GP" and "Add1"
    // give "[GPAdd1]".
    for (const auto& [placeholder, column] : columns)
        window.Values.set(prefix + QLatin1String(placeholder) + u']',
                          list.lookup(keyField, {key}, QLatin1String(column)).toString());
    return true;
}

// The modeless letters window, made once and kept for the next letter:
// building its menus, toolbar and editor costs more than merging the letter.
// Closed, it empties itself of the letter and the main window forgets it, as
// it forgets a window freed.
TWPForm& modelessWindow(Tmainform& main)
{
    // The main window owns the letters window. QPointer turns null when that window is deleted, so
    // the next call makes a new one instead of using a dead pointer.
    static QPointer<TWPForm> kept;
    if (!kept) {
        kept = new TWPForm(&main);
        TWPForm* window = kept;
        // Connected only when the window is made; doing it on every call would run the emptying
        // several times per close.
        QObject::connect(window, &QDialog::finished, window, [window] { window->emptyForNextLetter(); });
    }
    // Set on every call, because a window kept from an earlier letter must be known to the main
    // window again before ClientLetter can see it as in use.
    main.LettersWindow = kept;
    return *kept;
}

// Answers 0 when the search is closed or empty; ComboBox2Click takes that as "no client".
int currentAccount()
{
    return client().isOpen() && !client().isEmpty() ? int(client().field(QStringLiteral("ACCNUMBER")).asInteger()) : 0;
}

// The consultant for a letter: the one last chosen, but only for the client
// it was chosen for.
int letterConsultant(Tmainform& main)
{
    // A consultant chosen for account 12 is dropped to 0 once a letter is begun for account 15,
    // and going back to 12 does not restore it.
    if (main.LetterConsultantAccount != currentAccount())
        main.LetterConsultant = 0;
    return main.LetterConsultant;
}

void chooseConsultant(Tmainform& main, int consultant)
{
    // Number and account are set together; with an old account left in place, letterConsultant
    // would discard the new choice.
    main.LetterConsultant = consultant;
    main.LetterConsultantAccount = currentAccount();
}

}  // namespace

const QList<LetterTemplates>& letterTemplates()
{
    static const QList<LetterTemplates> templates = [] {
        QList<LetterTemplates> list = {
            {QStringLiteral("Standard.rtf"), QStringLiteral("standard.rtf")},
            {QStringLiteral("Discharg.rtf"), QStringLiteral("discharg.rtf")},
            {QStringLiteral("Admissio.rtf"), QStringLiteral("admissio.rtf")},
            {QStringLiteral("GP.rtf"), QStringLiteral("gp.rtf")},
            {QStringLiteral("HealthCo.rtf"), QStringLiteral("healthco.rtf")},
            {ConsultantTemplate, QStringLiteral("cons.rtf")},
        };
        // Ten user-defined types follow the six fixed ones, sixteen in all: UserDef1 is at index
        // 6, which is item 7 of the combo box.
        for (int i = 1; i <= 10; ++i)
            list.append({QStringLiteral("UserDef%1.rtf").arg(i), QStringLiteral("userdef%1.rtf").arg(i)});
        return list;
    }();
    return templates;
}

void SetClientValues(TWPForm& window)
{
    db::Query& patient = client();
    const db::Field& practitioner = patient.field(QStringLiteral("PHYNUMBER"));
    window.PractitionerNumber = practitioner.isNull() ? 0 : int(practitioner.asInteger());
    window.LetterAccount = currentAccount();
    const std::pair<const char*, const char*> own[] = {
        {"[PatTitle]", "TITLE"}, {"[PatIDCode]", "IDCODE"}, {"[PatFirst]", "FIRST"}, {"[PatSurname]", "SURNAME"},
        {"[PatAdd1]", "ADD1"},   {"[PatAdd2]", "ADD2"},     {"[PatAdd3]", "ADD3"},   {"[PatAdd4]", "ADD4"},
        {"[PatPostCode]", "POSTCODE"}, {"[PatRefNumber]", "PAGER"},
    };
    for (const auto& [placeholder, column] : own)
        window.Values.set(QLatin1String(placeholder), clientText(column));
    window.Values.set(QStringLiteral("[PatDOB]"), clientDate("DOB"));
    window.Values.set(QStringLiteral("[PatRegDate]"), clientDate("REG"));

    const QList<std::pair<const char*, const char*>> address = {
        {"Add1", "ADD1"}, {"Add2", "ADD2"}, {"Add3", "ADD3"}, {"Add4", "ADD4"}, {"PostCode", "POSTCODE"}};
    // The client's row holds only the numbers of the GP, group and health company; names and
    // addresses are looked up in the shared lists. A number not found in its list leaves that set
    // of placeholders untouched.
    copyFromList(window, DataModule2->getgps, QStringLiteral("DOCNUMBER"), patient.field(QStringLiteral("DOCNUMBER")).value(),
                 QStringLiteral("[GP"),
                 QList<std::pair<const char*, const char*>>{{"Title", "TITLE"}, {"First", "FIRST"}, {"Surname", "SURNAME"},
                                                            {"Practice", "PRACTICE"}} + address);
    copyFromList(window, DataModule2->GetGroups, QStringLiteral("ACCNUMBER"), patient.field(QStringLiteral("GROUPACCNU")).value(),
                 QStringLiteral("[Group"), QList<std::pair<const char*, const char*>>{{"Name", "NAME"}} + address);
    // HEALTHNUM comes from the client's own row, not the company's, and is filled in only when the
    // company was found.
    if (copyFromList(window, DataModule2->GetHealthCos, QStringLiteral("COMNUMBER"),
                     patient.field(QStringLiteral("COMNUMBER")).value(), QStringLiteral("[Health"),
                     QList<std::pair<const char*, const char*>>{{"Name", "NAME"}} + address))
        window.Values.set(QStringLiteral("[HealthNumber]"), clientText("HEALTHNUM"));
}

void ClientLetter(Tmainform& main, const QString& templateFile)
{
    // One window serves all client letters, so filling it again would disturb the letter being
    // written. The new request is dropped and the open letter brought forward.
    if (main.LettersWindow) {
        ui::dialogs().info(
            QStringLiteral("You are already editing a letter\rPlease finish the first one before starting a second"));
        main.LettersWindow->showMaximized();
        main.LettersWindow->raise();
        main.LettersWindow->activateWindow();
        return;
    }
    TWPForm& window = modelessWindow(main);
    window.TemplateFile = templateFile.isEmpty() ? letterTemplates().first().merged : templateFile;
    SetClientValues(window);
    // This applies to every template: a consultant chosen earlier for the same client is passed to
    // a standard letter as well.
    window.ConsultantNumber = letterConsultant(main);
    window.show();
}

void ConsultantLetter(Tmainform& main)
{
    auto* menu = new QMenu(&main);
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed; the
    // letter starts later, from the action chosen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* own = menu->addAction(QStringLiteral("Patients Own Consultant?"));
    QAction* other = menu->addAction(QStringLiteral("Select a different Consultant?"));
    // The consultant register's picker is needed for the second.
    other->setEnabled(bool(SelectConsultant));
    QObject::connect(own, &QAction::triggered, &main, [&main] { PatientsOwnConsultant1Click(main); });
    QObject::connect(other, &QAction::triggered, &main, [&main] { SelectadifferentConsultant1Click(main); });
    menu->popup(QCursor::pos() + QPoint(30, 0));
}

void PatientsOwnConsultant1Click(Tmainform& main)
{
    const db::Field& own = client().field(QStringLiteral("CONSNUMBER"));
    chooseConsultant(main, own.isNull() ? 0 : int(own.asInteger()));
    ClientLetter(main, ConsultantTemplate);
}

void SelectadifferentConsultant1Click(Tmainform& main)
{
    // Calling an empty std::function throws. The disabled menu entry does not cover a direct call
    // of this function.
    if (!SelectConsultant)
        return;
    // The choice is stored first because ClientLetter reads it back through letterConsultant. A
    // result of 0, none picked, takes the same way and the letter opens without a consultant
    // number.
    chooseConsultant(main, SelectConsultant());
    ClientLetter(main, ConsultantTemplate);
}

void EditTemplate(const QString& editName)
{
    TWPForm window(mainform);
    // Only the file is loaded, with no client values set, and main.LettersWindow is not involved,
    // so a letter in progress there is left alone.
    window.LoadFile(settings::programFile(editName));
    ui::execModal(window);
}

void WordProcessor(Tmainform& main)
{
    // A letter already open is only brought to the front; otherwise the kept window is shown with
    // no template or client values set here.
    if (!main.LettersWindow)
        modelessWindow(main);
    main.LettersWindow->show();
    main.LettersWindow->raise();
    main.LettersWindow->activateWindow();
}

void GroupLetter()
{
    db::Query& groups = DataModule2->GetGroups;
    TWPForm window(mainform);
    window.TemplateFile = QStringLiteral("GroupLetter.RTF");
    // Without a current group no placeholder is set, yet the letter still opens.
    if (groups.isOpen() && !groups.isEmpty()) {
        const std::pair<const char*, const char*> values[] = {
            {"[GroupName]", "NAME"}, {"[GroupAdd1]", "ADD1"}, {"[GroupAdd2]", "ADD2"},
            {"[GroupAdd3]", "ADD3"}, {"[GroupAdd4]", "ADD4"}, {"[GroupPostCode]", "POSTCODE"}};
        for (const auto& [placeholder, column] : values)
            window.Values.set(QLatin1String(placeholder), groups.field(QLatin1String(column)).asString());
    }
    ui::execModal(window);
}

void ComboBox2Click(Tmainform& main, int index)
{
    if (currentAccount() == 0) {
        ui::dialogs().info(QStringLiteral("Please search for a patient"));
        return;
    }
    // Items count from 1 and the list from 0: item 1 gives entry 0, item 16 entry 15. Item 6 is
    // caught before the general case because its consultant must be chosen first. An index outside
    // 0 to 16, such as the -1 of an empty combo box, does nothing.
    if (index == 0)
        ViewPatientLetters(main);
    else if (index == 6)
        ConsultantLetter(main);
    else if (index >= 1 && index <= letterTemplates().size())
        ClientLetter(main, letterTemplates()[index - 1].merged);
}

void ViewPatientLetters(Tmainform& main)
{
    TPatientLetters window(&main);
    window.Account = currentAccount();
    window.Heading->setText(QStringLiteral("Letters for ") + clientText("TITLE") + u' ' + clientText("FIRST") + u' ' +
                            clientText("SURNAME"));
    ui::execModal(window);
}

}  // namespace letters
