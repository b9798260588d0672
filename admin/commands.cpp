// Where the data administration windows are opened from.

#include "admin/commands.h"

#include "admin/backup.h"
#include "admin/backupscheduler.h"
#include "admin/databaseverify.h"
#include "admin/datapump.h"
#include "admin/datarepair.h"
#include "admin/invaliddates.h"
#include "admin/kestrixunzipper.h"
#include "admin/newupdate.h"
#include "admin/parloweimport.h"
#include "admin/restore.h"
#include "admin/restorewizard.h"
#include "admin/sqlwindow.h"
#include "core/main.h"

namespace admin {

void attachCommands(Tmainform& main)
{
    // "Update..." asks first and refuses off the server computer; the
    // version check at connection runs the same command.
    main.RunMetadataUpdate = [] { ::RunMetadataUpdate(); };
    main.SetCommandAction(QStringLiteral("Update1Click"), [&main] { main.Update1Click(); });
    main.SetCommandAction(QStringLiteral("Databaserepairandintegritychecker1Click"), [] { RunDataRepair(); });

    // The backup window from the menu, the toolbar and the start-up and
    // shut-down checks; the schedule from the menu and the first activation.
    main.RunBackup = [] { ::RunBackup(); };
    main.RunBackupScheduler = [] { ::RunBackupScheduler(); };
    main.SetCommandAction(QStringLiteral("BackupcurrentPractice1Click"), [] { ::RunBackup(); });
    main.SetCommandAction(QStringLiteral("BackupToolButtonClick"), [] { ::RunBackup(); });
    main.SetCommandAction(QStringLiteral("BackupScheduler1Click"), [] { ::RunBackupScheduler(); });

    // The plain restore from the menu, the restore wizard from the toolbar.
    main.SetCommandAction(QStringLiteral("Restorecurrentpractice1Click"), [] { RunRestore(); });
    main.SetCommandAction(QStringLiteral("DoRestoreClick"), [] { RunRestoreWizard(); });

    // The database tools.
    main.SetCommandAction(QStringLiteral("DatabaseInofrmation1Click"), [] { RunDatabaseVerify(); });
    main.SetCommandAction(QStringLiteral("VerifyDatabase1Click"), [] { RunInvalidDateFix(); });
    main.SetCommandAction(QStringLiteral("SQLWindow1Click"), [] { RunSQLWindow(); });

    // The previous version's backup unpacked, then its tables pumped in.
    main.SetCommandAction(QStringLiteral("UnzipKestrix36Backup1Click"), [] { RunKestrixUnzipper(); });
    main.SetCommandAction(QStringLiteral("ImportKestrix36data1Click"), [] { RunDataPump(); });

    // The other practice program's practice into a new practice.
    main.SetCommandAction(QStringLiteral("ImportParloweData1Click"), [] { RunParloweImport(); });
}

}  // namespace admin
