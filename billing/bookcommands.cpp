#include "billing/bookcommands.h"

#include "billing/bankslip.h"
#include "core/main.h"
#include "platform/ui/modal.h"

namespace billing {

namespace {

template <class Window>
void open(Tmainform& main)
{
    Window window(&main);
    ui::execModal(window);
}

}  // namespace

void attachBookCommands(Tmainform& main)
{
    // Tables, "Banking..".
    main.SetCommandAction(QStringLiteral("Banking1Click"), [&main] { open<TBankslipForm>(main); });
}

}  // namespace billing
