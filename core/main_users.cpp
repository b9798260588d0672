// The main window's users and rights commands.

#include "core/changepasswords.h"
#include "core/datamod.h"
#include "core/main.h"
#include "core/securityform.h"
#include "core/setsecurity.h"
#include "core/usersecurity.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

// Runs three menu commands, each showing a modal form that is a local variable and so is destroyed
// when the command returns. The password and rights commands test UserName first and, on failure,
// show a message and return before their form is built.
void Tmainform::Addanewuser1Click()
{
    TSecurityForm form(*this, this);
    ui::execModal(form);
}

void Tmainform::Changepasswords1Click()
{
    if (!users::isAdministrator(UserName)) {
        ui::dialogs().warning(QStringLiteral("Sorry, only the SYSDBA can change passwords"));
        return;
    }
    TChangePasswords form(*this, this);
    ui::execModal(form);
}

void Tmainform::setSecurityforUsers1Click()
{
    if (!users::isAdministrator(UserName)) {
        ui::dialogs().warning(QStringLiteral("You do not have access to this option"));
        return;
    }
    // Tested after the administrator check, so a user without rights gets the access message even
    // when the table is missing too.
    if (!users::hasSecurityTable(DataModule2->IBDatabase1)) {
        ui::dialogs().info(QStringLiteral("This feature is unavailable\rPlease contact Torlund for the upgrade script"));
        return;
    }
    Tsetsecurity form({ActiveServerName, UserName, Password}, DataModule2->IBDatabase1, this);
    HelpRouter1->attach(&form, QStringLiteral("Set_User_Security.htm"));
    ui::execModal(form);
}
