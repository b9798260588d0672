#pragma once

// The payment windows: "Add payment" (TAddPayment) for a client's or, from
// the main window's Groups page, a group's invoice, and its twins "Add Group
// payment" (TAddGroupPayment) and "Add Contract Payment"
// (TfrmContractPayment) of the group and contract account screens. The three
// share one window and one payment engine and differ only in their set-up.

#include "billing/paymentengine.h"
#include "letters/shortfall.h"
#include "platform/money.h"
#include "platform/report/output.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Query;
class Transaction;
}

namespace billing {

// Whose invoice a payment window pays.
enum class PayerKind { Client, Group, Contract };

}  // namespace billing

class TAddPayment : public QDialog {
    Q_OBJECT

public:
    explicit TAddPayment(QWidget* parent = nullptr);
    ~TAddPayment() override;

    // Inputs, set by the opener before the window is shown.
    int PayInvoiceNumber = 0;
    bool IsGroupPayment = false;
    bool UseOverpayment = false;
    bool LogOnly = false;
    // The twins' inputs: the account paying, and the opener's own invoice
    // and payment lists, standing on the invoice to pay and on the payment
    // whose credit is used. The payment is recorded on the transaction of
    // the invoice list and committed with it; the opener's lists are then
    // opened again (ReopenLists, or both lists by default).
    int PayAccount = 0;
    db::Query* invoices = nullptr;
    db::Query* payments = nullptr;
    std::function<void()> ReopenLists;

    // The shortfall letter of the letters window (set at start-up); without
    // it no letter is offered.
    static inline std::function<void(const letters::ShortfallLetter&)> ShowShortfallLetter;
    // The group and contract invoice documents (invoice, account), once they
    // are part of the program; without them their receipts are not offered.
    static inline std::function<void(int, int, report::Destination)> ShowGroupInvoice;
    static inline std::function<void(int, int, report::Destination)> ShowContractInvoice;

    // What sets the three windows apart.
    struct Setup {
        billing::PayerKind kind = billing::PayerKind::Client;
        QString caption;
        QString amountCaption;
        bool showNote = true;
        bool chequeOnlyForCheque = false;  // the cheque number only while the method is "Cheque"
        bool fixedPayer = false;           // "Received from" offers the one payer, disabled
        // The main window's shared lists and transaction, its flag
        // PaymentMade, and receipts printed; else the opener's lists and
        // receipts previewed.
        bool mainWindowLists = false;
        QString helpTopic;
    };

    QLabel* AmountLabel = nullptr;
    QLineEdit* AmountEdit = nullptr;
    QComboBox* MethodCombo = nullptr;
    QComboBox* ReceivedFrom = nullptr;
    QLineEdit* ChequeNumber = nullptr;
    QLabel* Note = nullptr;
    QPushButton* PayAndPrint = nullptr;  // "Pay and print receipt"
    QPushButton* JustPay = nullptr;      // "Just pay and leave"
    QPushButton* JustLog = nullptr;      // "Just log to account"
    QPushButton* Leave = nullptr;

    // The amounts as the window was shown: the invoice's total and what had
    // been paid on it (with the credit to be used).
    Money InvoiceTotal() const { return total_; }
    Money AmountPaid() const { return paid_; }

    void FormShow();
    // "Pay and print receipt" (true) and "Just pay and leave" (false).
    void PayInvoice(bool printReceipt);
    // "Just log to account".
    void LogPayment();

    // Each opening of a kept window: the inputs at their defaults.
    void FormOpen();

protected:
    TAddPayment(const Setup& setup, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // Closing by any way empties the window, which may be kept for the
    // next payment.
    void done(int result) override;

private:
    void setupUi();
    billing::PayerKind kind() const;
    db::Transaction& transaction() const;
    db::Query& invoiceList() const;
    db::Query* paymentList() const;
    int account() const;
    bool receiptAvailable() const;
    void printReceipt();
    void reopenAfterPayment();
    void fillPayers();
    void fillMethods();
    void updateCheque();
    void clearPayment();
    std::optional<Money> typedAmount();
    billing::Tender tender(Money amount) const;
    // The payer's name and address.
    letters::ShortfallLetter addressee();
    letters::ShortfallLetter shortfallLetter(const billing::PaymentPlan& plan, Money tendered);
    void offerShortfallLetter(const billing::PaymentPlan& plan, Money tendered);

    Setup setup_;
    std::unique_ptr<billing::PaymentEngine> engine_;
    Money total_;
    Money paid_;
    std::optional<int> creditFrom_;
    bool shown_ = false;
};

// The client payment window of the main window, made once with the main
// window as its parent and kept: building it again at every payment would
// cost more than the rows it reads. Ready for an opening (FormOpen).
TAddPayment& PaymentWindow();

// "Add Group payment" of the group account screen: PayAccount is the group.
class TAddGroupPayment : public TAddPayment {
    Q_OBJECT

public:
    explicit TAddGroupPayment(QWidget* parent = nullptr);
};

// "Add Contract Payment" of the contract account screen: PayAccount is the
// contract's number.
class TfrmContractPayment : public TAddPayment {
    Q_OBJECT

public:
    explicit TfrmContractPayment(QWidget* parent = nullptr);
};
