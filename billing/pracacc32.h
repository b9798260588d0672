#pragma once

#include "billing/accountbook.h"
#include "platform/settings/settings.h"

class QCheckBox;

namespace billing {

// What the practice spends, against its suppliers.
const AccountBookSetup& ExpenditureBook();

// "Kestrix expenditure accounts": the suppliers and their expenditure
// lines, with an edit lock against changing what is booked already.
class TPracticeAccounts : public TAccountBook {
    Q_OBJECT

public:
    explicit TPracticeAccounts(QWidget* parent = nullptr);

    QCheckBox* EditLock = nullptr;

    // Ticking or clearing "Edit lock", kept for the user at once.
    void EditLockClick(bool locked);

protected:
    void completeAccount(db::Query& account, bool inserting) override;
    void completeLine(db::Query& line, bool inserting) override;
    bool mayEdit() override;

private:
    void readEditLock();

    settings::UserSettings settings_;
};

}  // namespace billing
