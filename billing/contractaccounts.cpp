/*
 * Fits the common account screen to contracts: the base class gets its captions and amount column
 * from the Setup, and asks this class for the account number and the payment window. Paying and
 * unpaying stay with the base class, while the two previews and the comment button act here on the
 * current invoice and do nothing when there is none.
 */
#include "billing/contractaccounts.h"

#include "billing/add_payment.h"
#include "billing/contractinvoice.h"
#include "billing/gpcontractinv.h"
#include "billing/invoicecommands.h"

#include <QHBoxLayout>
#include <QPushButton>

Tfrmcontractaccounts::Tfrmcontractaccounts(QWidget* parent)
    : TAccountScreen(Setup{Kind::Contract,
                           QStringLiteral("Contracts account screen"),
                           QStringLiteral("Contract_Accouunts_and_Payments.htm"),
                           {QStringLiteral("Pay Invoice"), QStringLiteral("Unpay Invoice"),
                            QStringLiteral("Preview Invoice"), QStringLiteral("Preview GP summary contacts")},
                           "CONTRACTAMOUNT",
                           "Monthly amount",
                           "Sum = 0.00",
                           true},
                     parent)
{
    ChangeComment = new QPushButton(QStringLiteral("Comment"));
    ChangeComment->setToolTip(QStringLiteral("Change invoice comment"));
    connect(ChangeComment, &QPushButton::clicked, this, &Tfrmcontractaccounts::ChangeCommentClick);
    invoiceButtons_->insertWidget(2, ChangeComment);
}

std::unique_ptr<TAddPayment> Tfrmcontractaccounts::paymentWindow()
{
    return std::make_unique<TfrmContractPayment>(this);
}

void Tfrmcontractaccounts::OptionsClick(int tag)
{
    // Tags follow the order of the captions given to the constructor: 0 and 1 pay and unpay, 2
    // previews the invoice, 3 the GP summary.
    if (tag < 2) {
        TAccountScreen::OptionsClick(tag);
        return;
    }
    const int invoice = currentInvoice();
    if (invoice == 0)
        return;
    LastInvoice = invoice;
    if (tag == 2) {
        // The document reads its numbers when it is prepared, so they are set before Preview.
        TfmrContractInvoice document;
        document.InvoiceNumber = invoice;
        document.ContractNumber = ContractAccount;
        document.Preview(this);
    } else if (tag == 3) {
        TfrmGPContractInv document;
        document.InvoiceNumber = invoice;
        document.Preview(this);
    }
}

void Tfrmcontractaccounts::ChangeCommentClick()
{
    if (currentInvoice() == 0)
        return;
    billing::ChooseInvoiceComment(invoices, IBTransaction1, [this] { openLists(); });
}
