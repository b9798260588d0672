#pragma once

#include "billing/accountbook.h"
#include "billing/payinginslips.h"

#include <QPalette>

class QLabel;
class QPushButton;

namespace billing {

// The practice's income other than its clients' payments, against its
// income sources.
const AccountBookSetup& IncomeBook();

// "Kestrix Income Accounts": the income sources and their lines, and the
// banking mode that pays selected lines in on a slip of other income.
//
// A banking run draws its slip number first; the lines banked in it are
// stamped with the number, each "Bank Payments" in one transaction; the
// slip row is written at "Finish Banking", and the run ends only once it
// is. A run the screen closes on unfinished frees its lines again.
class TPracticeIncome : public TAccountBook {
    Q_OBJECT

public:
    explicit TPracticeIncome(QWidget* parent = nullptr);
    ~TPracticeIncome() override;

    db::Query banks;
    db::Transaction BankingTransaction;
    PayingIn payingIn{BankingTransaction};

    QPushButton* PrepareButton = nullptr;  // "Prepare for banking"
    QPushButton* SelectBankButton = nullptr;
    QPushButton* BankPaymentsButton = nullptr;
    QPushButton* FinishButton = nullptr;  // "Finish Banking"
    grid::DataGrid* BankGrid = nullptr;   // "Left Click Required Bank"
    QLabel* StatusLine = nullptr;

    // The run's slip number and chosen bank; 0 while none.
    int SlipNumber = 0;
    int ChosenBank = 0;
    bool banking() const { return SlipNumber != 0; }

    void PrepareClick();
    void SelectBankClick();
    // A bank clicked in the bank grid (its row).
    void BankChosen(int row);
    void BankPaymentsClick();
    void FinishClick();

protected:
    void completeLine(db::Query& line, bool inserting) override;
    void closing() override;

private:
    void setupBanking();
    void showBankingMode(bool on);

    QPalette normalColours_;
};

}  // namespace billing
