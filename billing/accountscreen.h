#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

#include <memory>

class QHBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TAddPayment;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

namespace billing {

// The account screen of an account that is not a client: its invoices and
// payments, paid, unpaid and logged through the payment windows. The group
// and contract screens differ only in what their set-up says.
class TAccountScreen : public QDialog {
    Q_OBJECT

public:
    ~TAccountScreen() override;

    db::Transaction IBTransaction1;
    db::Query invoices;  // the account's invoices
    db::Query payments;  // the account's payments

    QListWidget* Options = nullptr;  // the side bar's commands, by Tag
    grid::DataGrid* InvoiceGrid = nullptr;
    grid::DataGrid* PaymentGrid = nullptr;
    db::Navigator* InvoiceNavigator = nullptr;
    db::Navigator* PaymentNavigator = nullptr;
    QPlainTextEdit* InvoiceComment = nullptr;
    QPushButton* NotesPreview = nullptr;  // "Toggle notes preview"
    QPushButton* UseOverPayment = nullptr;
    QPushButton* JustLogPayment = nullptr;

    // The side bar's commands.
    void PayInvoice();
    void UnpayInvoice();
    void UseOverPaymentClick();
    void JustLogPaymentClick();
    // Runs the side bar item with `tag`.
    virtual void OptionsClick(int tag);

    // The number of the invoice the last side-bar command acted on (0 before any).
    int LastInvoice = 0;

protected:
    enum class Kind { Group, Contract };
    struct Setup {
        Kind kind = Kind::Group;
        QString caption;
        QString helpTopic;
        QStringList options;       // the side bar's items, Tag = index
        const char* amountColumn;  // the invoices' amount column
        const char* amountCaption;
        const char* amountSum;     // its footer
        bool commitEachPost = false;  // each posted row is committed at once
    };
    explicit TAccountScreen(const Setup& setup, QWidget* parent);

    // The account shown; the opener sets it before the screen is shown.
    virtual int account() const = 0;
    // A payment window of the screen's kind.
    virtual std::unique_ptr<TAddPayment> paymentWindow() = 0;

    // The current invoice's number; 0 (after saying so) when there is none.
    int currentInvoice();
    // Opens both lists for the account, the invoices on `invoice` when given.
    void openLists(int invoice = 0);
    // After a command on `invoice`: both lists again, on that invoice ("Invoice
    // not found" when it is gone).
    void reopenOn(int invoice);

    QHBoxLayout* invoiceButtons_ = nullptr;

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    void openPayment(bool useOverpayment, bool logOnly);
    void updateOverPayment();

    Setup setup_;
    bool opened_ = false;
};

}  // namespace billing
