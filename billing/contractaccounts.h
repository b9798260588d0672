#pragma once

#include "billing/accountscreen.h"

// "Contracts account screen": a contract's invoices and payments, their
// documents and the invoices' comments.
class Tfrmcontractaccounts : public billing::TAccountScreen {
    Q_OBJECT

public:
    explicit Tfrmcontractaccounts(QWidget* parent = nullptr);

    int ContractAccount = 0;

    QPushButton* ChangeComment = nullptr;  // "Change invoice comment"

    void OptionsClick(int tag) override;
    // "Change invoice comment".
    void ChangeCommentClick();

protected:
    int account() const override { return ContractAccount; }
    std::unique_ptr<TAddPayment> paymentWindow() override;
};
