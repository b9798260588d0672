// Where the diary windows are opened from.

#include "diary/commands.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "diary/diarynet.h"
#include "diary/messenger.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QPointer>

namespace diary {

namespace {

// The main window forgets its diary when a posted message from the closing
// diary arrives; this pointer knows at once.
QPointer<TWPDiary> theDiary;

}  // namespace

void OpenDiary(Tmainform& main)
{
    try {
        if (!theDiary) {
            // No owner: the diary is a window of its own beside the main one.
            theDiary = new TWPDiary;
        }
        main.DiaryWindow = theDiary;
        theDiary->showMaximized();
        theDiary->raise();
        theDiary->activateWindow();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void AnnounceDiaryChange(int kind, int appointmentId)
{
    if (theDiary)
        theDiary->ChangeMadeElsewhere(DiaryChangeKind(kind), appointmentId);
    else
        DiaryNetwork::SendOnce(DataModule2->IBDatabase1.databaseName(), kind, appointmentId);
}

void attachCommands(Tmainform& main)
{
    TDataModule2::AnnounceDiaryChange = AnnounceDiaryChange;
    TWPDiary::OpenMessenger = [] {
        TfrmMessenger messenger;
        ui::execModal(messenger);
    };
    // The toolbar's "Diary", once the right to it is checked.
    main.SetCommandAction(QStringLiteral("ToolButton9Click"), [&main] { OpenDiary(main); });
    attachListCommands(main);
}

}  // namespace diary
