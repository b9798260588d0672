#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;

// "Invoice Search Form": finds the client behind an invoice number, a
// payment number or a client reference, makes that client current and shows
// the client's account (the invoice or payment selected) or personal page.
class TInvoiceSearchForm : public QDialog {
    Q_OBJECT

public:
    enum SearchOption { InvoiceNumber = 0, PaymentNumber = 1, ReferenceNumber = 2 };

    explicit TInvoiceSearchForm(QWidget* parent = nullptr);
    ~TInvoiceSearchForm() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    QLineEdit* Edit1 = nullptr;
    QButtonGroup* SearchOptions = nullptr;
    QPushButton* GoButton = nullptr;  // "Go to client details"
    QPushButton* CloseButton = nullptr;

    void setOption(SearchOption option);
    // "Go to client details".
    void GoClick();

private:
    void setupUi();
    // The account found for the box's text, or 0 after telling the user why not.
    int findAccount(SearchOption option, const QString& text);
    bool clientExists(int account);
    void showClient(SearchOption option, int account, const QString& text);
};
