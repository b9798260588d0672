#pragma once

// The start-up objects of the program over a temporary program folder that
// holds the built master database, for the login and practice-file tests.

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/settings/settings.h"
#include "support/program_folder.h"

class LoginFixture {
public:
    testing::ProgramFolder home;  // the server's user can reach practices here

    LoginFixture()
    {
        DataModule2 = new TDataModule2;
        mainform = new Tmainform;
        Datamodule3 = new TDatamodule3(*DataModule2);
        Datamodule3->AttachMainWindow();
    }
    ~LoginFixture()
    {
        DataModule2->IBDatabase1.close();
        delete mainform;
        delete Datamodule3;
        delete DataModule2;
    }

    // A practice file in DATA, copied from the master, with its settings row.
    QString makePractice(const QString& fileName) { return home.makePractice(fileName); }

    // Runs statements on a practice file in one committed transaction.
    static void exec(const QString& path, const QStringList& statements) { testing::ProgramFolder::exec(path, statements); }
};
