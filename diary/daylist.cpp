/*
 * Keeps a list of patients picked for the day and opens a patient's record when a line is clicked.
 * Double-clicking a client in the grid copies a text line and the account number into the list, so
 * the list works without the client query. DockClick moves the list panel into the main window's
 * side bar, closes that query and hides this window; restoreUserPage and UnDockClick reverse it.
 * docked_ and dockHost_ record which state holds. Closing only minimises the window, and
 * ShowDayList brings the same one back through ShowAgain.
 */
#include "diary/daylist.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/clientcolumns.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/help/helprouter.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

constexpr int HintShownFor = 2000;  // milliseconds
constexpr int DockedBarWidth = 125;
constexpr int UndockedBarWidth = 85;

// No line and a line without a stored number both give 0, which DayListClick takes as nothing to
// open.
int accountOf(const QListWidgetItem* line) { return line ? line->data(Qt::UserRole).toInt() : 0; }

}  // namespace

QString DayListLine(const db::Query& client)
{
    QStringList parts;
    // Account 12, Ann Smith, telephone 555 gives "12 Smith Ann 555"; an empty column still adds
    // its space.
    for (const char* column : {"ACCNUMBER", "SURNAME", "FIRST", "TEL1"})
        parts << client.field(QLatin1String(column)).asString();
    return parts.join(QLatin1Char(' '));
}

bool DayListLineCut(const QFontMetrics& metrics, const QString& line, int listWidth)
{
    // Five pixels are held back: in a list 200 wide, a line of 195 fits and one of 196 counts as
    // cut.
    return metrics.horizontalAdvance(line) > listWidth - 5;
}

// Qt::Window makes this a window of its own, although the main window is its parent and so deletes
// it.
TfrmDayList::TfrmDayList(Tmainform* main)
    : QWidget(main, Qt::Window),
      IBTransaction1(DataModule2->IBDatabase1),
      clients(DataModule2->IBDatabase1, &IBTransaction1),
      main_(main)
{
    IBTransaction1.setReadOnly(true);
    clients.setSQL(QStringLiteral("select ACCNUMBER, TITLE, FIRST, MIDDLE, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE, "
                                  "TEL1, TEL2 from PATPER order by SURNAME"));
    clients.afterOpen = [this](db::Query&) {
        ShowColumns(*ClientGrid, diarylists::ClientAddressColumns());
    };
    // Opening the clients runs afterOpen, which needs ClientGrid, so the widgets come first.
    setupUi();
    rememberPractice();
    OpenClients();
    HintTimer.setInterval(HintShownFor);
    HintTimer.setSingleShot(false);
    connect(&HintTimer, &QTimer::timeout, this, &TfrmDayList::HideDayListHint);
}

TfrmDayList::~TfrmDayList()
{
    clients.afterOpen = nullptr;
    // The side bar keeps its own items; it may be gone already when the
    // program ends.
    if (docked_ && dockHost_)
        restoreUserPage();
}

void TfrmDayList::setupUi()
{
    setObjectName(QStringLiteral("frmDayList"));
    setWindowTitle(QStringLiteral("Prepare today's list"));
    resize(1000, 560);

    DayList = new QListWidget;
    // Without tracking, moves arrive only while a button is held, and the hint would not appear on
    // hovering.
    DayList->setMouseTracking(true);
    // Mouse moves go to the viewport and keys to the list itself, so eventFilter has to watch
    // both.
    DayList->viewport()->installEventFilter(this);
    DayList->installEventFilter(this);
    const GridColours colours = main_ ? main_->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    QPalette palette = DayList->palette();
    palette.setColor(QPalette::Base, colours.privateRow);
    palette.setColor(QPalette::Text, colours.text);
    DayList->setPalette(palette);
    connect(DayList, &QListWidget::itemClicked, this, &TfrmDayList::DayListClick);
    UnDockButton = new QPushButton(QStringLiteral("UnDock"));
    UnDockButton->setEnabled(false);
    connect(UnDockButton, &QPushButton::clicked, this, &TfrmDayList::UnDockClick);
    RemoveButton = new QPushButton(QStringLiteral("X"));
    RemoveButton->setFixedWidth(RemoveButton->fontMetrics().horizontalAdvance(QStringLiteral("XX")) + 12);
    RemoveButton->setToolTip(QStringLiteral("Remove patient from day list"));
    connect(RemoveButton, &QPushButton::clicked, this, &TfrmDayList::RemoveClick);
    DayListPanel = new QWidget;
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(UnDockButton);
    panelButtons->addStretch();
    panelButtons->addWidget(RemoveButton);
    auto* panelLayout = new QVBoxLayout(DayListPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(panelButtons);
    panelLayout->addWidget(DayList, 1);
    // This holder stays in the window when the panel is docked, keeping its width and giving
    // restoreUserPage a place to put the panel back.
    listPlace_ = new QWidget;
    listPlace_->setFixedWidth(260);
    auto* placeLayout = new QVBoxLayout(listPlace_);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    placeLayout->addWidget(DayListPanel);

    Search = new QLineEdit;
    connect(Search, &QLineEdit::textChanged, this, &TfrmDayList::SearchChange);
    ClientGrid = new grid::DataGrid;
    UsePlainRowColours(*ClientGrid);
    ClientGrid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("daylist")));
    ClientGrid->restoreLayout();
    ClientGrid->setDataset(&clients);
    connect(&ClientGrid->view(), &QTableView::doubleClicked, this, &TfrmDayList::ClientDoubleClick);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search")));
    searchRow->addWidget(Search, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(searchRow);
    right->addWidget(ClientGrid, 1);

    DockButton = new QPushButton(QStringLiteral("Dock..."));
    connect(DockButton, &QPushButton::clicked, this, &TfrmDayList::DockClick);
    PrintButton = new QPushButton(QStringLiteral("Print"));
    connect(PrintButton, &QPushButton::clicked, this, &TfrmDayList::PrintClick);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Double left click each patient required for today's list")), 1);
    top->addWidget(DockButton);
    top->addWidget(PrintButton);
    auto* body = new QHBoxLayout;
    body->addWidget(listPlace_);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // A tooltip window can reach beyond the list's edges, which a line too wide for the list
    // needs.
    Hint = new QLabel(this, Qt::ToolTip);
    Hint->setAutoFillBackground(true);
    QPalette tip = Hint->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    Hint->setPalette(tip);
    Hint->setFrameShape(QFrame::Box);
    if (main_ && main_->HelpRouter1)
        main_->HelpRouter1->attach(this, QStringLiteral("Client_Day_List.htm"));
}

void TfrmDayList::rememberPractice()
{
    DatabaseName = DataModule2->IBDatabase1.databaseName();
    if (main_)
        main_->DayListDatabaseName = DatabaseName;
}

void TfrmDayList::OpenClients()
{
    try {
        // ShowAgain may have rolled the transaction back, so it is started again if needed.
        IBTransaction1.ensureStarted();
        clients.isOpen() ? clients.reopen() : clients.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmDayList::SearchChange(const QString& text)
{
    // Empty text leaves the grid on its row, so the clear() in ClientDoubleClick does not move it.
    if (!clients.isOpen() || text.isEmpty())
        return;
    db::runUserAction([&] {
        // Typing "smi" goes to a surname that begins with those letters, in either case.
        clients.locate(QStringLiteral("SURNAME"), {text}, db::LocateCaseInsensitive | db::LocatePartialKey);
    });
}

void TfrmDayList::ClientDoubleClick()
{
    if (!clients.isOpen() || clients.isEmpty())
        return;
    // Giving the list as parent adds the line at its end and makes the list its owner. The same
    // client can be added more than once.
    auto* line = new QListWidgetItem(DayListLine(clients), DayList);
    line->setData(Qt::UserRole, int(clients.field(QStringLiteral("ACCNUMBER")).asInteger()));
    Search->clear();
}

void TfrmDayList::DayListClick(QListWidgetItem* line)
{
    const int account = accountOf(line);
    if (account <= 0)
        return;
    try {
        if (!DataModule2->OpenClient(account)) {
            ui::dialogs().info(line->text() + QStringLiteral(" is no longer in this practice."));
            return;
        }
        if (main_) {
            main_->ShowSelectedPatient();
            main_->CheckPatientBalance();
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmDayList::RemoveClick()
{
    // hinted_ may point at the line about to be deleted, so it is cleared first. With no current
    // line the delete does nothing.
    HideDayListHint();
    delete DayList->currentItem();
}

void TfrmDayList::DockClick()
{
    if (docked_ || !main_)
        return;
    clients.close();
    QToolBox* bar = main_->abcButtonBar1;
    bar->setFixedWidth(DockedBarWidth);
    // Read before the page is removed, since the numbers and the caption are needed to put the new
    // page in the same place.
    const int index = bar->indexOf(main_->UserPage);
    const QString caption = bar->itemText(index);
    const int current = bar->currentIndex();
    // The User page becomes its items above the day list. Changing the
    // pages must not look like the user choosing one.
    const QSignalBlocker quiet(bar);
    bar->removeItem(index);
    dockHost_ = new QWidget;
    auto* layout = new QVBoxLayout(dockHost_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The User items keep the room they need; the day list takes the rest.
    QListWidget* items = main_->abcButtonList1;
    // Five items of 20 pixels with a 1 pixel frame and a 16 pixel scroll bar give 5 * 20 + 2 + 16
    // = 118.
    items->setMaximumHeight(items->sizeHintForRow(0) * items->count() + 2 * items->frameWidth() +
                            items->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(main_->UserPage);
    layout->addWidget(DayListPanel, 1);
    bar->insertItem(index, dockHost_, caption);
    // Removing a page can shift the current one; the page count is the same again, so the old
    // number fits.
    bar->setCurrentIndex(current);
    docked_ = true;
    UnDockButton->setEnabled(true);
    rememberPractice();
    hide();
}

// Undoes the page change of DockClick. It needs main_ and dockHost_, so callers check docked_
// first, which is set only when there is a main window.
void TfrmDayList::restoreUserPage()
{
    QToolBox* bar = main_->abcButtonBar1;
    const int index = bar->indexOf(dockHost_);
    const QString caption = bar->itemText(index);
    const int current = bar->currentIndex();
    {
        const QSignalBlocker quiet(bar);
        bar->removeItem(index);
        main_->UserPage->setMaximumHeight(QWIDGETSIZE_MAX);
        bar->insertItem(index, main_->UserPage, caption);
        bar->setCurrentIndex(current);
    }
    // The panel and the User page must both be out of dockHost_ before it is deleted, or they
    // would be deleted with it.
    listPlace_->layout()->addWidget(DayListPanel);
    delete dockHost_;
    docked_ = false;
}

void TfrmDayList::UnDockClick()
{
    if (!docked_)
        return;
    restoreUserPage();
    UnDockButton->setEnabled(false);
    main_->abcButtonBar1->setFixedWidth(UndockedBarWidth);
    OpenClients();
    show();
}

void TfrmDayList::ShowAgain()
{
    // Does nothing when the list is not docked, so the steps below set the bar's width, read the
    // clients and show the window themselves.
    UnDockClick();
    if (main_)
        main_->abcButtonBar1->setFixedWidth(UndockedBarWidth);
    DayListPanel->show();
    // Ends the old transaction so that the clients are read in a new one.
    if (IBTransaction1.active())
        IBTransaction1.rollback();
    OpenClients();
    showNormal();
}

void TfrmDayList::PrintClick()
{
    grid::GridPrintSetup setup;
    setup.title = QStringLiteral("Kestrix Day List");
    setup.headerLeft = QStringLiteral("Page ") + report::kPageNumber + QStringLiteral(" of ") + report::kPageCount;
    setup.headerCentre = QStringLiteral("Kestrix Day List");
    setup.headerRight = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    std::vector<QVariantList> lines;
    // Each line is printed as the text it was given when picked; the database is not read.
    for (int i = 0; i < DayList->count(); ++i)
        lines.push_back({DayList->item(i)->text()});
    report::Report printout;
    printout.page = setup.page;
    printout.title = setup.title;
    printout.setDataSource(std::make_unique<report::ListDataSource>(QStringList{QStringLiteral("LINE")}, lines));
    report::Band& detail = printout.detail();
    detail.height = 6;
    detail.addField(QRectF(0, 0, setup.page.bodyWidth(), 6), QStringLiteral("LINE")).stretch = true;
    grid::addPageHeader(printout, setup);
    report::show(printout, report::Destination::Screen, this);
}

void TfrmDayList::showHint(QListWidgetItem* line)
{
    hinted_ = line;
    Hint->setText(line->text());
    Hint->adjustSize();
    const QRect rect = DayList->visualItemRect(line);
    // The hint's lower edge meets the line's top: a line at 40 and a hint 18 high put it at 22.
    Hint->move(DayList->viewport()->mapToGlobal(QPoint(rect.left(), rect.top() - Hint->height())));
    Hint->show();
    HintTimer.start();
}

void TfrmDayList::HideDayListHint()
{
    Hint->hide();
    HintTimer.stop();
    // Forgetting the line lets the same one show its hint again.
    hinted_ = nullptr;
}

bool TfrmDayList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DayList->viewport() && event->type() == QEvent::MouseMove) {
        QListWidgetItem* line = DayList->itemAt(static_cast<QMouseEvent*>(event)->pos());
        // The test against hinted_ keeps small movements within one line from restarting the
        // timer.
        if (line && line != hinted_ && DayListLineCut(DayList->fontMetrics(), line->text(), DayList->viewport()->width()))
            showHint(line);
    } else if (watched == DayList && event->type() == QEvent::KeyPress) {
        HideDayListHint();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmDayList::event(QEvent* event)
{
    // The clients of another practice are no clients of this one.
    if (event->type() == QEvent::WindowActivate &&
        DataModule2->IBDatabase1.databaseName().compare(DatabaseName, Qt::CaseInsensitive) != 0) {
        DayList->clear();
        rememberPractice();
    }
    return QWidget::event(event);
}

void TfrmDayList::closeEvent(QCloseEvent* event)
{
    // The list lives as long as the program: closing it puts it aside.
    event->ignore();
    showMinimized();
}

void ShowDayList(Tmainform& main)
{
    // The cast gives null while there is no day list yet, and one is made; an existing one may be
    // docked or minimised, which ShowAgain undoes.
    if (auto* dayList = qobject_cast<TfrmDayList*>(main.DayListWindow)) {
        dayList->ShowAgain();
    } else {
        dayList = new TfrmDayList(&main);
        main.DayListWindow = dayList;
    }
    main.DayListWindow->show();
    main.DayListWindow->raise();
    main.DayListWindow->activateWindow();
}
