/*
 * Shows one account's invoices above its payments and lets the user pay or unpay an invoice, use
 * an overpayment or just log a payment. Both lists run on the screen's own transaction and are
 * opened at the first show. An action remembers its invoice in LastInvoice, runs the payment
 * window or the UNPAY_INVOICE procedure, and then calls reopenOn, which reads both lists again.
 * setup_ supplies what varies, such as the captions, the amount column and whether each post is
 * committed at once. Whatever is still uncommitted on closing is committed in done().
 */
#include "billing/accountscreen.h"

#include "billing/add_payment.h"
#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/error.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/storedproc.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace billing {

namespace {

// The columns an edit of an invoice writes back. The list reads every column, but a change to one
// not named here is not saved; INVNUMBER is the key that finds the row and so is given separately.
const QStringList InvoiceColumns = {
    QStringLiteral("DAT_"),      QStringLiteral("INVCOMNUM"), QStringLiteral("DATEPAID"),   QStringLiteral("PAID"),
    QStringLiteral("ISGROUPINV"), QStringLiteral("GROU_"),    QStringLiteral("PARTPAID"),   QStringLiteral("PAYNUMBER"),
    QStringLiteral("PRINTCOUNT"), QStringLiteral("CHOSEN"),   QStringLiteral("GROUPNUM"),   QStringLiteral("COMMENT"),
    QStringLiteral("ISHEALTHINV"), QStringLiteral("IDCODE")};
// The same for payments, with PAYNUMBER as the key. INVNUMBER and ACCNUMBER are included, so an
// edit also writes which invoice and account the payment belongs to.
const QStringList PaymentColumns = {
    QStringLiteral("PAYTYPE"),   QStringLiteral("INVNUMBER"), QStringLiteral("ACCNUMBER"), QStringLiteral("PAYDATE"),
    QStringLiteral("PAYAMOUNT"), QStringLiteral("PAYOVER"),   QStringLiteral("METHODPAY"), QStringLiteral("CHEQUENUM"),
    QStringLiteral("PICKED"),    QStringLiteral("BANKSLIP"),  QStringLiteral("GROU_"),     QStringLiteral("PAYFROM"),
    QStringLiteral("IDCODE")};

const QString UnpayQuestion = QStringLiteral(
    "You have selected to unpay this invoice\rUnpaying an invoice will delete the payments for this invoice AND \r"
    "remove any payments made to practitioners based on those payments\rAre you sure you wish to unpay this invoice?");

}  // namespace

TAccountScreen::TAccountScreen(const Setup& setup, QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      invoices(DataModule2->IBDatabase1, &IBTransaction1),
      payments(DataModule2->IBDatabase1, &IBTransaction1),
      setup_(setup)
{
    // The queries come first because setupUi hands them to the grids and navigators. Their
    // callbacks use InvoiceGrid, PaymentGrid and UseOverPayment, which is sound only because no
    // list is opened until showEvent, when the widgets exist.
    setupQueries();
    setupUi();
    // Without a main window or its help router the screen still works, only without its help
    // topic.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, setup_.helpTopic);
}

TAccountScreen::~TAccountScreen() = default;

void TAccountScreen::setupQueries()
{
    // The account is left as a parameter, which openLists fills in before each opening.
    invoices.setSQL(QStringLiteral("select * from invoice where accnumber = :account"));
    db::applyUpdateSql(invoices, db::updateSqlFor(QStringLiteral("INVOICE"), QStringLiteral("INVNUMBER"),
                                                  InvoiceColumns, InvoiceColumns));
    payments.setSQL(QStringLiteral("select * from payment where accnumber = :account"));
    db::applyUpdateSql(payments, db::updateSqlFor(QStringLiteral("PAYMENT"), QStringLiteral("PAYNUMBER"),
                                                  PaymentColumns, PaymentColumns));
    // Each list remembers its row by key, so a reopening returns to the same invoice or payment
    // even when the order of rows has changed.
    invoices.setKeepRowKey(QStringLiteral("INVNUMBER"));
    payments.setKeepRowKey(QStringLiteral("PAYNUMBER"));
    for (db::Query* list : {&invoices, &payments}) {
        // A commit or rollback ends the transaction, so it is started again, if need be, before a
        // list reads. Without commitEachPost a posted row stays uncommitted until a later commit
        // on this transaction, at the latest the one in done().
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
        // The contract screen keeps each posted row at once.
        if (setup_.commitEachPost) {
            // (Both lists come back on their rows, kept by key.)
            list->afterPost = [this](db::Query&) { db::commitAndReopen(IBTransaction1, [this] { openLists(); }); };
        }
    }
    // Runs at every opening of the list. The amount column is named by setup_, so its caption and
    // its currency format are set from there too.
    invoices.afterOpen = [this](db::Query& q) {
        ShowColumns(*InvoiceGrid, {{"INVNUMBER", "Invoice"},
                                   {"DAT_", "Date"},
                                   {"DATEPAID", "Date paid"},
                                   {"PARTPAID", "Part paid"},
                                   {"PRINTCOUNT", "Print count"},
                                   {setup_.amountColumn, setup_.amountCaption},
                                   {"IDCODE", "ID Code"}});
        for (const char* money : {"PARTPAID", setup_.amountColumn})
            q.field(QLatin1String(money)).setCurrency(true);
    };
    payments.afterOpen = [this](db::Query& q) {
        ShowColumns(*PaymentGrid, {{"PAYNUMBER", "Payment"},
                                   {"INVNUMBER", "Invoice"},
                                   {"PAYDATE", "Date"},
                                   {"PAYAMOUNT", "Amount"},
                                   {"PAYOVER", "Over paid"},
                                   {"METHODPAY", "Method"},
                                   {"CHEQUENUM", "Cheque"},
                                   {"PAYFROM", "Received from"},
                                   {"IDCODE", "ID Code"}});
        for (const char* money : {"PAYAMOUNT", "PAYOVER"})
            q.field(QLatin1String(money)).setCurrency(true);
        // Reopening can change the current payment or its credit, so the button is set here as
        // well as on scrolling.
        updateOverPayment();
    };
    payments.afterScroll = [this](db::Query&) { updateOverPayment(); };
}

void TAccountScreen::setupUi()
{
    setWindowTitle(setup_.caption);
    resize(1000, 700);

    Options = new QListWidget;
    Options->setMaximumWidth(200);
    // The tag is the option's position in setup_.options, and OptionsClick goes by that number:
    // the first entry must be the one that pays and the second the one that unpays.
    for (int tag = 0; tag < setup_.options.size(); ++tag) {
        auto* item = new QListWidgetItem(setup_.options[tag], Options);
        item->setData(Qt::UserRole, tag);
    }
    connect(Options, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OptionsClick(item->data(Qt::UserRole).toInt()); });

    using B = db::NavigatorButton;
    // No insert button is offered in either navigator; payments are entered through the payment
    // window.
    const QList<B> buttons = {B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh};
    InvoiceGrid = new grid::DataGrid;
    InvoiceGrid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("groupPiggyBank")));
    InvoiceGrid->setEditable(true);
    UsePlainRowColours(*InvoiceGrid);
    InvoiceGrid->setDataset(&invoices);
    InvoiceGrid->setSummary(QStringLiteral("INVNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count = 0"));
    InvoiceGrid->setSummary(QStringLiteral("PARTPAID"), grid::SummaryKind::Sum, QStringLiteral("Sum = £0.00"));
    InvoiceGrid->setSummary(QLatin1String(setup_.amountColumn), grid::SummaryKind::Sum,
                            QString::fromUtf8(setup_.amountSum));
    // Wide enough for their footers' sums.
    for (const char* money : {"PARTPAID", setup_.amountColumn})
        InvoiceGrid->setColumnWidth(QLatin1String(money), 140);
    // Comes after the default widths and footers, so that a layout the user has saved is applied
    // over them. The payments grid has no layout key and keeps its defaults.
    InvoiceGrid->restoreLayout();
    InvoiceNavigator = new db::Navigator;
    InvoiceNavigator->setVisibleButtons(buttons);
    InvoiceNavigator->setDataset(&invoices);
    NotesPreview = new QPushButton(QStringLiteral("Notes"));
    NotesPreview->setToolTip(QStringLiteral("Toggle notes preview"));
    NotesPreview->setCheckable(true);
    connect(NotesPreview, &QPushButton::toggled, this,
            [this](bool on) { InvoiceGrid->setPreviewField(on ? QStringLiteral("COMMENT") : QString()); });
    InvoiceComment = new QPlainTextEdit;
    InvoiceComment->setMaximumHeight(60);
    // The box edits the comment of the current invoice through the list itself, so a change is
    // posted or cancelled with the rest of the row.
    db::bindField(&invoices, QStringLiteral("COMMENT"), InvoiceComment);

    // Payments are taken back with "Unpay Invoice", never deleted here.
    PaymentGrid = new grid::DataGrid;
    PaymentGrid->setEditable(true);
    UsePlainRowColours(*PaymentGrid);
    PaymentGrid->setDataset(&payments);
    PaymentGrid->setSummary(QStringLiteral("PAYNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count = 0"));
    PaymentGrid->setSummary(QStringLiteral("PAYAMOUNT"), grid::SummaryKind::Sum, QStringLiteral("Sum = £0.00"));
    PaymentGrid->setSummary(QStringLiteral("PAYOVER"), grid::SummaryKind::Sum, QStringLiteral("Sum = £0.00"));
    for (const char* money : {"PAYAMOUNT", "PAYOVER"})
        PaymentGrid->setColumnWidth(QLatin1String(money), 140);
    PaymentNavigator = new db::Navigator;
    // Works on a copy, so the invoices keep their Delete button.
    QList<B> paymentButtons = buttons;
    paymentButtons.removeAll(B::Delete);
    PaymentNavigator->setVisibleButtons(paymentButtons);
    PaymentNavigator->setDataset(&payments);
    UseOverPayment = new QPushButton(QStringLiteral("Use over payment"));
    // Off until a payment with credit is current; updateOverPayment decides that whenever the list
    // opens or scrolls.
    UseOverPayment->setEnabled(false);
    connect(UseOverPayment, &QPushButton::clicked, this, &TAccountScreen::UseOverPaymentClick);
    JustLogPayment = new QPushButton(QStringLiteral("Just log a payment"));
    connect(JustLogPayment, &QPushButton::clicked, this, &TAccountScreen::JustLogPaymentClick);

    auto* invoicePanel = new QWidget;
    auto* invoiceLayout = new QVBoxLayout(invoicePanel);
    invoiceLayout->addWidget(new QLabel(QStringLiteral("Invoices")));
    invoiceLayout->addWidget(InvoiceGrid, 1);
    invoiceButtons_ = new QHBoxLayout;
    invoiceButtons_->addWidget(InvoiceNavigator);
    invoiceButtons_->addWidget(NotesPreview);
    invoiceButtons_->addWidget(InvoiceComment, 1);
    invoiceLayout->addLayout(invoiceButtons_);
    auto* paymentPanel = new QWidget;
    auto* paymentLayout = new QVBoxLayout(paymentPanel);
    paymentLayout->addWidget(new QLabel(QStringLiteral("Payments")));
    paymentLayout->addWidget(PaymentGrid, 1);
    auto* paymentBar = new QHBoxLayout;
    paymentBar->addWidget(PaymentNavigator);
    paymentBar->addStretch();
    paymentBar->addWidget(UseOverPayment);
    paymentBar->addWidget(JustLogPayment);
    paymentLayout->addLayout(paymentBar);
    auto* splitter = new QSplitter(Qt::Vertical);
    // Neither list can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(invoicePanel);
    splitter->addWidget(paymentPanel);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Options")));
    side->addWidget(Options, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(splitter, 1);
}

void TAccountScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!opened_) {
        // Set before the lists are opened, so a failure is reported once and not again at each
        // later show. A dialog hidden and shown again does not reload either.
        opened_ = true;
        try {
            openLists();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    }
}

void TAccountScreen::openLists(int invoice)
{
    // A number above 0 replaces the remembered row of the invoice list. With 0 the list returns to
    // the row it was on.
    if (invoice > 0)
        invoices.setKeptKey(invoice);
    for (db::Query* list : {&invoices, &payments}) {
        // The list is closed before its parameter changes, and account() is asked each time. An
        // error is passed on to the caller, so the payments may be left unopened when the invoices
        // fail.
        list->close();
        list->setParam(QStringLiteral("account"), account());
        list->open();
    }
}

void TAccountScreen::reopenOn(int invoice)
{
    // Makes two attempts: if the first fails, the transaction is rolled back and the lists are
    // tried once more. The message is that of the first error, shown after the second attempt.
    try {
        openLists(invoice);
    } catch (const std::exception& e) {
        // Whatever failed is rolled back and shown; the lists come back as they are.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        try {
            openLists(invoice);
        } catch (const std::exception&) {
            // The message below says what went wrong first.
        }
        ui::dialogs().warning(db::errorText(e));
        return;
    }
    // The lists did open, but the invoice asked for is no longer among the account's rows. With 0
    // nothing was asked for, so there is no warning.
    if (invoice > 0 && !invoices.keptRowFound())
        ui::dialogs().warning(QStringLiteral("Invoice not found"));
}

int TAccountScreen::currentInvoice()
{
    // Tells the user and answers 0 when there is no row; callers take 0 as the sign to stop and
    // add no message of their own.
    if (!invoices.isOpen() || invoices.isEmpty()) {
        ui::dialogs().info(QStringLiteral("There is no invoice selected."));
        return 0;
    }
    return invoices.field(QStringLiteral("INVNUMBER")).value().toInt();
}

void TAccountScreen::updateOverPayment()
{
    // The list is tested before its field is read. A payment with 12.50 in PAYOVER turns the
    // button on; 0.00, or no payment at all, turns it off.
    const bool credit = payments.isOpen() && !payments.isEmpty() &&
                        payments.field(QStringLiteral("PAYOVER")).asMoney().isPositive();
    UseOverPayment->setEnabled(credit);
}

void TAccountScreen::OptionsClick(int tag)
{
    // Tags from 2 upwards do nothing here.
    if (tag == 0)
        PayInvoice();
    else if (tag == 1)
        UnpayInvoice();
}

void TAccountScreen::openPayment(bool useOverpayment, bool logOnly)
{
    // A new window for each payment, destroyed on return. It is given pointers to this screen's
    // lists, so it must not outlive the screen.
    std::unique_ptr<TAddPayment> window = paymentWindow();
    // The caller must have set LastInvoice first, because the invoice to pay is taken from there.
    // A payment that is only logged gets 0, for no invoice.
    window->PayInvoiceNumber = logOnly ? 0 : LastInvoice;
    window->PayAccount = account();
    window->IsGroupPayment = true;
    window->UseOverpayment = useOverpayment;
    window->LogOnly = logOnly;
    window->invoices = &invoices;
    window->payments = &payments;
    // LastInvoice is read when the window calls this, not now, so the lists come back on whatever
    // invoice is remembered by then.
    window->ReopenLists = [this] { reopenOn(LastInvoice); };
    // An earlier commit or rollback may have ended the transaction; the window is to find it
    // running.
    IBTransaction1.ensureStarted();
    ui::execModal(*window);
}

void TAccountScreen::PayInvoice()
{
    const int invoice = currentInvoice();
    if (invoice == 0)
        return;
    // Remembered before the paid test, so it is kept even when the payment is refused.
    LastInvoice = invoice;
    if (!invoices.field(QStringLiteral("DATEPAID")).isNull()) {
        ui::dialogs().info(QStringLiteral("Invoice %1 is already paid").arg(invoice));
        return;
    }
    openPayment(false, false);
    // Done however the window was closed, so the lists show what the database holds after it.
    reopenOn(invoice);
}

void TAccountScreen::UnpayInvoice()
{
    const int invoice = currentInvoice();
    if (invoice == 0)
        return;
    LastInvoice = invoice;
    if (ui::dialogs().question(UnpayQuestion) != ui::Answer::Yes)
        return;
    try {
        // The procedure shares the transaction of the lists, so the commit below also keeps rows
        // posted earlier, and a rollback takes them back together with the unpaying.
        IBTransaction1.ensureStarted();
        db::StoredProc unpay(DataModule2->IBDatabase1, &IBTransaction1);
        unpay.setProcedureName(QStringLiteral("UNPAY_INVOICE"));
        unpay.setParam(QStringLiteral("INVOICE"), invoice);
        unpay.execProc();
        IBTransaction1.commit();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        // There may be nothing to roll back, for instance when starting the transaction was what
        // failed.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
    }
    // Runs after success and failure alike, since commit and rollback both end the transaction the
    // lists were read on.
    reopenOn(invoice);
}

void TAccountScreen::UseOverPaymentClick()
{
    const int invoice = currentInvoice();
    if (invoice == 0)
        return;
    LastInvoice = invoice;
    // The button tells only that the current payment has credit; whether the current invoice can
    // still take it is tested here.
    if (!invoices.field(QStringLiteral("DATEPAID")).isNull()) {
        ui::dialogs().info(QStringLiteral("This invoice is already paid"));
        return;
    }
    openPayment(true, false);
    reopenOn(invoice);
}

void TAccountScreen::JustLogPaymentClick()
{
    // No invoice is needed to log a payment. If there is one it is remembered, so that the
    // window's ReopenLists returns to it; otherwise LastInvoice keeps its earlier value.
    if (invoices.isOpen() && !invoices.isEmpty())
        LastInvoice = invoices.field(QStringLiteral("INVNUMBER")).value().toInt();
    openPayment(false, true);
    // With 0 the invoice list goes back to its own remembered row, and no "Invoice not found" can
    // appear.
    reopenOn(0);
}

void TAccountScreen::done(int result)
{
    // What was posted here is kept.
    if (IBTransaction1.active()) {
        // The commit comes before QDialog::done, which hides the dialog and reports it finished,
        // so whoever waits for the screen finds the changes saved. If it fails, the error is
        // shown, the posts are rolled back and the screen closes all the same.
        try {
            IBTransaction1.commit();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
            IBTransaction1.rollback();
        }
    }
    QDialog::done(result);
}

}  // namespace billing
