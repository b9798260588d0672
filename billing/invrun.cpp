/*
 * Gathers the settings of an invoice run and opens a run window on the matching rows. The
 * constructor sets up three queries on one transaction, builds the widgets and opens the comments;
 * the two selection queries stay closed until DisplaySelectionsClick binds the dates and opens the
 * one for the chosen kind of client. The panels, the comment editor and RunComment share the one
 * comments query, so its current row decides which comment the run carries. The run window works
 * on a query that this dialog owns, and it is gone before DisplaySelectionsClick returns.
 */
#include "billing/invrun.h"

#include "billing/commentpanels.h"
#include "billing/invoicecommentreview.h"
#include "billing/invoicerun.h"
#include "billing/showinvoices.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/error.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The queries keep a pointer to IBTransaction1, which the class declares before them so that it is
// built first and destroyed last.
TInvRun::TInvRun(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      InvoicesToPrint(DataModule2->IBDatabase1, &IBTransaction1),
      GroupQuery(DataModule2->IBDatabase1, &IBTransaction1),
      comments(DataModule2->IBDatabase1, &IBTransaction1)
{
    InvoicesToPrint.setSQL(billing::InvoiceRun::selectionSql(billing::RunKind::Private));
    GroupQuery.setSQL(billing::InvoiceRun::selectionSql(billing::RunKind::Group));
    comments.setSQL(QStringLiteral("select * from invcom order by invcomnum"));
    comments.setKeepRowKey(QStringLiteral("INVCOMNUM"));
    // The hook starts the transaction just before a query opens, so neither openComments nor
    // DisplaySelectionsClick has to start it.
    for (db::Query* query : {&InvoicesToPrint, &GroupQuery, &comments})
        query->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // The widgets must exist before openComments runs, because its error path disables CommentList
    // and EditComment.
    setupUi();
    openComments();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Invoice_Run.htm"));
}

TInvRun::~TInvRun() = default;

void TInvRun::setupUi()
{
    setWindowTitle(QStringLiteral("Invoice Run"));
    // Adding the content layout to the box's layout also makes the box the parent of the widgets
    // in it.
    const auto step = [](const QString& title, const QString& text, QLayout* content) {
        auto* box = new QGroupBox(title);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(text));
        layout->addLayout(content);
        return box;
    };

    const QDate today = QDate::currentDate();
    const auto dateEdit = [](const QDate& date) {
        auto* edit = new QDateEdit(date);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ui::shortDateFormat());
        return edit;
    };
    // The period defaults to the current month so far: opened on 17 March, it runs from 1 March to
    // 17 March.
    DateFrom = dateEdit(QDate(today.year(), today.month(), 1));
    DateTo = dateEdit(today);
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("Date From:"), DateFrom);
    dates->addRow(QStringLiteral("Date To:"), DateTo);

    // These two have no button group. They exclude each other because both end up as children of
    // the same Step Two box.
    PrivateClients = new QRadioButton(QStringLiteral("Private/Health Co Clients"));
    GroupClients = new QRadioButton(QStringLiteral("Group Clients"));
    PrivateClients->setChecked(true);
    auto* clients = new QHBoxLayout;
    clients->addWidget(new QLabel(QStringLiteral("Options")));
    clients->addWidget(PrivateClients);
    clients->addWidget(GroupClients);
    clients->addStretch();

    // The panels receive the query while it is still closed; openComments opens it after the
    // layout is built.
    CommentList = new CommentPanels(comments, 5, Qt::green);
    EditComment = new QPushButton(QStringLiteral("Edit invoice comment"));
    connect(EditComment, &QPushButton::clicked, this, &TInvRun::EditCommentClick);
    auto* commentLayout = new QVBoxLayout;
    commentLayout->addWidget(CommentList, 1);
    commentLayout->addWidget(EditComment, 0, Qt::AlignLeft);

    ToScreen = new QRadioButton(QStringLiteral("Screen"));
    ToPrinter = new QRadioButton(QStringLiteral("Printer"));
    ToPrinter->setChecked(true);
    auto* destinations = new QButtonGroup(this);
    destinations->addButton(ToScreen);
    destinations->addButton(ToPrinter);
    auto* destination = new QHBoxLayout;
    destination->addWidget(ToScreen);
    destination->addWidget(ToPrinter);
    destination->addStretch();

    DisplaySelections = new QPushButton(QStringLiteral("Display my selections"));
    connect(DisplaySelections, &QPushButton::clicked, this, &TInvRun::DisplaySelectionsClick);
    auto* finally = new QHBoxLayout;
    finally->addWidget(DisplaySelections);
    finally->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step(QStringLiteral("Step One:"), QStringLiteral("Select the date range you are interested in"), dates));
    layout->addWidget(step(QStringLiteral("Step Two:"), QStringLiteral("Select private or group clients"), clients));
    // The stretch of 1 gives this step the spare height when the dialog grows.
    layout->addWidget(step(QStringLiteral("Step Three:"), QStringLiteral("Select the comment you wish to print"),
                           commentLayout),
                      1);
    layout->addWidget(step(QStringLiteral("Step Four:"), QStringLiteral("Where to send the invoices?"), destination));
    layout->addWidget(step(QStringLiteral("Finally:"), QString(), finally));
    resize(620, 720);
}

void TInvRun::openComments()
{
    try {
        comments.open();
    } catch (const std::exception& e) {
        // A failure here costs only the comment: the rest of the dialog stays usable, and
        // RunComment answers 0 while the query is not open.
        ui::dialogs().warning(db::errorText(e));
        CommentList->setEnabled(false);
        EditComment->setEnabled(false);
    }
}

// Reads the number from the row the comments query stands on at the moment of the call, so it must
// be asked when the run starts and not earlier.
int TInvRun::RunComment()
{
    if (!comments.isOpen() || comments.isEmpty())
        return 0;
    return comments.field(QStringLiteral("INVCOMNUM")).value().toInt();
}

void TInvRun::EditCommentClick()
{
    if (!comments.isOpen())
        return;
    auto* review = new TInvoiceCommentReview(this);
    // The editor works on this dialog's own query, not on a second one, and so shares its rows
    // with the panels.
    review->setDataset(&comments);
    review->showOver(CommentList);
}

void TInvRun::DisplaySelectionsClick()
{
    const QDate from = DateFrom->date();
    const QDate to = DateTo->date();
    // Equal dates pass and give a run of one day: 5 May to 5 May is accepted, 5 May to 4 May is
    // not.
    if (to < from) {
        ui::dialogs().info(QStringLiteral("The period ends before it starts. Please choose a \"Date To:\" on or after "
                                          "the \"Date From:\"."));
        return;
    }
    const bool group = GroupClients->isChecked();
    db::Query& selection = group ? GroupQuery : InvoicesToPrint;
    try {
        // The cursor object lives only inside the try block, so it is gone before a message or the
        // run window appears.
        ui::BusyCursor busy;
        // The query may still be open from an earlier press; closing it first lets the new dates
        // take effect when it opens again.
        selection.close();
        selection.setParam(QStringLiteral("date1"), from);
        selection.setParam(QStringLiteral("date2"), to);
        selection.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    if (selection.isEmpty()) {
        ui::dialogs().info(QStringLiteral("There are no outstanding treatments for this period"));
        return;
    }
    std::unique_ptr<TRunWindow> window;
    if (group)
        window = std::make_unique<TGroupShowInvoices>(this);
    else
        window = std::make_unique<TShowInvoices>(this);
    window->RunDateFrom = from;
    window->RunDateTo = to;
    window->RunToPrinter = ToPrinter->isChecked();
    window->RunComment = RunComment();
    // The window gets a pointer to a member query that is already open and known to have rows. The
    // run's settings are filled in before this, so they are in place when the window starts to
    // work with the selection.
    window->setSelection(&selection);
    ui::execModal(*window);
}
