/*
 * Runs the appointment diary's window: a calendar day with a column per visible resource, or one
 * resource's week with a column per day, shown in a planner grid. Loading goes from the data
 * object into columns and then items; a booking or edit goes the other way, changing the model's
 * item first, then being written from it and announced through SendChange. Reload requests meet in
 * RequestReload, which merges them and puts off those made during a hold. Resources must be read
 * before the day's columns are built, and columns before items are loaded. WeekView, the selected
 * resource and the calendar's date together decide which resource and day a column stands for, and
 * so where an appointment is written.
 */
#include "diary/demdiary.h"

#include "billing/selecttreatment.h"
#include "core/clientlinks.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "diary/addresource.h"
#include "diary/colourselector.h"
#include "diary/demopagecontrol.h"
#include "diary/diaryclient.h"
#include "diary/diarynet.h"
#include "diary/diaryopts.h"
#include "diary/diarytime.h"
#include "diary/restrictapt.h"
#include "diary/stcolors.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The format name ties both ends of a drag together: startSearchDrag sets it and the planner's
// acceptsDrop tests for it. DropClient does not read the bytes carried under it; it takes the
// client from the search's current row.
const QString ClientMimeType = QStringLiteral("application/x-kestrix-client");
const QString NoResources = QStringLiteral("Please click on \"Resources\", \"Add/Edit\" and add a new resource");
const QString ReplaceClient = QStringLiteral("Replace exisiting appointment with new patient information?");
constexpr int SubjectLength = 257;

// Small pictures for the items' image numbers: 0 a new item, 1 a booked
// client, 2 a payment made, 3 an invoice created, 5 a treatment given.
QList<QPixmap> itemImages()
{
    // A mark's place in this table is its image number, so entries must not be reordered or
    // removed. Number 4 has an invalid colour and becomes an empty transparent picture, which
    // keeps number 5 for a treatment.
    const std::pair<QColor, const char*> marks[] = {{Qt::gray, "+"},          {QColor(0, 90, 200), "C"},
                                                    {QColor(0, 140, 0), "\u00a3"}, {QColor(220, 120, 0), "I"},
                                                    {QColor(), ""},             {QColor(130, 0, 160), "T"}};
    QList<QPixmap> images;
    for (const auto& [colour, letter] : marks) {
        QPixmap picture(14, 14);
        picture.fill(Qt::transparent);
        if (colour.isValid()) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(0, 0, 14, 14), 3, 3);
            QFont font = painter.font();
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            // The pound sign takes two bytes in UTF-8, so the letters are decoded as UTF-8 and not
            // one byte at a time.
            painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QString::fromUtf8(letter));
        }
        images << picture;
    }
    return images;
}

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

// A list of the current client's, opened again on another client.
void reopenForAccount(db::Query& query, int account)
{
    // The parameter has to be in place before the query runs again. Reopening can throw, and the
    // callers here each catch it.
    query.setParam(QStringLiteral("account"), account);
    query.reopen();
}

}  // namespace

// ---------------------------------------------------------------- holding reloads

TWPDiary::ReloadHold::ReloadHold(TWPDiary& diary) : diary_(diary) { diary_.beginHold(); }

// Releasing in the destructor covers early returns and exceptions. A hold left open would keep
// ReloadHeld true, and later requests would only be noted and not run.
TWPDiary::ReloadHold::~ReloadHold() { diary_.endHold(); }

// Holds nest, and only the outermost raises the flag. An edit takes the depth to 1 and a dialog
// opened meanwhile to 2; when the dialog closes the depth is 1 and reloads are still held.
void TWPDiary::beginHold()
{
    if (holdDepth_++ == 0)
        ReloadHeld = true;
}

void TWPDiary::endHold()
{
    // The first test keeps an unmatched call from taking the depth below zero. The second lowers
    // the depth and leaves unless this was the outermost hold: from 2 to 1 returns, from 1 to 0
    // goes on.
    if (holdDepth_ == 0 || --holdDepth_ > 0)
        return;
    ReloadHeld = false;
    // However many requests came during the hold, one is made now. It goes through RequestReload,
    // so the reload runs later from the event loop and not inside the handler that is ending its
    // hold.
    if (ReloadPending)
        RequestReload();
}

// Asks for a reload without doing it on the spot. During a hold the wish is only noted for
// endHold; otherwise one call is queued and further requests before it runs are absorbed, so three
// requests in one handler give one reload. The caller can finish its straight run of code with the
// items still in place.
void TWPDiary::RequestReload()
{
    if (ReloadHeld) {
        ReloadPending = true;
        return;
    }
    if (reloadQueued_)
        return;
    reloadQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the reload starts, so a request made while it is under way queues
            // another instead of being lost.
            reloadQueued_ = false;
            ReloadDiary();
        },
        Qt::QueuedConnection);
}

// For changes the planner's model does not hold yet. insertItem and updateItem already show their
// change and only announce it; here the diary must also be read again to show it.
void TWPDiary::ChangeMadeElsewhere(DiaryChangeKind kind, int appointmentId)
{
    SendChange(kind, appointmentId);
    RequestReload();
}

void TWPDiary::ReloadDiary()
{
    // Closing empties Resources, so a reload still in the queue would find none and put up the
    // message about adding a resource.
    if (closing_) {
        ReloadPending = false;
        return;
    }
    // Runs at either return below, so the week view's early exit also clears the pending flag and
    // reports the reload. The closing path above leaves before this and emits nothing.
    const auto done = qScopeGuard([this] {
        ReloadPending = false;
        emit reloaded();
    });
    ClearItems();
    // The week's columns depend on WeekMonday, which a reload leaves alone, so only the items are
    // read again. The day's columns are made from the resources, so these are read and the columns
    // rebuilt first.
    if (WeekView) {
        LoadWeek();
        return;
    }
    LoadResources();
    if (BuildResourceColumns())
        LoadDay();
}

// ---------------------------------------------------------------- the connection

TWPDiary::ConnectionWatch::ConnectionWatch(TWPDiary& diary) : diary_(diary)
{
    diary_.Data.connection().addClient(this);
}

// The connection was given this object's address when it was made, so it has to be taken off again
// before the object goes.
TWPDiary::ConnectionWatch::~ConnectionWatch() { diary_.Data.connection().removeClient(this); }

// The close is queued because the window deletes itself on closing and owns this watch: closing at
// once could destroy the watch while the connection is still calling it. connectionGone_ is set
// straight away, so that closeEvent drops a text being typed instead of writing it to a database
// that is going.
void TWPDiary::ConnectionWatch::connectionClosing()
{
    diary_.connectionGone_ = true;
    QPointer<TWPDiary> diary = &diary_;
    QMetaObject::invokeMethod(
        &diary_,
        [diary] {
            if (diary)
                diary->close();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- creation

TWPDiary::TWPDiary(QWidget* parent) : TWPDiary(DataModule2->IBDatabase1, parent) {}

TWPDiary::TWPDiary(db::Connection& connection, QWidget* parent) : QMainWindow(parent), Data(connection)
{
    // The window frees itself once its close is accepted, so it has to be created with new, and a
    // plain pointer kept elsewhere goes stale. The destructor sees to the one in the main window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WPDiary"));
    setWindowTitle(QStringLiteral("Kestrix Diary"));
    setupUi();

    // 1. The view as it starts.
    ReloadHeld = ReloadPending = false;
    SelectedResourceCaption.clear();
    SelectedResourceId = 0;
    ItemCaptionType = planner::CaptionType::Time;
    monthcalendar1->setSelectedDate(QDate::currentDate());
    showDayTitle();
    WeekView = false;

    // 2. Resources, settings, columns.
    LoadResources();
    // Settings come before the columns because ResourceColumns is handed the model, which by then
    // must have its interval and shown slots.
    settings_ = DiarySettings::read();
    applyGridSettings();
    const bool anyResource = BuildResourceColumns();

    // 3. The first column's day.
    if (anyResource && Planner1->model().columnCount() > 0) {
        // Choosing the first column gives SelectedResourceId and its caption their first values.
        // The week view, the resource list and the print entry's text all work from them.
        SelectResourceColumn(0);
        LoadDay();
        scrollToWorkingHours();
    }

    // 4. The view list, the colour captions and the preferences.
    {
        // The day is already loaded; a signal from here would send ViewChange to load it a second
        // time.
        const QSignalBlocker quiet(ViewList);
        ViewList->setCurrentIndex(0);
    }
    ResourceList->setEnabled(false);
    colourNames_ = colourcaptions::read();
    ColourList->setColorNames(colourNames_);
    AskToSaveEdits->setChecked(settings_.SaveEdits);
    AskToPrintCard->setChecked(settings_.AppointmentCard);
    setupNetwork();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Using_the_diary.htm"));
    connectionWatch_ = std::make_unique<ConnectionWatch>(*this);
}

TWPDiary::~TWPDiary()
{
    // The main window forgets the diary when this arrives.
    if (mainform) {
        QPointer<Tmainform> main = mainform;
        QWidget* self = this;
        // By the time this runs the diary is gone, so self is only compared and not followed. The
        // comparison leaves DiaryWindow alone when it already points to another diary, and the
        // guarded pointer covers a main window that has gone as well.
        QMetaObject::invokeMethod(
            mainform,
            [main, self] {
                if (main && main->DiaryWindow == self)
                    main->DiaryWindow = nullptr;
            },
            Qt::QueuedConnection);
    }
}

void TWPDiary::scrollToWorkingHours()
{
    // The diary opens on the earliest start of the resources' days.
    const planner::PlannerModel& model = Planner1->model();
    // Starts one past the last row, which stands for "none found". With 96 rows and columns
    // starting at 36 and 32, the result is 32; if no column has an active range it stays 96 and
    // the view is not moved.
    int first = model.rowCount();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.column(column).hasActiveRange())
            first = std::min(first, model.column(column).activeStart);
    }
    if (first < model.rowCount()) {
        Planner1->scrollToRow(first);
        // The same row is selected in the first column, so a booking made straight away has cells
        // to go into. A start before the first row is taken as row 0.
        Planner1->model().setSelectedCells({0, std::max(0, first), std::max(0, first)});
    }
}

void TWPDiary::applyGridSettings()
{
    // Each view keeps its own width in these two fields. They follow the user's dragging and are
    // copied back to the settings at closing.
    DayColumnWidth = settings_.DayColumnWidth;
    WeekColumnWidth = settings_.WeekColumnWidth;
    IncludeTelephone->setChecked(settings_.IncludeTelephone);
    SetCaptionType(captionTypeOfOption(settings_.AppointmentOption));
    planner::PlannerModel& model = Planner1->model();
    model.setInterval(settings_.Interval);
    model.setShownSlots(settings_.FirstSlot, settings_.LastSlot);
    Set24HourClock(settings_.Clock24);
    Planner1->setFooterVisible(settings_.ShowFooter);
    Planner1->setColumnWidth(DayColumnWidth);
}

void TWPDiary::setupUi()
{
    resize(1200, 800);
    buildMenus();
    buildToolBars();

    Planner1 = new planner::Planner;
    Planner1->setObjectName(QStringLiteral("Planner1"));
    Planner1->setTitle(QStringLiteral("Kestrix Diary"));
    Planner1->setSideBarWidth(45);
    Planner1->setHeaderHeight(32);
    Planner1->setItemGap(11);
    Planner1->setImages(itemImages());
    Planner1->setMaxTextLength(SubjectLength);
    // Answers false in the week view, whose columns are days with no title colour of their own,
    // and true once a resource's header has been drawn.
    Planner1->paintHeaderSection = [this](QPainter& painter, const QRect& rect, int column) {
        if (WeekView)
            return false;
        paintResourceHeader(painter, rect, column);
        return true;
    };
    Planner1->acceptsDrop = [](const QMimeData* data, QObject*) { return data->hasFormat(ClientMimeType); };
    connect(Planner1, &planner::Planner::insertRequested, this, &TWPDiary::Planner1ItemInsert);
    // The appointment buttons follow the selected item, also when it goes.
    connect(&Planner1->model(), &planner::PlannerModel::selectionChanged, this, &TWPDiary::updateAppointmentButtons);
    connect(Planner1, &planner::Planner::itemSelected, this, &TWPDiary::ItemSelected);
    connect(Planner1, &planner::Planner::itemLeft, this, &TWPDiary::ItemLeft);
    connect(Planner1, &planner::Planner::itemEditStarted, this, &TWPDiary::ItemEditStarted);
    connect(Planner1, &planner::Planner::itemEditEnded, this, &TWPDiary::ItemEditEnded);
    connect(Planner1, &planner::Planner::itemMoved, this, &TWPDiary::ItemMoved);
    connect(Planner1, &planner::Planner::itemSized, this, &TWPDiary::ItemSized);
    connect(Planner1, &planner::Planner::deleteRequested, this, &TWPDiary::ItemDelete);
    connect(Planner1, &planner::Planner::contextMenuRequested, this, &TWPDiary::Planner1RightClick);
    // Zero stands for "no item" throughout, as it does for selectedItem(), so DropClient(0) makes
    // a new booking and any other number replaces the client of that item.
    connect(Planner1, &planner::Planner::droppedOnCells, this, [this] { DropClient(0); });
    connect(Planner1, &planner::Planner::droppedOnItem, this, [this](int id) { DropClient(id); });
    // A week's columns are days, so a click on one must not change the resource; a click outside
    // the columns arrives as a negative number and beeps.
    connect(Planner1, &planner::Planner::headerClicked, this, [this](int column) {
        if (column < 0 || WeekView) {
            if (column < 0)
                QApplication::beep();
            return;
        }
        SelectResourceColumn(column);
    });
    // In the day view the chosen resource follows the selected cells, which keeps the print entry
    // and the week view on the column last used.
    connect(Planner1, &planner::Planner::cellsSelected, this, [this] {
        if (!WeekView && Planner1->model().selectedColumn() >= 0)
            SelectResourceColumn(Planner1->model().selectedColumn());
    });
    // A dragged width belongs to the view it was dragged in, so changing the day's columns leaves
    // the week's as they were.
    connect(Planner1, &planner::Planner::columnWidthChanged, this, [this](int width) {
        (WeekView ? WeekColumnWidth : DayColumnWidth) = width;
    });

    // Without resources the grid gives way to a hint on how to add one.
    auto* hint = new QWidget;
    auto* hintLayout = new QVBoxLayout(hint);
    auto* hintText = new QLabel(QStringLiteral(
        "This diary has no resources yet.\n\nA resource is a column of the diary: a practitioner, a room or a piece "
        "of equipment.\nAdd one with \"Resources\" > \"Add/Edit\"."));
    hintText->setAlignment(Qt::AlignCenter);
    auto* addResource = new QPushButton(QStringLiteral("Add a resource..."));
    connect(addResource, &QPushButton::clicked, this, &TWPDiary::AddEditResourcesClick);
    hintLayout->addStretch();
    hintLayout->addWidget(hintText);
    hintLayout->addWidget(addResource, 0, Qt::AlignCenter);
    hintLayout->addStretch();
    auto* centre = new QStackedWidget;
    // BuildResourceColumns and BuildWeekColumns find this stack by its object name and switch it
    // by page number: 0 is the planner, 1 the hint. The name and the order of the two addWidget
    // calls must stay in step with them.
    centre->setObjectName(QStringLiteral("DiaryCentre"));
    centre->addWidget(Planner1);
    centre->addWidget(hint);

    auto* body = new QWidget;
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(centre, 1);
    layout->addWidget(buildSidePanel());
    setCentralWidget(body);

    StatusText = new QLabel;
    StatusText->setTextFormat(Qt::PlainText);  // other stations' names are never markup
    statusBar()->addWidget(StatusText, 1);
    // Needs the tool bars and the side panel to exist, since it sets buttons in both.
    updateAppointmentButtons();
}

void TWPDiary::setupNetwork()
{
    Network = new DiaryNetwork(Data.connection().databaseName(), this);
    NetworkPresent = Network->NetworkPresent;
    // The menu was built with this entry off, because the network is not known until now. It needs
    // both a network and a messenger to open.
    Send1->setEnabled(NetworkPresent && bool(OpenMessenger));
    if (!Network->SetupNotice.isEmpty())
        StatusText->setText(Network->SetupNotice);
    // Other stations' changes pass through the pacer, which is given a gap between reloads, and
    // still end in RequestReload, so holds and merging apply to them too. A change reported
    // through ChangeMadeElsewhere asks for its reload directly.
    auto* pacer = new ReloadPacer([this] { RequestReload(); }, OtherStationsReloadGap, this);
    connect(Network, &DiaryNetwork::changeHeard, this, [this, pacer](const QString& notice) {
        if (!notice.isEmpty())
            StatusText->setText(notice);
        pacer->request();
    });
}

void TWPDiary::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    Print1 = file->addAction(QStringLiteral("Print"), this, &TWPDiary::PrintClick);
    PrintOnly1 = file->addAction(QStringLiteral("Print only "), this, &TWPDiary::PrintOnlyClick);
    PrintAll1 = file->addAction(QStringLiteral("Print all visible resource diaries"), this, &TWPDiary::PrintAllClick);
    PrintPlainList1 = file->addAction(QStringLiteral("Print Plain List"), this, [this] {
        if (PreviewDiaryList)
            PreviewDiaryList(SelectedResourceId, CalendarDate());
    });
    // Decided once, as the menu is built, so the hook has to be set before the diary is created
    // for the entry to be usable.
    PrintPlainList1->setEnabled(bool(PreviewDiaryList));

    VisibleResources1 = menuBar()->addMenu(QStringLiteral("&Visible Resources"));

    QMenu* resources = menuBar()->addMenu(QStringLiteral("&Resources"));
    AddEdit1 = resources->addAction(QStringLiteral("Add/Edit"), this, &TWPDiary::AddEditResourcesClick);
    resources->addAction(QStringLiteral("Appointment options..."), this, [] {
        ui::dialogs().info(QStringLiteral("This feature will appear in version 2.4.0.3"));
    });

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(QStringLiteral("Day Start / Day End/ Period"), this, &TWPDiary::DiaryOptionsClick);
    QMenu* units = options->addMenu(QStringLiteral("Time Units"));
    Hour24 = units->addAction(QStringLiteral("24 hour"), this, [this] { Set24HourClock(true); });
    Hour12 = units->addAction(QStringLiteral("12 hour"), this, [this] { Set24HourClock(false); });
    QMenu* captions = options->addMenu(QStringLiteral("Appointment options"));
    captionGroup_ = new QActionGroup(this);
    // The four entries share an exclusive group, so checking one clears the others. The inner
    // lambda copies the type because it is called long after this function has returned.
    const auto captionItem = [&](const char* text, planner::CaptionType type) {
        QAction* action = captions->addAction(QString::fromLatin1(text), this, [this, type] { SetCaptionType(type); });
        action->setCheckable(true);
        captionGroup_->addAction(action);
        return action;
    };
    CaptionTime = captionItem("Time", planner::CaptionType::Time);
    CaptionText = captionItem("Text", planner::CaptionType::Text);
    CaptionTimeText = captionItem("TimeText", planner::CaptionType::TimeText);
    CaptionNone = captionItem("None", planner::CaptionType::None);
    for (QAction* unit : {Hour24, Hour12})
        unit->setCheckable(true);
    options->addAction(QStringLiteral("Restricted Appointments..."), this, &TWPDiary::RestrictedAppointmentsClick);
    options->addAction(QStringLiteral("Colour Editor"), this, &TWPDiary::ColourEditorClick);
    QMenu* preferences = options->addMenu(QStringLiteral("Preferences"));
    AskToSaveEdits = preferences->addAction(QStringLiteral("Ask to save edits"));
    AskToPrintCard = preferences->addAction(QStringLiteral("Ask to print appointment card"));
    for (QAction* preference : {AskToSaveEdits, AskToPrintCard})
        preference->setCheckable(true);
    // triggered comes from the user's click and not from setChecked, so putting the stored
    // preference into the menu at the start does not write it back.
    connect(AskToSaveEdits, &QAction::triggered, this, [](bool on) {
        settings::UserSettings().writeBool(QStringLiteral("SaveEdits"), on);
    });
    connect(AskToPrintCard, &QAction::triggered, this, [](bool on) {
        settings::UserSettings().writeBool(QStringLiteral("Appointmentcard"), on);
    });

    QMenu* messages = menuBar()->addMenu(QStringLiteral("&LAN Messages"));
    Send1 = messages->addAction(QStringLiteral("Send..."), this, [this] {
        const ReloadHold hold(*this);
        if (OpenMessenger)
            OpenMessenger();
    });
    Send1->setEnabled(false);
    QMenu* statistics = menuBar()->addMenu(QStringLiteral("&Statistics"));
    QAction* show = statistics->addAction(QStringLiteral("Show..."), this, [this] {
        const ReloadHold hold(*this);
        if (OpenDiaryStatistics)
            OpenDiaryStatistics();
    });
    show->setEnabled(bool(OpenDiaryStatistics));
}

void TWPDiary::buildToolBars()
{
    QToolBar* bar = addToolBar(QStringLiteral("Appointments"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->addWidget(new QLabel(QStringLiteral(" Appt. Colour ")));
    ColourList = new TSTColorsCombo;
    ColourList->setSystemColors(false);
    connect(ColourList, &TSTColorsCombo::colorChanged, this, &TWPDiary::ColourListChange);
    bar->addWidget(ColourList);
    bar->addSeparator();
    DetailsButton = bar->addAction(QStringLiteral("Details"), this, &TWPDiary::DetailsClick);
    NotesButton = bar->addAction(QStringLiteral("Notes"), this, &TWPDiary::NotesClick);
    MinimizeButton = bar->addAction(QStringLiteral("Minimize"), this, &QWidget::showMinimized);
    PersonalDetailsButton = bar->addAction(QStringLiteral("Personal Details"), this, &TWPDiary::PersonalDetailsClick);
    ApptHistButton = bar->addAction(QStringLiteral("Appt hist."), this, &TWPDiary::ApptHistClick);
    GiveTreatButton = bar->addAction(QStringLiteral("Give Treat"), this, &TWPDiary::GiveTreatClick);
    InvoicingButton = bar->addAction(QStringLiteral("Invoicing"), this, &TWPDiary::InvoicingClick);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" View ")));
    ViewList = new QComboBox;
    ViewList->addItems({QStringLiteral("Day"), QStringLiteral("Week")});
    // Connected after the entries are added, because adding the first one makes it current and
    // signals a change. ViewChange would then run before the planner and the resources exist.
    connect(ViewList, &QComboBox::currentIndexChanged, this, &TWPDiary::ViewChange);
    bar->addWidget(ViewList);

    addToolBarBreak();
    QToolBar* resourceBar = addToolBar(QStringLiteral("Resource"));
    resourceBar->setObjectName(QStringLiteral("ToolBar2"));
    resourceBar->addWidget(new QLabel(QStringLiteral(" Resource ")));
    ResourceList = new QComboBox;
    ResourceList->setMinimumContentsLength(20);
    // activated reports the user's choice and not an index set by code, so showResourceLists and
    // SelectResourceColumn can move the list without starting a load.
    connect(ResourceList, &QComboBox::activated, this, &TWPDiary::ResourceListChange);
    resourceBar->addWidget(ResourceList);
}

QWidget* TWPDiary::buildSidePanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("SidePanel"));
    panel->setMaximumWidth(300);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    monthcalendar1 = new QCalendarWidget;
    monthcalendar1->setGridVisible(true);
    connect(monthcalendar1, &QCalendarWidget::selectionChanged, this,
            [this] { CalendarClick(monthcalendar1->selectedDate()); });
    layout->addWidget(monthcalendar1);
    TopButton = new QPushButton(QStringLiteral("Top"));
    BotButton = new QPushButton(QStringLiteral("Bot"));
    connect(TopButton, &QPushButton::clicked, this, [this] { Planner1->scrollToRow(0); });
    connect(BotButton, &QPushButton::clicked, this,
            [this] { Planner1->scrollToRow(Planner1->model().rowCount() - 1); });
    auto* scroll = new QHBoxLayout;
    scroll->addWidget(TopButton);
    scroll->addWidget(BotButton);
    layout->addLayout(scroll);

    SearchBox = new QLineEdit;
    SearchBox->setPlaceholderText(QStringLiteral("Surname"));
    connect(SearchBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        try {
            Data.SearchClients(text);
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
        // Reached after a failed search as well, since History and Info sheet depend on whether
        // the search is open.
        updateAppointmentButtons();
    });
    layout->addWidget(SearchBox);
    PatSearchGrid = new grid::DataGrid;
    PatSearchGrid->setDataset(&Data.PatSearch);
    Data.PatSearch.afterOpen = [](db::Query& q) {
        q.field(QStringLiteral("FIRST")).setDisplayLabel(QStringLiteral("First"));
        q.field(QStringLiteral("SURNAME")).setDisplayLabel(QStringLiteral("Surname"));
    };
    // These columns are hidden, not left out of the search: ClientText and startSearchDrag read
    // them from the current row.
    for (const char* hidden : {"ACCNUMBER", "TITLE", "MIDDLE", "ADD1", "TEL1", "IDCODE"})
        PatSearchGrid->setColumnHidden(QLatin1String(hidden), true);
    PatSearchGrid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("diarygrid")));
    PatSearchGrid->restoreLayout();
    connect(&PatSearchGrid->view(), &QTableView::doubleClicked, this, &TWPDiary::PatSearchDblClick);
    // A table view receives its mouse events on the viewport, so the filter has to sit there for a
    // drag to be noticed.
    PatSearchGrid->view().viewport()->installEventFilter(this);
    layout->addWidget(PatSearchGrid, 1);
    HistoryButton = new QPushButton(QStringLiteral("History"));
    HistoryButton->setToolTip(QStringLiteral("Appointment history for selected patient below."));
    SheetButton = new QPushButton(QStringLiteral("Info sheet"));
    connect(HistoryButton, &QPushButton::clicked, this, [this] {
        if (Data.PatSearch.isOpen() && !Data.PatSearch.isEmpty() && OpenAppointmentHistory) {
            const ReloadHold hold(*this);
            OpenAppointmentHistory(int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger()), this);
        }
    });
    connect(SheetButton, &QPushButton::clicked, this, [this] {
        if (Data.PatSearch.isOpen() && !Data.PatSearch.isEmpty() && PreviewPatientSheet) {
            const ReloadHold hold(*this);
            PreviewPatientSheet(int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger()));
        }
    });
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(HistoryButton);
    searchButtons->addWidget(SheetButton);
    layout->addLayout(searchButtons);
    IncludeTelephone = new QCheckBox(QStringLiteral("Include telephone number?"));
    layout->addWidget(IncludeTelephone);
    return panel;
}

// ---------------------------------------------------------------- loading

QDate TWPDiary::CalendarDate() const { return monthcalendar1->selectedDate(); }

void TWPDiary::showDayTitle()
{
    Planner1->setTitle(QStringLiteral("Kestrix Diary for ") + shortDate(CalendarDate()));
}

void TWPDiary::LoadResources()
{
    try {
        Resources = Data.LoadResources(CalendarDate());
    } catch (const std::exception& e) {
        // After a failed read the diary counts as having no resources, which shows the hint page
        // in the day view, rather than keeping a list that may no longer be true.
        Resources.clear();
        ui::dialogs().info(QStringLiteral("Please go to Utilities and perform an update: \r") + db::errorText(e));
    }
    showResourceLists();
}

void TWPDiary::showResourceLists()
{
    // The menu and the list are made again only when the resources changed
    // (a new day mostly changes nothing but who works).
    QStringList menu;
    QList<QVariant> listed;
    for (const TResourceList& r : Resources) {
        menu << r.Caption;
        if (r.Visible)
            listed << r.ResourceId;
    }
    QStringList shownMenu;
    for (const QAction* item : VisibleResources1->actions())
        shownMenu << item->text();
    if (shownMenu != menu) {
        VisibleResources1->clear();
        for (const TResourceList& r : Resources) {
            QAction* item = VisibleResources1->addAction(r.Caption);
            item->setCheckable(true);
            // ToggleResourceVisible uses this number as the position in both Resources and the
            // menu, so ListIndex must match the order of Resources.
            const int index = r.ListIndex;
            connect(item, &QAction::triggered, this, [this, index] { ToggleResourceVisible(index); });
        }
    }
    const QList<QAction*> items = VisibleResources1->actions();
    for (size_t i = 0; i < Resources.size(); ++i)
        items.at(int(i))->setChecked(Resources[i].Visible);

    const QSignalBlocker quiet(ResourceList);
    // The list is compared by resource number, not caption. With 3 and 5 shown and 5 since hidden,
    // [3] differs from [3, 5] and the list is filled again.
    QList<QVariant> shownList;
    for (int i = 0; i < ResourceList->count(); ++i)
        shownList << ResourceList->itemData(i);
    if (shownList != listed || shownMenu != menu) {
        ResourceList->clear();
        for (const TResourceList& r : Resources) {
            if (r.Visible)
                ResourceList->addItem(r.Caption, r.ResourceId);
        }
    }
    // findData gives -1 when the selected resource is not among the visible ones, which leaves the
    // list with nothing chosen. SelectedResourceId itself is kept.
    ResourceList->setCurrentIndex(ResourceList->findData(SelectedResourceId));
}

bool TWPDiary::BuildResourceColumns()
{
    auto* centre = findChild<QStackedWidget*>(QStringLiteral("DiaryCentre"));
    // False means there are no resources at all, and the caller must not load a day. Resources
    // that are all hidden still give true, with the blank column below.
    if (Resources.empty()) {
        centre->setCurrentIndex(1);
        ui::dialogs().info(NoResources);
        return false;
    }
    centre->setCurrentIndex(0);
    QList<planner::Column> columns = DiaryData::ResourceColumns(Resources, Planner1->model());
    // The grid always has a column, if only an empty one.
    if (columns.isEmpty()) {
        // The blank column carries no resource number, so columnResource gives 0 for it.
        // SelectResourceColumn then ignores it and valuesOf refuses to save anything placed in it.
        planner::Column blank;
        blank.caption = QStringLiteral(" ");
        columns << blank;
    }
    Planner1->model().setColumns(columns);
    return true;
}

void TWPDiary::LoadDay()
{
    Planner1->setHeaderHeight(31);
    try {
        Data.LoadDay(Planner1->model(), CalendarDate(), ItemCaptionType,
                     [](const QString& message) { ui::dialogs().info(message); });
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // newItemInSelection needs a valid selection, so a load that leaves none selects the top
    // visible row of the first column: with row 36 at the top, column 0, rows 36 to 36.
    if (!Planner1->model().selectedCells().isValid() && Planner1->model().columnCount() > 0)
        Planner1->model().setSelectedCells({0, Planner1->topRow(), Planner1->topRow()});
}

// Fixes the Monday that LoadWeek reads from and columnDate counts from, so it must run before
// LoadWeek whenever the date has changed. It also brings the planner forward if the hint page was
// showing.
void TWPDiary::BuildWeekColumns()
{
    WeekMonday = MondayOf(CalendarDate());
    findChild<QStackedWidget*>(QStringLiteral("DiaryCentre"))->setCurrentIndex(0);
    Planner1->model().setColumns(DiaryData::WeekColumns(WeekMonday));
}

void TWPDiary::LoadWeek()
{
    try {
        Data.LoadWeek(Planner1->model(), WeekMonday, SelectedResourceId, ItemCaptionType,
                      [](const QString& message) { ui::dialogs().info(message); });
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    if (!Planner1->model().selectedCells().isValid())
        Planner1->model().setSelectedCells({0, Planner1->topRow(), Planner1->topRow()});
}

void TWPDiary::ClearItems()
{
    // A text being typed belongs to an item about to go, so the edit is dropped first. Its end
    // reaches ItemEditEnded, which enables the calendar again and releases the hold taken when the
    // edit began.
    if (Planner1->isEditing())
        Planner1->endEdit(false);
    Planner1->model().clearItems();
    updateAppointmentButtons();
}

// ---------------------------------------------------------------- views

void TWPDiary::ViewChange(int index)
{
    if (index == 0) {
        if (Resources.empty()) {
            ui::dialogs().info(NoResources);
            return;
        }
        // Set before anything is rebuilt, because header painting, columnDate and the selection
        // handlers read it to know what a column means.
        WeekView = false;
        ResourceList->setEnabled(false);
        ClearItems();
        showDayTitle();
        BuildResourceColumns();
        Planner1->setColumnWidth(DayColumnWidth);
        LoadDay();
        PrintOnly1->setEnabled(false);
        return;
    }
    WeekView = true;
    ResourceList->setEnabled(true);
    Planner1->setColumnWidth(WeekColumnWidth);
    ClearItems();
    BuildWeekColumns();
    LoadWeek();
    Planner1->setTitle(QStringLiteral("Week Diary for ") + SelectedResourceCaption);
    PrintOnly1->setEnabled(true);
}

void TWPDiary::ResourceListChange(int index)
{
    if (index < 0)
        return;
    // The resource's number travels with the list entry, so two resources with the same caption
    // are still told apart. Going through ViewChange with the view unchanged then rebuilds
    // columns, items and title.
    SelectedResourceId = ResourceList->itemData(index).toInt();
    SelectedResourceCaption = ResourceList->itemText(index);
    ViewChange(ViewList->currentIndex());
}

void TWPDiary::CalendarClick(const QDate&)
{
    if (Resources.empty()) {
        // Resources may have been added since: look again before refusing.
        LoadResources();
        if (Resources.empty()) {
            ui::dialogs().info(NoResources);
            return;
        }
    }
    ClearItems();
    // Resources are read for a date, so a new day needs them again before its columns are made. In
    // the week view the result serves only the menu and the list.
    LoadResources();
    if (WeekView) {
        BuildWeekColumns();
        LoadWeek();
        return;
    }
    if (BuildResourceColumns())
        LoadDay();
    showDayTitle();
}

void TWPDiary::SelectResourceColumn(int column)
{
    // Zero or less means the column has no resource; the resource chosen before then stays, with
    // its caption.
    const int resource = columnResource(column);
    if (resource <= 0)
        return;
    SelectedResourceId = resource;
    for (const TResourceList& r : Resources) {
        if (r.ResourceId == resource)
            SelectedResourceCaption = r.Caption;
    }
    updatePrintOnlyCaption();
    // The week view's list follows, found by the resource itself (two
    // resources may share a caption).
    const QSignalBlocker quiet(ResourceList);
    ResourceList->setCurrentIndex(ResourceList->findData(resource));
}

void TWPDiary::updatePrintOnlyCaption()
{
    PrintOnly1->setText(QStringLiteral("Print Diary For ") + SelectedResourceCaption);
}

void TWPDiary::ToggleResourceVisible(int index)
{
    if (index < 0 || index >= int(Resources.size()))
        return;
    TResourceList& resource = Resources[size_t(index)];
    const bool visible = !resource.Visible;
    // At least one resource must stay visible. With A shown and B hidden, hiding A finds no other
    // and is refused; the click has already cleared A's tick, so it is put back by hand.
    const bool anotherVisible = std::any_of(Resources.begin(), Resources.end(), [&](const TResourceList& r) {
        return r.Visible && r.ResourceId != resource.ResourceId;
    });
    if (!visible && !anotherVisible) {
        ui::dialogs().info(QStringLiteral("You cannot have all resources invisible"));
        VisibleResources1->actions().at(index)->setChecked(true);
        return;
    }
    resource.Visible = visible;
    VisibleResources1->actions().at(index)->setChecked(visible);
    // The list in memory has changed already. If the write fails the user is told, and the choice
    // holds here until the resources are next read from the database.
    try {
        Data.SetResourceVisible(resource, visible);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Week columns are days of one resource, so hiding a resource changes nothing there until the
    // day view is built again.
    if (!WeekView) {
        ClearItems();
        if (BuildResourceColumns())
            LoadDay();
    }
}

// Later bookings and loads take the new type from ItemCaptionType; items already shown are altered
// here without reading the database. Blocked periods keep their own caption. The choice reaches
// the settings at closing.
void TWPDiary::SetCaptionType(planner::CaptionType type)
{
    ItemCaptionType = type;
    const std::pair<QAction*, planner::CaptionType> items[] = {{CaptionTime, planner::CaptionType::Time},
                                                              {CaptionText, planner::CaptionType::Text},
                                                              {CaptionTimeText, planner::CaptionType::TimeText},
                                                              {CaptionNone, planner::CaptionType::None}};
    for (const auto& [action, itsType] : items)
        action->setChecked(itsType == type);
    planner::PlannerModel& model = Planner1->model();
    model.beginUpdate();
    for (int id : model.itemIds()) {
        planner::Item it = *model.item(id);
        if (it.kind == int(DiaryItemKind::BlockedPeriod))
            continue;
        it.captionType = type;
        if (type == planner::CaptionType::Text || type == planner::CaptionType::TimeText)
            it.captionText = it.text;
        model.setItem(id, it);
    }
    model.endUpdate();
}

// Clock24 is kept up to date here because saveSettings does not gather it from the menu. A change
// that skips this function would not be remembered.
void TWPDiary::Set24HourClock(bool on)
{
    Planner1->model().set24HourClock(on);
    Planner1->setRowHeight(on ? 24 : 30);
    Hour24->setChecked(on);
    Hour12->setChecked(!on);
    settings_.Clock24 = on;
}

void TWPDiary::paintResourceHeader(QPainter& painter, const QRect& rect, int column) const
{
    const int resource = columnResource(column);
    // A column whose resource is not found, such as the blank one, borrows the first resource's
    // colour. With no resources, as after closing has emptied the list, the header is white.
    const TResourceList* entry = Resources.empty() ? nullptr : &Resources.front();
    for (const TResourceList& r : Resources) {
        if (r.ResourceId == resource)
            entry = &r;
    }
    painter.fillRect(rect, entry ? colours::toQColor(entry->TitleColour) : QColor(Qt::white));
    painter.setPen(Qt::blue);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    const QColor fill = entry ? colours::toQColor(entry->TitleColour) : QColor(Qt::white);
    // Dark titles get white text and light ones black. A dark blue of (0, 0, 128) has lightness 64
    // and gets white; pure yellow has 127 and gets black.
    painter.setPen(fill.lightness() < 110 ? Qt::white : Qt::black);
    QString caption = Planner1->model().column(column).caption;
    caption.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    painter.drawText(rect.adjusted(2, 1, -2, -1), Qt::AlignCenter, caption.trimmed());
}

// Gives 0 both for a column outside the grid, such as -1 when nothing is selected, and for one
// without a resource. In the week view callers use SelectedResourceId instead.
int TWPDiary::columnResource(int column) const
{
    const planner::PlannerModel& model = Planner1->model();
    if (column < 0 || column >= model.columnCount())
        return 0;
    return model.column(column).object.toInt();
}

// Week columns count from Monday, so column 0 is Monday and column 4 Friday; in the day view each
// column has the calendar's date.
QDate TWPDiary::columnDate(int column) const { return WeekView ? WeekMonday.addDays(column) : CalendarDate(); }

// ---------------------------------------------------------------- writing an item

bool TWPDiary::isBlocked(int itemId) const
{
    const planner::Item* it = Planner1->model().item(itemId);
    return it && it->kind == int(DiaryItemKind::BlockedPeriod);
}

// Gives 0 when nothing is selected, for a blocked period and for an appointment without a client,
// so callers need just one test, above zero.
int TWPDiary::selectedAccount() const
{
    const planner::Item* it = Planner1->model().item(Planner1->model().selectedItem());
    return it && it->kind == int(DiaryItemKind::Appointment) ? it->object.toInt() : 0;
}

// Gathers what is to be written from the item on the screen, so the model must already hold the
// change. Nothing comes back for a missing item or a blocked period.
std::optional<AppointmentValues> TWPDiary::valuesOf(int itemId)
{
    const planner::Item* it = Planner1->model().item(itemId);
    if (!it || it->kind != int(DiaryItemKind::Appointment))
        return std::nullopt;
    AppointmentValues v;
    v.ActivityId = it->tag;
    // In the week view the resource is the one chosen in the list and the column gives the day; in
    // the day view the column gives the resource and the calendar the day.
    v.ResourceId = WeekView ? SelectedResourceId : columnResource(it->column);
    v.StartDate = columnDate(it->column);
    // Nothing is written for an appointment whose resource or day is unknown.
    if (v.ResourceId <= 0 || !v.StartDate.isValid()) {
        ui::dialogs().info(QStringLiteral("This appointment's resource could not be found, so it was not saved."));
        return std::nullopt;
    }
    v.Subject = it->text.trimmed();
    v.Account = it->object.toInt();
    v.Start = it->start;
    // An end that is not after the start becomes one interval: start 600, end 600 and interval 15
    // give 615.
    v.End = it->end > it->start ? it->end : it->start + Planner1->model().interval();
    v.IconIndex = it->image;
    // An item without a colour of its own is written with an empty text, not with the default
    // colour it is drawn in, so it stays uncoloured in the database.
    v.ShowTimeAs = it->trackColour.isValid() ? colours::standardIdentifier(colours::fromQColor(it->trackColour))
                                             : QString();
    return v;
}

// Shared by failed inserts, edits and deletes. The item on the screen may already show a change
// that was not stored.
void TWPDiary::writeFailed(const QString& message)
{
    ui::dialogs().message(message);
    // The screen is read again so that it shows what the database holds.
    RequestReload();
}

bool TWPDiary::insertItem(int itemId)
{
    auto values = valuesOf(itemId);
    if (!values) {
        RequestReload();
        return false;
    }
    try {
        Data.InsertAppointment(*values);
    } catch (const std::exception& e) {
        writeFailed(db::errorText(e));
        return false;
    }
    // InsertAppointment has filled in the new appointment's number. It goes into the item's tag,
    // because later edits, deletes and searches by tag use it to reach the stored row.
    planner::Item it = *Planner1->model().item(itemId);
    it.tag = values->ActivityId;
    Planner1->model().setItem(itemId, it);
    SendChange(DiaryChangeKind::Added, values->ActivityId);
    return true;
}

// The columns argument is a set of flags naming the parts to write, and callers pass what the user
// changed, such as TimeColumns after a resize. The result is false when nothing was saved; a
// blocked period is passed over without a message.
bool TWPDiary::updateItem(int itemId, int columns)
{
    if (isBlocked(itemId))
        return false;
    auto values = valuesOf(itemId);
    if (!values) {
        RequestReload();
        return false;
    }
    try {
        Data.UpdateAppointment(*values, columns);
    } catch (const AppointmentGone&) {
        // Handled apart from other failures so that the user learns the appointment has gone. The
        // reload that follows takes it off the screen.
        writeFailed(QStringLiteral("This appointment is no longer in the diary: it has been removed at another station."));
        return false;
    } catch (const std::exception& e) {
        writeFailed(QStringLiteral("Error in \"After appointment edit\" ") + db::errorText(e));
        return false;
    }
    SendChange(DiaryChangeKind::Updated, values->ActivityId);
    return true;
}

void TWPDiary::SendChange(DiaryChangeKind kind, int appointmentId)
{
    ChangeKind = kind;
    AppointmentId = appointmentId;
    // Every committed appointment change announces itself here, once.
    if (NetworkPresent && Network)
        Network->BroadcastDiaryChange(int(kind), appointmentId);
    if (AnnounceChange)
        AnnounceChange(kind, appointmentId);
}

// An empty answer means the time is free, which is why a period without a text answers "blocked".
// Items in the column's header are searched as well, as a blocked period can be shown there.
QString TWPDiary::blockedReason(int column, int start, int end) const
{
    const planner::PlannerModel& model = Planner1->model();
    std::vector<int> ids = model.itemsInColumn(column);
    const std::vector<int> header = model.headerItems(column);
    ids.insert(ids.end(), header.begin(), header.end());
    for (int id : ids) {
        const planner::Item& it = *model.item(id);
        // Two spans overlap when each starts before the other ends; touching ends do not count.
        // Against a period from 540 to 600, a selection of 570 to 615 is blocked, while 600 to 630
        // is free because 600 < 600 fails.
        if (it.kind == int(DiaryItemKind::BlockedPeriod) && it.start < end && start < it.end)
            return it.text.isEmpty() ? QStringLiteral("blocked") : it.text;
    }
    return {};
}

// Puts an appointment into the model only; the caller passes the returned number to insertItem to
// store it. Zero means nothing was made: either no cells are selected, which is passed over
// quietly, or the time is blocked, which the user is told.
int TWPDiary::newItemInSelection(const QString& text, int account, int image, const QColor& track)
{
    planner::PlannerModel& model = Planner1->model();
    const planner::CellRange cells = model.selectedCells();
    if (!cells.isValid())
        return 0;
    const QString reason = blockedReason(cells.column, model.selectionStart(), model.selectionEnd());
    if (!reason.isEmpty()) {
        ui::dialogs().info(QStringLiteral("The timeslots you have selected are blocked: ") + reason);
        return 0;
    }
    planner::Item it;
    it.kind = int(DiaryItemKind::Appointment);
    it.column = cells.column;
    it.start = model.selectionStart();
    it.end = model.selectionEnd();
    it.text = text;
    it.object = account;
    it.image = image;
    it.captionType = ItemCaptionType;
    if (ItemCaptionType == planner::CaptionType::Text)
        it.captionText = text;
    it.trackColour = track;
    return model.addItem(it);
}

// ---------------------------------------------------------------- booking

QString TWPDiary::ClientText() const
{
    // The search must be open and on a row, which the callers check first. Account 12 with the
    // telephone included gives "12 First Surname " and the number on a second line, with an ID
    // line if there is one. valuesOf trims the trailing blank when it is stored.
    const db::Query& row = Data.PatSearch;
    const auto column = [&](const char* name) { return row.field(QLatin1String(name)).asString(); };
    QString text = column("ACCNUMBER") + QLatin1Char(' ') + column("FIRST") + QLatin1Char(' ') + column("SURNAME") +
                   QLatin1Char(' ');
    if (IncludeTelephone->isChecked())
        text += QLatin1Char('\n') + column("TEL1") + QLatin1Char(' ');
    if (!column("IDCODE").isEmpty())
        text += QStringLiteral("\nID: ") + column("IDCODE");
    return text;
}

// The new entry has no client yet: account 0 and picture 0. It is stored at once with the
// invitation as its text, and the typed details are saved when the edit ends.
void TWPDiary::Planner1ItemInsert()
{
    if (const int id = newItemInSelection(QStringLiteral("[Click To Enter Details Here] "), 0, 0))
        insertItem(id);
}

// Gives an existing appointment the client in the search's current row; its time, colour and
// picture stay. Callers hold reloads around this, since the question lets other events run and the
// item is looked up again by number afterwards.
void TWPDiary::replaceClient(int itemId)
{
    if (isBlocked(itemId)) {
        ui::dialogs().info(QStringLiteral("A blocked period cannot be given to a client."));
        return;
    }
    const int tag = Planner1->model().item(itemId)->tag;
    if (ui::dialogs().question(ReplaceClient) != ui::Answer::Yes) {
        SendChange(DiaryChangeKind::Updated, tag);
        return;
    }
    planner::Item it = *Planner1->model().item(itemId);
    it.text = ClientText();
    it.object = int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger());
    if (it.captionType == planner::CaptionType::Text)
        it.captionText = it.text;
    Planner1->model().setItem(itemId, it);
    updateAppointmentButtons();
    updateItem(itemId, SubjectColumn | AccountColumn);
}

void TWPDiary::PatSearchDblClick()
{
    if (!Data.PatSearch.isOpen() || Data.PatSearch.isEmpty())
        return;
    const ReloadHold hold(*this);
    // Read before a question can let other events run, so the card offered at the end is for the
    // client who was double-clicked.
    const int account = int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger());
    if (const int selected = Planner1->model().selectedItem()) {
        replaceClient(selected);
    } else if (const int id = newItemInSelection(ClientText(), account, 1)) {
        insertItem(id);
    }
    offerAppointmentCard(account);
}

void TWPDiary::offerAppointmentCard(int account)
{
    if (!AskToPrintCard->isChecked() || !PreviewAppointmentCard)
        return;
    if (ui::dialogs().question(QStringLiteral("Print appointment card now?")) == ui::Answer::Yes)
        PreviewAppointmentCard(account);
}

void TWPDiary::DropClient(int itemId)
{
    if (!Data.PatSearch.isOpen() || Data.PatSearch.isEmpty())
        return;
    if (itemId) {
        const ReloadHold hold(*this);
        replaceClient(itemId);
        return;
    }
    // A drop leaves the item's picture at the planner's default (none), unlike
    // a double click or the booking menu, which mark a booked client.
    const int account = int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger());
    if (const int id = newItemInSelection(ClientText(), account, planner::Item().image))
        insertItem(id);
}

void TWPDiary::Planner1RightClick(const QPoint& globalPos)
{
    QMenu menu;
    QAction* chosen = nullptr;
    {
        // The hold covers building and showing the menu and ends with this block, before the
        // choice is acted on. The menu itself is declared outside, because chosen points to one of
        // its actions and is read afterwards.
        const ReloadHold hold(*this);
        planner::PlannerModel& model = Planner1->model();
        if (model.selectedItem()) {
            if (selectedAccount() > 0) {
                QAction* card = menu.addAction(QStringLiteral("Print appointment card"));
                // Entries carry a number for BookingMenuClick: -2 prints a card, -1 adds a new
                // client, and 0 upwards is a place in BookingSlots.
                card->setData(-2);
                card->setEnabled(bool(PreviewAppointmentCard));
            }
        } else {
            const int column = model.selectedColumn();
            // In the week view the columns are the chosen resource's days.
            const int resource = WeekView ? SelectedResourceId : columnResource(column);
            const QDate date = columnDate(column);
            menu.addAction(QStringLiteral("Add new client here"))->setData(-1);
            // Kept in a member because BookingMenuClick looks the chosen type up here by its
            // number. It is emptied first, so a failed read does not leave types from another
            // resource behind.
            BookingSlots.clear();
            try {
                BookingSlots = Data.RestrictedTypes(resource);
            } catch (const std::exception& e) {
                ui::dialogs().info(db::errorText(e));
            }
            if (BookingSlots.empty())
                menu.addAction(QStringLiteral("No items to select"))->setEnabled(false);
            for (size_t i = 0; i < BookingSlots.size(); ++i) {
                const RestrictedType& type = BookingSlots[i];
                QAction* entry = menu.addAction(type.Caption + QStringLiteral(" Start: ") +
                                                diarytime::toText(type.Start) + QStringLiteral(" End: ") +
                                                diarytime::toText(type.End));
                entry->setData(int(i));
                // Only the day is judged here. Whether the selected times suit the type is checked
                // with fits() after the choice.
                entry->setEnabled(date.isValid() && type.allowedOn(date));
            }
        }
        // This happens when the selected item is a blocked period or has no client, as neither
        // gets an entry.
        if (menu.isEmpty())
            return;
        chosen = ExecPopup ? ExecPopup(menu, globalPos) : menu.exec(globalPos);
    }
    if (chosen)
        BookingMenuClick(chosen->data().toInt());
}

void TWPDiary::BookingMenuClick(int tag)
{
    planner::PlannerModel& model = Planner1->model();
    if (tag == -2) {
        if (PreviewAppointmentCard && selectedAccount() > 0)
            PreviewAppointmentCard(selectedAccount());
        return;
    }
    const planner::CellRange cells = model.selectedCells();
    if (!cells.isValid())
        return;
    // newItemInSelection makes this test too, but checking here spares the user from entering a
    // whole new client for a time that cannot be booked.
    const QString reason = blockedReason(cells.column, model.selectionStart(), model.selectionEnd());
    if (!reason.isEmpty()) {
        ui::dialogs().info(QStringLiteral("The timeslots you have selected are blocked: ") + reason);
        return;
    }
    if (tag == -1) {
        Tfrmdiaryclient client(this);
        ui::execModal(client);
        if (!client.Saved)
            return;
        // The text comes from the dialog's results, since the search may be closed or on someone
        // else.
        const QString text = QString::number(client.NewAccount) + QLatin1Char(' ') + client.NewFirst +
                             QLatin1Char(' ') + client.NewSurname;
        if (const int id = newItemInSelection(text, client.NewAccount, 1))
            insertItem(id);
        return;
    }
    if (tag < 0 || tag >= int(BookingSlots.size()))
        return;
    if (!Data.PatSearch.isOpen() || Data.PatSearch.isEmpty()) {
        ui::dialogs().info(QStringLiteral(
            "You have not selected a patient.\rPlease use the search box to locate the patient required"));
        SearchBox->setFocus();
        return;
    }
    const RestrictedType& type = BookingSlots[size_t(tag)];
    // The whole selection has to suit the type, so both its start and its end are passed.
    if (!type.fits(model.selectionStart(), model.selectionEnd())) {
        ui::dialogs().info(QStringLiteral("The timeslots you have selected are outside the hours allowed for this appointment"));
        return;
    }
    const int account = int(Data.PatSearch.field(QStringLiteral("ACCNUMBER")).asInteger());
    if (const int id = newItemInSelection(ClientText(), account, 1, colours::toQColor(type.bookingColour())))
        insertItem(id);
}

// ---------------------------------------------------------------- edits

void TWPDiary::ItemEditStarted(int)
{
    // The hold lasts from one event to another, so it cannot be a ReloadHold object; ItemEditEnded
    // releases it. The calendar is off meanwhile because picking a date would clear the item being
    // typed in.
    beginHold();
    monthcalendar1->setEnabled(false);
}

void TWPDiary::ItemEditEnded(int id, bool accepted)
{
    // A guard, because this method has several early returns and each must give back the calendar
    // and the hold taken in ItemEditStarted.
    const auto done = qScopeGuard([this] {
        monthcalendar1->setEnabled(true);
        endHold();
    });
    if (!accepted)
        return;
    if (AskToSaveEdits->isChecked() &&
        ui::dialogs().question(QStringLiteral("Save changes to this appointment?")) == ui::Answer::No)
        return;
    planner::PlannerModel& model = Planner1->model();
    // The question above lets other events run, so the item may have gone or lost its selection by
    // now. Saving on the old number could then touch the wrong appointment.
    if (!model.contains(id) || model.selectedItem() != id) {
        ui::dialogs().info(
            QStringLiteral("The network has updated the appointments, please re-enter your changes and resave them."));
        return;
    }
    planner::Item it = *model.item(id);
    int columns = SubjectColumn;
    // Emptying the text also takes the client off the appointment, so the account is cleared and
    // written along with the subject. Any other text leaves the account as it was.
    if (it.text.trimmed().isEmpty()) {
        it.object = 0;
        columns |= AccountColumn;
    }
    if (it.captionType == planner::CaptionType::Text)
        it.captionText = it.text;
    model.setItem(id, it);
    updateItem(id, columns);
    updateAppointmentButtons();
    Planner1->setFocus();
}

// The model already holds the new place when this is called, so a refusal puts the old column and
// times back, and an agreement writes what is there. The item is looked up again after the
// question in case it has gone.
void TWPDiary::ItemMoved(int id, int oldColumn, int oldStart, int oldEnd)
{
    const ReloadHold hold(*this);
    if (ui::dialogs().question(QStringLiteral("Are you sure you wish to move this appointment?")) != ui::Answer::Yes) {
        if (const planner::Item* now = Planner1->model().item(id)) {
            planner::Item back = *now;
            back.column = oldColumn;
            back.start = oldStart;
            back.end = oldEnd;
            Planner1->model().setItem(id, back);
        }
        return;
    }
    updateItem(id, PlaceColumns);
}

// A resize is stored without a question, and the old times are not needed: if the write fails, the
// reload asked for by writeFailed brings them back.
void TWPDiary::ItemSized(int id, int, int) { updateItem(id, TimeColumns); }

void TWPDiary::ItemDelete(int id)
{
    const planner::Item* it = Planner1->model().item(id);
    if (!it)
        return;
    const ReloadHold hold(*this);
    if (ui::dialogs().question(QStringLiteral("Are you sure you wish to remove this appointment?")) != ui::Answer::Yes)
        return;
    const int tag = it->tag;
    // A blocked period's tag is its own number, never an appointment's.
    const bool blocked = isBlocked(id);
    try {
        if (blocked)
            Data.DeleteAvailability(tag);
        else
            Data.DeleteAppointment(tag);
    } catch (const std::exception& e) {
        writeFailed(db::errorText(e));
        return;
    }
    // Taken off the screen after the database has agreed, so a failed delete leaves the item
    // standing.
    Planner1->model().removeItem(id);
    SendChange(blocked ? DiaryChangeKind::BlockedPeriodDeleted : DiaryChangeKind::Deleted, tag);
}

void TWPDiary::ItemSelected(int id)
{
    const planner::Item* it = Planner1->model().item(id);
    if (!it)
        return;
    updateAppointmentButtons();
    // The column names a resource only in the day view; in the week view it is a day, and the
    // chosen resource stays.
    if (!WeekView)
        SelectResourceColumn(it->column);
    // Without this, showing the item's colour would count as picking one. An item with no colour
    // of its own would then have the default colour written to it just by being selected.
    const QSignalBlocker quiet(ColourList);
    ColourList->setColorSelected(
        colours::fromQColor(it->trackColour.isValid() ? it->trackColour : Planner1->model().defaultTrackColour()));
}

void TWPDiary::ItemLeft(int) { updateAppointmentButtons(); }

void TWPDiary::ColourListChange(int colour)
{
    const int id = Planner1->model().selectedItem();
    const planner::Item* it = Planner1->model().item(id);
    if (!it || isBlocked(id))
        return;
    // Nothing is written when the item already has this colour as its own. An item merely drawn in
    // the default colour does not count, so picking that colour for it is stored.
    if (it->trackColour.isValid() && colours::fromQColor(it->trackColour) == colour)
        return;
    planner::Item changed = *it;
    changed.trackColour = colours::toQColor(colour);
    Planner1->model().setItem(id, changed);
    updateItem(id, ColourColumn);
}

// Brings the buttons in line with the selection, the search and the hooks that are set. Notes and
// Details do not wait for a client; their handlers warn when the selected item has none.
void TWPDiary::updateAppointmentButtons()
{
    const bool client = selectedAccount() > 0;
    PersonalDetailsButton->setEnabled(client);
    InvoicingButton->setEnabled(client);
    ApptHistButton->setEnabled(client && bool(OpenAppointmentHistory));
    GiveTreatButton->setEnabled(client);
    NotesButton->setEnabled(bool(OpenPatientNotes));
    DetailsButton->setEnabled(bool(PreviewPatientSheet));
    const bool searched = Data.PatSearch.isOpen();
    HistoryButton->setEnabled(searched && bool(OpenAppointmentHistory));
    SheetButton->setEnabled(searched && bool(PreviewPatientSheet));
}

// ---------------------------------------------------------------- dragging a client

bool TWPDiary::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PatSearchGrid->view().viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press is remembered and still passed on, so the grid handles the click as usual.
            searchPressPos_ = static_cast<QMouseEvent*>(event)->pos();
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            // The drag starts once the mouse has gone far enough with the left button down. With a
            // start distance of 10, a move from (10, 10) to (16, 15) counts 6 + 5 = 11 and starts
            // it. Returning true keeps the grid from acting on the same move.
            if ((move->buttons() & Qt::LeftButton) &&
                (move->pos() - searchPressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                startSearchDrag();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TWPDiary::startSearchDrag()
{
    if (!Data.PatSearch.isOpen() || Data.PatSearch.isEmpty())
        return;
    const db::Query& row = Data.PatSearch;
    QStringList parts;
    for (const char* column : {"ACCNUMBER", "TITLE", "SURNAME", "FIRST", "MIDDLE", "ADD1", "TEL1", "IDCODE"})
        parts << row.field(QLatin1String(column)).asString();
    // Empty columns leave runs of blanks and a telephone or ID may be missing; simplified()
    // reduces these to single blanks.
    const QString hint = parts.join(QLatin1Char(' ')).simplified();
    auto* data = new QMimeData;
    data->setData(ClientMimeType, row.field(QStringLiteral("ACCNUMBER")).asString().toUtf8());
    data->setText(hint);
    // The row's details go with the mouse while it is dragged.
    const QFontMetrics metrics(font());
    QPixmap picture(metrics.horizontalAdvance(hint) + 12, metrics.height() + 8);
    picture.fill(QColor(255, 255, 225));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.drawText(picture.rect(), Qt::AlignCenter, hint);
    // Painting has to be finished before the drag takes the picture.
    painter.end();
    // The drag object takes over the data given to it, and Qt frees the drag itself when it is
    // done, so neither is deleted here.
    auto* drag = new QDrag(PatSearchGrid);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->exec(Qt::CopyAction);
}

// ---------------------------------------------------------------- windows for the client

bool TWPDiary::makeClientCurrent(int account) { return DataModule2->OpenClient(account); }

// Found by the appointment's stored number, because a reload while a client window was open may
// have given its item a new one. If the picture is already right, nothing is written.
void TWPDiary::markAppointment(int activityId, int image)
{
    const int id = Planner1->model().findItemByTag(activityId);
    if (!id) {
        ui::dialogs().info(QStringLiteral("No planneritem to select"));
        return;
    }
    Planner1->model().setSelectedItem(id);
    planner::Item it = *Planner1->model().item(id);
    if (it.image == image)
        return;
    it.image = image;
    Planner1->model().setItem(id, it);
    // Written at once, so that a reload keeps it.
    updateItem(id, IconColumn);
}

void TWPDiary::NotesClick()
{
    const int id = Planner1->model().selectedItem();
    if (!id || !OpenPatientNotes)
        return;
    const int account = selectedAccount();
    if (account <= 0) {
        ui::dialogs().warning(QStringLiteral("This is not a patient appointment"));
        return;
    }
    // The appointment's number is kept, as the item's own number may not outlast a reload; it is
    // used to select the same appointment again after the notes.
    const int tag = Planner1->model().item(id)->tag;
    const ReloadHold hold(*this);
    try {
        if (!makeClientCurrent(account))
            return;
        OpenPatientNotes();
        if (const int again = Planner1->model().findItemByTag(tag))
            Planner1->model().setSelectedItem(again);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TWPDiary::DetailsClick()
{
    if (!Planner1->model().selectedItem() || !PreviewPatientSheet)
        return;
    const int account = selectedAccount();
    if (account <= 0) {
        ui::dialogs().warning(QStringLiteral("This is not a patient appointment"));
        return;
    }
    const ReloadHold hold(*this);
    try {
        PreviewPatientSheet(account);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TWPDiary::ApptHistClick()
{
    const int account = selectedAccount();
    if (account <= 0 || !OpenAppointmentHistory)
        return;
    const ReloadHold hold(*this);
    OpenAppointmentHistory(account, this);
}

void TWPDiary::PersonalDetailsClick()
{
    const int id = Planner1->model().selectedItem();
    if (!id || isBlocked(id))
        return;
    const ReloadHold hold(*this);
    try {
        // The account is read from the database by the appointment's number and not from the item,
        // which may be out of date if another station has changed it.
        const int account = Data.FetchPatAccount(Planner1->model().item(id)->tag);
        // A client removed since the booking is no patient either.
        if (account <= 0 || !makeClientCurrent(account)) {
            ui::dialogs().info(QStringLiteral("This appointment does not belong to a patient"));
            return;
        }
        // Minimising makes changeEvent take a hold of its own, so after this method has ended
        // reloads still wait until the diary is restored.
        showMinimized();
        mainform->ShowSelectedPatient();
        reopenForAccount(Datamodule3->treatmentquery, account);
        mainform->EnablePatientEdits();
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        mainform->showNormal();
        mainform->raise();
        mainform->activateWindow();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TWPDiary::GiveTreatClick()
{
    const int account = selectedAccount();
    if (account <= 0)
        return;
    const int tag = Planner1->model().item(Planner1->model().selectedItem())->tag;
    const ReloadHold hold(*this);
    try {
        if (!makeClientCurrent(account))
            return;
        const db::Query& client = DataModule2->Patient_search;
        const ClientPayers payers = PayersOf(client);
        // The window is handed out by reference and not made here, so each field is set before it
        // is shown; otherwise values from an earlier use could remain.
        TSelectTreatment& window = TreatmentWindow();
        window.HasGroup = payers.HasGroup;
        window.HasHealthCo = payers.HasHealthCo;
        window.HasContract = payers.HasContract;
        window.TreatEpisode = int(client.field(QStringLiteral("EPISODE")).asInteger());
        window.FromDiary = true;
        window.TreatAccount = account;
        ui::execModal(window);
        if (TreatmentGiven)
            markAppointment(tag, 5);
    } catch (const std::exception& e) {
        // A failure part-way can leave this transaction open, and it is ended before the lookups
        // are opened again below.
        if (DataModule2->IBTransaction1.active())
            DataModule2->IBTransaction1.rollback();
        ui::dialogs().info(db::errorText(e));
    }
    // Done after success and failure alike, followed by the client's treatment list, so that it
    // shows what was just given.
    DataModule2->ReopenLookups();
    try {
        reopenForAccount(Datamodule3->treatmentquery, account);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TWPDiary::InvoicingClick()
{
    const int account = selectedAccount();
    if (account <= 0)
        return;
    const int tag = Planner1->model().item(Planner1->model().selectedItem())->tag;
    const ReloadHold hold(*this);
    try {
        if (!makeClientCurrent(account))
            return;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    PatientSelected = true;
    // The client's events, invoices and payments for the lent pages; the
    // invoices are left out quietly when they cannot be read.
    const std::tuple<db::Query*, bool*, bool> lists[] = {{&Datamodule3->treatmentquery, &TreatmentsOpen, true},
                                                         {&DataModule2->getinvoices, &InvoicesOpen, false},
                                                         {&DataModule2->getpayments, &PaymentsOpen, true}};
    // Each query has a try of its own, so one that fails does not keep the others from opening.
    for (const auto& [query, open, told] : lists) {
        try {
            reopenForAccount(*query, account);
            *open = true;
        } catch (const std::exception& e) {
            if (told)
                ui::dialogs().info(db::errorText(e));
        }
    }
    // Cleared just before the window opens, so a flag that is true afterwards was set while it was
    // open.
    InvoiceCreated = PaymentMade = TreatmentGiven = false;
    {
        Tfrmdemopagecontrol window;
        ui::execModal(window);
    }
    // An appointment has one picture, so the first match wins: a payment before an invoice, an
    // invoice before a treatment. A payment and an invoice together give 2; with none, -1 leaves
    // the picture alone.
    int image = -1;
    if (PaymentMade) {
        image = 2;
        PaymentMade = false;
    } else if (InvoiceCreated) {
        image = 3;
        InvoiceCreated = false;
    } else if (TreatmentGiven) {
        image = 5;
    }
    if (image >= 0)
        markAppointment(tag, image);
}

// ---------------------------------------------------------------- printing

namespace {

// A printer as the diary prints: the job's name, portrait, margins of 15.
void preparePrinter(QPrinter& printer)
{
    printer.setDocName(QStringLiteral("Kestrix Diary"));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // Called last, so the hook can replace any of the settings above.
    if (TWPDiary::PrintTarget)
        TWPDiary::PrintTarget(printer);
}

}  // namespace

void TWPDiary::PrintClick()
{
    const ReloadHold hold(*this);
    QPrinter printer;
    preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    // Inactive hours print white instead of silver. The guard brings the silver back even if
    // printing throws, but it sets that fixed colour, so a different one used elsewhere would be
    // lost here.
    Planner1->model().setNonActiveColour(Qt::white);
    const auto restore = qScopeGuard([this] { Planner1->model().setNonActiveColour(colours::toQColor(colours::clSilver)); });
    Planner1->print(printer, 0, Planner1->model().columnCount() - 1, Planner1->title());
}

void TWPDiary::PrintOnlyClick()
{
    try {
        QPrinter printer;
        preparePrinter(printer);
        // With no column selected the number is -1, and the first column is printed.
        const int column = std::max(0, Planner1->model().selectedColumn());
        Planner1->print(printer, column, column, Planner1->title());
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
    }
}

void TWPDiary::PrintAllClick()
{
    const int count = Planner1->model().columnCount();
    if (count == 0)
        return;
    for (int column = 0; column < count; ++column) {
        // A new printer for each column makes each diary a print job of its own; PrintClick sends
        // all the columns as one.
        QPrinter printer;
        preparePrinter(printer);
        Planner1->print(printer, column, column, Planner1->title());
    }
    ui::dialogs().info(QString::number(count) + QStringLiteral(" diaries have been sent to the printer"));
}

// ---------------------------------------------------------------- set-up dialogs

void TWPDiary::AddEditResourcesClick()
{
    {
        const ReloadHold hold(*this);
        TAddResource editor(this);
        ui::execModal(editor);
    }
    // The hold has ended with the editor, and the diary is read again whatever was done there,
    // because the editor's result is not looked at.
    ClearItems();
    if (WeekView) {
        LoadResources();
        BuildWeekColumns();
        LoadWeek();
        return;
    }
    LoadResources();
    if (Resources.empty())
        return;
    if (BuildResourceColumns()) {
        // The first resource has just been added to an empty diary, so it becomes the selected
        // one; otherwise the earlier choice stays.
        if (SelectedResourceId == 0)
            SelectResourceColumn(0);
        LoadDay();
    }
    showDayTitle();
}

void TWPDiary::RestrictedAppointmentsClick()
{
    const ReloadHold hold(*this);
    TfrmRestrictApt editor(this);
    ui::execModal(editor);
}

void TWPDiary::DiaryOptionsClick()
{
    {
        const ReloadHold hold(*this);
        TfrmDiaryOpts options(this);
        if (ui::execModal(options) != QDialog::Accepted)
            return;
        settings_.Interval = options.Interval();
        settings_.FirstSlot = options.FirstSlot();
        settings_.LastSlot = options.LastSlot();
        settings_.ShowFooter = options.ShowFooter->isChecked();
        // Put in order before use, so the planner and the stored settings get the same values. If
        // storing fails the user is told, and the new values still apply to this window.
        settings_.normalise();
        Planner1->model().setInterval(settings_.Interval);
        Planner1->model().setShownSlots(settings_.FirstSlot, settings_.LastSlot);
        Planner1->setFooterVisible(settings_.ShowFooter);
        try {
            settings_.writeOptions();
        } catch (const settings::SettingsError& e) {
            ui::dialogs().info(e.message());
        }
    }
    if (Resources.empty()) {
        ui::dialogs().info(NoResources);
        return;
    }
    // The items were placed under the old interval and slots, so they are loaded again. The day's
    // columns are rebuilt as well, because they are made from the model these settings have
    // changed.
    ClearItems();
    if (WeekView) {
        LoadWeek();
        return;
    }
    if (BuildResourceColumns())
        LoadDay();
    showDayTitle();
    scrollToWorkingHours();
}

void TWPDiary::ColourEditorClick()
{
    const ReloadHold hold(*this);
    Tfrmcolourselector editor(this);
    editor.SetCaptions(colourNames_);
    ui::execModal(editor);
    // The names are taken back however the editor was closed, so what Captions() returns decides
    // whether anything changes.
    colourNames_ = editor.Captions();
    ColourList->setColorNames(colourNames_);
}

// ---------------------------------------------------------------- closing

void TWPDiary::saveSettings()
{
    // Gathers the values that live in widgets and the model. The clock and the footer are already
    // up to date in settings_. If writing the settings fails, the search grid's layout is not
    // saved either.
    settings_.DayColumnWidth = DayColumnWidth;
    settings_.WeekColumnWidth = WeekColumnWidth;
    settings_.IncludeTelephone = IncludeTelephone->isChecked();
    settings_.AppointmentOption = optionOfCaptionType(ItemCaptionType);
    settings_.Interval = Planner1->model().interval();
    settings_.FirstSlot = Planner1->model().firstSlot();
    settings_.LastSlot = Planner1->model().lastSlot();
    try {
        settings_.writeAtClose();
        PatSearchGrid->saveLayout();
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
    }
}

void TWPDiary::closeEvent(QCloseEvent* event)
{
    // A text being typed is saved, unless the practice has gone.
    if (Planner1->isEditing())
        Planner1->endEdit(!connectionGone_);
    // Set after the edit has ended, so a last text goes through the normal save and is still
    // announced to other stations before the network closes. From here a queued reload does
    // nothing.
    closing_ = true;
    if (Network)
        Network->Close();
    // This changes the planner alone. ShowFooter in settings_ keeps the user's choice, and that is
    // what gets saved below.
    Planner1->setFooterVisible(false);
    Resources.clear();
    saveSettings();
    event->accept();
}

void TWPDiary::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Reloads wait while the diary is minimised and run when it comes back.
    const bool minimised = windowState() & Qt::WindowMinimized;
    // This event also comes for maximising and the like, so the flag pairs one hold with one
    // release. Maximising changes nothing, minimising takes a hold, and restoring releases it,
    // which runs one reload if any were asked for meanwhile.
    if (minimised && !minimisedHold_) {
        minimisedHold_ = true;
        beginHold();
    } else if (!minimised && minimisedHold_) {
        minimisedHold_ = false;
        endHold();
    }
}
