#pragma once

// The payment engine the three payment windows share: what a payment does to
// an invoice, worked out in whole 1/10000 units, and the rows it writes.

#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/money.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace db {
class Transaction;
}

namespace billing {

// One payment against one invoice, before anything is written.
struct PaymentPlan {
    Money due;         // owed before this payment: the total less what was paid, never below 0
    Money creditUsed;  // taken from an earlier payment's credit, at most what is due
    Money applied;     // of the amount tendered now, what goes to the invoice
    Money over;        // of the amount tendered now, what is left over as credit
    Money paid;        // everything paid on the invoice after this payment
    Money shortfall;   // what is still owed after this payment; 0 once settled

    bool settles() const { return shortfall.isZero(); }
};

// The plan for an invoice of `total` with `partPaid` paid on it already,
// using up to `credit` of an earlier over-payment (0: none) and `tendered`
// now. The credit goes first and only as far as what is due; the amount
// tendered pays the rest, and whatever it holds beyond that is over-paid.
// Negative inputs count as 0.
PaymentPlan planPayment(Money total, Money partPaid, Money credit, Money tendered);

// Where an invoice's amount is read from.
enum class InvoiceAmount {
    Lines,           // its lines' charges and VAT (INVOICETOTAL): client, health-company and group invoices
    ContractAmount,  // CONTRACTAMOUNT: contract invoices
};

// An invoice as it stands in the database.
struct InvoiceState {
    int number = 0;
    int account = 0;
    Money total;
    Money partPaid;
    bool paid = false;  // DATEPAID is set
};

// A payment the user refused to make or the database no longer allows (the
// invoice paid at another station meanwhile, a payment gone): the text is
// for the user, and nothing has been written.
class PaymentRefused : public std::runtime_error {
public:
    explicit PaymentRefused(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// What the user tendered and chose in the payment window.
struct Tender {
    int account = 0;   // the account that pays: the client's, the group's or the contract's
    int invoice = 0;   // the invoice paid (not used when only logging)
    std::optional<int> creditFrom;  // the earlier payment whose credit is used
    Money amount;      // the amount tendered now
    QString payer;     // "Received from", cut to 40 characters
    QString method;    // empty: none chosen
    QString cheque;
};

// Records payments on one transaction, as one unit of work: the caller
// commits (or rolls back) the transaction afterwards. Every amount is read
// again inside that transaction, with the invoice and the earlier payment
// locked, so a payment made meanwhile at another station is seen and never
// taken twice.
class PaymentEngine {
public:
    PaymentEngine(db::Transaction& transaction, InvoiceAmount amount);

    // The invoice as it stands; PaymentRefused when it does not exist.
    InvoiceState readInvoice(int invoice);
    // The credit (PAYOVER, never below 0) left on a payment; PaymentRefused
    // when the payment does not exist.
    Money creditOf(int payment);

    // Pays an invoice: the earlier payment's credit used first (that payment
    // keeps its own invoice, its credit goes down, and the part used becomes
    // a payment of this invoice carrying the earlier one's date and paying-in
    // slip, marked PAYTYPE 'C' so that UNPAY_INVOICE gives it back as credit), then a payment of the amount tendered (GEN_NEW_PAYMENT: the part
    // that pays the invoice as its amount, the rest as its over-payment), and
    // the invoice marked paid, or part paid with everything paid so far.
    // PaymentRefused, with nothing written, when the invoice is paid already
    // or gone, the credit is gone, or the amount is negative.
    PaymentPlan pay(const Tender& tender);
    // Logs a payment to the account without an invoice: its whole amount is
    // its over-payment, to be used or assigned later.
    void log(const Tender& tender);
    // Assigns payments only logged to the account to an invoice: each one's
    // whole amount pays the invoice, which is marked paid when they settle it
    // exactly and part paid otherwise. Payments already on an invoice are
    // passed over. PaymentRefused, with nothing written, when the invoice is
    // paid already, none of the payments is unassigned, or together they are
    // more than is owed. Gives the amount assigned.
    Money assign(int invoice, const QList<int>& payments);

private:
    // The invoice, or the payment's credit, from a statement reading that
    // one row (read as it stands, or locked).
    InvoiceState invoiceFrom(db::Query& row, int invoice);
    Money creditFrom(db::Query& row, int payment);
    InvoiceState lockInvoice(int invoice);
    Money lockCredit(int payment);
    int newPayment(int account, Money amount, Money over, const QVariant& invoice, const QString& payer,
                   const QString& method, const QString& cheque);
    void useCredit(int payment, Money used, int account, int invoice);
    void markInvoice(const InvoiceState& invoice, const PaymentPlan& plan);

    db::Transaction& transaction_;
    InvoiceAmount amount_;
    db::Query readInvoice_, lockInvoice_, readPayment_, lockPayment_, setCredit_, carryCredit_, markPaid_,
        markPartPaid_;
    db::StoredProc genNewPayment_, recordDues_;
};

// A payment's amount as typed: Money::parse with two decimals, refusing
// negative amounts. The error text for the user, or the amount.
struct TypedAmount {
    std::optional<Money> amount;
    QString error;
};
TypedAmount parseTenderedAmount(const QString& text);

}  // namespace billing
