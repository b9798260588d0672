// The program block: the start-up objects in their order, then the message loop.

#include "admin/banner.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "core/splash.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix Premium"));

    SplashScreen = new TSplashScreen;
    SplashScreen->show();
    SplashScreen->repaint();
    QApplication::processEvents();

    DataModule2 = new TDataModule2;
    mainform = new Tmainform;
    Datamodule3 = new TDatamodule3(*DataModule2);
    Datamodule3->AttachMainWindow();
    frmBanner = new TfrmBanner;

    SplashScreen->hide();
    mainform->show();

    const int result = app.exec();
    delete frmBanner;
    // Closing the connection commits what is still open, before the data
    // modules go.
    delete mainform;
    delete Datamodule3;
    delete DataModule2;
    return result;
}
