#pragma once

#include "billing/accountscreen.h"

// "Group account screen": a group's invoices and payments.
class TGroupAccounts : public billing::TAccountScreen {
    Q_OBJECT

public:
    explicit TGroupAccounts(QWidget* parent = nullptr);

    int GroupAccountNumber = 0;

protected:
    int account() const override { return GroupAccountNumber; }
    std::unique_ptr<TAddPayment> paymentWindow() override;
    void done(int result) override;
};
