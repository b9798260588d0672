// The main window's client pages and the current client.

#include "core/main.h"

#include "core/clientlinks.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "platform/db/storedproc.h"
#include "platform/db/updatesql.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialog>
#include <QMenu>
#include <QTableView>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QTabWidget>

namespace {

// A plain function rather than a lambda at each call, so that `TransactionScope` and
// `runInTransaction` can both be handed it as the step that brings the shared lists back.
void reopenLookups() { DataModule2->ReopenLookups(); }

// Binds the `account` parameter before reopening, so the rows read belong to that client. A
// failure ends here whether or not it is reported, which lets a caller refresh several queries in
// a row without one bad read stopping the rest. Pass `reportFailure` as false where a message box
// would get in the user's way.
void reopenForClient(db::Query& query, const QVariant& account, bool reportFailure)
{
    try {
        query.setParam(QStringLiteral("account"), account);
        query.reopen();
    } catch (const std::exception& e) {
        if (reportFailure)
            ui::dialogs().message(ExceptionMessage(e));
    }
}

}  // namespace

int Tmainform::currentPage() const { return PageControl1->currentIndex(); }

// The values are positional: private, health company, group, contract, then text. A reordered
// field in `GridColours` needs the same change here, since the colours have the same type and the
// compiler would not object to a swap.
GridColours Tmainform::gridColours() const
{
    return {PrivateRowColour, HealthCoRowColour, GroupRowColour, ContractRowColour, GridTextColour};
}

// Takes `shownPage_`, not the tab control's index. `PageControl1Change` sets `shownPage_` in its
// last step, so a page that was refused is not recorded and `goBack` returns to the last page that
// was really shown.
void Tmainform::PageControl1Changing() { LastPageIndex = shownPage_; }

// Runs after the tab has already changed: checks that the page may be shown, then opens the
// queries it needs and closes those it does not. Both refusals return early through `goBack`, so
// the steps after the rights check, and the update of `shownPage_`, happen for an accepted page
// alone.
void Tmainform::PageControl1Change()
{
    ui::BusyCursor busy;
    const int page = currentPage();
    db::Query& client = DataModule2->Patient_search;
    // The order of the tests matters: the field is read once the query is known to be open and to
    // have a row. An account number of 0 counts as no client, so a blank new row does not open the
    // Events or Account page.
    const bool clientCurrent = client.isOpen() && !client.isEmpty() &&
                               client.field(QStringLiteral("ACCNUMBER")).asInteger() != 0;
    const auto goBack = [this](const QString& message) {
        // The tab goes back before the message appears, so the user reads it over the page they
        // came from.
        PageControl1->setCurrentIndex(LastPageIndex);
        ui::dialogs().info(message);
    };
    if ((page == EventsPage || page == AccountPage) && !clientCurrent) {
        goBack(QStringLiteral("Please search for a patient"));
        return;
    }
    // Stays null when there is no client. The Events and Account pages have returned by then, so
    // the reads below get a real account number.
    const QVariant account = clientCurrent ? client.field(QStringLiteral("ACCNUMBER")).value() : QVariant();

    db::Query& lines = Datamodule3->treatmentquery;
    // Treatment lines are held open on the Events page alone. Going from Events to Account closes
    // them, and coming back reads them again for whichever client is then current.
    if (page == EventsPage && PatientSelected) {
        reopenForClient(lines, account, true);
        TreatmentsOpen = true;
    } else if (page != EventsPage) {
        lines.close();
        TreatmentsOpen = false;
    }

    // Invoices and payments follow the same plan as the treatment lines: read on entering the
    // Account page, closed on any other. A failed read of the payments is reported, one of the
    // invoices is not.
    if (page == AccountPage) {
        if (PatientSelected)
            reopenForClient(DataModule2->getinvoices, account, false);
        InvoicesOpen = true;
        reopenForClient(DataModule2->getpayments, account, true);
        PaymentsOpen = true;
    } else {
        DataModule2->getinvoices.close();
        DataModule2->getpayments.close();
        InvoicesOpen = PaymentsOpen = false;
    }

    // A listing's rows go when another page shows; the listing pages need their right.
    closeListings(page);
    // Pairs of page and the right it needs: opening `InvoiceListingPage`, for example, calls
    // `HasUserRight(6)`. A page that is not in the table passes the loop unchecked, so a new
    // restricted listing has to be added here.
    const std::tuple<int, int> listings[] = {{EventListingPage, 5}, {InvoiceListingPage, 6}, {PaymentListingPage, 4}};
    for (const auto& [listing, right] : listings) {
        if (page == listing && !HasUserRight(right)) {
            goBack(QStringLiteral("Sorry, you are not authorised to view these details"));
            return;
        }
    }
    GroupInvoicesOpen = page == GroupsPage;
    DataModule2->ReadMembersOf(page);
    showContacts(page == ContactsPage);
    showStatistics(page);
    shownPage_ = page;
}

// Runs at every accepted page change, not just for Contacts. The statements are made first because
// both branches dereference `contacts` or `contacttransaction`. Leaving the page closes the list
// and then ends its transaction, so none stays open while the address book is out of sight; no
// reopening step is passed, as nothing is to be shown.
void Tmainform::showContacts(bool shown)
{
    createOwnStatements();
    if (!shown) {
        contacts->close();
        db::commitAndReopen(*contacttransaction);
        return;
    }
    try {
        contacttransaction->ensureStarted();
        contacts->open();
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

// The reopening step after a contact has been saved or deleted. The commit ended the transaction,
// so it has to be started again before the query can open. Exceptions are left to the caller,
// unlike in `showContacts`.
void Tmainform::reopenContacts()
{
    contacttransaction->ensureStarted();
    contacts->open();
}

// Brings the window from its start picture to the client just found: shows the pages, opens the
// lists that the client's fields look up, and reads the detail rows of the page in view.
// `Patient_search` must already stand on the client, since the account number is taken from it.
void Tmainform::ShowSelectedPatient()
{
    PageControl1->show();
    Image1->hide();
    PatientSelected = true;
    for (db::Query* lookup : {&DataModule2->GetCons, &DataModule2->GetPhysios, &DataModule2->GetHealthCos,
                              &DataModule2->getgps, &DataModule2->GetGroups}) {
        // Each list has its own try block, so if the consultants cannot be read the user is told
        // and the GPs, health companies and groups are still opened.
        try {
            lookup->open();
        } catch (const std::exception& e) {
            ui::dialogs().info(ExceptionMessage(e));
        }
    }
    EnablePatientEdits();
    const QVariant account = DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value();
    // Lines of the previous client must not stay behind. On the Events page they are replaced;
    // elsewhere the query is closed, and `PageControl1Change` reads it when the user goes there.
    if (currentPage() == EventsPage)
        reopenForClient(Datamodule3->treatmentquery, account, false);
    else
        Datamodule3->treatmentquery.close();
    // The same for the account's lists: away from the Account page they are closed and the method
    // ends, so searching from the Personal page costs no read of invoices or payments.
    if (currentPage() != AccountPage) {
        DataModule2->getinvoices.close();
        DataModule2->getpayments.close();
        return;
    }
    reopenForClient(DataModule2->getinvoices, account, false);
    reopenForClient(DataModule2->getpayments, account, false);
}

// Undoes the disabled state that `buildPersonalPage` starts with. The palette is copied, changed
// and set back because `palette()` hands out a read-only reference.
void Tmainform::EnablePatientEdits()
{
    PersonalEdits->setEnabled(true);
    QPalette p = PersonalEdits->palette();
    p.setColor(QPalette::Base, Qt::white);
    PersonalEdits->setPalette(p);
}

// The balance is read before any of the conditions is tested, so the procedure runs even when
// `AutoShowBalance` is off. The notice then needs all three: the setting, a balance that calls for
// it, and a function to show it. A failed read turns into a warning and does not stop the caller.
void Tmainform::CheckPatientBalance()
{
    try {
        const double balance = PatientBalance();
        if (AutoShowBalance && balanceNeedsNotice(balance) && ShowBalanceNotice)
            ShowBalanceNotice(balance);
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

// Replaces the captions of the four questions on the Further Details tab with the user's own
// wording.
void Tmainform::LoadMedicalLabels()
{
    settings::UserSettings key;
    if (!key.keyExists())
        return;
    QLabel* labels[] = {Label30, Label31, Label32, Label33};
    // The value names follow the labels' numbers: i = 2 gives "Label32", which goes to the third
    // entry, `Label32`. The array must therefore stay in this order. A value that is not stored
    // leaves that label's present text alone.
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Label%1").arg(30 + i);
        if (key.valueExists(name))
            labels[i]->setText(key.readString(name));
    }
}

// A stored "showtodo" overrides the present value of `ShowToDoList`; without one that value
// stands. The database is asked only if the list is wanted and there is a window to show it in.
void Tmainform::CheckTodaysToDos()
{
    settings::UserSettings key;
    if (key.keyExists() && key.valueExists(QStringLiteral("showtodo")))
        ShowToDoList = key.readBool(QStringLiteral("showtodo"));
    // The to-do window belongs to the diary's lists; without it there is
    // nothing to offer.
    if (!ShowToDoList || !ShowTodaysToDos)
        return;
    db::Transaction todotransaction(DataModule2->IBDatabase1);
    bool due = false;
    // The query lives inside the lambda, so it is destroyed before the transaction object it
    // points to. The answer leaves through `due`, and the window opens after the transaction has
    // finished, so none is held while the user reads. A failed read gives false and no window.
    const bool read = db::runInTransaction(todotransaction, [&] {
        db::Query gettodaystodos(DataModule2->IBDatabase1, &todotransaction);
        // The comparison takes in earlier dates: an entry for yesterday that is still in the table
        // counts as due today, one for tomorrow does not.
        gettodaystodos.setSQL(QStringLiteral("select * from ToDo where datetotdo <= current_date"));
        gettodaystodos.open();
        due = !gettodaystodos.isEmpty();
    });
    if (read && due)
        ShowTodaysToDos();
}

// Makes the client chosen in the combo box current. The item's data identifies the client, its
// text is just for display.
void Tmainform::ComboBox1Change(int index)
{
    // Qt uses index -1 for no selection, for which there is no item data to look up.
    if (index < 0)
        return;
    db::Query& client = DataModule2->Patient_search;
    try {
        // Tried before anything is closed, so when the client is not found the user gets the
        // message and the method ends without going on to `CloseAllQueries`.
        if (!DataModule2->OpenClient(ComboBox1->itemData(index))) {
            ui::dialogs().info(ComboBox1->itemText(index) + QStringLiteral(" is no longer in this practice."));
            return;
        }
        // The old client's rows are dropped first, then the client query is opened and the lookups
        // after it. The client query needs its own `open()` here because the closing step comes
        // after `OpenClient`.
        DataModule2->CloseAllQueries();
        client.open();
        PatientSelected = true;
        TreatmentsOpen = true;
        DataModule2->ReopenLookups();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Tmainform::DeletePatientClick()
{
    if (ui::dialogs().question(QStringLiteral("Do you really want to remove this patients details from Kestrix?")) !=
        ui::Answer::Yes)
        return;
    // The database refusing the delete leaves nothing of it.
    db::TransactionScope scope(DataModule2->IBTransaction1, reopenLookups);
    // There are three ways out, and each settles the scope: a delete that did not take place
    // dismisses it, a success commits, an exception fails it. `PatientSelected` is cleared after
    // the commit, so a delete that the database refuses at commit time leaves the client selected.
    try {
        if (!DataModule2->Patient_search.remove()) {
            scope.dismiss();
            return;
        }
        scope.commit();
        PatientSelected = false;
    } catch (const std::exception& e) {
        scope.fail(e);
    }
}

void Tmainform::SaveChangesClick()
{
    // Declared outside the try block so that the handler can still reach it. Posting sends the
    // edited row and the commit makes it permanent; an exception from either goes to the same
    // `fail`.
    db::TransactionScope scope(DataModule2->IBTransaction1, reopenLookups);
    try {
        if (!DataModule2->Patient_search.post()) {
            scope.dismiss();  // still editing
            return;
        }
        scope.commit();
    } catch (const std::exception& e) {
        scope.fail(e);
    }
}

// Covers both the client and the treatment lines because the same button stands on the Personal
// and the Events page. It drops edits that have not been posted and does not touch the
// transaction.
void Tmainform::CancelChangesClick()
{
    DataModule2->Patient_search.cancel();
    Datamodule3->treatmentquery.cancel();
}

void Tmainform::ClearPatientLink(const QString& column)
{
    db::Query& client = DataModule2->Patient_search;
    if (!client.isOpen() || client.isEmpty())
        return;
    // The row has to be in edit state before a field can be set. Nothing is posted here: clearing
    // the consultant sets `CONSNUMBER` to null in the edited row, and it takes "Save Changes" to
    // store it or "Cancel Changes" to undo it.
    client.edit();
    // A client without a contract has contract number 0.
    client.field(column).setValue(column == QLatin1String("CONTRACTNUM") ? QVariant(0) : QVariant());
}

// The gate in front of the treatment window. It tells the user itself why no treatment can be
// given, so a caller that gets an empty result just returns. On success the payers are read from
// the client's current row.
std::optional<ClientPayers> Tmainform::GiveTreatmentCheck()
{
    db::Query& client = DataModule2->Patient_search;
    if (!client.isOpen()) {
        ui::dialogs().info(QStringLiteral("You have not selected a patient, please click Search to locate the required patient"));
        return std::nullopt;
    }
    // Tested after `isOpen()`, since a closed query has no row to ask. An account number below 1
    // is refused, which takes in the 0 of a row that has no number yet.
    if (client.isEmpty() || client.field(QStringLiteral("ACCNUMBER")).asInteger() < 1) {
        ui::dialogs().info(QStringLiteral(
            "There isn't an active patient, a treatment cannot be given until you search for a patient."));
        return std::nullopt;
    }
    return PayersOf(client);
}

// Opens the treatment window for the current client and afterwards refreshes just what the window
// has not refreshed itself.
void Tmainform::SpeedButton1Click()
{
    const std::optional<ClientPayers> payers = GiveTreatmentCheck();
    if (!payers || !OpenTreatmentDialog)
        return;
    // Taken before the window opens, because its commit closes and reopens the shared queries and
    // the row may not be at hand afterwards.
    const QVariant account = DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value();
    // The window commits what it gives itself; only its failure is rolled
    // back here (a commit would close and reopen every shared list once more).
    bool failed = false;
    try {
        OpenTreatmentDialog(*payers);
    } catch (const std::exception& e) {
        failed = true;
        // A temporary scope that lasts for this one statement. It gets no reopening step, because
        // a failure goes on to `ReopenLookups` at the end of the method.
        db::TransactionScope(DataModule2->IBTransaction1).fail(e);
    }
    // A window that gave treatments committed the shared transaction as it
    // closed and read the shared lists and the client's lines again then:
    // reading them once more would show the same rows.
    if (TreatmentGiven && !failed) {
        // The lines may have been closed all along, for instance when the command was chosen on a
        // page other than Events; then there was nothing for the window to read again.
        if (!Datamodule3->treatmentquery.isOpen())
            reopenForClient(Datamodule3->treatmentquery, account, false);
        return;
    }
    // Reached when no treatment was given or the window failed. The lookups and the client's lines
    // are read again so the screen shows what the database holds.
    DataModule2->ReopenLookups();
    reopenForClient(Datamodule3->treatmentquery, account, false);
}

void Tmainform::EmailPatientClick()
{
    const db::Field& email = DataModule2->Patient_search.field(QStringLiteral("EMAIL"));
    // A missing address and a mail program that cannot be started give the same warning. The null
    // test comes first, so no link is built from an empty field.
    if (email.isNull() || !OpenDocument(clientMailtoUrl(email.asString())))
        ui::dialogs().warning(QStringLiteral("Error sending email"));
}

// ---------------------------------------------------------------- page layouts

namespace {

// The key must be set before `restoreLayout`, which has to know where to look. Each caller passes
// a key of its own, such as "patevents", or two grids would share one saved layout. The grid is
// made without a parent; the page's layout takes it over when it is added.
grid::DataGrid* makeGrid(const QString& layoutKey)
{
    auto* grid = new grid::DataGrid;
    grid->setLayoutKey(settings::UserSettings().subKey(layoutKey));
    grid->restoreLayout();
    return grid;
}

QPushButton* toggle(const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setCheckable(true);
    return button;
}

}  // namespace

// Collects the commands whose place starts with the page's prefix, in the order of `Commands`. The
// closing bar in the prefix matters: "page|Events|" does not match a place on a page whose name
// merely begins with "Events".
QToolBar* Tmainform::pageButtons(const QString& page)
{
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QString prefix = QStringLiteral("page|") + page + QLatin1Char('|');
    for (const Command& c : Commands) {
        if (!c.place.startsWith(prefix))
            continue;
        QAction* action = actionFor(c);
        action->setToolTip(c.caption());
        bar->addAction(action);
    }
    return bar;
}

// Finds one command by its full place, for pages that lay out their buttons singly. An unknown
// place ends the program through `qFatal`, so renaming a command's place means changing the
// matching text in the page builders too.
QToolButton* Tmainform::pageButton(const QString& place)
{
    for (const Command& c : Commands) {
        if (c.place == place) {
            auto* button = new QToolButton;
            button->setDefaultAction(actionFor(c));
            return button;
        }
    }
    qFatal("no command at %s", qPrintable(place));
}

QAction* Tmainform::zoomButton(const QString& hint)
{
    auto* action = new QAction(hint, this);
    action->setToolTip(hint);
    action->setCheckable(true);
    action->setEnabled(false);  // until the zoom window is there
    // `triggered` comes from the user's click, with the checked state already flipped, and not
    // from `setChecked`. That is why `SetZoomButtonsDown` can set both buttons without starting
    // `ZoomButtonClick` again.
    connect(action, &QAction::triggered, this, [this, action] { ZoomButtonClick(action); });
    return action;
}

// Needs the Events and Account pages to have been built, since they create the two buttons. An
// empty function disables both again.
void Tmainform::SetZoomWindowMaker(std::function<std::unique_ptr<QDialog>(bool showAccountPage)> make)
{
    MakeZoomWindow = std::move(make);
    ZoomEventsButton->setEnabled(bool(MakeZoomWindow));
    ZoomAccountButton->setEnabled(bool(MakeZoomWindow));
}

void Tmainform::SetZoomButtonsDown(bool down)
{
    ZoomEventsButton->setChecked(down);
    ZoomAccountButton->setChecked(down);
}

// Serves both directions. A button that has just gone up closes the zoom window, one that has just
// gone down opens it and stays in this call until the window closes.
void Tmainform::ZoomButtonClick(QAction* pressed)
{
    if (!pressed->isChecked()) {
        // Rejecting the dialog makes `execModal` return in the earlier call that opened it. That
        // call clears `ZoomWindow` and destroys the dialog, so neither is done here.
        if (ZoomWindow)
            ZoomWindow->reject();
        SetZoomButtonsDown(false);
        return;
    }
    if (ZoomWindow || !MakeZoomWindow)
        return;
    try {
        std::unique_ptr<QDialog> zoom = MakeZoomWindow(pressed == ZoomAccountButton);
        // `ZoomWindow` does not own the dialog, the local `unique_ptr` does. It is set back to
        // null on the normal and on the failing path, so that it does not keep pointing at a
        // destroyed window.
        ZoomWindow = zoom.get();
        SetZoomButtonsDown(true);
        ui::execModal(*zoom);
        ZoomWindow = nullptr;
    } catch (const std::exception& e) {
        ZoomWindow = nullptr;
        ui::dialogs().info(ExceptionMessage(e));
    }
    SetZoomButtonsDown(false);
}

// Builds the client's form in two tabs and prepares its binding without carrying it out.
// `EmailButton1`, `EmailButton2`, `DeletePatientButton`, `QuotaNotice` and `Label30` to `Label33`
// are placed here but not created, so they must exist before this runs.
void Tmainform::buildPersonalPage(QWidget* page)
{
    PersonalEdits = new QTabWidget;
    auto* personal = static_cast<QTabWidget*>(PersonalEdits);
    // Disabled until `EnablePatientEdits`, as there is no client to edit yet.
    personal->setEnabled(false);

    auto* common = new QWidget;
    auto* commonForm = new QFormLayout(common);
    // Caption and column for each plain text field. Every edit goes into `clientEdits_` under its
    // column name, and the binding step walks that map, so a further text field needs no more than
    // a row here.
    const std::pair<const char*, const char*> texts[] = {
        {"Account", "ACCNUMBER"}, {"Title", "TITLE"},         {"First", "FIRST"},
        {"Middle", "MIDDLE"},     {"Surname", "SURNAME"},     {"Address 1", "ADD1"},
        {"Address 2", "ADD2"},    {"Address 3", "ADD3"},      {"Address 4", "ADD4"},
        {"Post code", "POSTCODE"}, {"Home", "TEL1"},          {"Work", "TEL2"},
        {"Pager/Mobile/Reference", "PAGER"}, {"ID", "IDCODE"}};
    for (const auto& [caption, column] : texts) {
        auto* edit = new QLineEdit;
        clientEdits_[QLatin1String(column)] = edit;
        commonForm->addRow(QLatin1String(caption), edit);
    }
    // The account number identifies the client and is shown, not typed. The key must be spelt as
    // in the table above: on a missing key `[]` would add a null pointer, and the call would
    // crash.
    clientEdits_[QStringLiteral("ACCNUMBER")]->setReadOnly(true);
    auto* registered = new db::DateEdit;
    auto* born = new db::DateEdit;
    auto* gender = new QComboBox;
    gender->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    auto* email = new QLineEdit;
    email->setObjectName(QStringLiteral("EmailLink"));
    // A double click on the address starts an e-mail to it, as "Email" does
    // (Tmainform::eventFilter).
    EmailLink = email;
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(email, 1);
    emailRow->addWidget(EmailButton1);
    commonForm->addRow(QStringLiteral("Registration date"), registered);
    commonForm->addRow(QStringLiteral("Date Of Birth (dd/mm/yyyy)"), born);
    commonForm->addRow(QStringLiteral("Gender"), gender);
    commonForm->addRow(QStringLiteral("Email"), emailRow);

    auto* further = new QWidget;
    auto* furtherForm = new QFormLayout(further);
    ClientLinkCombos links;
    // Each row holds the address of a member of `links`, so the loop below fills the structure
    // while it builds the rows. The binding lambda copies `links` further down, after all seven
    // pointers have been set.
    const struct {
        const char* caption;
        db::LookupCombo** combo;
        const char* column;
        const char* clearHint;
    } linkRows[] = {
        {"GP", &links.gp, "DOCNUMBER", "Clear doctor"},
        {"Consultant", &links.consultant, "CONSNUMBER", "Clear consultant"},
        {"Practitioner", &links.practitioner, "PHYNUMBER", "Clear Practitioner"},
        {"Referral", &links.referral, "REFERRAL", "Clear referral"},
        {"Health Company", &links.healthCo, "COMNUMBER", "Clear Health company"},
        {"Group", &links.group, "GROUPACCNU", "Clear group"},
        {"Contract", &links.contract, "CONTRACTNUM", "Clear contract"}};
    for (const auto& row : linkRows) {
        *row.combo = new db::LookupCombo;
        auto* clear = new QToolButton;
        clear->setText(QStringLiteral("X"));
        clear->setToolTip(QLatin1String(row.clearHint));
        // Copied into a string that the lambda holds by value, because the click comes long after
        // the loop variable has gone.
        const QString column = QLatin1String(row.column);
        connect(clear, &QToolButton::clicked, this, [this, column] { ClearPatientLink(column); });
        auto* line = new QHBoxLayout;
        line->addWidget(*row.combo, 1);
        line->addWidget(clear);
        furtherForm->addRow(QLatin1String(row.caption), line);
    }
    const std::pair<const char*, const char*> moreTexts[] = {
        {"Group Reg. #", "GROUPREGNO"}, {"Health Co. #", "HEALTHNUM"}, {"Max. Health Co. Trmnts", "MAXTREATNUM"},
        {"Hospital registration number", "HOSREFNUM"}};
    for (const auto& [caption, column] : moreTexts) {
        auto* edit = new QLineEdit;
        clientEdits_[QLatin1String(column)] = edit;
        furtherForm->addRow(QLatin1String(caption), edit);
    }
    // These captions are label objects rather than fixed text, so that `LoadMedicalLabels` can put
    // other wording on them later. The columns behind them stay the same.
    const std::pair<QLabel*, const char*> questions[] = {
        {Label30, "HOBBY"}, {Label31, "ETHNIC"}, {Label32, "SMOKING"}, {Label33, "DRINKING"}};
    for (const auto& [label, column] : questions) {
        auto* edit = new QLineEdit;
        clientEdits_[QLatin1String(column)] = edit;
        furtherForm->addRow(label, edit);
    }
    auto* active = new QComboBox;
    active->addItems({QStringLiteral("Active"), QStringLiteral("Dormant")});
    auto* mailshots = new QComboBox;
    mailshots->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    furtherForm->addRow(QStringLiteral("Active/Dormant?"), active);
    furtherForm->addRow(QStringLiteral("Mailshots?"), mailshots);

    personal->addTab(common, QStringLiteral("Common"));
    personal->addTab(further, QStringLiteral("Further Details"));

    // Bound once the data modules exist.
    bindPersonalPage_ = [this, registered, born, gender, email, links, active, mailshots] {
        // `DataModule2` is looked up when the lambda runs, from `AttachDataModules`, and not while
        // the page is being built. The widgets are captured as pointers and belong to the page.
        db::Query* client = &DataModule2->Patient_search;
        // Covers the edits of all three tables in one go: 14 from the Common tab, 4 further texts
        // and 4 questions. The dates, choices and e-mail address are not in the map and are bound
        // one by one.
        for (const auto& [column, edit] : clientEdits_)
            db::bindField(client, column, edit);
        db::bindField(client, QStringLiteral("REG"), registered);
        db::bindField(client, QStringLiteral("DOB"), born);
        db::bindField(client, QStringLiteral("GENDER"), gender);
        db::bindField(client, QStringLiteral("EMAIL"), email);
        db::bindField(client, QStringLiteral("ACTIVED"), active);
        db::bindField(client, QStringLiteral("MAILSHOTS"), mailshots);
        bindClientLinks(client, links);
    };

    QToolButton* add = pageButton(QStringLiteral("page|Personal|Add"));
    PersonalNavigator = new db::Navigator;
    using B = db::NavigatorButton;
    PersonalNavigator->setVisibleButtons({B::Post, B::Cancel, B::Refresh});
    // Post is the one button here that needs a commit; Cancel and Refresh change nothing in the
    // database. False, because a change to the client's own details leaves the treatment lines as
    // they are.
    PersonalNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Post)
            commitAndReopen(false);
    };
    QToolButton* preview = pageButton(QStringLiteral("page|Personal|Preview"));
    QToolButton* appointment = pageButton(QStringLiteral("page|Personal|Add new appointment"));
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{add, DeletePatientButton, changeButtons(), PersonalNavigator,
                                                       preview, appointment})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(QuotaNotice);
    layout->addWidget(PersonalEdits, 1);
    layout->addWidget(EmailButton2, 0, Qt::AlignLeft);
}

void Tmainform::buildEventsPage(QWidget* page)
{
    ComboBox1 = new QComboBox;
    // `activated` is sent when the user picks an entry, not when the program fills the box or sets
    // its index, so filling the list does not switch clients.
    connect(ComboBox1, &QComboBox::activated, this, &Tmainform::ComboBox1Change);
    EventsGrid = makeGrid(QStringLiteral("patevents"));
    // The invoicing commands take the lines selected with Ctrl and Shift.
    EventsGrid->setMultiSelect(true);
    EventsGrid->setKeyField(QStringLiteral("TREATNUM"));
    // Keys, codes and the marks that the invoicing, statement and
    // practitioner-payment screens keep on a line are not for reading here.
    for (const char* kept : {"TREATNUM", "ACCNUMBER", "PHYNUMBER", "IDCODE", "VATCODE", "VATRATE", "DNA", "RANKORDER",
                             "ISPAID", "AMOUNTPAID", "PAIDDATE", "PTOC", "AMOUNTPHYPAID", "PICKED", "SELECTED", "CHOSEN",
                             "invlookup"})
        EventsGrid->setColumnHidden(QLatin1String(kept), true);
    EventsNavigator = new db::Navigator;
    using B = db::NavigatorButton;
    EventsNavigator->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    // Deleting, posting and refreshing end with a commit and read the lines again. Moving, Edit
    // and Cancel do not, since a reopened list would take the user away from the line they are on.
    EventsNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete || button == B::Post || button == B::Refresh)
            commitAndReopen(true);
    };
    QListWidget* treatmentOptions = commandList(QStringLiteral("pagebar|Treatment Options|"));
    treatmentOptions->setMaximumWidth(190);
    QPushButton* sideBar = toggle(QStringLiteral("Toggle Side Bar"));
    // Set before the connection is made, to match a list that starts out visible. The first click
    // therefore unchecks the button and hides the list.
    sideBar->setChecked(true);
    connect(sideBar, &QPushButton::toggled, treatmentOptions, &QWidget::setVisible);
    QPushButton* preview = toggle(QStringLiteral("Toggle treatment notes preview"));
    connect(preview, &QPushButton::toggled, this,
            [this](bool on) { EventsGrid->setPreviewField(on ? QStringLiteral("NOTE") : QString()); });

    auto* legend = new QHBoxLayout;
    for (const char* kind : {"Group", "Health", "Contract"}) {
        auto* shape = new QLabel(QLatin1String(kind));
        // `ApplyGridColours` finds the labels again by these names, "legendGroup", "legendHealth"
        // and "legendContract". It skips a name it cannot find, so a renamed label would stay
        // uncoloured without any error.
        shape->setObjectName(QLatin1String("legend") + QLatin1String(kind));
        // Without this a label lets its parent show through, and the palette colour set in
        // `ApplyGridColours` would not be seen.
        shape->setAutoFillBackground(true);
        shape->setMargin(3);
        legend->addWidget(shape);
    }
    legend->addStretch();
    legend->addWidget(preview);
    legend->addWidget(sideBar);

    auto* body = new QHBoxLayout;
    body->addWidget(treatmentOptions);
    body->addWidget(EventsGrid, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ComboBox1);
    QToolBar* eventButtons = pageButtons(QStringLiteral("Events"));
    ZoomEventsButton = zoomButton(QStringLiteral("Click to zoom to full screen"));
    eventButtons->addAction(ZoomEventsButton);
    layout->addWidget(eventButtons);
    layout->addLayout(legend);
    layout->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(EventsNavigator);
    bottom->addWidget(changeButtons());
    bottom->addStretch();
    layout->addLayout(bottom);
}

// "Save Changes" and "Cancel Changes" of the client's pages.
QWidget* Tmainform::changeButtons()
{
    // Makes a new pair on each call because a Qt widget can have just one parent, and both the
    // Personal and the Events page need the buttons.
    auto* buttons = new QWidget;
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* save = new QPushButton(QStringLiteral("Save Changes"));
    connect(save, &QPushButton::clicked, this, &Tmainform::SaveChangesClick);
    auto* cancel = new QPushButton(QStringLiteral("Cancel Changes"));
    connect(cancel, &QPushButton::clicked, this, &Tmainform::CancelChangesClick);
    layout->addWidget(save);
    layout->addWidget(cancel);
    return buttons;
}

void Tmainform::buildAccountPage(QWidget* page)
{
    InvoiceOptions = commandList(QStringLiteral("pagebar|Invoice Options|"));
    InvoiceOptions->setMaximumWidth(190);
    InvoiceOptions->setEnabled(false);
    InvoiceGrid = makeGrid(QStringLiteral("patientinvoices"));
    InvoiceGrid->setYesNoColumn(QStringLiteral("WRITTENOFF"));
    InvoiceGrid->setYesNoColumn(QStringLiteral("ISHEALTHINV"));
    PaymentsGrid = makeGrid(QStringLiteral("patientpayments"));
    PaymentsGrid->setMultiSelect(true);
    PaymentsGrid->setKeyField(QStringLiteral("PAYNUMBER"));

    using B = db::NavigatorButton;
    InvoicesNavigator = new db::Navigator;
    // Refresh reads the invoices again without a commit, while Delete and Post commit through the
    // shared transaction. The client's treatment lines are not reopened in either case.
    InvoicesNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete || button == B::Post)
            commitAndReopen(false);
        else if (button == B::Refresh)
            reopenForClient(DataModule2->getinvoices, DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value(), false);
    };
    PaymentsNavigator = new db::Navigator;
    // Several payments can be selected, whereas the navigator's own delete works on the current
    // row. So Delete is carried out here for the whole selection, and the exception keeps the
    // navigator from then deleting one more.
    PaymentsNavigator->beforeAction = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete) {
            deleteSelectedPayments();
            throw db::Abort();  // done here, row by row, and committed
        }
    };
    // Delete is missing from the tests below because `deleteSelectedPayments` has already
    // committed by then.
    PaymentsNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Refresh)
            reopenForClient(DataModule2->getpayments, DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value(), false);
        // Moving between payments changes nothing: committing would only
        // reopen the list and lose the row the user moved to.
        if (button == B::Post || button == B::Cancel || button == B::Refresh)
            commitAndReopen(false);
    };
    SpeedButton9 = new QPushButton(QStringLiteral("Use Overpayment"));
    SpeedButton9->setEnabled(false);
    SpeedButton9->setProperty("available", false);

    auto* splitter = new QSplitter(Qt::Vertical);
    auto* invoices = new QWidget;
    auto* invoicesLayout = new QVBoxLayout(invoices);
    invoicesLayout->addWidget(InvoiceGrid, 1);
    invoicesLayout->addWidget(InvoicesNavigator);
    auto* payments = new QWidget;
    auto* paymentsLayout = new QVBoxLayout(payments);
    paymentsLayout->addWidget(PaymentsGrid, 1);
    auto* paymentButtons = new QHBoxLayout;
    paymentButtons->addWidget(PaymentsNavigator);
    paymentButtons->addWidget(SpeedButton9);
    paymentsLayout->addLayout(paymentButtons);
    // Neither pane can be dragged smaller than 60 pixels, nor folded away.
    AccountSplitter = splitter;
    splitter->setChildrenCollapsible(false);
    for (QWidget* pane : {invoices, payments}) {
        pane->setMinimumHeight(60);
        splitter->addWidget(pane);
    }
    QPushButton* sideBar = toggle(QStringLiteral("Toggle side bar"));
    sideBar->setChecked(true);
    connect(sideBar, &QPushButton::toggled, InvoiceOptions, &QWidget::setVisible);
    QPushButton* groupingPanels = toggle(QStringLiteral("Click to hide grid grouping panels"));
    for (grid::DataGrid* g : {InvoiceGrid, PaymentsGrid}) {
        g->setGroupPanelVisible(true);
        // Checked means hidden, hence the negation. The grid is the context object of the
        // connection, so Qt drops the connection when the grid is destroyed.
        connect(groupingPanels, &QPushButton::toggled, g, [g](bool hidden) { g->setGroupPanelVisible(!hidden); });
    }
    auto* top = new QHBoxLayout;
    QToolBar* accountButtons = pageButtons(QStringLiteral("Account"));
    ZoomAccountButton = zoomButton(QStringLiteral("Zoom the patient's account screen"));
    accountButtons->addAction(ZoomAccountButton);
    top->addWidget(accountButtons, 1);
    top->addWidget(groupingPanels);
    top->addWidget(sideBar);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(splitter, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(InvoiceOptions);
    layout->addLayout(right, 1);
}

void Tmainform::buildGroupsPage(QWidget* page)
{
    GroupsGrid = makeGrid(QStringLiteral("grouplisting"));
    GroupChoice = new QWidget;
    auto* choiceLayout = new QHBoxLayout(GroupChoice);
    auto* choice = new QButtonGroup(GroupChoice);
    const QStringList choices = {QStringLiteral("Patients"), QStringLiteral("Invoices"), QStringLiteral("Payments")};
    // The button ids are the positions in `choices`: 0 for patients, 1 for invoices, 2 for
    // payments. The context menu below tests for 1, so a new order here has to be carried over
    // there.
    for (int i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(choices[i]);
        radio->setChecked(i == 0);
        choice->addButton(radio, i);
        choiceLayout->addWidget(radio);
    }
    // `idClicked` answers to the user's clicks alone. Checking the first button in the loop above
    // therefore does not reach for `DataModule2`, which need not exist while the page is built.
    connect(choice, &QButtonGroup::idClicked, this, [] { DataModule2->RefillGroupPage(); });
    GroupDetailGrid = new grid::DataGrid;
    SpeedButton4 = new QPushButton(QStringLiteral("Preview Invoice"));
    SpeedButton4->setEnabled(false);
    SpeedButton4->setProperty("available", false);
    // The date the group's invoicing and its preview go up to.
    GroupDate = new QDateEdit(QDate::currentDate());
    GroupDate->setCalendarPopup(true);
    GroupDate->setDisplayFormat(ui::shortDateFormat());
    // A tool bar, so that on a narrow screen the buttons that do not fit
    // move into its extension menu instead of widening the window.
    auto* buttons = new QToolBar;
    buttons->addWidget(GroupDate);
    for (const char* place : {"page|Groups|Add group", "page|Groups|Preview Uninvoiced Group Treatments",
                              "page|Groups|Create Individual Group Invoices", "page|Groups|Invoice dated items",
                              "page|Groups|Group account screen", "page|Groups|Click to create a Group letter"})
        buttons->addWidget(pageButton(QLatin1String(place)));
    auto* invoiceButtons = new QHBoxLayout;
    for (const char* place : {"page|Groups|Select Invoice Comment for highlighted Invoice", "page|Groups|Edit selected Invoice"})
        invoiceButtons->addWidget(pageButton(QLatin1String(place)));
    invoiceButtons->addStretch();
    invoiceButtons->addWidget(SpeedButton4);

    // The group's invoices have a context menu of their own.
    GroupInvoicesMenu = new QMenu(this);
    for (const Command& c : Commands) {
        if (c.place.startsWith(QLatin1String("popup|Group Invoices|")))
            GroupInvoicesMenu->addAction(actionFor(c));
    }
    QTableView& details = GroupDetailGrid->view();
    details.setContextMenuPolicy(Qt::CustomContextMenu);
    // The one grid shows patients, invoices or payments in turn, so the menu checks the present
    // choice each time it is asked for. The position is in the viewport's coordinates, as for any
    // Qt scroll area, and is mapped from there; mapping from the view itself would shift the menu
    // by the height of the headers.
    connect(&details, &QWidget::customContextMenuRequested, this, [this, &details](const QPoint& pos) {
        if (GroupChoiceIndex() == 1)
            GroupInvoicesMenu->popup(details.viewport()->mapToGlobal(pos));
    });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupsGrid, 1);
    layout->addWidget(GroupChoice);
    layout->addWidget(buttons);
    layout->addWidget(GroupDetailGrid, 1);
    layout->addLayout(invoiceButtons);
}

void Tmainform::buildHealthCoPage(QWidget* page)
{
    HealthCoGrid = makeGrid(QStringLiteral("healthcolisting"));
    HealthPatsGrid = makeGrid(QStringLiteral("healthpatients"));
    QToolButton* addCompany = pageButton(QStringLiteral("page|Health Co.|Add Health Company"));
    auto* layout = new QVBoxLayout(page);
    // Both grids get the same stretch factor and so share the height evenly. They have no rows
    // until `AttachDataModules` gives them their datasets.
    layout->addWidget(HealthCoGrid, 1);
    layout->addWidget(HealthPatsGrid, 1);
    layout->addWidget(addCompany, 0, Qt::AlignLeft);
}

void Tmainform::buildContactsPage(QWidget* page)
{
    ContactsGrid = makeGrid(QStringLiteral("contacts"));
    ContactsGrid->setEditable(true);  // the address book is kept in its grid
    ContactsNavigator = new db::Navigator;
    // Works on the address book's own transaction, not the shared one that
    // `Tmainform::commitAndReopen` ends. Saving a contact therefore does not close and reopen the
    // client's lists.
    ContactsNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        // Each change is saved at once; the list comes back after the commit.
        if (button == db::NavigatorButton::Delete || button == db::NavigatorButton::Post)
            db::commitAndReopen(*contacttransaction, [this] { reopenContacts(); });
    };
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ContactsGrid, 1);
    layout->addWidget(ContactsNavigator);
}

void Tmainform::createOwnStatements()
{
    // `LoanedItem` stands for the whole set. Both `AttachDataModules` and `showContacts` call
    // this, and whichever comes first does the work. Making the objects a second time would
    // destroy the query that the Contacts grid and navigator still point to.
    if (LoanedItem)
        return;
    // The main window's own transactions and statements, kept prepared:
    // they run at every change of client. Both only read.
    db::Connection& connection = DataModule2->IBDatabase1;
    OwnTransaction = std::make_unique<db::Transaction>(connection);
    OwnTransaction->setReadOnly(true);
    // The query holds a plain pointer to its transaction, so the transaction must be created first
    // and kept for as long as the query is. The same goes for the two pairs below.
    LoanedItem = std::make_unique<db::Query>(connection, OwnTransaction.get());
    // A count gives one row even when nothing matches, so a client without such a loan reads as N
    // = 0 and not as an empty result. The account is a parameter, which lets the prepared
    // statement serve one client after another.
    LoanedItem->setSQL(QStringLiteral("select count(*) as N from loan where accnumber = :account and datein is null"));
    BalanceTransaction = std::make_unique<db::Transaction>(connection);
    BalanceTransaction->setReadOnly(true);
    patbalance = std::make_unique<db::StoredProc>(connection, BalanceTransaction.get());
    patbalance->setProcedureName(QStringLiteral("PATBALANCE"));

    // The practice's address book, on the Contacts page.
    contacttransaction = std::make_unique<db::Transaction>(connection);
    contacts = std::make_unique<db::Query>(connection, contacttransaction.get());
    contacts->setSQL(QStringLiteral("select * from contact"));
    // The columns that are written back. `CONTACTNUM` is not among them, since it is the key that
    // picks out the row. A column added to the table appears in the grid through "select *", but
    // has to be listed here to be saved.
    const QStringList columns = {
        QStringLiteral("TITLE"),  QStringLiteral("FIRST"),    QStringLiteral("MIDDLE"), QStringLiteral("SURNAME"),
        QStringLiteral("ADD1"),   QStringLiteral("ADD2"),     QStringLiteral("ADD3"),   QStringLiteral("ADD4"),
        QStringLiteral("POSTCODE"), QStringLiteral("TEL1"),   QStringLiteral("TEL2"),   QStringLiteral("MOBILE"),
        QStringLiteral("FAX"),    QStringLiteral("EMAIL"),    QStringLiteral("NOTE")};
    // The database numbers a new contact; the number comes back into the row.
    db::applyUpdateSql(*contacts,
                       db::updateSqlFor(QStringLiteral("CONTACT"), QStringLiteral("CONTACTNUM"), columns, columns));
    contacts->setKeepRowKey(QStringLiteral("CONTACTNUM"));
}

// Connects the finished pages to their data. It needs the page builders to have run, because the
// grids, the navigators and `bindPersonalPage_` come from them, and the data modules to exist.
void Tmainform::AttachDataModules()
{
    // Has to come before the last two lines, which hand out the pointer to `contacts`.
    createOwnStatements();
    attachListings();

    bindPersonalPage_();
    PersonalNavigator->setDataset(&DataModule2->Patient_search);
    EventsGrid->setDataset(&Datamodule3->treatmentquery);
    EventsNavigator->setDataset(&Datamodule3->treatmentquery);
    InvoiceGrid->setDataset(&DataModule2->getinvoices);
    InvoicesNavigator->setDataset(&DataModule2->getinvoices);
    PaymentsGrid->setDataset(&DataModule2->getpayments);
    PaymentsNavigator->setDataset(&DataModule2->getpayments);
    GroupsGrid->setDataset(&DataModule2->GetGroups);
    // The group's patients match the button that is checked when the page is built.
    GroupDetailGrid->setDataset(&DataModule2->getgrouppats);
    HealthCoGrid->setDataset(&DataModule2->GetHealthCos);
    HealthPatsGrid->setDataset(&DataModule2->gethealthpats);
    ContactsGrid->setDataset(contacts.get());
    ContactsNavigator->setDataset(contacts.get());
}

// The colour functions keep copies of the colours and of `ShowTodayInBlack`. A changed setting
// therefore shows in the grids once this has been called again.
void Tmainform::ApplyGridColours()
{
    const GridColours colours = gridColours();
    const bool todayInBlack = ShowTodayInBlack;
    EventsGrid->setRowColours([colours, todayInBlack](const grid::GridRow& row) {
        return eventRowColours(colours, row.value(QStringLiteral("ISHEALTHTREAT")).toString(),
                               row.value(QStringLiteral("ISGROUPTREAT")).toString(),
                               row.value(QStringLiteral("ISCONTRACTTREAT")).toString(),
                               row.value(QStringLiteral("DAT_")).toDate(), todayInBlack);
    });
    InvoiceGrid->setRowColours([colours](const grid::GridRow& row) {
        return invoiceRowColours(colours, row.value(QStringLiteral("ISHEALTHINV")).toString());
    });
    // The listings by payer: health company, group and contract, the last winning.
    const auto byPayer = [colours](const char* health, const char* group, const char* contract) {
        // The column names are captured as pointers. They stay valid after this method because the
        // calls below pass string literals, which last as long as the program. The null date and
        // false leave today's lines without special treatment in the listings.
        return [=](const grid::GridRow& row) {
            return eventRowColours(colours, row.value(QLatin1String(health)).toString(),
                                   row.value(QLatin1String(group)).toString(),
                                   row.value(QLatin1String(contract)).toString(), QDate(), false);
        };
    };
    EventListingGrid->setRowColours(byPayer("ISHEALTHTREAT", "ISGROUPTREAT", "ISCONTRACTTREAT"));
    InvoiceListingGrid->setRowColours(byPayer("ISHEALTHINV", "ISGROUPINV", "ISCONTRACTINV"));
    const grid::RowColours plain{colours.privateRow, colours.text};
    for (grid::DataGrid* g : {PaymentsGrid, GroupsGrid, GroupDetailGrid, HealthCoGrid, HealthPatsGrid, ContactsGrid,
                              PaymentListingGrid, StatsGrid, OutcomeGrid, PersonalStatsGrid, OcpppGrid})
        g->setRowColours([plain](const grid::GridRow&) { return plain; });
    const std::pair<const char*, QColor> legend[] = {
        {"legendGroup", GroupRowColour}, {"legendHealth", HealthCoRowColour}, {"legendContract", ContractRowColour}};
    for (const auto& [name, colour] : legend) {
        // The labels are made in `buildEventsPage` and are not kept in members, so they are looked
        // up by name.
        if (auto* shape = findChild<QLabel*>(QLatin1String(name))) {
            QPalette p = shape->palette();
            p.setColor(QPalette::Window, colour);
            shape->setPalette(p);
        }
    }
}

// Commits the shared transaction and reads back what the commit closed. Pass true when treatment
// lines may have changed: the client's row and lines are then reopened as well as the lookups.
void Tmainform::commitAndReopen(bool reopenClientLines)
{
    // Read before the commit, while the client's row is still there; afterwards the query is
    // closed until the callback opens it.
    const QVariant account = DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value();
    db::commitAndReopen(DataModule2->IBTransaction1, [&] {
        DataModule2->ReopenLookups();
        // The client comes before the lines that belong to it. The lines are asked for by the
        // saved account number, so they do not depend on where the reopened client query stands.
        if (reopenClientLines) {
            DataModule2->Patient_search.open();
            reopenForClient(Datamodule3->treatmentquery, account, false);
        }
    });
}

// Deletes all selected payments in one transaction, called from the payments navigator in place of
// its own delete.
void Tmainform::deleteSelectedPayments()
{
    // `forEachSelectedRow` brings this query to each selected payment in turn, and `remove()` then
    // acts on the row it stands on. The result goes back to the grid, which stops at the first
    // false.
    db::Query& payments = DataModule2->getpayments;
    // Each payment is found again by its number, since rows move as earlier
    // ones go; a payment on an invoice is refused and ends the run.
    db::runInTransaction(
        DataModule2->IBTransaction1, [&] { PaymentsGrid->forEachSelectedRow([&payments] { return payments.remove(); }); },
        reopenLookups);
}
