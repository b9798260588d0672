/*
 * Runs six table editors from one dialog class, with a description for each table that supplies
 * its SQL, columns, captions and optional controls. The base constructor sets up the query, builds
 * the widgets around it and then opens it; the derived windows add their few differences
 * afterwards. A post or delete only queues a commit, which a zero-delay timer carries out once the
 * user's action has finished. A successful commit also rereads the matching shared list in
 * DataModule2. Closing goes through done(), which settles the open edit and the waiting commit
 * first.
 */
#include "clients/registers.h"

#include "billing/gridcolumns.h"
#include "core/clientpages.h"
#include "core/commands.h"
#include "core/common.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/columnchooser.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Button = db::NavigatorButton;

QStringList names(const std::vector<const char*>& columns)
{
    QStringList list;
    for (const char* column : columns)
        list << QLatin1String(column);
    return list;
}

const std::vector<const char*> AddressColumns = {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE", "TEL1", "TEL2", "NOTES"};

// The first list is taken by value and extended, so shared constants such as AddressColumns stay
// unchanged and calls can be nested.
std::vector<const char*> join(std::vector<const char*> first, const std::vector<const char*>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Built at program start from AddressColumns, so it must stay below that list: constants in one
// source file are initialised in the order they are written.
const std::vector<const char*> DoctorColumns =
    join(join({"TITLE", "FIRST", "MIDDLE", "SURNAME", "PRACTICE"}, AddressColumns), {"INITIALS", "EMAIL"});

const std::vector<RegisterColumn> AddressGridColumns = {
    {"ADD1", "Address 1", 130}, {"ADD2", "Address 2", 130}, {"ADD3", "Address 3", 110}, {"ADD4", "Address 4", 110},
    {"POSTCODE", "Post code", 75},  {"TEL1", "Tel 1", 95},        {"TEL2", "Tel 2", 95}};

std::vector<RegisterColumn> joinColumns(std::vector<RegisterColumn> first, const std::vector<RegisterColumn>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<RegisterColumn> DoctorGridColumns = joinColumns(
    joinColumns({{"TITLE", "Title", 50}, {"FIRST", "First", 90}, {"MIDDLE", "Middle", 70}, {"SURNAME", "Surname", 110},
                 {"INITIALS", "Initials", 55}, {"PRACTICE", "Practice", 150}},
                AddressGridColumns),
    {{"EMAIL", "Email", 160}, {"NOTES", "Notes", 200}});

// Passed to the navigator by the group and practitioner registers. The other descriptions give no
// list and keep the navigator's own set.
const std::vector<Button> BrowsingButtons = {Button::First, Button::Prior,  Button::Next,   Button::Last,   Button::Insert,
                                             Button::Delete, Button::Post, Button::Cancel, Button::Refresh};

// The shared list is read again where someone has it open.
void refreshSharedList(db::Query& list)
{
    if (list.isOpen())
        list.reopen();
}

}  // namespace

// The description is a function's static, built at the first call and kept until the program ends,
// so callers may hold the returned reference. The same holds for the other registers below.
const RegisterDescription& ConsultantRegister()
{
    static const RegisterDescription description{
        .windowClass = "TAddcons",
        .caption = "Consultants",
        .table = "CONS",
        .statement = "select * from CONS",
        .key = "CONSNUMBER",
        .written = DoctorColumns,
        .columns = DoctorGridColumns,
        .lookup = &TDataModule2::GetCons,
        .layoutKey = "SOFTWARE\\KESTRIX\\CURRENT\\consultants",
        .helpTopic = "Add_Consultants.htm",
        .saveErrorBox = ui::BoxKind::Warning,
        .detailsPanel = true,
        .exportHint = "",
    };
    return description;
}

const RegisterDescription& GPRegister()
{
    static const RegisterDescription description{
        .windowClass = "TGPEditForm",
        .caption = "Kestrix GP edit form",
        .table = "GP",
        .statement = "select * from gp",
        .key = "DOCNUMBER",
        .written = DoctorColumns,
        .columns = DoctorGridColumns,
        .lookup = &TDataModule2::getgps,
        .layoutKey = "SOFTWARE\\KESTRIX\\CURRENT\\gplisting",
        .helpTopic = "Add_or_edit_GP_details.htm",
        .detailsPanel = true,
        .emailHint = "Email selected GP",
        .exportHint = "Export to Microsoft Excel",
    };
    return description;
}

const RegisterDescription& HealthCompanyRegister()
{
    static const RegisterDescription description{
        .windowClass = "TEditHealthco",
        .caption = "Kestrix Health Company Editor",
        .table = "HEALTHCO",
        .statement = "Select\n  *\nFrom HEALTHCO\norder by name",
        .key = "COMNUMBER",
        .written = join(join({"NAME"}, AddressColumns), {"PROVIDER", "EMAIL", "IDCODE"}),
        .columns = joinColumns(joinColumns({{"NAME", "Name", 180}}, AddressGridColumns),
                               {{"PROVIDER", "Provider #", 90}, {"EMAIL", "Email", 160}, {"IDCODE", "ID Code", 70},
                                {"NOTES", "Notes", 200}}),
        .lookup = &TDataModule2::GetHealthCos,
        .layoutKey = "Software\\Kestrix\\healthcompanygrid",
        .helpTopic = "Add_Health_Companies.htm",
        .emailHint = "Email selected Health Company",
        .exportHint = "",
    };
    return description;
}

// DAT_ appears among the grid columns but not in the written ones, so the generated statements do
// not carry it. TEditGroups makes that column read-only to match.
const RegisterDescription& GroupRegister()
{
    static const RegisterDescription description{
        .windowClass = "TEditGroups",
        .caption = "Kestrix Group Editor",
        .table = "GROUP_",
        .statement = "select * from group_\norder by name",
        .key = "ACCNUMBER",
        .written = join(join({"NAME"}, AddressColumns), {"EMAIL", "IDCODE"}),
        .columns = joinColumns(joinColumns({{"NAME", "Name", 180}}, AddressGridColumns),
                               {{"EMAIL", "Email", 160}, {"IDCODE", "ID Code", 70}, {"DAT_", "Date", 80},
                                {"NOTES", "Notes", 200}}),
        .lookup = &TDataModule2::GetGroups,
        .layoutKey = "Software\\Kestrix\\groupedit",
        .helpTopic = "Add_or_edit_groups.htm",
        .emailHint = "Email Selected Group",
        .exportHint = "Export to Microsoft Excel",
        .navigatorButtons = BrowsingButtons,
    };
    return description;
}

// DORMANT is kept apart from the written columns: it is added to the list for updates but left out
// of the one for inserts. No layout key is given, so the editor does not restore a stored grid
// layout here.
const RegisterDescription& PractitionerRegister()
{
    static const RegisterDescription description{
        .windowClass = "TEdit_Physios",
        .caption = "Kestrix Practitioner List",
        .table = "PHYSIO",
        .statement = "select * from physio\norder by surname",
        .key = "PHYNUMBER",
        .written = join(join({"TITLE", "FIRST", "SURNAME"}, AddressColumns),
                        {"QUALIFICAT", "INITIALS", "STARTTIME", "FINISHTIME", "SCHPERIOD", "PERCENTAGE", "IDCODE"}),
        .alsoModified = {"DORMANT"},
        .columns = joinColumns(
            joinColumns({{"TITLE", "Title", 50}, {"FIRST", "First", 90}, {"SURNAME", "Surname", 110}}, AddressGridColumns),
            {{"QUALIFICAT", "Qualifications", 110}, {"INITIALS", "Initials", 55}, {"STARTTIME", "Start", 50},
             {"FINISHTIME", "Finish", 50}, {"SCHPERIOD", "Period", 50}, {"PERCENTAGE", "Percentage", 75},
             {"IDCODE", "ID Code", 70}, {"DORMANT", "Dormant", 60}, {"NOTES", "Notes", 200}}),
        .lookup = &TDataModule2::GetPhysios,
        .helpTopic = "Add_Practitioners.htm",
        .navigatorButtons = BrowsingButtons,
    };
    return description;
}

// The address columns are named as written although the grid describes only NAME; the other fields
// that the select brings in are hidden when the query opens.
const RegisterDescription& ReferralRegister()
{
    static const RegisterDescription description{
        .windowClass = "Treferralsform",
        .caption = "Referrals",
        .table = "REFERRAL",
        .statement = "Select *\nFrom REFERRAL\norder by name",
        .key = "REFNUM",
        .written = join({"NAME"}, AddressColumns),
        .columns = {{"NAME", "Referral", 250}},
        .lookup = &TDataModule2::getreferrals,
        .saveErrorBox = ui::BoxKind::Warning,
    };
    return description;
}

// ---------------------------------------------------------------- the editor

TRegisterEditor::TRegisterEditor(const RegisterDescription& description, QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1),
      description_(description)
{
    saveTimer_.setSingleShot(true);
    // The flag is tested again when the timer fires, because done() may already have committed the
    // same changes directly.
    connect(&saveTimer_, &QTimer::timeout, this, [this] {
        if (savePending_)
            saveNow();
    });
    // The order matters: the widgets are attached to the configured query, and opening comes last
    // because the afterOpen handler uses Grid.
    setupQueries();
    setupUi();
    openRegister();
}

TRegisterEditor::~TRegisterEditor()
{
    // These handlers capture this and reach for Grid or the timer, so they are removed before the
    // query is torn down with the other members.
    IBQuery1.afterPost = nullptr;
    IBQuery1.afterDelete = nullptr;
    IBQuery1.afterInsert = nullptr;
    IBQuery1.afterOpen = nullptr;
    // The chooser was given a reference to Grid. Deleting it here, ahead of the base class's
    // clearing of child widgets, ends it while the grid still exists.
    delete columnChooser_;
}

void TRegisterEditor::setupQueries()
{
    const QString key = QLatin1String(description_.key);
    IBQuery1.setSQL(QLatin1String(description_.statement));
    const QStringList written = names(description_.written);
    // The first list is for changing rows and the second for inserting them, which is how a column
    // in alsoModified can be edited later but is not part of a new row's insert.
    db::applyUpdateSql(IBQuery1, db::updateSqlFor(QLatin1String(description_.table), key,
                                                  written + names(description_.alsoModified), written));
    IBQuery1.setKeepRowKey(key);
    // A commit ends the transaction, so the reopening that follows needs one started again before
    // the select runs.
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    IBQuery1.afterPost = [this](db::Query&) { queueSave(); };
    IBQuery1.afterDelete = [this](db::Query&) { queueSave(); };
    // The database's refusal of a change (a row still in use, a value it
    // will not take), in the register's own box; the grid keeps the row as
    // it was for the user to mend or cancel.
    const auto refused = [this](db::Query&, const db::Error& e) {
        showBox(description_.saveErrorBox, e.userText());
        throw db::Abort();
    };
    IBQuery1.onPostError = refused;
    IBQuery1.onDeleteError = refused;
    // Only the described columns show, under their captions; hiding the
    // others at each open leaves the user's own choice among them alone.
    IBQuery1.afterOpen = [this](db::Query& q) {
        // Names are compared without regard to case, since the descriptions and the statements
        // need not agree on it. In the group register ACCNUMBER is selected but not described, so
        // it is hidden, while TEL1 gets the caption "Tel 1".
        for (int i = 0; i < q.fieldCount(); ++i) {
            db::Field& field = q.fieldAt(i);
            const auto described = std::find_if(description_.columns.begin(), description_.columns.end(),
                                                [&](const RegisterColumn& c) {
                                                    return field.name().compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0;
                                                });
            if (described == description_.columns.end())
                Grid->setColumnHidden(field.name(), true);
            else
                field.setDisplayLabel(QLatin1String(described->caption));
        }
    };
    // A new row is typed into at once, in its first column.
    IBQuery1.afterInsert = [this](db::Query&) {
        // The cell editor is opened from the event loop, after the insert has completed. By then
        // the row may have been cancelled or posted, hence the second look at the state. The
        // description must hold at least one column for front() to be valid.
        QTimer::singleShot(0, this, [this] {
            if (IBQuery1.state() == db::DatasetState::Insert)
                Grid->editField(QLatin1String(description_.columns.front().field));
        });
    };
}

void TRegisterEditor::setupUi()
{
    setObjectName(QLatin1String(description_.windowClass));
    setWindowTitle(QLatin1String(description_.caption));
    resize(1000, 600);

    Grid = new grid::DataGrid;
    // The described widths are set before the stored layout is restored, so they act as defaults
    // for a user who has no layout of their own.
    for (const RegisterColumn& column : description_.columns)
        Grid->setColumnWidth(QLatin1String(column.field), column.width);
    if (description_.layoutKey) {
        Grid->setLayoutKey(settings::UserSettings(QLatin1String(description_.layoutKey)));
        Grid->restoreLayout();
    }
    Grid->setEditable(true);
    UsePlainRowColours(*Grid);
    Grid->setDataset(&IBQuery1);

    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&IBQuery1);
    // An empty list means no restriction was described; passing it on would ask for a navigator
    // with no buttons.
    if (!description_.navigatorButtons.empty())
        DBNavigator1->setVisibleButtons(QList<Button>(description_.navigatorButtons.begin(),
                                                      description_.navigatorButtons.end()));

    PrintButton = new QToolButton;
    PrintButton->setText(QStringLiteral("Print"));
    connect(PrintButton, &QToolButton::clicked, this, [this] {
        grid::GridPrintSetup setup;
        setup.page.orientation = QPageLayout::Landscape;
        setup.title = windowTitle();
        grid::previewGrid(*Grid, setup);
    });

    buttonBar_ = new QHBoxLayout;
    buttonBar_->addWidget(DBNavigator1);
    buttonBar_->addWidget(PrintButton);
    // The test is on the pointer, not the text: a null hint leaves the button out, while any
    // string, even one without characters, creates it.
    if (description_.exportHint) {
        ExportButton = new QToolButton;
        ExportButton->setText(QStringLiteral("XL"));
        ExportButton->setToolTip(QLatin1String(description_.exportHint));
        connect(ExportButton, &QToolButton::clicked, this,
                [this] { grid::exportGridAsked(*Grid, grid::ExportFormat::Spreadsheet); });
        buttonBar_->addWidget(ExportButton);
    }
    if (description_.emailHint) {
        EmailButton = new QToolButton;
        EmailButton->setText(QStringLiteral("Email"));
        EmailButton->setToolTip(QLatin1String(description_.emailHint));
        connect(EmailButton, &QToolButton::clicked, this, &TRegisterEditor::EmailClick);
        // Opened and closed share a signature and can be looped over; the remaining signals are
        // connected singly. Together they cover moving to another row, edits to the current one
        // and changes of state, so the button follows the address in view.
        for (auto signal : {&db::Query::opened, &db::Query::closed})
            connect(&IBQuery1, signal, this, &TRegisterEditor::updateEmailButton);
        connect(&IBQuery1, &db::Query::currentRowChanged, this, &TRegisterEditor::updateEmailButton);
        connect(&IBQuery1, &db::Query::rowChanged, this, &TRegisterEditor::updateEmailButton);
        connect(&IBQuery1, &db::Query::stateChanged, this, &TRegisterEditor::updateEmailButton);
        buttonBar_->addWidget(EmailButton);
        // The query is still closed at this point, so this first call disables the button until
        // rows arrive.
        updateEmailButton();
    }

    auto* layout = new QVBoxLayout(this);
    // This flag brings the Options menu, the search box and the field panel together. It suits
    // only tables with the doctor columns, because the search looks in SURNAME and the panel binds
    // fields such as PRACTICE and MIDDLE.
    if (description_.detailsPanel) {
        auto* menuBar = new QMenuBar;
        CustomizeColumns = menuBar->addMenu(QStringLiteral("Options"))->addAction(QStringLiteral("Customize Columns..."));
        connect(CustomizeColumns, &QAction::triggered, this, &TRegisterEditor::CustomizeColumnsClick);
        layout->setMenuBar(menuBar);
        SearchEdit = new QLineEdit;
        connect(SearchEdit, &QLineEdit::textChanged, this, &TRegisterEditor::SearchChange);
        buttonBar_->addWidget(new QLabel(QStringLiteral("Search")));
        buttonBar_->addWidget(SearchEdit);
    }
    buttonBar_->addStretch();
    layout->addLayout(buttonBar_);
    if (description_.detailsPanel)
        layout->addWidget(detailsPanel());
    layout->addWidget(Grid, 1);

    // The main form may be absent, in which case the window simply works without its help topic.
    if (description_.helpTopic && mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QLatin1String(description_.helpTopic));
}

QWidget* TRegisterEditor::detailsPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    const std::pair<const char*, const char*> edits[] = {
        {"Title", "TITLE"},    {"First", "FIRST"},    {"Middle", "MIDDLE"},       {"Surn.", "SURNAME"},
        {"Pract.", "PRACTICE"}, {"Add 1", "ADD1"},     {"Add 2", "ADD2"},          {"Add 3", "ADD3"},
        {"Add 4", "ADD4"},     {"Post code", "POSTCODE"}, {"Tel 1", "TEL1"},       {"Tel 2", "TEL2"},
        {"Email", "EMAIL"}};
    constexpr int perColumn = 5;
    int i = 0;
    for (const auto& [caption, field] : edits) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(field));
        db::bindField(&IBQuery1, QLatin1String(field), edit);
        // Captions and edits fill pairs of columns from top to bottom, five to a pair. "Add 3" has
        // index 7, so it lands in row 2 with its caption in column 2 and its edit in column 3.
        grid->addWidget(new QLabel(QLatin1String(caption)), i % perColumn, 2 * (i / perColumn));
        grid->addWidget(edit, i % perColumn, 2 * (i / perColumn) + 1);
        ++i;
    }
    auto* notes = new QPlainTextEdit;
    notes->setObjectName(QStringLiteral("NOTES"));
    db::bindField(&IBQuery1, QStringLiteral("NOTES"), notes);
    // Rounds up to the first unused pair of columns: 13 edits fill three pairs, (13 + 4) / 5 = 3,
    // so the notes go to column 6. Their box spans the four rows under the caption.
    const int notesColumn = 2 * ((i + perColumn - 1) / perColumn);
    grid->addWidget(new QLabel(QStringLiteral("Notes")), 0, notesColumn);
    grid->addWidget(notes, 1, notesColumn, perColumn - 1, 1);
    return panel;
}

// Places the button just before Print. The bar exists only once the base constructor has run, so
// derived constructors call this from their bodies.
void TRegisterEditor::addButton(QWidget* button)
{
    buttonBar_->insertWidget(buttonBar_->indexOf(PrintButton), button);
}

// Also serves as the reopening step after a commit, hence the check for a query that is already
// open. A failure is shown and not passed on, which leaves the window up with a closed query.
void TRegisterEditor::openRegister()
{
    try {
        if (!IBQuery1.isOpen())
            IBQuery1.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TRegisterEditor::queueSave()
{
    // Several posts before the timer fires restart the same timer and share one commit.
    savePending_ = true;
    // After the user's action has run its course (a move to another row
    // first posts, then moves): the commit closes the grid's rows.
    saveTimer_.start(0);
}

// Returns true only when the commit went through, and done() relies on that to decide whether the
// window may close. The flag is cleared first and set again if an unfinished edit holds the commit
// back.
bool TRegisterEditor::saveNow()
{
    savePending_ = false;
    bool saved = false;
    {
        // The inner block ends the scope, with its reopening of the register, before the shared
        // list is touched.
        db::TransactionScope scope(IBTransaction1, [this] { openRegister(); });
        try {
            scope.commit();
            saved = true;
        } catch (const db::Abort&) {
            // A row being edited meanwhile was not taken: it stays for the
            // user, and what waits is committed with it.
            scope.dismiss();
            savePending_ = true;
        } catch (const std::exception& e) {
            showBox(description_.saveErrorBox, db::errorText(e));
        }
    }
    // The list is reread only after a successful commit, so that it can pick up the new rows.
    // Trouble in rereading is reported but does not turn the result into a failure, because the
    // changes are already stored.
    if (saved && description_.lookup) {
        try {
            refreshSharedList(DataModule2->*description_.lookup);
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    }
    return saved;
}

// Qt sends accept, reject and the window's close button through here. The open edit is posted
// first, since that post sets savePending_; the commit then runs at once instead of waiting for
// the timer. If either step fails, the window stays open.
void TRegisterEditor::done(int result)
{
    if (IBQuery1.isOpen() && db::isEditing(IBQuery1) &&
        !db::runUserAction([this] { IBQuery1.checkBrowseMode(); }))
        return;  // the edit is kept for the user to mend or cancel
    if (savePending_ && !saveNow())
        return;
    if (columnChooser_)
        columnChooser_->close();
    QDialog::done(result);
}

void TRegisterEditor::SearchChange(const QString& text)
{
    // Moving to another row would post the one being typed, so the search does nothing during an
    // edit or insert. Otherwise a partial key is enough and case is ignored: "smi" finds "Smith".
    if (IBQuery1.state() != db::DatasetState::Browse)
        return;
    db::runUserAction([&] {
        IBQuery1.locate(QStringLiteral("SURNAME"), {text}, db::LocateCaseInsensitive | db::LocatePartialKey);
    });
}

void TRegisterEditor::updateEmailButton()
{
    // The field is null when the query is closed, has no rows or has no EMAIL column, and an
    // address made only of blanks counts as none.
    const db::Field* email = IBQuery1.isOpen() && !IBQuery1.isEmpty() ? IBQuery1.findField(QStringLiteral("EMAIL")) : nullptr;
    EmailButton->setEnabled(email && !email->asString().trimmed().isEmpty());
}

void TRegisterEditor::EmailClick()
{
    const QUrl link = clientMailtoUrl(IBQuery1.field(QStringLiteral("EMAIL")).asString());
    // The main form's own way of opening a link is preferred when one is set; otherwise the
    // desktop's default handler is used. Either reports failure by returning false.
    const bool opened = mainform && mainform->OpenDocument ? mainform->OpenDocument(link) : QDesktopServices::openUrl(link);
    if (!opened)
        ui::dialogs().warning(QStringLiteral("Error sending email"));
}

void TRegisterEditor::CustomizeColumnsClick()
{
    // The menu item works as a toggle: choosing it while the chooser is open closes it.
    if (columnChooser_) {
        columnChooser_->close();
        return;
    }
    std::vector<std::pair<QString, QString>> columns;
    // Only described columns are offered, so a user cannot bring back key fields that the
    // afterOpen handler hides.
    for (const RegisterColumn& column : description_.columns)
        columns.emplace_back(QLatin1String(column.field), QLatin1String(column.caption));
    columnChooser_ = new grid::ColumnChooser(*Grid, columns, this);
    columnChooser_->setAttribute(Qt::WA_DeleteOnClose);
    columnChooser_->show();
}

bool TRegisterEditor::columnChooserShown() const { return columnChooser_ && columnChooser_->isVisible(); }

// ---------------------------------------------------------------- the six windows

TAddcons::TAddcons(QWidget* parent) : TRegisterEditor(ConsultantRegister(), parent) {}

TGPEditForm::TGPEditForm(QWidget* parent) : TRegisterEditor(GPRegister(), parent)
{
    SameAddressButton = new QToolButton;
    SameAddressButton->setText(QStringLiteral("Same address"));
    SameAddressButton->setToolTip(QStringLiteral("Click to create a new record with the selected address"));
    connect(SameAddressButton, &QToolButton::clicked, this, &TGPEditForm::SameAddressClick);
    // The base constructor has already opened the register, so that change of state was missed;
    // the direct call below sets the button's first condition.
    connect(&IBQuery1, &db::Query::stateChanged, this, &TGPEditForm::updateSameAddressButton);
    addButton(SameAddressButton);
    updateSameAddressButton();
}

void TGPEditForm::updateSameAddressButton()
{
    SameAddressButton->setEnabled(IBQuery1.state() == db::DatasetState::Browse && !IBQuery1.isEmpty());
}

void TGPEditForm::SameAddressClick()
{
    if (IBQuery1.state() != db::DatasetState::Browse || IBQuery1.isEmpty())
        return;
    // The values are read out before append(), because afterwards the current row is the new,
    // blank one. The name fields, EMAIL, INITIALS and NOTES are not copied.
    std::vector<std::pair<QString, QVariant>> copied;
    for (const char* column : {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE", "TEL1", "TEL2", "PRACTICE"})
        copied.emplace_back(QLatin1String(column), IBQuery1.field(QLatin1String(column)).value());
    // The new row is left unposted with the address filled in, so the user can add the doctor's
    // name or cancel it.
    db::runUserAction([&] {
        IBQuery1.append();
        for (const auto& [column, value] : copied)
            IBQuery1.field(column).setValue(value);
    });
}

TEditHealthco::TEditHealthco(QWidget* parent) : TRegisterEditor(HealthCompanyRegister(), parent) {}

TEditGroups::TEditGroups(QWidget* parent) : TRegisterEditor(GroupRegister(), parent)
{
    Grid->setColumnReadOnly(QStringLiteral("DAT_"), true);
}

TEdit_Physios::TEdit_Physios(QWidget* parent) : TRegisterEditor(PractitionerRegister(), parent)
{
    Grid->setYesNoColumn(QStringLiteral("DORMANT"));
    // The handler runs ahead of the deletion, and raising Abort after the message stops it there.
    // It captures nothing from the window, so the base destructor has no need to clear it.
    IBQuery1.beforeDelete = [](db::Query&) {
        ui::dialogs().info(QStringLiteral("Practitioners cannot be deleted, please mark them as dormant instead"));
        throw db::Abort();
    };
}

Treferralsform::Treferralsform(QWidget* parent) : TRegisterEditor(ReferralRegister(), parent) {}
