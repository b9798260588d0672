// Where the client windows are opened from.

#include "clients/commands.h"

#include "clients/addclient.h"
#include "core/main.h"

namespace clients {

void attachCommands(Tmainform& main)
{
    // "Add" of the personal page and the side bar's "Add a client".
    main.SetCommandAction(QStringLiteral("ToolButton5Click"), [&main] { AddClient(main); });
}

}  // namespace clients
