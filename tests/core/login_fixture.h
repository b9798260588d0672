#pragma once

// The start-up objects of the program over a temporary program folder that
// holds the built master database, for the login and practice-file tests.

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/settings/settings.h"
#include "support/temp_practice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class LoginFixture {
public:
    testing::SharedTempDir home;  // the server's user can reach practices here

    LoginFixture()
    {
        qputenv("KESTRIX_HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("default"));
        QDir(home.path()).mkpath(QStringLiteral("DATA"));
        QFile::setPermissions(home.filePath(QStringLiteral("DATA")), QFile::Permissions(0x7777));
        QFile::copy(testing::masterDatabasePath(), home.filePath(QStringLiteral("default/kestrixmaster.gdb")));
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
        qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR));
    }

    // A practice file in DATA, copied from the master, with its settings row.
    QString makePractice(const QString& fileName)
    {
        const QString path = home.filePath(QStringLiteral("DATA/") + fileName);
        QFile::copy(testing::masterDatabasePath(), path);
        testing::SharedTempDir::shareFile(path);
        exec(path, {QStringLiteral("insert into config (yearstart, ver) values (current_date, '2.4.0.4')")});
        return path;
    }

    // Runs statements on a practice file in one committed transaction.
    static void exec(const QString& path, const QStringList& statements)
    {
        db::Connection c;
        c.setDatabaseName(path);
        c.setUserName(QStringLiteral("SYSDBA"));
        c.open();
        db::Transaction t(c);
        db::Query q(c, &t);
        for (const QString& sql : statements) {
            q.setSQL(sql);
            q.execSQL();
        }
        t.commit();
    }
};
