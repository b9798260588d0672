// The program block: the start-up objects in their order, then the message loop.

#include "accounts/commands.h"
#include "admin/banner.h"
#include "admin/commands.h"
#include "billing/commands.h"
#include "clients/commands.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "core/splash.h"
#include "diary/commands.h"
#include "letters/commands.h"
#include "platform/db/connection.h"
#include "platform/ui/locale.h"
#include "platform/ui/sessionend.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The engine's backup jobs run inside this process for a practice on
    // this computer (its restores in a helper process of their own). Should
    // the engine ask anything on the console, a window program has no
    // console to answer from: the question must end the job, not wait.
    if (!std::freopen("/dev/null", "r", stdin))
        qWarning("the console input could not be closed");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix Premium"));
    ui::useRegionalLocale();
    // A logout or `kill` ends the program in its own order; the database
    // engine would otherwise take the signals, cut the practice off and
    // leave the program running without it.
    ui::SessionEndSignals& sessionEnd = ui::SessionEndSignals::install();
    db::handleEngineSignalsWith(&ui::SessionEndSignals::raise);

    SplashScreen = new TSplashScreen;
    SplashScreen->show();
    SplashScreen->repaint();
    QApplication::processEvents();

    DataModule2 = new TDataModule2;
    mainform = new Tmainform;
    Datamodule3 = new TDatamodule3(*DataModule2);
    Datamodule3->AttachMainWindow();
    // Each subsystem attaches its windows to the main window and to the
    // windows that open them.
    clients::attachCommands(*mainform);
    billing::attachCommands(*mainform);
    admin::attachCommands(*mainform);
    diary::attachCommands(*mainform);
    letters::attachCommands(*mainform);
    accounts::attachCommands(*mainform);
    frmBanner = new TfrmBanner;

    SplashScreen->hide();
    mainform->show();

    QObject::connect(&sessionEnd, &ui::SessionEndSignals::requested, mainform, &Tmainform::SessionEndRequested);
    const int result = app.exec();
    if (mainform->SessionEnding())
        mainform->EndSession();
    delete frmBanner;
    // The main window closes the practice when it closes; should the loop
    // end another way, the practice is closed here before its windows go.
    try {
        DataModule2->IBDatabase1.close();
    } catch (const std::exception& e) {
        qWarning("closing the practice failed: %s", e.what());
    }
    delete mainform;
    delete Datamodule3;
    delete DataModule2;
    return result;
}
