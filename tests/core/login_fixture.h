#pragma once

// The start-up objects of the program over a temporary program folder that
// holds the built master database, for the login and practice-file tests.

#include "core/common.h"
#include "core/connection.h"
#include "core/login.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_folder.h"

#include <QComboBox>
#include <QLineEdit>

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

    // Fills in the login window and accepts it.
    static kxtest::ModalDrivers::Driver loginAs(const QString& server, const QString& path, const QString& user,
                                                const QString& password)
    {
        return [=](QDialog& d) {
            auto& login = static_cast<TLog_In&>(d);
            login.ComboBox1->setCurrentText(server);
            login.ComboBox2->setCurrentText(path);
            login.ComboBox3->setCurrentText(practice::TcpIp);
            login.Edit1->setText(user);
            login.Edit2->setText(password);
            login.BitBtn1Click();
        };
    }

    // Logs in through the login window, as the side bar's "Log In" does.
    static void logIn(const QString& server, const QString& path, const QString& user, const QString& password)
    {
        kxtest::ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(server, path, user, password));
        mainform->LogIn1Click();
    }

    // Runs statements on a practice file in one committed transaction.
    static void exec(const QString& path, const QStringList& statements) { testing::ProgramFolder::exec(path, statements); }
};
