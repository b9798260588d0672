// Where the data administration windows are opened from.

#include "admin/commands.h"

#include "admin/datarepair.h"
#include "admin/newupdate.h"
#include "core/main.h"

namespace admin {

void attachCommands(Tmainform& main)
{
    // "Update..." asks first and refuses off the server computer; the
    // version check at connection runs the same command.
    main.RunMetadataUpdate = [] { ::RunMetadataUpdate(); };
    main.SetCommandAction(QStringLiteral("Update1Click"), [&main] { main.Update1Click(); });
    main.SetCommandAction(QStringLiteral("Databaserepairandintegritychecker1Click"), [] { RunDataRepair(); });
}

}  // namespace admin
