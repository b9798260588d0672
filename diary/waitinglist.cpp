/*
 * Runs the waiting list and its archive with one window class, told apart by a small description:
 * table, caption and whether entries can be transferred. The header editors and the grid work on
 * the same query, so they show and change the same current row. Reading GPs and looking for
 * duplicates have read-only transactions of their own, apart from the list's. A transfer settles
 * the entry being typed, asks for confirmation, looks for clients of the same name, and then adds
 * the client and removes the entry under a single commit.
 */
#include "diary/waitinglist.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/clientcolumns.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/help/helprouter.h"
#include "platform/report/elements.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The entry's own columns, as the window writes them.
const QStringList EntryColumns = {
    QStringLiteral("DAT_"),     QStringLiteral("TITLE"),     QStringLiteral("FIRST"),    QStringLiteral("MIDDLE"),
    QStringLiteral("SURNAME"),  QStringLiteral("ADD1"),      QStringLiteral("ADD2"),     QStringLiteral("ADD3"),
    QStringLiteral("ADD4"),     QStringLiteral("POSTCODE"),  QStringLiteral("TEL1"),     QStringLiteral("TEL2"),
    QStringLiteral("DOB"),      QStringLiteral("GROU_"),     QStringLiteral("URGENT"),   QStringLiteral("DIAGNOSIS"),
    QStringLiteral("DOCNUMBER")};

// The grid's columns in their order. The days waited are worked out by the
// database as a whole number, so that they sort as numbers.
const std::vector<std::pair<const char*, const char*>> GridColumns = {
    {"DAYSWAIT", "Time (days)"}, {"PRACTICE", "GP"},        {"DAT_", "Date"},          {"TITLE", "Title"},
    {"FIRST", "First"},          {"MIDDLE", "Middle"},      {"SURNAME", "Surname"},    {"ADD1", "Add 1"},
    {"ADD2", "Add 2"},           {"ADD3", "Add 3"},         {"ADD4", "Add 4"},         {"POSTCODE", "Postcode"},
    {"TEL1", "Home tel"},        {"TEL2", "Work Tel"},      {"DOB", "Date of birth"},  {"GROU_", "Group"},
    {"URGENT", "Urgent"},        {"DIAGNOSIS", "Symptom"}};

// Used for the whole list and, with a where clause added at the end, for rereading one row, so it
// must not gain a where or order by of its own. The left join keeps entries without a GP. An entry
// dated 1 March gives DAYSWAIT 30 on 31 March; one without a date gives null. The GP's name
// columns get a 1 at the end because the entry has columns of the same names.
QString listStatement(const QString& table)
{
    return QStringLiteral(
               "select datediff(day from w.DAT_ to current_date) as DAYSWAIT, g.PRACTICE, w.DAT_, w.TITLE, w.FIRST, "
               "w.MIDDLE, w.SURNAME, w.ADD1, w.ADD2, w.ADD3, w.ADD4, w.POSTCODE, w.TEL1, w.TEL2, w.DOB, w.GROU_, "
               "w.URGENT, w.DIAGNOSIS, w.WAITNUM, w.DOCNUMBER, g.DOCNUMBER as DOCNUMBER1, g.TITLE as TITLE1, "
               "g.FIRST as FIRST1, g.SURNAME as SURNAME1 from %1 w left join GP g on g.DOCNUMBER = w.DOCNUMBER")
        .arg(table);
}

QString text(const db::Query& row, const char* column) { return row.field(QLatin1String(column)).asString(); }

}  // namespace

// The static object lives until the program ends, so a reference to it can be kept. Its last value
// turns on the Transfer and View Archive buttons.
const WaitingListDescription& WaitingListTable()
{
    static const WaitingListDescription description{"TfrmWaitingList", "Kestrix Waiting List.", "WAITLIST", true};
    return description;
}

// Reads WAITLIST2 and has transfers off, which also means that the archive window has no button
// for opening a further archive.
const WaitingListDescription& WaitingListArchiveTable()
{
    static const WaitingListDescription description{"TfrmWaitingList2", "Kestrix Waiting List Archive", "WAITLIST2",
                                                    false};
    return description;
}

// ---------------------------------------------------------------- data

WaitingListData::WaitingListData(db::Connection& connection, const WaitingListDescription& d)
    : description(d),
      ListTrans(connection),
      GPTrans(connection),
      DupTrans(connection),
      WAITINGLIST(connection, &ListTrans),
      GPList(connection, &GPTrans),
      DuplicateClients(connection, &DupTrans)
{
    // Only ListTrans writes; the other two serve the GP lookups and the duplicate search.
    for (db::Transaction* reading : {&GPTrans, &DupTrans})
        reading->setReadOnly(true);
    const QString table = QLatin1String(description.table);
    WAITINGLIST.setSQL(listStatement(table));
    // Only the entry's own columns are given for writing. DAYSWAIT and the GP's columns come from
    // the joined statement and are just for show.
    db::UpdateSql statements = db::updateSqlFor(table, QStringLiteral("WAITNUM"), EntryColumns, EntryColumns);
    statements.refresh = listStatement(table) + QStringLiteral(" where w.WAITNUM = :WAITNUM");
    db::applyUpdateSql(WAITINGLIST, statements);
    WAITINGLIST.setKeepRowKey(QStringLiteral("WAITNUM"));
    WAITINGLIST.beforeOpen = [this](db::Query&) { ListTrans.ensureStarted(); };
    WAITINGLIST.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("DAT_")).setValue(QDate::currentDate());
        q.field(QStringLiteral("URGENT")).setValue(QStringLiteral("0"));
    };
    // onNewRecord covers new rows only; this also gives a value to an existing row whose URGENT is
    // null when it is posted.
    WAITINGLIST.beforePost = [](db::Query& q) {
        if (q.field(QStringLiteral("URGENT")).isNull())
            q.field(QStringLiteral("URGENT")).setValue(QStringLiteral("0"));
    };
    GPList.setSQL(QStringLiteral("select * from GP order by SURNAME"));
    GPList.beforeOpen = [this](db::Query&) { GPTrans.ensureStarted(); };
    // Upper case on both sides makes the match ignore case: "Ann Lee" finds "ANN LEE" but not
    // "Anne Lee". Both names must match in full.
    DuplicateClients.setSQL(QStringLiteral(
        "select ACCNUMBER, TITLE, FIRST, MIDDLE, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE, TEL1 from PATPER "
        "where upper(FIRST) = :FIRST and upper(SURNAME) = :SURNAME"));
    DuplicateClients.beforeOpen = [this](db::Query&) { DupTrans.ensureStarted(); };
}

// Errors are left to the caller, unlike in the to-do list: the window's constructor and
// ViewArchiveClick each catch and show them.
void WaitingListData::OpenList()
{
    WAITINGLIST.isOpen() ? WAITINGLIST.reopen() : WAITINGLIST.open();
}

// Searches for the current entry's name, so the list must be open and on the right row. The result
// stays open on purpose: the duplicates window displays this very query, and TransferClick closes
// it afterwards.
bool WaitingListData::FindDuplicates()
{
    DuplicateClients.setParam(QStringLiteral("FIRST"), text(WAITINGLIST, "FIRST").toUpper());
    DuplicateClients.setParam(QStringLiteral("SURNAME"), text(WAITINGLIST, "SURNAME").toUpper());
    DuplicateClients.isOpen() ? DuplicateClients.reopen() : DuplicateClients.open();
    return !DuplicateClients.isEmpty();
}

// Works on the current row, which must already be posted, since the values are taken from the
// query's fields. The insert and the delete share ListTrans and the commit comes last, so an error
// in either statement skips it. With addClient false the entry is removed and no client is made.
void WaitingListData::Transfer(bool addClient)
{
    // The key is taken before any statement runs, so the delete at the end is tied to this entry.
    const QVariant entry = WAITINGLIST.field(QStringLiteral("WAITNUM")).value();
    db::TransactionScope scope(ListTrans, [this] { OpenList(); });
    if (addClient) {
        // A new client as every other way of making one leaves it: active,
        // in its first episode.
        db::Query addclient(WAITINGLIST.connection(), &ListTrans);
        addclient.setSQL(QStringLiteral(
            "insert into PATPER (TITLE, FIRST, MIDDLE, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE, DOB, TEL1, TEL2, "
            "NOTES, REG, DOCNUMBER, EPISODE, ACTIVED) values (:TITLE, :FIRST, :MIDDLE, :SURNAME, :ADD1, :ADD2, :ADD3, "
            ":ADD4, :POSTCODE, :DOB, :TEL1, :TEL2, :NOTES, :REG, :DOCNUMBER, 1, 'Active')"));
        // These columns have the same name in both tables and are copied as they are. GROU_,
        // URGENT and the date of joining the list are not carried over.
        for (const char* column :
             {"TITLE", "FIRST", "MIDDLE", "SURNAME", "ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE", "DOB", "TEL1", "TEL2",
              "DOCNUMBER"})
            addclient.setParam(QLatin1String(column), WAITINGLIST.field(QLatin1String(column)).value());
        // The symptom has no column of its own in the insert and becomes the client's notes. REG
        // is the day of the transfer, not the day the entry was added.
        addclient.setParam(QStringLiteral("NOTES"), WAITINGLIST.field(QStringLiteral("DIAGNOSIS")).value());
        addclient.setParam(QStringLiteral("REG"), QDate::currentDate());
        addclient.execSQL();
    }
    // Runs whether or not a client was added, and takes its table from the description, as a table
    // name cannot be a parameter.
    db::Query removeentry(WAITINGLIST.connection(), &ListTrans);
    removeentry.setSQL(QStringLiteral("delete from %1 where WAITNUM = :NUMBER").arg(QLatin1String(description.table)));
    removeentry.setParam(QStringLiteral("NUMBER"), entry);
    removeentry.execSQL();
    scope.commit();
}

// The commit closes the list, hence the callback to open it again.
bool WaitingListData::CommitAndReopen()
{
    return db::commitAndReopen(ListTrans, [this] { OpenList(); });
}

// ---------------------------------------------------------------- duplicates

TfrmDupClients::TfrmDupClients(db::Query& clients, QWidget* parent) : QWidget(parent, Qt::Tool)
{
    // Shows a query owned by the caller, which must outlive this window. Being a Qt::Tool window,
    // it floats over its parent rather than sitting inside it.
    setObjectName(QStringLiteral("frmDupClients"));
    setWindowTitle(QStringLiteral("Duplicate client list"));
    resize(760, 220);
    Grid = new grid::DataGrid;
    UsePlainRowColours(*Grid);
    Grid->setDataset(&clients);
    // This is a copy, so adding the telephone column does not change the shared set of address
    // columns.
    auto columns = diarylists::ClientAddressColumns();
    columns.emplace_back("TEL1", "Tel 1");
    ShowColumns(*Grid, columns);
    (new QVBoxLayout(this))->addWidget(Grid);
}

// ---------------------------------------------------------------- the window

TWaitingListWindow::TWaitingListWindow(const WaitingListDescription& description, QWidget* parent)
    : QDialog(parent), Data(DataModule2->IBDatabase1, description)
{
    // The sort order and afterOpen must be in place before the list opens, and afterOpen needs the
    // Grid that setupUi makes. If the list fails to open, the GP list is not tried; the message is
    // shown and the window still comes up.
    setupQueries();
    setupUi();
    try {
        Data.OpenList();
        Data.GPList.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

TWaitingListWindow::~TWaitingListWindow()
{
    // The duplicates window displays a query inside Data. Data is destroyed before QWidget deletes
    // its children, so that window has to go first.
    delete DupClients;
    // The handler uses Grid and must not run while the window is being taken down.
    Data.WAITINGLIST.afterOpen = nullptr;
}

void TWaitingListWindow::setupQueries()
{
    // The longest waits last, unless the user's own layout sorts otherwise.
    Data.WAITINGLIST.setSortOrder(QStringLiteral("DAYSWAIT"), Qt::AscendingOrder);
    Data.WAITINGLIST.afterOpen = [this](db::Query& q) {
        ShowColumns(*Grid, GridColumns);
        // Shown and typed as "Yes" and "No": typing "Yes" marks it urgent.
        db::Field& urgent = q.field(QStringLiteral("URGENT"));
        // Anything but "1" reads as "No", null included.
        urgent.onGetText = [](const db::Field& f) {
            return f.asString() == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No");
        };
        // Only the exact spelling "Yes" stores "1"; "yes" or "Y" stores "0".
        urgent.onSetText = [](db::Field& f, const QString& typed) {
            f.setValue(typed == QLatin1String("Yes") ? QStringLiteral("1") : QStringLiteral("0"));
        };
    };
}

void TWaitingListWindow::setupUi()
{
    const WaitingListDescription& d = Data.description;
    setObjectName(QLatin1String(d.windowClass));
    setWindowTitle(QLatin1String(d.caption));
    resize(1100, 720);

    Grid = new grid::DataGrid;
    Grid->setSummary(QStringLiteral("DAT_"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    // Copied into the row-colour function, which outlives this local variable; a change of colours
    // therefore reaches a window only when it is next created. Without a main window, rows are
    // black on white.
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    Grid->setRowColours([colours](const grid::GridRow& row) {
        // Null for an entry without a date, which then gets the ordinary colours however old it
        // is.
        const QVariant days = row.value(QStringLiteral("DAYSWAIT"));
        if (!days.isNull() && days.toLongLong() >= LongWait)
            return grid::RowColours{QColor(Qt::red), QColor(Qt::white)};
        return grid::RowColours{colours.privateRow, colours.text};
    });
    // The key has to be set before restoreLayout can read from it. It is the same for the list and
    // the archive, so the two share one saved layout.
    Grid->setLayoutKey(settings::UserSettings(QStringLiteral("\\Software\\waitinglist")));
    Grid->restoreLayout();
    Grid->setDataset(&Data.WAITINGLIST);

    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&Data.WAITINGLIST);
    // Only the navigator's own Post and Delete commit at once. A post made otherwise, such as the
    // one in TransferClick, stays in the open transaction until the next commit, at the latest the
    // one in done.
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Delete || button == db::NavigatorButton::Post)
            Data.CommitAndReopen();
    };

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    if (d.transfers) {
        TransferButton = new QPushButton(QStringLiteral("Transfer"));
        TransferButton->setToolTip(QStringLiteral(
            "Add the currently selected patient to the main database and remove them from the waiting list"));
        connect(TransferButton, &QPushButton::clicked, this, &TWaitingListWindow::TransferClick);
        buttons->addWidget(TransferButton);
    }
    PrintButton = new QPushButton(QStringLiteral("Print"));
    connect(PrintButton, &QPushButton::clicked, this, &TWaitingListWindow::PrintClick);
    buttons->addWidget(PrintButton);
    if (d.transfers) {
        ArchiveButton = new QPushButton(QStringLiteral("View Archive"));
        connect(ArchiveButton, &QPushButton::clicked, this, &TWaitingListWindow::ViewArchiveClick);
        buttons->addWidget(ArchiveButton);
    }
    buttons->addStretch();
    auto* legendMark = new QLabel;
    legendMark->setFixedSize(14, 14);
    legendMark->setStyleSheet(QStringLiteral("background: red; border: 1px solid black"));
    buttons->addWidget(legendMark);
    // The limit is written out as text here while the row colours use LongWait, so the two must be
    // changed together.
    buttons->addWidget(new QLabel(QStringLiteral(">= 30 days")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headerEdits());
    layout->addLayout(buttons);
    layout->addWidget(Grid, 1);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("waiting_list.htm"));
}

// Builds the editors over the grid, all bound to the list query, so moving to another row refills
// them. The order of the add calls is the order on screen, left to right in rows of four places.
QWidget* TWaitingListWindow::headerEdits()
{
    db::Query* list = &Data.WAITINGLIST;
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    int place = 0;
    const auto add = [&](const char* caption, QWidget* editor, int span = 1) {
        constexpr int PerRow = 4;
        // Each place takes two grid columns, label and editor. "Address 1" is place 5, so row 1,
        // label in column 2, editor in column 3.
        grid->addWidget(new QLabel(QLatin1String(caption)), place / PerRow, 2 * (place % PerRow));
        // A wide editor also covers the next place's label and editor: "GP" is place 14 with span
        // 2, so row 3, editor from column 5 over 3 columns. A span of 2 must not start at a row's
        // fourth place, or it would run past the edge; adding a single editor before "GP" would
        // cause that.
        grid->addWidget(editor, place / PerRow, 2 * (place % PerRow) + 1, 1, 2 * span - 1);
        place += span;
    };
    DateAdded = new db::DateEdit;
    db::bindField(list, QStringLiteral("DAT_"), DateAdded);
    add("Date", DateAdded);
    const std::pair<const char*, const char*> lines[] = {
        {"Title", "TITLE"}, {"First", "FIRST"},       {"Middle", "MIDDLE"},      {"Surname", "SURNAME"},
        {"Address 1", "ADD1"}, {"Address 2", "ADD2"}, {"Address 3", "ADD3"},     {"Address 4", "ADD4"},
        {"Postcode", "POSTCODE"}, {"Home Tel", "TEL1"}, {"Work tel", "TEL2"}};
    for (const auto& [caption, column] : lines) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(column));
        db::bindField(list, QLatin1String(column), edit);
        add(caption, edit);
    }
    BirthDate = new db::DateEdit;
    db::bindField(list, QStringLiteral("DOB"), BirthDate);
    add("DOB", BirthDate);
    Urgent = new QGroupBox;
    auto* urgentButtons = new QHBoxLayout(Urgent);
    urgentButtons->setContentsMargins(2, 0, 2, 0);
    urgentButtons->addWidget(new QRadioButton(QStringLiteral("Yes")));
    urgentButtons->addWidget(new QRadioButton(QStringLiteral("No")));
    // The values go by the order of the buttons: "1" for Yes, "0" for No. Swapping the buttons
    // without the values would reverse the meaning.
    db::bindField(list, QStringLiteral("URGENT"), Urgent, {QStringLiteral("1"), QStringLiteral("0")});
    add("Urgent", Urgent);
    const QStringList gpColumns = {QStringLiteral("TITLE"), QStringLiteral("FIRST"), QStringLiteral("SURNAME"),
                                   QStringLiteral("PRACTICE")};
    GPCombo = new db::LookupCombo;
    // mid(0, 3) leaves out PRACTICE, so this box shows the GP's name and the next one the surgery.
    GPCombo->setLookup(&Data.GPList, QStringLiteral("DOCNUMBER"), gpColumns, gpColumns.mid(0, 3));
    GPCombo->setPlaceholderText(QStringLiteral("No GP selected"));
    db::bindField(list, QStringLiteral("DOCNUMBER"), GPCombo);
    add("GP", GPCombo, 2);
    SurgeryCombo = new db::LookupCombo;
    SurgeryCombo->setLookup(&Data.GPList, QStringLiteral("DOCNUMBER"), gpColumns, {QStringLiteral("PRACTICE")});
    // The same DOCNUMBER field as the GP box, so the two are views of a single choice: picking a
    // surgery here also picks the GP.
    db::bindField(list, QStringLiteral("DOCNUMBER"), SurgeryCombo);
    add("Surgery", SurgeryCombo, 2);
    Symptom = new QLineEdit;
    db::bindField(list, QStringLiteral("DIAGNOSIS"), Symptom);
    add("Symptom", Symptom, 2);
    return panel;
}

void TWaitingListWindow::TransferClick()
{
    db::Query& entry = Data.WAITINGLIST;
    // With no list or no row there is nothing to transfer, and the field reads below need a
    // current entry.
    if (!entry.isOpen() || entry.isEmpty())
        return;
    // What was typed into the entry is what becomes the client.
    if (db::isEditing(entry) && !db::runUserAction([&] { entry.checkBrowseMode(); }))
        return;
    const QString first = text(entry, "FIRST"), surname = text(entry, "SURNAME");
    if (ui::dialogs().question(QStringLiteral("Transfer ") + text(entry, "TITLE") + QLatin1Char(' ') + first +
                               QLatin1Char(' ') + surname + QLatin1Char(' ') +
                               QStringLiteral("to the main database?\r(Please note, the transfer will add the client "
                                              "to the waiting list archive)")) != ui::Answer::Yes)
        return;
    // Stays true when no client of that name is found, so the second question is asked only for
    // duplicates.
    bool addClient = true;
    try {
        if (Data.FindDuplicates()) {
            // Shown without blocking, so that the matching clients can be seen while the question
            // is open.
            DupClients = new TfrmDupClients(Data.DuplicateClients, this);
            DupClients->show();
            // Answering No does not cancel the transfer: the entry still leaves the waiting list,
            // but no second client is made.
            addClient = ui::dialogs().question(QStringLiteral("A client with the name ") + first + QLatin1Char(' ') +
                                               surname + QStringLiteral(" already exists, add this client anyway?")) ==
                        ui::Answer::Yes;
            delete DupClients;
        }
        // Closed only now, because the duplicates window was displaying it until it was deleted
        // above.
        Data.DuplicateClients.close();
        Data.Transfer(addClient);
    } catch (const std::exception& e) {
        delete DupClients;
        ui::dialogs().info(db::errorText(e));
    }
}

// Eighteen columns need the landscape page and the shrinking to fit its width. Row colours are
// kept so that long waits stand out on paper too. The date and time are those of this call, not of
// the actual printing.
grid::GridPrintSetup TWaitingListWindow::PrintSetup() const
{
    grid::GridPrintSetup setup;
    setup.page.orientation = QPageLayout::Landscape;
    setup.shrinkToPageWidth = true;
    setup.rowColours = true;
    setup.title = QStringLiteral("Waiting List");
    setup.headerLeft = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    setup.headerCentre = QStringLiteral("Waiting List");
    setup.headerRight = QStringLiteral("Page ") + report::kPageNumber + QStringLiteral(" of ") + report::kPageCount;
    return setup;
}

void TWaitingListWindow::PrintClick() { grid::previewGrid(*Grid, PrintSetup()); }

void TWaitingListWindow::ViewArchiveClick()
{
    {
        // The inner block destroys the archive window, along with its queries and transactions,
        // before this list is read again.
        TfrmWaitingList2 archive(this);
        ui::execModal(archive);
    }
    try {
        Data.OpenList();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

// Lets the window close only once an unfinished entry has been settled.
void TWaitingListWindow::done(int result)
{
    db::Query& list = Data.WAITINGLIST;
    if (list.isOpen() && db::isEditing(list) && !db::runUserAction([&] { list.checkBrowseMode(); }))
        return;  // the entry stays for the user to mend or cancel
    // The transaction may not be running, for instance if the list never opened. The list is not
    // reopened after this commit, as the window is closing.
    if (Data.ListTrans.active())
        db::commitAndReopen(Data.ListTrans);
    QDialog::done(result);
}

// This class and the next add nothing but the choice of description; a change in
// TWaitingListWindow affects both.
TfrmWaitingList::TfrmWaitingList(QWidget* parent) : TWaitingListWindow(WaitingListTable(), parent) {}

TfrmWaitingList2::TfrmWaitingList2(QWidget* parent) : TWaitingListWindow(WaitingListArchiveTable(), parent) {}
