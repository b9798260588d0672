/*
 * Builds the program's global objects over a temporary practice database and takes them down
 * again. The settings row and seed are written first, then the globals are created, and last the
 * program's own connection is opened on the file. Because the globals are shared by the whole
 * process, only one instance may live at a time. Tests reach the data through the practice's
 * connection, while the program uses IBDatabase1.
 */
#include "support/program_practice.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/query.h"

namespace testing {

ProgramPractice::ProgramPractice(const QStringList& seed)
{
    practice.exec(QStringLiteral("insert into config (yearstart, ver) values (current_date, '2.4.0.4')"));
    for (const QString& sql : seed)
        practice.exec(sql);
    DataModule2 = new TDataModule2;
    mainform = new Tmainform;
    // Datamodule3 is handed a reference to DataModule2, which therefore has to be created before
    // it and deleted after it.
    Datamodule3 = new TDatamodule3(*DataModule2);
    Datamodule3->AttachMainWindow();
    // These flags are globals too, so values left by an earlier test would otherwise carry over.
    PatientSelected = TreatmentsOpen = InvoicesOpen = PaymentsOpen = GroupInvoicesOpen = false;
    mainform->ActiveServerName = QStringLiteral("LOCAL");
    db::Connection& c = DataModule2->IBDatabase1;
    c.setDatabaseName(practice.path());
    c.setUserName(QStringLiteral("SYSDBA"));
    c.open();
}

ProgramPractice::~ProgramPractice()
{
    DataModule2->IBDatabase1.close();
    delete mainform;
    delete Datamodule3;
    delete DataModule2;
}

QVariant ProgramPractice::value(const QString& sql, const QVariantMap& params)
{
    return valueOf(practice.connection(), sql, params);
}

// Binds each map entry by its key as the parameter name. The commit is needed because the program
// reads through another connection, which cannot see uncommitted rows.
void ProgramPractice::exec(const QString& sql, const QVariantMap& params)
{
    db::Query q(practice.connection(), &practice.transaction());
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execSQL();
    practice.transaction().commit();
}

// No two rows share a number, so a value taken from the wrong register shows up in a comparison.
QStringList oneRowInEachRegister()
{
    return {QStringLiteral("insert into gp (docnumber, surname) values (11, 'Hart')"),
            QStringLiteral("insert into cons (consnumber, surname) values (12, 'Moss')"),
            QStringLiteral("insert into healthco (comnumber, name) values (21, 'Bupa')"),
            QStringLiteral("insert into referral (refnum, name) values (31, 'Dr Patel')"),
            QStringLiteral("insert into group_ (accnumber, name) values (41, 'Rovers')"),
            QStringLiteral("insert into contracts (contractnum, name) values (51, 'Council')"),
            QStringLiteral("insert into physio (phynumber, first, surname) values (61, 'Ada', 'Lane')"),
            QStringLiteral("insert into physio (phynumber, first, surname) values (62, 'Tom', 'Reed')")};
}

void ProgramPractice::makeCurrent(int account)
{
    db::Query& client = DataModule2->Patient_search;
    // The query is closed and reopened so that it runs with the new account; the window is
    // refreshed only once the new row has been fetched.
    client.close();
    client.setParam(QStringLiteral("account"), account);
    client.open();
    mainform->ShowSelectedPatient();
}

}  // namespace testing
