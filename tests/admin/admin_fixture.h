#pragma once

// The program's start-up objects with the data administration windows
// attached, logged in on this computer to a practice in a temporary program
// folder, as a user who logged in there would be.

#include "admin/commands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "support/program_folder.h"

class AdminProgram {
public:
    testing::ProgramFolder folder;
    QString practice;

    explicit AdminProgram(const QStringList& seed = {}, const QString& fileName = QStringLiteral("smith.gdb"))
    {
        practice = folder.makePractice(fileName, seed);
        DataModule2 = new TDataModule2;
        mainform = new Tmainform;
        Datamodule3 = new TDatamodule3(*DataModule2);
        Datamodule3->AttachMainWindow();
        admin::attachCommands(*mainform);
        PatientSelected = TreatmentsOpen = InvoicesOpen = PaymentsOpen = GroupInvoicesOpen = false;
        mainform->ActiveServerName = QStringLiteral("LOCAL");
        mainform->UserName = QStringLiteral("SYSDBA");
        mainform->ConnectionString = QStringLiteral("localhost:") + practice;
    }
    ~AdminProgram()
    {
        DataModule2->IBDatabase1.close();
        delete mainform;
        delete Datamodule3;
        delete DataModule2;
    }
    AdminProgram(const AdminProgram&) = delete;
    AdminProgram& operator=(const AdminProgram&) = delete;

    db::Connection& connection() { return DataModule2->IBDatabase1; }

    // Connects as the login does (the connection start runs).
    void logIn()
    {
        db::Connection& c = connection();
        c.setDatabaseName(practice);
        c.setUserName(QStringLiteral("SYSDBA"));
        c.open();
    }

    // The first value of a query on the program's own connection.
    QVariant value(const QString& sql)
    {
        db::Transaction t(connection());
        db::Query q(connection(), &t);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.fieldAt(0).value();
    }
};
