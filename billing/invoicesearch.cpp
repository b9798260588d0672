/*
 * Turns a typed number or reference into a client account and moves the application to that
 * client. GoClick drives the search: findAccount runs the query for the chosen option and answers
 * an account number, or 0 when it has already told the user why not, and showClient then opens the
 * client through DataModule2 and turns the main window to the matching page. The lookups share one
 * query and one transaction, so a result must be read out and closed before the next statement is
 * set. Exceptions from either step end up in GoClick, which rolls back and shows the error.
 */
#include "billing/invoicesearch.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A whole number as typed, or nothing.
std::optional<int> wholeNumber(const QString& text)
{
    // toInt clears ok for empty text, stray letters and values beyond int, so " 42 " gives 42
    // while "", "12a" and "99999999999" give nothing. The flag is needed because a failed
    // conversion returns 0, which is also a valid number.
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

// IBQuery1 keeps working through IBTransaction1, so the header must go on declaring the
// transaction first: members are built in that order and destroyed in reverse.
TInvoiceSearchForm::TInvoiceSearchForm(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    setupUi();
}

TInvoiceSearchForm::~TInvoiceSearchForm() = default;

void TInvoiceSearchForm::setupUi()
{
    setWindowTitle(QStringLiteral("Invoice Search Form"));
    Edit1 = new QLineEdit;
    auto* options = new QGroupBox(QStringLiteral("Search Options"));
    auto* optionsLayout = new QVBoxLayout(options);
    SearchOptions = new QButtonGroup(this);
    const char* captions[] = {"Invoice Number", "Payment Number", "Reference Number"};
    // The button ids are the SearchOption values, and GoClick casts checkedId() straight back to
    // the enum. The captions must therefore stay in the enum's order.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QLatin1String(captions[i]));
        SearchOptions->addButton(radio, i);
        optionsLayout->addWidget(radio);
    }
    // One option is checked from the start, so checkedId() does not answer -1 when GoClick casts
    // it.
    setOption(InvoiceNumber);
    GoButton = new QPushButton(QStringLiteral("Go to client details"));
    // As the dialog's default button it also answers Enter pressed in the edit box.
    GoButton->setDefault(true);
    connect(GoButton, &QPushButton::clicked, this, &TInvoiceSearchForm::GoClick);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(GoButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(options);
    layout->addLayout(buttons);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Find_Invoice.htm"));
}

void TInvoiceSearchForm::setOption(SearchOption option) { SearchOptions->button(option)->setChecked(true); }

void TInvoiceSearchForm::GoClick()
{
    if (!DataModule2->IBDatabase1.connected()) {
        ui::dialogs().info(QStringLiteral("Please Log In before searching"));
        return;
    }
    const auto option = SearchOption(SearchOptions->checkedId());
    const QString text = Edit1->text();
    try {
        const int account = findAccount(option, text);
        if (account > 0)
            showClient(option, account, text);
    } catch (const std::exception& e) {
        // The error may have come before findAccount started the transaction, so there may be
        // nothing to roll back.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        ui::dialogs().info(db::errorText(e));
    }
}

int TInvoiceSearchForm::findAccount(SearchOption option, const QString& text)
{
    std::optional<int> number;
    // A reference is matched as text and may hold letters, so it skips the number check. For the
    // other two options number is certain to be set once this block is passed, which the *number
    // below relies on.
    if (option != ReferenceNumber) {
        number = wholeNumber(text);
        if (!number) {
            ui::dialogs().warning(QStringLiteral("Invalid number, please re-check typing."));
            return 0;
        }
    }
    IBTransaction1.ensureStarted();
    // The "not found", group and contract exits below return with the query still open, so a new
    // search closes it before setting other SQL.
    IBQuery1.close();
    switch (option) {
    case InvoiceNumber:
        IBQuery1.setSQL(QStringLiteral("select accnumber, isgroupinv, ishealthinv, iscontractinv from invoice where\n"
                                       "invnumber = :invoice"));
        IBQuery1.setParam(QStringLiteral("invoice"), *number);
        break;
    case PaymentNumber:
        // A payment's account is a client's, a group's or a contract's
        // according to the invoice it paid.
        IBQuery1.setSQL(QStringLiteral(
            "Select payment.accnumber, payment.paynumber, invoice.isgroupinv, invoice.iscontractinv from payment "
            "left join invoice on invoice.invnumber = payment.invnumber where payment.paynumber = :number"));
        IBQuery1.setParam(QStringLiteral("number"), *number);
        break;
    case ReferenceNumber:
        IBQuery1.setSQL(QStringLiteral("select accnumber from patper where pager = :reference"));
        IBQuery1.setParam(QStringLiteral("reference"), text);
        break;
    }
    IBQuery1.open();
    if (IBQuery1.isEmpty()) {
        ui::dialogs().info(text + QStringLiteral(" not found, please re-try"));
        return 0;
    }
    // The columns differ by option: the reference query selects neither flag and the payment query
    // has no ISHEALTHINV. A column that is not in the result counts as not set, so a reference
    // search passes both tests below.
    const auto flag = [this](const char* column) {
        const db::Field* field = IBQuery1.findField(QLatin1String(column));
        return field && field->asString() == QLatin1String("1");
    };
    if (flag("ISGROUPINV")) {
        ui::dialogs().info(QStringLiteral("Group info, please go to the groups tab"));
        return 0;
    }
    // Contracts are numbered apart from clients: the account is no client's.
    if (flag("ISCONTRACTINV")) {
        ui::dialogs().info(QStringLiteral("Contract info, please go to the contracts screen"));
        return 0;
    }
    const int account = int(IBQuery1.field(QStringLiteral("ACCNUMBER")).asInteger());
    // The account has been copied out by now; clientExists reuses this same query for its own
    // statement.
    IBQuery1.close();
    if (!clientExists(account)) {
        ui::dialogs().info(QStringLiteral("Patient not found"));
        return 0;
    }
    return account;
}

// Reuses IBQuery1 within the transaction findAccount started, so the caller must have closed its
// own result first. An invoice or payment can name an account that has no row in patper, which is
// what this catches.
bool TInvoiceSearchForm::clientExists(int account)
{
    IBQuery1.setSQL(QStringLiteral("select accnumber from patper where accnumber = :account"));
    IBQuery1.setParam(QStringLiteral("account"), account);
    IBQuery1.open();
    const bool found = !IBQuery1.isEmpty();
    IBQuery1.close();
    return found;
}

void TInvoiceSearchForm::showClient(SearchOption option, int account, const QString& text)
{
    DataModule2->OpenClient(account);
    PatientSelected = true;
    InvoicesOpen = true;
    PaymentsOpen = true;
    // The conversion cannot fail here, since findAccount accepted the same trimmed text. For a
    // reference the 0 is a filler that is not used below.
    const int number = option == ReferenceNumber ? 0 : text.trimmed().toInt();
    // The account page opens its lists on the invoice or payment found.
    if (option == InvoiceNumber)
        DataModule2->getinvoices.setKeptKey(number);
    else if (option == PaymentNumber)
        DataModule2->getpayments.setKeptKey(number);
    // The kept keys have to be set before this page change, because the account page reads them
    // when it opens its lists.
    mainform->PageControl1->setCurrentIndex(option == ReferenceNumber ? Tmainform::PersonalPage : Tmainform::AccountPage);
    mainform->ShowSelectedPatient();
    if (option == InvoiceNumber)
        DataModule2->getinvoices.locate(QStringLiteral("INVNUMBER"), {number});
    else if (option == PaymentNumber)
        DataModule2->getpayments.locate(QStringLiteral("PAYNUMBER"), {number});
}
