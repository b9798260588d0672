/*
 * Takes a payment on an invoice, or logs one to an account, for a client, a group or a contract.
 * The opener sets the inputs, the first show event has FormShow() build a payment engine and work
 * out what is still owed, and the buttons lead to PayInvoice() or LogPayment(). Both turn the
 * fields into a tender, hand it to the engine inside a transaction, have the invoice and payment
 * lists reopened, and close the window. The set-up decides whether the lists, transaction and
 * account come from the shared data module or from the opener. Closing clears the amounts and
 * fields, so a kept window starts its next opening empty.
 */
#include "billing/add_payment.h"

#include "billing/invoicecommands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keptwindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using billing::PayerKind;

namespace {

// The fields not set here keep their defaults: the note is shown, the cheque number stays enabled
// for every method, and the payer can be chosen.
TAddPayment::Setup clientSetup()
{
    TAddPayment::Setup setup;
    setup.kind = PayerKind::Client;
    setup.caption = QStringLiteral("Add payment");
    setup.amountCaption = QStringLiteral("Amount required: ");
    setup.helpTopic = QStringLiteral("Receiving_Payments.htm");
    setup.mainWindowLists = true;
    return setup;
}

// mainWindowLists stays false, so these windows take the account from PayAccount and work on the
// opener's lists and transaction.
TAddPayment::Setup twinSetup(PayerKind kind, const QString& caption, const QString& helpTopic)
{
    TAddPayment::Setup setup;
    setup.kind = kind;
    setup.caption = caption;
    setup.amountCaption = QStringLiteral("Amount tendered: ");
    setup.showNote = false;
    setup.chequeOnlyForCheque = true;
    setup.fixedPayer = true;
    setup.helpTopic = helpTopic;
    return setup;
}

QString text(const db::Query& q, const char* column) { return q.field(QLatin1String(column)).asString(); }

}  // namespace

TAddPayment::TAddPayment(QWidget* parent) : TAddPayment(clientSetup(), parent) {}

TAddPayment::TAddPayment(const Setup& setup, QWidget* parent) : QDialog(parent), setup_(setup)
{
    setupUi();
}

TAddPayment::~TAddPayment() = default;

TAddGroupPayment::TAddGroupPayment(QWidget* parent)
    : TAddPayment(twinSetup(PayerKind::Group, QStringLiteral("Add Group payment"),
                            QStringLiteral("Receive_Payment_From_Group.htm")),
                  parent)
{
    // kind() already gives Group from the set-up. The flag counts in invoiceList(), which falls
    // back to GetGroupInvoices when the opener gave no invoice list.
    IsGroupPayment = true;
}

TfrmContractPayment::TfrmContractPayment(QWidget* parent)
    : TAddPayment(twinSetup(PayerKind::Contract, QStringLiteral("Add Contract Payment"),
                            QStringLiteral("contract_accounts_and_payments.htm")),
                  parent)
{
}

void TAddPayment::setupUi()
{
    setWindowTitle(setup_.caption);
    AmountLabel = new QLabel(setup_.amountCaption);
    AmountEdit = new QLineEdit;
    AmountEdit->setAlignment(Qt::AlignRight);
    MethodCombo = new QComboBox;
    MethodCombo->setPlaceholderText(QStringLiteral("Please select payment method"));
    MethodCombo->setMinimumWidth(220);
    ReceivedFrom = new QComboBox;
    ReceivedFrom->setEnabled(!setup_.fixedPayer);
    ChequeNumber = new QLineEdit;
    ChequeNumber->setMaxLength(20);
    connect(MethodCombo, &QComboBox::currentTextChanged, this, [this] { updateCheque(); });

    auto* form = new QFormLayout;
    form->addRow(AmountLabel, AmountEdit);
    form->addRow(QStringLiteral("Payment Method: "), MethodCombo);
    form->addRow(QStringLiteral("Received from: "), ReceivedFrom);
    form->addRow(QStringLiteral("Cheque Number: "), ChequeNumber);
    Note = new QLabel(
        QStringLiteral("Note: If the above amount is NOT being paid now then amount required should be set to zero."));
    Note->setWordWrap(true);
    Note->setVisible(setup_.showNote);

    PayAndPrint = new QPushButton(QStringLiteral("Pay and print receipt"));
    JustPay = new QPushButton(QStringLiteral("Just pay and leave"));
    JustLog = new QPushButton(QStringLiteral("Just log to account"));
    // Enabled by FormShow() only for a LogOnly opening, when the two pay buttons are disabled
    // instead.
    JustLog->setEnabled(false);
    Leave = new QPushButton(QStringLiteral("Leave"));
    connect(PayAndPrint, &QPushButton::clicked, this, [this] { PayInvoice(true); });
    connect(JustPay, &QPushButton::clicked, this, [this] { PayInvoice(false); });
    connect(JustLog, &QPushButton::clicked, this, &TAddPayment::LogPayment);
    connect(Leave, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {PayAndPrint, JustPay, JustLog, Leave}) {
        // QDialog presses an auto-default button on Enter; with this off, Enter in the amount
        // field cannot start a payment.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Note);
    layout->addLayout(buttons);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, setup_.helpTopic);
}

// ---------------------------------------------------------------- where the payment goes

PayerKind TAddPayment::kind() const
{
    // IsGroupPayment changes the kind only for the client set-up; a group or contract window keeps
    // its own kind whatever the flag says.
    return setup_.kind == PayerKind::Client && IsGroupPayment ? PayerKind::Group : setup_.kind;
}

db::Transaction& TAddPayment::transaction() const
{
    // A twin opened without an invoice list falls back to the shared transaction, matching the
    // fallback in invoiceList().
    return setup_.mainWindowLists || !invoices ? DataModule2->IBTransaction1 : invoices->transaction();
}

db::Query& TAddPayment::invoiceList() const
{
    if (!setup_.mainWindowLists && invoices)
        return *invoices;
    return IsGroupPayment ? DataModule2->GetGroupInvoices : DataModule2->getinvoices;
}

db::Query* TAddPayment::paymentList() const
{
    return setup_.mainWindowLists ? &DataModule2->getpayments : payments;
}

int TAddPayment::account() const
{
    // Otherwise the account is read from the row the shared group or client list stands on at the
    // moment of the call, so that list must stay on the payer while the window is open.
    if (!setup_.mainWindowLists)
        return PayAccount;
    const db::Query& payer = IsGroupPayment ? DataModule2->GetGroups : DataModule2->Patient_search;
    return int(payer.field(QStringLiteral("ACCNUMBER")).asInteger());
}

// For groups and contracts this asks whether a document handler has been set: an empty
// std::function converts to false.
bool TAddPayment::receiptAvailable() const
{
    switch (kind()) {
    case PayerKind::Client:
        return true;
    case PayerKind::Group:
        return bool(ShowGroupInvoice);
    case PayerKind::Contract:
        return bool(ShowContractInvoice);
    }
    return false;
}

// The group and contract handlers are called without a check, and an empty std::function throws
// when called. FormShow() prevents that by enabling PayAndPrint only when receiptAvailable() is
// true.
void TAddPayment::printReceipt()
{
    // The main window prints its receipts; the account screens preview theirs.
    const auto destination = setup_.mainWindowLists ? report::Destination::Printer : report::Destination::Screen;
    switch (kind()) {
    case PayerKind::Client:
        billing::ShowInvoice(PayInvoiceNumber, account(), false, destination);
        break;
    case PayerKind::Group:
        ShowGroupInvoice(PayInvoiceNumber, account(), destination);
        break;
    case PayerKind::Contract:
        ShowContractInvoice(PayInvoiceNumber, account(), destination);
        break;
    }
}

void TAddPayment::reopenAfterPayment()
{
    if (setup_.mainWindowLists) {
        DataModule2->ReopenLookups();
        return;
    }
    if (ReopenLists) {
        ReopenLists();
        return;
    }
    // Without a ReopenLists callback, only lists that were given and are now closed are opened.
    // Each has its own try, so a failure on the invoices is reported and the payments are still
    // opened.
    for (db::Query* list : {invoices, payments}) {
        try {
            if (list && !list->isOpen())
                list->open();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    }
}

// ---------------------------------------------------------------- showing

void TAddPayment::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get further show events while open, for example when restored from minimised.
    // Without this guard FormShow() would run again and overwrite what was typed; clearPayment()
    // resets it for the next opening.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TAddPayment::FormOpen()
{
    PayInvoiceNumber = 0;
    IsGroupPayment = UseOverpayment = LogOnly = false;
    PayAccount = 0;
    invoices = payments = nullptr;
    ReopenLists = nullptr;
}

// accept() and reject() both end here. The totals are cleared too, so InvoiceTotal() and
// AmountPaid() are back at zero once the window has closed; the opener's inputs are left as they
// were.
void TAddPayment::done(int result)
{
    QDialog::done(result);
    clearPayment();
}

void TAddPayment::clearPayment()
{
    engine_.reset();
    total_ = paid_ = Money();
    creditFrom_.reset();
    shown_ = false;
    AmountEdit->clear();
    MethodCombo->clear();
    ReceivedFrom->clear();
    ChequeNumber->clear();
    PayAndPrint->setEnabled(true);
    JustPay->setEnabled(true);
    JustLog->setEnabled(false);
}

TAddPayment& PaymentWindow()
{
    static ui::KeptWindow<TAddPayment> kept;
    return kept.open(mainform);
}

void TAddPayment::FormShow()
{
    // Built at each opening because the transaction and the kind depend on inputs that may differ
    // from last time. A contract's total is taken from its contract amount, the others' from the
    // invoice lines.
    engine_ = std::make_unique<billing::PaymentEngine>(
        transaction(), kind() == PayerKind::Contract ? billing::InvoiceAmount::ContractAmount : billing::InvoiceAmount::Lines);
    try {
        if (LogOnly) {
            AmountEdit->setText(Money().toEditText());
            PayAndPrint->setEnabled(false);
            JustPay->setEnabled(false);
            JustLog->setEnabled(true);
        } else {
            const billing::InvoiceState invoice = engine_->readInvoice(PayInvoiceNumber);
            total_ = invoice.total;
            // A zero or negative part payment counts as nothing paid, so it cannot raise the
            // amount asked for.
            paid_ = invoice.partPaid.isPositive() ? invoice.partPaid : Money();
            db::Query* credits = paymentList();
            // The credit comes from the row the payment list stands on. If that list is missing,
            // closed or empty, creditFrom_ stays unset and the payment goes on without credit.
            if (UseOverpayment && credits && credits->isOpen() && !credits->isEmpty()) {
                creditFrom_ = int(credits->field(QStringLiteral("PAYNUMBER")).asInteger());
                paid_ += engine_->creditOf(*creditFrom_);
            }
            // Never below zero: a total of 100.00 with 30.00 paid and a credit of 80.00 gives
            // -10.00, and the field shows zero. With no credit it would show 70.00.
            const Money required = total_ - paid_;
            AmountEdit->setText((required.isNegative() ? Money() : required).toEditText());
            PayAndPrint->setEnabled(receiptAvailable());
        }
        fillMethods();
        fillPayers();
    } catch (const std::exception& e) {
        PayAndPrint->setEnabled(false);
        JustPay->setEnabled(false);
        ui::dialogs().info(db::errorText(e));
    }
    AmountEdit->selectAll();
    AmountEdit->setFocus();
}

void TAddPayment::fillMethods()
{
    db::Query methods(transaction().connection(), &transaction());
    methods.setSQL(QStringLiteral("select * from METHODPY order by methodpay"));
    methods.open();
    for (methods.first(); !methods.eof(); methods.next())
        MethodCombo->addItem(text(methods, "METHODPAY"));
    // Adding the first item to an empty combo box selects it, so the selection is removed to make
    // the user choose. If nobody does, tender() passes an empty method.
    MethodCombo->setCurrentIndex(-1);  // "Please select payment method"
    // Called directly as well, because an empty METHODPY table changes no text and so sends no
    // signal.
    updateCheque();
}

void TAddPayment::fillPayers()
{
    ReceivedFrom->clear();
    if (kind() == PayerKind::Client) {
        const db::Query& client = DataModule2->Patient_search;
        ReceivedFrom->addItem(text(client, "TITLE") + QLatin1Char(' ') + text(client, "FIRST") + QLatin1Char(' ') +
                              text(client, "SURNAME"));
        // The company's name from the shared list of companies, read again
        // after each commit when its table changed.
        const QVariant company = client.field(QStringLiteral("COMNUMBER")).value();
        db::Query& companies = DataModule2->GetHealthCos;
        // The company becomes a second choice after the client's own name, and is left out when
        // the client has none, the list is closed or the number is not found.
        if (!company.isNull() && companies.isOpen()) {
            const QVariant name = companies.lookup(QStringLiteral("COMNUMBER"), {company}, QStringLiteral("NAME"));
            if (!name.isNull())
                ReceivedFrom->addItem(name.toString());
        }
    } else {
        ReceivedFrom->addItem(addressee().name);
    }
    ReceivedFrom->setCurrentIndex(0);
}

// The match is exact and case-sensitive. Switching to another method disables the field but keeps
// its text, and tender() then sends an empty cheque number.
void TAddPayment::updateCheque()
{
    if (setup_.chequeOnlyForCheque)
        ChequeNumber->setEnabled(MethodCombo->currentText() == QLatin1String("Cheque"));
}

// ---------------------------------------------------------------- paying

std::optional<Money> TAddPayment::typedAmount()
{
    // An empty result means the user has already been told why and the field has the focus, so
    // callers simply return.
    const billing::TypedAmount typed = billing::parseTenderedAmount(AmountEdit->text());
    if (!typed.amount) {
        ui::dialogs().warning(typed.error);
        AmountEdit->setFocus();
        AmountEdit->selectAll();
    }
    return typed.amount;
}

// Gathers the fields as they are now, plus the credit row remembered by FormShow(), so it must run
// before closing clears them.
billing::Tender TAddPayment::tender(Money amount) const
{
    billing::Tender t;
    t.account = account();
    t.invoice = PayInvoiceNumber;
    t.creditFrom = creditFrom_;
    t.amount = amount;
    t.payer = ReceivedFrom->currentText();
    t.method = MethodCombo->currentIndex() < 0 ? QString() : MethodCombo->currentText();
    t.cheque = ChequeNumber->isEnabled() ? ChequeNumber->text().trimmed() : QString();
    return t;
}

void TAddPayment::PayInvoice(bool printReceiptToo)
{
    // Parsed before the transaction scope starts, so a mistyped amount touches no data.
    const std::optional<Money> amount = typedAmount();
    if (!amount)
        return;
    billing::PaymentPlan plan;
    bool refused = false;
    {
        // The payment rows, the invoice's mark and the credit used commit
        // together, or nothing does.
        db::TransactionScope scope(transaction(), [this] { reopenAfterPayment(); });
        try {
            plan = engine_->pay(tender(*amount));
            scope.commit();
        } catch (const billing::PaymentRefused& e) {
            refused = true;
            scope.fail(e);
        } catch (const std::exception& e) {
            scope.fail(e);
        }
        if (!scope.committed()) {
            if (refused)
                reject();  // nothing left to pay here
            return;
        }
    }
    // Set only once the commit has succeeded.
    if (setup_.mainWindowLists)
        PaymentMade = true;
    if (!plan.settles())
        offerShortfallLetter(plan, *amount);
    // The payment is already committed, so a missing invoice only costs the receipt. The search
    // also puts the reopened list back on the paid invoice, which is why it runs even when no
    // receipt is wanted.
    if (!invoiceList().isOpen() || !invoiceList().locate(QStringLiteral("INVNUMBER"), {PayInvoiceNumber}))
        ui::dialogs().warning(QStringLiteral("Invoice not found"));
    else if (printReceiptToo)
        printReceipt();
    // Must come last: closing clears total_, which the shortfall letter needs.
    accept();
}

void TAddPayment::LogPayment()
{
    const std::optional<Money> amount = typedAmount();
    if (!amount)
        return;
    // On failure the window stays open with its fields intact. No credit is used, since FormShow()
    // does not set creditFrom_ for a LogOnly opening.
    const bool logged =
        db::runInTransaction(transaction(), [&] { engine_->log(tender(*amount)); }, [this] { reopenAfterPayment(); });
    if (!logged)
        return;
    if (setup_.mainWindowLists)
        PaymentMade = true;
    accept();
}

// ---------------------------------------------------------------- the shortfall letter

letters::ShortfallLetter TAddPayment::addressee()
{
    letters::ShortfallLetter letter;
    const auto address = [&letter](const db::Query& q) {
        letter.add1 = text(q, "ADD1");
        letter.add2 = text(q, "ADD2");
        letter.add3 = text(q, "ADD3");
        letter.add4 = text(q, "ADD4");
        letter.postCode = text(q, "POSTCODE");
    };
    if (kind() == PayerKind::Client) {
        const db::Query& client = DataModule2->Patient_search;
        letter.title = text(client, "TITLE");
        letter.first = text(client, "FIRST");
        letter.surname = text(client, "SURNAME");
        address(client);
        return letter;
    }
    // Groups and contracts are read afresh inside the payment's transaction. The same account()
    // value is matched to accnumber for a group and to contractnum for a contract. If no row is
    // found, name and address stay empty, and fillPayers() then offers a blank payer.
    letter.groupOrContract = true;
    db::Query payer(transaction().connection(), &transaction());
    payer.setSQL(kind() == PayerKind::Group
                     ? QStringLiteral("select name, add1, add2, add3, add4, postcode from group_ where accnumber = :account")
                     : QStringLiteral("select name, add1, add2, add3, add4, postcode from contracts where contractnum = :account"));
    payer.setParam(QStringLiteral("account"), account());
    payer.open();
    if (!payer.isEmpty()) {
        letter.name = text(payer, "NAME");
        address(payer);
    }
    return letter;
}

// The invoice amount is the total read when the window was shown, and the amount paid is only what
// was tendered now, without earlier part payments or credit. The shortfall is the plan's own
// figure, not the difference of the two.
letters::ShortfallLetter TAddPayment::shortfallLetter(const billing::PaymentPlan& plan, Money tendered)
{
    letters::ShortfallLetter letter = addressee();
    letter.invoiceAmount = total_;
    letter.amountPaid = tendered;
    letter.shortfall = plan.shortfall;
    return letter;
}

void TAddPayment::offerShortfallLetter(const billing::PaymentPlan& plan, Money tendered)
{
    if (!ShowShortfallLetter)
        return;
    if (ui::dialogs().question(QStringLiteral("Do you wish to print a shortfall letter?")) != ui::Answer::Yes)
        return;
    // The payment is committed by now, so an error in the letter is shown and kept here, letting
    // PayInvoice() go on to the receipt and close the window.
    try {
        ShowShortfallLetter(shortfallLetter(plan, tendered));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}
