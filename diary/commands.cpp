// Where the diary windows are opened from.

#include "diary/commands.h"

#include "core/common.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "platform/ui/dialogs.h"

#include <QPointer>

namespace diary {

void OpenDiary(Tmainform& main)
{
    // The main window forgets its diary when a posted message from the closing
    // diary arrives; this pointer knows at once.
    static QPointer<TWPDiary> open;
    try {
        if (!open) {
            // No owner: the diary is a window of its own beside the main one.
            open = new TWPDiary;
        }
        main.DiaryWindow = open;
        open->showMaximized();
        open->raise();
        open->activateWindow();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void attachCommands(Tmainform& main)
{
    // The toolbar's "Diary", once the right to it is checked.
    main.SetCommandAction(QStringLiteral("ToolButton9Click"), [&main] { OpenDiary(main); });
}

}  // namespace diary
