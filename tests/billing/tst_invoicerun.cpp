// The invoice runs without their windows: what the private and group runs
// make and stamp over a period, how far "Delete Invoices" reaches, stale
// selections and two stations, the run's printing, progress and stop, the
// individual group invoices and the contracts' monthly invoices.

#include "billing/contractbilling.h"
#include "billing/invoicerun.h"
#include "run_practice.h"
#include "support/scripted_dialogs.h"

#include <QtTest>

using billing::InvoiceRun;
using billing::RunAccount;
using billing::RunKind;
using billing::RunOutcome;
using billing::RunSettings;

namespace {

RunSettings march(int comment = 0)
{
    RunSettings settings;
    settings.from = RunPractice::march(1);
    settings.to = RunPractice::march(31);
    settings.runDate = QDate(2025, 4, 1);
    settings.comment = comment;
    return settings;
}

// The run's selection over a period, as the run window walks it.
std::vector<RunAccount> select(db::Connection& connection, RunKind kind, const RunSettings& settings)
{
    db::Transaction transaction(connection);
    db::Query selection(connection, &transaction);
    selection.setSQL(InvoiceRun::selectionSql(kind));
    selection.setParam(u"date1"_s, settings.from);
    selection.setParam(u"date2"_s, settings.to);
    selection.open();
    std::vector<RunAccount> accounts;
    selection.forEachRow([&](const db::RowRef& row) {
        accounts.push_back(InvoiceRun::accountOf(kind, row));
        return true;
    });
    transaction.commit();
    return accounts;
}

QString text(const RunAccount& a)
{
    return u"%1:%2"_s.arg(a.account).arg(a.health ? u"health"_s : u"private"_s);
}

}  // namespace

class tst_InvoiceRun : public QObject {
    Q_OBJECT

private slots:
    // Each run makes one invoice per account (and payer kind) of the
    // period, stamped with exactly that account's lines of the kind.
    void runsMakeTheRightInvoices()
    {
        RunPractice p;
        const QVariant comment = p.returning(u"insert into INVCOM (LINE, DESCRIP) values ('Thanks', 'Thank you') "
                                             "returning INVCOMNUM"_s);
        p.commit();

        const std::vector<RunAccount> clients = select(p.conn(), RunKind::Private, march());
        QStringList selected;
        for (const RunAccount& a : clients)
            selected << text(a);
        // Ordered by health company (none first), then surname; no group or contract lines.
        QCOMPARE(selected, (QStringList{u"%1:private"_s.arg(p.ann), u"%1:private"_s.arg(p.ben),
                                        u"%1:health"_s.arg(p.ben)}));

        InvoiceRun run(p.conn(), RunKind::Private);
        const RunOutcome outcome = run.run(clients, march(comment.toInt()));
        QCOMPARE(outcome.created.size(), 3);
        QCOMPARE(outcome.nothingToInvoice + outcome.failed, 0);
        QCOMPARE(outcome.stop, RunOutcome::Stop::None);

        const std::vector<RunAccount> groups = select(p.conn(), RunKind::Group, march());
        QCOMPARE(int(groups.size()), 1);
        InvoiceRun groupRun(p.conn(), RunKind::Group);
        QCOMPARE(groupRun.run(groups, march()).created.size(), 1);

        QCOMPARE(p.invoices(), (QStringList{u"%1:0:0:0:2025-04-01:80.00"_s.arg(p.ann),
                                            u"%1:0:0:0:2025-04-01:35.00"_s.arg(p.ben),
                                            u"%1:1:0:0:2025-04-01:55.00"_s.arg(p.ben),
                                            u"%1:0:1:0:2025-04-01:60.00"_s.arg(p.group)}));
        QCOMPARE(p.count(u"select count(*) from INVOICE where INVCOMNUM = :C"_s, {{u"C"_s, comment}}), 3);
        // April's lines and the contract line stay uninvoiced.
        QCOMPARE(p.column(u"select DAT_ from PATTREAT where INVNUMBER is null order by DAT_, TREATNUM"_s),
                 (QVariantList{RunPractice::march(7), RunPractice::april(1), RunPractice::april(2),
                               RunPractice::april(8)}));
        // Nothing is left for the period.
        QVERIFY(select(p.conn(), RunKind::Private, march()).empty());
        QVERIFY(select(p.conn(), RunKind::Group, march()).empty());
    }

    // A contract line is never billed by the private run, even when its
    // client is selected for private lines.
    void contractLinesStayOutOfPrivateInvoices()
    {
        RunPractice p;
        p.treat(p.eve, RunPractice::march(9), 30.0);
        p.commit();
        InvoiceRun run(p.conn(), RunKind::Private);
        const std::optional<int> invoice = run.createInvoice({p.eve, false, {}}, march());
        QVERIFY(invoice);
        QCOMPARE(p.count(u"select count(*) from PATTREAT where INVNUMBER = :I"_s, {{u"I"_s, *invoice}}), 1);
        QCOMPARE(p.count(u"select count(*) from PATTREAT where ACCNUMBER = :A and ISCONTRACTTREAT = '1' and INVNUMBER is "
                         "null"_s,
                         {{u"A"_s, p.eve}}),
                 1);
    }

    // A selection gone stale (lines invoiced meanwhile, a client removed)
    // makes no empty invoice; the number drawn stays used.
    void staleSelectionMakesNoEmptyInvoice()
    {
        RunPractice p;
        const std::vector<RunAccount> clients = select(p.conn(), RunKind::Private, march());
        p.invoiceClient(p.ann);
        p.exec(u"delete from PATPER where ACCNUMBER = :A"_s, {{u"A"_s, p.ben}});
        p.commit();
        const qint64 invoicesBefore = p.count(u"select count(*) from INVOICE"_s);
        const qint64 numberBefore = p.generator(u"INVOICE_NUM"_s);

        InvoiceRun run(p.conn(), RunKind::Private);
        const RunOutcome outcome = run.run(clients, march());
        QVERIFY(outcome.created.isEmpty());
        QCOMPARE(outcome.nothingToInvoice, 3);
        QCOMPARE(outcome.handled, 3);
        QCOMPARE(p.count(u"select count(*) from INVOICE"_s), invoicesBefore);
        QCOMPARE(p.generator(u"INVOICE_NUM"_s), numberBefore + 3);

        // The same for a group whose lines went meanwhile.
        p.exec(u"delete from GROUP_"_s);
        p.commit();
        InvoiceRun groupRun(p.conn(), RunKind::Group);
        QVERIFY(!groupRun.createInvoice({p.group, false, {}}, march()));
        QCOMPARE(p.count(u"select count(*) from INVOICE"_s), invoicesBefore);
    }

    // Two stations run the same period: a line being invoiced at the other
    // station is refused at once, one already invoiced there is left; no
    // line is invoiced twice.
    void twoStationsNeverInvoiceALineTwice()
    {
        RunPractice p;
        db::Connection other;
        other.setDatabaseName(p.conn().databaseName());
        other.setUserName(u"SYSDBA"_s);
        other.open();
        InvoiceRun here(p.conn(), RunKind::Private);
        InvoiceRun there(other, RunKind::Private);

        // The other station has stamped Ann's lines and not yet committed.
        there.transaction.start();
        db::Query stamp(other, &there.transaction);
        stamp.setSQL(u"update PATTREAT set INVNUMBER = -1 where ACCNUMBER = :A and INVNUMBER is null"_s);
        stamp.setParam(u"A"_s, p.ann);
        stamp.execSQL();
        try {
            here.createInvoice({p.ann, false, {}}, march());
            QFAIL("the line being invoiced at the other station was taken");
        } catch (const db::Error& e) {
            QVERIFY(e.isLockConflict());
        }
        there.transaction.rollback();

        // The other station made Ann's invoice first.
        QVERIFY(there.createInvoice({p.ann, false, {}}, march()));
        QVERIFY(!here.createInvoice({p.ann, false, {}}, march()));
        QCOMPARE(p.count(u"select count(*) from INVOICE where ACCNUMBER = :A"_s, {{u"A"_s, p.ann}}), 1);
    }

    // "Delete Invoices" takes back the kind's invoices of the day, whoever
    // made them; contract invoices, other days and invoices with payments
    // stay (named).
    void deleteIsScopedToTheRunsKindAndDay()
    {
        RunPractice p;
        InvoiceRun run(p.conn(), RunKind::Private);
        InvoiceRun groupRun(p.conn(), RunKind::Group);
        run.run(select(p.conn(), RunKind::Private, march()), march());
        groupRun.run(select(p.conn(), RunKind::Group, march()), march());
        const int ann = p.value(u"select INVNUMBER from INVOICE where ACCNUMBER = :A"_s, {{u"A"_s, p.ann}}).toInt();
        p.call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, p.ann}, {u"AMOUNT"_s, 10.0}, {u"INVNUMBER"_s, ann}, {u"PAYOVER"_s, 0}});
        p.exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISCONTRACTINV, CONTRACTAMOUNT) values "
               "(9001, :C, '2025-04-01', '1', 100)"_s,
               {{u"C"_s, p.contract}});
        p.exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_) values (9002, :A, '2025-04-02')"_s, {{u"A"_s, p.ann}});
        p.commit();

        const InvoiceRun::Removed removed = run.deleteInvoices(QDate(2025, 4, 1));
        QCOMPARE(removed.count, 2);
        QCOMPARE(removed.keptWithPayments, QList<int>{ann});
        QCOMPARE(p.column(u"select INVNUMBER from INVOICE where ISGROUPINV = '0' order by INVNUMBER"_s),
                 (QVariantList{ann, 9001, 9002}));
        // Ben's lines are uninvoiced again; the group's are not.
        QCOMPARE(p.count(u"select count(*) from PATTREAT where ACCNUMBER = :B and INVNUMBER is null and DAT_ < "
                         "'2025-04-01'"_s,
                         {{u"B"_s, p.ben}}),
                 2);
        QCOMPARE(groupRun.deleteInvoices(QDate(2025, 4, 1)).count, 1);
        QCOMPARE(p.count(u"select count(*) from INVOICE where ISGROUPINV = '1'"_s), 0);
    }

    // The run prints each invoice as it is made, tells its progress, stops
    // when asked, and stops where the printer fails with what was made kept.
    void printingProgressAndStop()
    {
        RunPractice p;
        const std::vector<RunAccount> clients = select(p.conn(), RunKind::Private, march());
        InvoiceRun run(p.conn(), RunKind::Private);
        QList<int> printed;
        QList<int> progress;
        run.print = [&](int invoice, const RunAccount&) {
            printed << invoice;
            return printed.size() < 2;  // the printer fails on the second
        };
        run.progress = [&](int done, int total) {
            QCOMPARE(total, 3);
            progress << done;
        };
        RunOutcome outcome = run.run(clients, march());
        QCOMPARE(outcome.stop, RunOutcome::Stop::PrintingFailed);
        QCOMPARE(outcome.created, printed);
        QCOMPARE(outcome.stoppedAt.account, p.ben);
        QCOMPARE(progress, QList<int>{1});
        QCOMPARE(p.count(u"select count(*) from INVOICE"_s), 2);

        // Taken back, and run again: cancelled after the first invoice.
        QCOMPARE(run.deleteInvoices(march().runDate).count, 2);
        run.print = nullptr;
        run.progress = [&](int, int) { run.requestStop(); };
        outcome = run.run(select(p.conn(), RunKind::Private, march()), march());
        QCOMPARE(outcome.stop, RunOutcome::Stop::Cancelled);
        QCOMPARE(outcome.created.size(), 1);
        QCOMPARE(int(select(p.conn(), RunKind::Private, march()).size()), 2);
    }

    // A row the database refuses is told and skipped; the run goes on.
    void aRefusedRowIsSkipped()
    {
        RunPractice p;
        p.exec(u"create exception REFUSED 'Refused by the test'"_s);
        p.commit();
        p.exec(u"create trigger REFUSE_ANN for INVOICE before insert as begin if (new.ACCNUMBER = %1) then "
               "exception REFUSED; end"_s.arg(p.ann));
        p.commit();
        InvoiceRun run(p.conn(), RunKind::Private);
        QStringList failures;
        run.failed = [&](const RunAccount& a, const QString& error) { failures << text(a) + u" "_s + error; };
        const RunOutcome outcome = run.run(select(p.conn(), RunKind::Private, march()), march());
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(outcome.created.size(), 2);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(u"%1:private"_s.arg(p.ann)), qPrintable(failures.first()));
        QVERIFY(failures.first().contains(u"Refused by the test"_s));
        QCOMPARE(p.count(u"select count(*) from PATTREAT where ACCNUMBER = :A and INVNUMBER is not null"_s,
                         {{u"A"_s, p.ann}}),
                 0);
    }

    // Individual group invoicing: one group invoice per member, holding that
    // member's lines up to the date; a member with nothing left makes none.
    void memberInvoices()
    {
        RunPractice p;
        billing::MemberInvoicing invoicing(p.conn());
        const std::optional<billing::MemberInvoicing::Invoiced> cat =
            invoicing.createInvoice(p.group, p.cat, RunPractice::march(31));
        QVERIFY(cat);
        QCOMPARE(cat->total, Money::fromPennies(4000));
        const std::optional<billing::MemberInvoicing::Invoiced> dan =
            invoicing.createInvoice(p.group, p.dan, RunPractice::march(31));
        QVERIFY(dan);
        QCOMPARE(dan->total, Money::fromPennies(2000));
        QVERIFY(!invoicing.createInvoice(p.group, p.dan, RunPractice::march(31)));
        QCOMPARE(p.column(u"select distinct p.SURNAME from PATTREAT t join PATPER p on p.ACCNUMBER = t.ACCNUMBER "
                          "where t.INVNUMBER = :I"_s,
                          {{u"I"_s, cat->invoice}}),
                 QVariantList{u"Cole"_s});
        QCOMPARE(p.count(u"select count(*) from INVOICE where ACCNUMBER = :G and ISGROUPINV = '1' and DAT_ = "
                         "current_date"_s,
                         {{u"G"_s, p.group}}),
                 2);
    }

    // "Invoice And Print All": an invoice counts once committed; a contract
    // the database refuses is told and skipped, and the count and value are
    // those of the invoices made.
    void contractsMonthlyInvoices()
    {
        RunPractice p;
        const int other = p.returning(u"insert into CONTRACTS (NAME, MONTHLYAMOUNT, INCLUDEINBILLING) values "
                                      "('Works Clinic', 300, '1') returning CONTRACTNUM"_s)
                              .toInt();
        const int refused = p.returning(u"insert into CONTRACTS (NAME, MONTHLYAMOUNT, INCLUDEINBILLING) values "
                                        "('Refused Ltd', 50, '1') returning CONTRACTNUM"_s)
                                .toInt();
        p.exec(u"create exception REFUSED 'Refused by the test'"_s);
        p.commit();
        p.exec(u"create trigger REFUSE_CONTRACT for INVOICE before insert as begin if (new.ACCNUMBER = %1) then "
               "exception REFUSED; end"_s.arg(refused));
        p.commit();

        billing::ContractBilling billing(p.conn());
        QStringList failed, printed;
        billing.failed = [&](const billing::ContractToBill& c, const QString&) { failed << c.name; };
        billing.print = [&](int, const billing::ContractToBill& c) { printed << c.name; };
        const billing::ContractBilling::Outcome outcome = billing.invoiceAll(
            {{p.contract, u"County Council"_s, Money::fromDouble(1250.5), true},
             {refused, u"Refused Ltd"_s, Money::fromPennies(5000), true},
             {other, u"Works Clinic"_s, Money::fromPennies(30000), true},
             {other, u"Not billed"_s, Money::fromPennies(100), false}});
        QCOMPARE(outcome.count, 2);
        QCOMPARE(outcome.value, Money::fromDouble(1550.5));
        QCOMPARE(failed, QStringList{u"Refused Ltd"_s});
        QCOMPARE(printed, (QStringList{u"County Council"_s, u"Works Clinic"_s}));
        QCOMPARE(outcome.invoices.size(), 2);
        QVERIFY(outcome.invoices[1] > outcome.invoices[0]);
        QCOMPARE(p.column(u"select ACCNUMBER || ':' || ISCONTRACTINV || ':' || cast(CONTRACTAMOUNT as numeric(10,2)) from INVOICE where "
                          "DAT_ = current_date order by INVNUMBER"_s),
                 (QVariantList{u"%1:1:1250.50"_s.arg(p.contract), u"%1:1:300.00"_s.arg(other)}));
        QVERIFY(billing.invoiceAll({}).count == 0);
    }
};

QTEST_GUILESS_MAIN(tst_InvoiceRun)
#include "tst_invoicerun.moc"
