/*
 * Ties four command names of the main window to the book windows, each built when its command runs
 * and gone once it is closed.
 */
#include "billing/bookcommands.h"

#include "billing/bankslip.h"
#include "billing/editsuppliers.h"
#include "billing/pracacc32.h"
#include "billing/pracinc32.h"
#include "core/main.h"
#include "platform/ui/modal.h"

namespace billing {

namespace {

template <class Window>
void open(Tmainform& main)
{
    // A local object, so the window's destructor runs as soon as the modal loop ends.
    Window window(&main);
    ui::execModal(window);
}

}  // namespace

void attachBookCommands(Tmainform& main)
{
    // Tables, "Banking.." and "Suppliers"; Accounts, "Expenditure..." and
    // "Miscellaneous Income..." (their rights are checked first).
    main.SetCommandAction(QStringLiteral("Banking1Click"), [&main] { open<TBankslipForm>(main); });
    main.SetCommandAction(QStringLiteral("Suppliers1Click"), [&main] { open<TAdd_Suppliers>(main); });
    main.SetCommandAction(QStringLiteral("Expenditure2Click"), [&main] { open<TPracticeAccounts>(main); });
    main.SetCommandAction(QStringLiteral("Income1Click"), [&main] { open<TPracticeIncome>(main); });
}

}  // namespace billing
