/*
 * Sets up the shared account screen for a group: the constructor hands the base its kind, texts
 * and total column, and the overrides supply the group's payment window and refill the Groups page
 * on closing.
 */
#include "billing/grouppiggybank.h"

#include "billing/add_payment.h"
#include "core/datamod.h"

TGroupAccounts::TGroupAccounts(QWidget* parent)
    : TAccountScreen(Setup{Kind::Group,
                           QStringLiteral("Group account screen"),
                           QStringLiteral("Invoicing_Groups.htm"),
                           {QStringLiteral("Pay Invoice"), QStringLiteral("Unpay Invoice")},
                           "INVOICETOTAL",
                           "Invoice total",
                           "Sum = £0.00",
                           false},
                     parent)
{
}

std::unique_ptr<TAddPayment> TGroupAccounts::paymentWindow()
{
    return std::make_unique<TAddGroupPayment>(this);
}

void TGroupAccounts::done(int result)
{
    // The base closes first, so the page is read again after its work.
    TAccountScreen::done(result);
    // The Groups page shows the group as it now stands.
    DataModule2->RefillGroupPage();
}
