/*
 * Builds the table of what the user can start from the main window and decides whether a chosen
 * entry may go ahead. Small builder functions take a command by value, fill in some fields and
 * hand it on, so a row is a nest of calls; the letter rows are generated from the list of letter
 * types. Rows leave here without an action, and one has to be put into the run field before
 * runCommand does anything with them. The checks then run as action present, need met, right held,
 * and the first failure ends the attempt.
 */
#include "core/commands.h"

#include "core/common.h"

namespace {

const QString NotAuthorised = QStringLiteral("Sorry, you are not authorised to view these details");

// The base every row starts from. The other fields keep the defaults of Command, so the tag and
// right are -1 and run is empty, which makes available() answer false. The place is also the
// source of the caption, the part after the last '|': "&Tables|&Practitioners|Edit..." gives
// "Edit...", so a caption cannot itself contain a '|'.
Command item(const char* place, const char* handler)
{
    Command c;
    c.place = QString::fromUtf8(place);
    c.handler = QString::fromUtf8(handler);
    return c;
}

// The parameter is a copy, so the command passed in stays as it was and the result must be used.
// Right and need live in separate fields, so withRight and needing can be nested either way round:
// mayRun fixes the order of the checks, not the nesting.
Command withRight(Command c, int right, const QString& refusal, ui::BoxKind kind = ui::BoxKind::Info)
{
    c.right = right;
    c.rightRefusal = refusal;
    c.rightRefusalKind = kind;
    return c;
}

// Sets the one need a command can have. Connection and Client are values of a single field, so a
// second call replaces the first need along with its text and box kind. A command that needs a
// client is not tested for the connection as well.
Command needing(Command c, Needs needs, const QString& refusal, ui::BoxKind kind = ui::BoxKind::Info)
{
    c.needs = needs;
    c.needsRefusal = refusal;
    c.needsRefusalKind = kind;
    return c;
}

// An item of a side bar: of the main window ("sidebar|Page|Item") or of a
// client page ("pagebar|Bar|Item").
Command sidebar(const char* place, int tag, const char* handler = "")
{
    // The tag tells items apart only inside one bar: 0 is both "Log In" on the User page and "Lend
    // an item" on Loaned Items. It is not the position either, as the User page lists its items
    // with tags 0, 1, 5, 3, 4 and 2. Moving a row must leave its tag alone.
    Command c = item(place, handler);
    c.tag = tag;
    return c;
}

// Puts the same need and refusal on every item of the Client Letters page, "View Patient Letters"
// included, so a change here reaches them all.
Command clientLetter(const char* place, int tag, const char* handler)
{
    return needing(sidebar(place, tag, handler), Needs::Client, QStringLiteral("Please search for a patient"));
}

}  // namespace

// Info has no case of its own and falls to the default, so any kind without a case here shows as
// an information box.
void showBox(ui::BoxKind kind, const QString& text)
{
    switch (kind) {
    case ui::BoxKind::Warning:
        ui::dialogs().warning(text);
        break;
    case ui::BoxKind::Message:
        ui::dialogs().message(text);
        break;
    default:
        ui::dialogs().info(text);
        break;
    }
}

// Stops at the first check that fails, so the user sees one box at most. The diary entry has no
// need and right 0: missing is false and hasRight(0) decides. If that answers false, a warning box
// shows the diary's own text and the command is refused.
bool mayRun(const Command& command, const CommandState& state)
{
    // Each half pairs a need with the state flag that answers it, and Needs::Nothing matches
    // neither. A new value of Needs has to get its own half here, otherwise commands that carry it
    // would pass unchecked.
    const bool missing = (command.needs == Needs::Connection && !state.connected) ||
                         (command.needs == Needs::Client && !state.clientCurrent);
    if (missing) {
        showBox(command.needsRefusalKind, command.needsRefusal);
        return false;
    }
    // The comparison is >= 0 because 0 is a real right number, used by the diary. hasRight itself
    // is tested before the call since calling an empty std::function throws; with no function set,
    // a command that asks for a right is refused.
    if (command.right >= 0 && !(state.hasRight && state.hasRight(command.right))) {
        showBox(command.rightRefusalKind, command.rightRefusal);
        return false;
    }
    return true;
}

void runCommand(const Command& command, const CommandState& state)
{
    // Availability is tested first, so a command without an action returns silently and the user
    // is not told to log in for something that could not start anyway. The state is only read, so
    // the caller has to fill it in for the moment of the call.
    if (!command.available() || !mayRun(command, state))
        return;
    // Only the action is inside the try block, and only exceptions derived from std::exception are
    // caught. After the message the function returns normally, so the caller cannot tell a failed
    // action from a refused or a finished one.
    try {
        command.run();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Feeds both letter lists: letterMenu reads the template fields, clientLetters the caption, tag
// and letter handler. Adding a type therefore adds an item to the menu and to the side bar. The
// list is built on the first call and the reference stays valid afterwards.
const QList<LetterType>& letterTypes()
{
    // The tags skip 6, which "View Patient Letters" uses in clientLetters. The first six types
    // have their index as tag; from "userdef1" on it is the index plus one, so index 6 has tag 7
    // and index 15 has tag 16. The handler names follow no single pattern ("userdef5Click", but
    // "userdef61Click"), so they are spelled out instead of being derived from the number.
    static const QList<LetterType> types = {
        {"standard", "Standard", 0, "Standard1Click", "Lette&rs|Edit Standard Template...", "EditStandardTemplate1Click"},
        {"discharge", "Discharge", 1, "Discharge1Click", "Lette&rs|Edit Discharge Template...", "EditDischargeTemplate1Click"},
        {"admission", "Admission", 2, "Admission1Click", "Lette&rs|Edit Admission Template...", "EditAdmissionTemplate1Click"},
        {"gp", "GP", 3, "GP1Click", "Lette&rs|Edit GP Template...", "EditGPTemplate1Click"},
        {"healthcompany", "Health Company", 4, "HealthCo1Click", "Lette&rs|Edit Health Company Template...",
         "EditHealthCompanyTemplate1Click"},
        {"consultant", "Consultant", 5, "Consultant1Click", "Lette&rs|Edit Consultant Template...",
         "EditConsultantTemplate1Click"},
        {"userdef1", "Userdefined 1", 7, "Userdef1Click", "Lette&rs|Edit userdefined letters|User defined 1", "Userdefined11Click"},
        {"userdef2", "Userdefined 2", 8, "userdef2Click", "Lette&rs|Edit userdefined letters|User defined 2", "Userdefined21Click"},
        {"userdef3", "Userdefined 3", 9, "userdef3Click", "Lette&rs|Edit userdefined letters|User defined 3", "Userdefined31Click"},
        {"userdef4", "Userdefined 4", 10, "userdef4Click", "Lette&rs|Edit userdefined letters|User defined 4", "Userdefined41Click"},
        {"userdef5", "Userdefined 5", 11, "userdef5Click", "Lette&rs|Edit userdefined letters|User defined 5", "Userdefined51Click"},
        {"userdef6", "Userdefined 6", 12, "userdef61Click", "Lette&rs|Edit userdefined letters|User defined 6", "Userdefined61Click"},
        {"userdef7", "Userdefined 7", 13, "userdef71Click", "Lette&rs|Edit userdefined letters|User defined 7", "Userdefined71Click"},
        {"userdef8", "Userdefined 8", 14, "userdef81Click", "Lette&rs|Edit userdefined letters|User defined 8", "Userdefined81Click"},
        {"userdef9", "Userdefined 9", 15, "userdef91Click", "Lette&rs|Edit userdefined letters|User defined 9", "Userdefined91Click"},
        {"userdef10", "Userdefined 10", 16, "userdef101Click", "Lette&rs|Edit userdefined letters|User defined 10",
         "Userdefined101Click"},
    };
    return types;
}

namespace {

// The Letters menu and the "Client Letters" side bar page: the letters
// window's unit gives them their actions.
QList<Command> letterMenu()
{
    // Yields 17 commands, one for each letter type and the title editor last. None has a need or a
    // right, so editing a template does not ask for a current client, unlike the letters of the
    // side bar.
    QList<Command> commands;
    for (const LetterType& type : letterTypes())
        commands << item(type.templatePlace, type.templateHandler);
    commands << item("Lette&rs|Edit letter titles...", "Edituserdefinedlettertitles1Click");
    return commands;
}

QList<Command> clientLetters()
{
    QList<Command> commands = {clientLetter("sidebar|Client Letters|View Patient Letters", 6, "ViewPatientLetters1Click")};
    // The type "GP" gets the place "sidebar|Client Letters|GP". The joined QByteArray is a
    // temporary that lives until the end of the statement, long enough because item() converts the
    // characters to a QString. Keeping the constData() pointer in a variable for later would leave
    // it dangling.
    for (const LetterType& type : letterTypes())
        commands << clientLetter((QByteArray("sidebar|Client Letters|") + type.caption).constData(), type.tag,
                                 type.letterHandler);
    return commands;
}

}  // namespace

// Each call builds a fresh list, so an action put into one returned list does not appear in the
// next, and the caller has to keep the list it fills. Several rows share a handler, for example
// "ToolButton5Click" in "sidebar|User|Add a client" and "page|Personal|Add", so the place is what
// tells them apart. Needs and rights belong to the row: changing one such row leaves the other as
// it was.
QList<Command> commandTable()
{
    using ui::BoxKind;
    // Joined from three literals with the generated letter rows between them, because a braced
    // list cannot take in another list as separate rows. This puts the Letters menu between
    // Contracts and Grid Filters, and the Client Letters page between Client Details and
    // Financial.
    return QList<Command>{
        // File
        item("&File|Create New Practice...", "CreateNewPractice1Click"),
        item("&File|Clear Practice Data", "ClearPracticeData1Click"),
        item("&File|Unzip Kestrix 3.6 Backup...", "UnzipKestrix36Backup1Click"),
        item("&File|Setup letters directory...", "SetupLettersDirectory1Click"),
        item("&File|Help", ""),
        item("&File|Exit", "Exit1Click"),
        // Tables
        item("&Tables|Banking..", "Banking1Click"),
        item("&Tables|Consultants...", "Consultants1Click"),
        item("&Tables|Diagnoses|Edit...", "Edit23Click"),
        item("&Tables|G&P's|Edit...", "Edit21Click"),
        item("&Tables|&Groups|Edit..", "Edit20Click"),
        item("&Tables|Health &Companies|Edit...", "Edit22Click"),
        item("&Tables|Invoice Comment Editor...", "InvoiceCommentEditor1Click"),
        item("&Tables|OCPPP Codes editor", "OCPPPCodeseditor1Click"),
        item("&Tables|Outcome Measurements Editor...", "OutcomeMeasurementsEditor1Click"),
        item("&Tables|Payment method editor...", "Paymentmethodeditor1Click"),
        withRight(item("&Tables|&Practitioners|Edit...", "Edit19Click"), 8, NotAuthorised),
        withRight(item("&Tables|&Practitioners|Practitioner Payments...", "PractitionerPayments1Click"), 8, NotAuthorised),
        item("&Tables|Referrals...", "Referrals1Click"),
        item("&Tables|Suppliers", "Suppliers1Click"),
        item("&Tables|Treatment/Items Editor...", "TreatmentItemsEditor1Click"),
        // Utilities
        item("&Utilities|Add a new user...", "Addanewuser1Click"),
        item("&Utilities|Backup current Practice...", "BackupcurrentPractice1Click"),
        item("&Utilities|Backup Scheduler...", "BackupScheduler1Click"),
        item("&Utilities|Birthday List...", "BirthdayList1Click"),
        item("&Utilities|Change passwords...", "Changepasswords1Click"),
        item("&Utilities|Charts...", "Charts1Click"),
        item("&Utilities|Database repair and integrity checker", "Databaserepairandintegritychecker1Click"),
        item("&Utilities|Database Information...", "DatabaseInofrmation1Click"),
        item("&Utilities|Do Diary Transfer...", "DoDiaryTransfer1Click"),
        item("&Utilities|Import Kestrix 3.6 data...", "ImportKestrix36data1Click"),
        item("&Utilities|Import Parlowe Data...", "ImportParloweData1Click"),
        item("&Utilities|Options..", "Options1Click"),
        item("&Utilities|Practice Information", "PracticeInformation1Click"),
        item("&Utilities|Restore current Practice...", "Restorecurrentpractice1Click"),
        item("&Utilities|Set Security for Users...", "setSecurityforUsers1Click"),
        item("&Utilities|SQL Window...", "SQLWindow1Click"),
        item("&Utilities|Update...", "Update1Click"),
        item("&Utilities|Verify Database...", "VerifyDatabase1Click"),
        // Accounts
        [] {
            // No builder sets a shortcut, so a lambda called on the spot makes the command, adds
            // the key and returns it as one element of the list. Without the trailing call the
            // element would be the lambda and not a Command.
            Command c = withRight(item("&Accounts|Expenditure...", "Expenditure2Click"), 1, NotAuthorised, BoxKind::Warning);
            c.shortcut = QKeySequence(Qt::CTRL | Qt::Key_X);
            return c;
        }(),
        [] {
            Command c = withRight(item("&Accounts|Miscellaneous Income...", "Income1Click"), 2, NotAuthorised, BoxKind::Warning);
            c.shortcut = QKeySequence(Qt::CTRL | Qt::Key_I);
            return c;
        }(),
        // Contracts, Letters, Grid Filters, Waiting List, Case History Stats, Statistics, Help
        item("&Contracts|Add/edit contracts ..Raise invoices", "Addeditcontracts1Click"),
    } + letterMenu() + QList<Command>{
        item("&Grid Filters|Save current grid filter...", "Savecurrentgridfilter1Click"),
        item("&Grid Filters|Delete/Edit a grid filter...", "Deleteagridfilter1Click"),
        item("&Grid Filters|Remove all active grid filters..", "Removeallactivegridfilters1Click"),
        item("&Waiting List|Show waiting list...", "Showwaitinglist1Click"),
        item("Case History Stats...", "CaseHistoryStats1Click"),
        needing(item("&Statistics|Registrations by referral...", "Registrationsbyreferral1Click"), Needs::Connection,
                QStringLiteral("Please Log In first...")),
        item("&Statistics|Yearly statistics...", "Yearlystatistics1Click"),
        item("&Help|Contents...", "Contents1Click"),
        item("&Help|About...", "About1Click"),

        // Toolbar
        needing(item("toolbar|Backup", "BackupToolButtonClick"), Needs::Connection,
                QStringLiteral("Please Log In before backing up")),
        item("toolbar|Restore", "DoRestoreClick"),
        // The search and the review read the practice at once: without a
        // login they would show a database error at every key.
        needing(item("toolbar|&Search for client", "ToolButton25Click"), Needs::Connection,
                QStringLiteral("Please log in first")),
        item("toolbar|Word Processor", "ToolButton8Click"),
        needing(item("toolbar|Active/Dormant", "ToolButton36Click"), Needs::Connection,
                QStringLiteral("Please log in first")),
        withRight(item("toolbar|Diary", "ToolButton9Click"), 0,
                  QStringLiteral("You are not authorised to access this information"), BoxKind::Warning),
        item("toolbar|Swap Practice", "SwapPracticeClick"),
        item("toolbar|Toggle Side Bar", "ToolButton14Click"),
        needing(item("toolbar|Day List", "ToolButton34Click"), Needs::Connection,
                QStringLiteral("Please log in to access the Day List")),
        needing(item("toolbar|&Your To Do List", "ToolButton26Click"), Needs::Connection,
                QStringLiteral("Please Log In to use the To Do List")),
        item("toolbar|Email", "ToolButton38Click"),
        item("toolbar|Balance", "Balance1Click"),

        // Side bar pages
        sidebar("sidebar|User|Log In", 0, "LogIn1Click"),
        needing(sidebar("sidebar|User|Search for client", 1, "ToolButton25Click"), Needs::Connection,
                QStringLiteral("Please log in first")),
        needing(sidebar("sidebar|User|Add a client", 5, "ToolButton5Click"), Needs::Connection,
                QStringLiteral("Please log in first")),
        sidebar("sidebar|User|Search for Server", 3, "SearchForServerClick"),
        sidebar("sidebar|User|Invoice number search", 4, "InvoiceNumberSearchClick"),
        sidebar("sidebar|User|Exit", 2, "Exit1Click"),
        sidebar("sidebar|Client Details|Patient Notes", 8, "EnterPatientNotesClick"),
        sidebar("sidebar|Client Details|Give Diagnosis", 1, "GiveDiagnosisClick"),
        sidebar("sidebar|Client Details|View Patient Diagnoses", 2, "ViewPatientDiagnosesClick"),
        sidebar("sidebar|Client Details|OCPPP Outcome Measurement Form", 4, "OcpppFormClick"),
        sidebar("sidebar|Client Details|Picture Form", 6, "PictureForm1Click"),
        sidebar("sidebar|Client Details|Attach document", 5, "Attachdocument1Click"),
        sidebar("sidebar|Client Details|View attached documents", 7, "Viewattacheddocuments1Click"),
    } + clientLetters() + QList<Command>{
        sidebar("sidebar|Financial|Todays Statistics", 0, "TodaysStatisticsClick"),
        sidebar("sidebar|Financial|Period Statistics", 1, "PeriodStatisticsClick"),
        sidebar("sidebar|Financial|Invoice Run", 2, "InvoiceRunClick"),
        sidebar("sidebar|Financial|Reprint Invoices", 6, "ReprintInvoicesClick"),
        sidebar("sidebar|Financial|Invoice Reminders", 3, "InvoiceRemindersClick"),
        sidebar("sidebar|Financial|Private Aged Debtors", 4, "PrivateAgedDebtorsClick"),
        sidebar("sidebar|Financial|Aged Health Co Debts", 9, "AgedHealthCoDebtsClick"),
        sidebar("sidebar|Financial|Group Aged Debtors", 5, "GroupAgedDebtorsClick"),
        sidebar("sidebar|Financial|Practitioner Treatments", 7, "PractitionerTreatmentsClick"),
        sidebar("sidebar|Financial|Selected date practitioner treatments", 8,
                "SelectedDatePractitionerTreatmentsClick"),
        sidebar("sidebar|Financial|Item Usage Report", 10, "ItemUsageReportClick"),
        needing(sidebar("sidebar|Loaned Items|Lend an item", 0, "LendAnItemClick"), Needs::Client,
                QStringLiteral("Please search for a patient before lending an item")),

        // Side bars of the client pages
        sidebar("pagebar|Treatment Options|Give Treatment", 0, "SpeedButton1Click"),
        sidebar("pagebar|Treatment Options|Invoice Selected Health Company Treatments", 1, "ToolButton33Click"),
        sidebar("pagebar|Treatment Options|Invoice All Uninvoiced Treatments", 2, "ToolButton2Click"),
        sidebar("pagebar|Treatment Options|Invoice Selected Treatments", 3, "ToolButton3Click"),
        sidebar("pagebar|Treatment Options|Invoice All Health Company treatments", 4, "ToolButton23Click"),
        sidebar("pagebar|Treatment Options|Preview Invoice", 5, "ToolButton4Click"),
        sidebar("pagebar|Treatment Options|Print Invoice", 6, "PrintinvoiceClick"),
        sidebar("pagebar|Invoice Options|Pay Invoice", 0, "Payinvoice1Click"),
        sidebar("pagebar|Invoice Options|Unpay Invoice", 1, "UnpayInvoice1Click"),
        sidebar("pagebar|Invoice Options|Select Invoice Comment", 2, "Selectinvoicecomment1Click"),
        sidebar("pagebar|Invoice Options|Mark as Health Company", 3, "SendinvoicetoHealthCompany1Click"),
        sidebar("pagebar|Invoice Options|Mark as Private", 4, "Convertinvoicetoprivate1Click"),
        sidebar("pagebar|Invoice Options|Edit this invoice", 5, "Editthisinvoice1Click"),

        // Buttons of the client pages that open windows ("page|Page|Caption or hint")
        item("page|Personal|Add", "ToolButton5Click"),
        item("page|Personal|Preview", "PatientSheetClick"),
        item("page|Personal|Add new appointment", "AddNewAppointmentClick"),
        item("page|Events|Give treatment", "SpeedButton1Click"),
        item("page|Events|Add a new treatment to the database", "AddNewTreatmentClick"),
        item("page|Events|Assign an outcome measurement for an episode", "AssignOutcomeClick"),
        item("page|Events|Enter patient notes", "EnterPatientNotesClick"),
        item("page|Events|View treatment notes", "ViewTreatmentNotesClick"),
        item("page|Events|Click to select Invoice comment", "SpeedButton25Click"),
        item("page|Events|Invoice all uninvoiced treatments", "ToolButton2Click"),
        item("page|Events|Invoice selected treatments", "ToolButton3Click"),
        item("page|Events|Invoice selected treatments to patients Health Company", "ToolButton33Click"),
        item("page|Events|Invoice Health Company Treatments", "ToolButton23Click"),
        item("page|Events|Preview Invoice", "ToolButton4Click"),
        item("page|Events|Print invoice selected", "PrintinvoiceClick"),
        needing(item("page|Account|Click to preview the patient's account balance", "AccountStatementClick"), Needs::Client,
                QStringLiteral("Please search for a patient")),
        needing(item("page|Account|Selectable Invoice Summary", "InvoiceSummaryClick"), Needs::Client,
                QStringLiteral("Please search for a patient")),
        item("page|Account|Preview invoice", "SpeedButton3Click"),
        item("page|Account|Print duplicate of the original invoice", "SpeedButton11Click"),
        item("page|Account|Just log a payment", "SpeedButton10Click"),
        item("page|Account|Assign selected payments", "SpeedButton29Click"),
        item("page|Account|Write off selected invoice", "ToolButton27Click"),
        item("page|Account|Mark invoice as not written off", "ToolButton28Click"),
        item("page|Account|Edit Selected Invoice", "patinvoiceeditorClick"),
        item("page|Groups|Add group", "AddGroupClick"),
        item("page|Groups|Select Invoice Comment for highlighted Invoice", "ToolButton20Click"),
        needing(item("page|Groups|Click to create a Group letter", "ToolButton24Click"), Needs::Connection,
                QStringLiteral("Please Log In first...")),
        item("page|Groups|Preview Uninvoiced Group Treatments", "grouppreviewClick"),
        item("page|Groups|Create Individual Group Invoices", "ToolButton31Click"),
        item("page|Groups|Invoice dated items", "ToolButton16Click"),
        item("page|Groups|Group account screen", "piggyClick"),
        item("page|Groups|Edit selected Invoice", "InvoiceEditorButtonClick"),
        // The context menu of the Groups page's invoices ("popup|Menu|Item").
        item("popup|Group Invoices|Pay Invoice", "PayInvoice2Click"),
        item("popup|Group Invoices|Unpay Invoice", "UnpayInvoice2Click"),
        item("popup|Group Invoices|Select comment for this invoice...", "Selectcommentforthisinvoice1Click"),
        item("page|Health Co.|Add Health Company", "AddHealthCompanyClick"),
        item("page|Personal Stats|Click to Email the selected patient", "ToolButton38Click"),
    };
}
