// Getting paid: one practice of accounts (private, health company, group and
// a contract whose number is also a client's; paid, part-paid, written off,
// with VAT) read by the reminders, the three aged debtors reports, the
// statement and the balance notice, which agree to the penny; the refusals;
// the documents each kind of invoice goes to; a reminder's comment recorded
// only once its letter went.

#include "billing/agedhealthdebtorsrep.h"
#include "billing/ageddebtorsrep.h"
#include "billing/groupageddebtorsrep.h"
#include "billing/patbalance.h"
#include "billing/patient_statement.h"
#include "billing/qrinvoice.h"
#include "billing/reminders.h"
#include "billing/repselectableinvoices.h"
#include "billing/reprintinvoices.h"
#include "database/practice_sql.h"
#include "platform/report/output.h"
#include "support/scripted_dialogs.h"

#include <QLabel>
#include <QLocale>
#include <QtTest>

using billing::InvoiceKind;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Ann (account 1, private) owes on 101 (45 days, VAT, part paid), 102 (75
// days) and 105 (10 days); 103 is written off, 104 paid; she has 12.25 of
// credit. Ben (2) owes his health company's invoice 201 (95 days, VAT, part
// paid). The group Back Class (4) owes 301 (40 days, part paid); 302 is
// written off. Contract 1, County Council, shares Ann's number: its invoice
// 401 asks 1,250.50 (part paid 250.50) whatever its line says, and a
// payment on it holds 100 of over-payment. Ann is also treated under the
// contract.
class Accounts : public PracticeSql {
public:
    Accounts()
    {
        for (const QString& sql : {
                 u"insert into CONFIG (PRACNAME, PRACADD1, PRACPCODE, TEL1, INVOICEPREFIX, INVHEADERP, EDITSIZE, "
                 "FOOTER, VER) values ('Riverside Physiotherapy', '1 Mill Lane', 'BA1 1AA', '01225 100200', 'RP-', "
                 "'1', 40, 'Cheques payable to Riverside', '2.4.0.4')"_s,
                 u"insert into HEALTHCO (COMNUMBER, NAME, ADD1, POSTCODE, TEL1, PROVIDER) values "
                 "(1, 'Acme Health', '5 Market St', 'BS1 2CD', '0117 400', 'PV-77')"_s,
                 u"insert into PATPER (ACCNUMBER, TITLE, FIRST, SURNAME, ADD1, ADD2, ADD3, POSTCODE, TEL1, CONTRACTNUM) "
                 "values (1, 'Ms', 'Ann', 'Ash', 'Ann House', '', '  ', 'BA2 3EF', '01225 111', 1)"_s,
                 u"insert into PATPER (ACCNUMBER, TITLE, FIRST, SURNAME, ADD1, POSTCODE, COMNUMBER, HEALTHNUM) "
                 "values (2, 'Mr', 'Ben', 'Birch', 'Ben House', 'BA2 4GH', 1, 'M-5')"_s,
                 u"insert into PATPER (ACCNUMBER, FIRST, SURNAME, GROUPACCNU) values (3, 'Cat', 'Cole', 4)"_s,
                 u"insert into GROUP_ (ACCNUMBER, NAME, ADD1, TEL1) values (4, 'Back Class', '9 Hall Road', '01225 444')"_s,
                 u"insert into CONTRACTS (CONTRACTNUM, NAME, ADD1, POSTCODE) values (1, 'County Council', 'Guildhall', "
                 "'BA1 5AW')"_s,
             })
            exec(sql);
        invoice(101, 1, 45, u"PARTPAID = 20.5"_s);
        line(1, 101, 40, 6);
        line(1, 101, 30);
        invoice(102, 1, 75);
        line(1, 102, 50);
        invoice(103, 1, 100, u"WRITTENOFF = '1'"_s);
        line(1, 103, 60);
        invoice(104, 1, 120, u"DATEPAID = current_date - 110, PARTPAID = 45"_s);
        line(1, 104, 45);
        invoice(105, 1, 10);
        line(1, 105, 25);
        invoice(201, 2, 95, u"ISHEALTHINV = '1', PARTPAID = 10"_s);
        line(2, 201, 80, 16, u"ISHEALTHTREAT"_s);
        invoice(301, 4, 40, u"ISGROUPINV = '1', PARTPAID = 15"_s);
        line(3, 301, 20, 0, u"ISGROUPTREAT"_s);
        line(3, 301, 20, 0, u"ISGROUPTREAT"_s);
        invoice(302, 4, 70, u"ISGROUPINV = '1', WRITTENOFF = '1'"_s);
        line(3, 302, 30, 0, u"ISGROUPTREAT"_s);
        invoice(401, 1, 50, u"ISCONTRACTINV = '1', CONTRACTAMOUNT = 1250.5, PARTPAID = 250.5"_s);
        line(1, 401, 35, 0, u"ISCONTRACTTREAT"_s);
        exec(u"insert into PAYMENT (PAYNUMBER, ACCNUMBER, PAYDATE, PAYAMOUNT, PAYOVER) values "
             "(1, 1, current_date - 5, 0, 12.25)"_s);
        exec(u"insert into PAYMENT (PAYNUMBER, ACCNUMBER, INVNUMBER, PAYDATE, PAYAMOUNT, PAYOVER) values "
             "(2, 1, 401, current_date - 20, 250.5, 100)"_s);
        exec(u"execute procedure RESETGENS"_s);
        commit();
    }

    void invoice(int number, int account, int daysAgo, const QString& more = {})
    {
        exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_) values (:N, :A, current_date - %1)"_s.arg(daysAgo),
             {{u"N"_s, number}, {u"A"_s, account}});
        if (!more.isEmpty())
            exec(u"update INVOICE set %1 where INVNUMBER = :N"_s.arg(more), {{u"N"_s, number}});
    }

    void line(int account, int invoice, double charge, double vat = 0, const QString& flag = {})
    {
        exec(u"insert into PATTREAT (ACCNUMBER, INVNUMBER, DAT_, LINE, CHARGE, VAT) values "
             "(:A, :I, current_date - 130, 'Treatment', :C, :V)"_s,
             {{u"A"_s, account}, {u"I"_s, invoice}, {u"C"_s, charge}, {u"V"_s, vat}});
        if (!flag.isEmpty())
            exec(u"update PATTREAT set %1 = '1' where TREATNUM = (select max(TREATNUM) from PATTREAT)"_s.arg(flag));
    }

    // Runs a change at "another station" and commits it.
    void elsewhere(const QString& sql)
    {
        exec(sql);
        commit();
    }

    Money balance(int account)
    {
        return Money::fromVariant(call(u"PATBALANCE"_s, {{u"ACCOUNT"_s, account}}).value(u"BALANCE1"_s));
    }
};

Money pounds(double amount)
{
    return Money::fromDouble(amount);
}

// Each invoice of the reminders' list over every age and what it says is
// owed, by number.
std::map<int, Money> remindedOwed(Accounts& p)
{
    db::Transaction transaction(p.conn());
    db::Query list(p.conn(), &transaction);
    list.setSQL(billing::reminderListSql());
    list.setParam(u"older"_s, 1000);
    list.setParam(u"newer"_s, 0);
    transaction.start();
    list.open();
    std::map<int, Money> owed;
    for (list.first(); !list.eof(); list.next())
        owed[int(list.field(u"INVNUMBER"_s).asInteger())] =
            Money::fromVariant(list.field(u"AMOUNT"_s).value()) - Money::fromVariant(list.field(u"PARTPAID"_s).value());
    transaction.commit();
    return owed;
}

// What an aged debtors report listed, by invoice number.
std::map<int, billing::AgedDebtorsReport::Listed> listed(const billing::AgedDebtorsReport& report)
{
    std::map<int, billing::AgedDebtorsReport::Listed> invoices;
    for (const billing::AgedDebtorsReport::Listed& line : report.listed())
        invoices[line.invoice] = line;
    return invoices;
}

bool hasText(const report::Document& document, const QString& text)
{
    return document.allTexts().contains(text);
}

}  // namespace

class tst_GettingPaid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // The same amounts owed wherever they are read: the reminders, the three
    // debtors reports (by age), the statement's balance and the balance
    // notice's, which is the database's own.
    void everyReadingAgreesToThePenny()
    {
        Accounts p;
        const std::map<int, Money> reminded = remindedOwed(p);
        const std::map<int, Money> expected = {{101, pounds(55.5)}, {102, pounds(50)},  {105, pounds(25)},
                                               {201, pounds(86)},   {301, pounds(25)},  {401, pounds(1000)}};
        QCOMPARE(reminded, expected);

        TAgedDebts privateReport(p.conn());
        const report::Document privateDocument = privateReport.Prepare();
        const std::map<int, billing::AgedDebtorsReport::Listed> privates = listed(privateReport);
        QCOMPARE(privates.size(), size_t(2));  // 105 is too young; 103, 104 and the contract's are not owed here
        QCOMPARE(privates.at(101).band, 0);
        QCOMPARE(privates.at(101).owed, reminded.at(101));
        QCOMPARE(privates.at(102).band, 1);
        QCOMPARE(privates.at(102).owed, reminded.at(102));
        QVERIFY2(hasText(privateDocument, u"Total outstanding: £105.50"_s), qPrintable(privateDocument.toText()));
        QVERIFY(hasText(privateDocument, u"1 Ms Ann Ash 01225 111"_s));

        TAgedhealthDebts healthReport(p.conn());
        const report::Document healthDocument = healthReport.Prepare();
        const std::map<int, billing::AgedDebtorsReport::Listed> health = listed(healthReport);
        QCOMPARE(health.size(), size_t(1));
        QCOMPARE(health.at(201).band, 2);
        QCOMPARE(health.at(201).owed, reminded.at(201));
        QVERIFY(hasText(healthDocument, u"Acme Health"_s));
        QVERIFY(hasText(healthDocument, u"Total outstanding: £86.00"_s));

        // The group report leaves the written-off invoice out and subtracts
        // what was paid in part, as the others do.
        TgroupAgedDebts groupReport(p.conn());
        const report::Document groupDocument = groupReport.Prepare();
        const std::map<int, billing::AgedDebtorsReport::Listed> groups = listed(groupReport);
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups.at(301).owed, reminded.at(301));
        QVERIFY2(hasText(groupDocument, u"Total: £25.00"_s), qPrintable(groupDocument.toText()));

        // Ann's balance: her credit less what she owes on 101, 102 and 105;
        // the contract's invoice and its over-payment are not hers.
        const Money annBalance = pounds(12.25) - reminded.at(101) - reminded.at(102) - reminded.at(105);
        QCOMPARE(annBalance, pounds(-118.25));
        QCOMPARE(p.balance(1), annBalance);
        QCOMPARE(p.balance(2), -reminded.at(201));
        TPatientStatement statement(p.conn());
        statement.StatementAccount = 1;
        const report::Document statementDocument = statement.Prepare();
        QCOMPARE(statement.balance(), annBalance);
        QVERIFY2(hasText(statementDocument, u"Current patient balance = "_s + annBalance.toString()),
                 qPrintable(statementDocument.toText()));
        Tpatbalancefrm notice;
        notice.BalanceShown = p.balance(1).toDouble();
        notice.FormActivate();
        QCOMPARE(notice.Panel1->text(), u"Patient balance: "_s + annBalance.toString());
    }

    // The statement lists the client's own treatments, invoices and payments:
    // the contract's treatment, invoice and payment stay out.
    void statementLeavesTheContractOut()
    {
        Accounts p;
        TPatientStatement statement(p.conn());
        statement.StatementAccount = 1;
        const report::Document document = statement.Prepare();
        const QString text = document.toText();
        for (const QString& expected : {u"Treatments: £250.00"_s, u"Invoices £256.00"_s, u"Payments: £0.00"_s,
                                        u"Overpayments: £12.25"_s, u"Total payments made: £12.25"_s,
                                        u"Group and contract treatments are excluded from this listing"_s})
            QVERIFY2(hasText(document, expected), qPrintable(expected + u"\n"_s + text));
        QVERIFY(!document.allTexts().contains(u"401"_s));
        QVERIFY(!text.contains(u"£35.00"_s));

        // Without the treatments: no section and no line about them, the same balance.
        statement.StatementShowTreatments = false;
        const report::Document without = statement.Prepare();
        QVERIFY(!hasText(without, u"Treatments"_s));
        QVERIFY(!hasText(without, u"Group and contract treatments are excluded from this listing"_s));
        QVERIFY(hasText(without, u"Current patient balance = "_s + Money::fromDouble(-118.25).toString()));
    }

    // An invoice exactly 29, 30, 60, 61, 90 and 91 days old: the band whose
    // bounds name its day, or none under 30.
    void ageBands_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("band");  // -1: listed in none
        QTest::newRow("29 days") << 29 << -1;
        QTest::newRow("30 days") << 30 << 0;
        QTest::newRow("60 days") << 60 << 0;
        QTest::newRow("61 days") << 61 << 1;
        QTest::newRow("90 days") << 90 << 1;
        QTest::newRow("91 days") << 91 << 2;
    }
    void ageBands()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, band);
        Accounts p;
        p.invoice(900, 2, daysAgo);
        p.line(2, 900, 10);
        p.commit();
        TAgedDebts report(p.conn());
        const report::Document document = report.Prepare();
        const std::map<int, billing::AgedDebtorsReport::Listed> invoices = listed(report);
        QCOMPARE(invoices.count(900) ? invoices.at(900).band : -1, band);
        // Every band prints its heading and its total, an empty one too.
        for (const QString& heading : {u"30 - 60 days"_s, u"61 - 90 days"_s, u"Over 90"_s})
            QVERIFY2(hasText(document, heading), qPrintable(document.toText()));
    }

    // Who each kind of invoice is addressed to, on its reminder and on its
    // reprint: a contract's goes to the contract, never to the client who
    // has its number.
    void addressedToTheAccountItBills_data()
    {
        QTest::addColumn<int>("invoice");
        QTest::addColumn<QString>("addressee");
        QTest::addColumn<QString>("notShown");
        QTest::newRow("private") << 101 << u"Ms Ann Ash"_s << u"County Council"_s;
        QTest::newRow("health company") << 201 << u"Acme Health"_s << u"Back Class"_s;
        QTest::newRow("group") << 301 << u"Back Class"_s << u"Ann Ash"_s;
        QTest::newRow("contract") << 401 << u"County Council"_s << u"Ann Ash"_s;
    }
    void addressedToTheAccountItBills()
    {
        QFETCH(int, invoice);
        QFETCH(QString, addressee);
        QFETCH(QString, notShown);
        Accounts p;
        billing::ReminderRun run(p.conn());
        report::Document letter;
        const billing::PrintOutcome outcome = run.send({invoice}, {}, [&](const billing::ReminderInvoice& due) {
            TQRReminders form(p.conn());
            form.setInvoice(due);
            letter = form.Prepare();
            return true;
        });
        QCOMPARE(outcome.printed, QList<int>{invoice});
        QVERIFY2(letter.toText().contains(addressee), qPrintable(letter.toText()));
        QVERIFY(!letter.toText().contains(notShown));
        // The reminder's sums are the invoice's owed amount.
        const Money owed = remindedOwed(p).at(invoice);
        QVERIFY2(hasText(letter, owed.toString()), qPrintable(letter.toText()));

        const billing::ReprintInvoice reprinted{invoice, invoice == 201 ? 2 : invoice == 301 ? 4 : 1,
                                                invoice == 201   ? InvoiceKind::Health
                                                : invoice == 301 ? InvoiceKind::Group
                                                : invoice == 401 ? InvoiceKind::Contract
                                                                 : InvoiceKind::Private,
                                                true};
        const QString copy = billing::invoiceDocument(reprinted, p.conn()).toText();
        QVERIFY2(copy.contains(addressee), qPrintable(copy));
        QVERIFY(!copy.contains(notShown));
    }

    // A health company's reminder names the client under "Re:", with the
    // membership number, and the company's provider number; an address's
    // blank lines print no empty line.
    void reminderAddresses()
    {
        const report::Row ann = report::Row::fromMap({{u"TITLE"_s, u"Ms"_s}, {u"FIRST"_s, u"Ann"_s},
                                                      {u"SURNAME"_s, u"Ash"_s}, {u"ADD1"_s, u"Ann House"_s},
                                                      {u"ADD2"_s, u""_s}, {u"ADD3"_s, u"  "_s},
                                                      {u"POSTCODE"_s, u"BA2 3EF"_s}, {u"HEALTHNUM"_s, u"M-5"_s}});
        const report::Row acme = report::Row::fromMap({{u"NAME"_s, u"Acme Health"_s}, {u"ADD1"_s, u"5 Market St"_s},
                                                       {u"PROVIDER"_s, u"PV-77"_s}});
        const billing::ReminderAddress privateTo = billing::reminderAddress(InvoiceKind::Private, ann, {});
        QCOMPARE(privateTo.addressee, (QStringList{u"Ms Ann Ash"_s, u"Ann House"_s, u"BA2 3EF"_s}));
        const billing::ReminderAddress healthTo = billing::reminderAddress(InvoiceKind::Health, ann, acme);
        QCOMPARE(healthTo.addressee, (QStringList{u"Acme Health"_s, u"5 Market St"_s}));
        QCOMPARE(healthTo.reference,
                 (QStringList{u"Re: Ms A. Ash"_s, u"Ann House"_s, u"BA2 3EF"_s, u"Memb. Number M-5"_s}));
        QCOMPARE(healthTo.provider, u"Provider: PV-77"_s);
    }

    // An invoice that changed at another station since the list was
    // fetched, or whose account is gone, gets no letter and no comment.
    void remindersRefused_data()
    {
        QTest::addColumn<int>("invoice");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("paid meanwhile") << 102 << u"update INVOICE set DATEPAID = current_date where INVNUMBER = 102"_s
                                        << u"Invoice 102: it has been paid since the list was fetched"_s;
        QTest::newRow("written off meanwhile")
            << 102 << u"update INVOICE set WRITTENOFF = '1' where INVNUMBER = 102"_s
            << u"Invoice 102: it has been written off since the list was fetched"_s;
        QTest::newRow("part paid in full") << 102 << u"update INVOICE set PARTPAID = 50 where INVNUMBER = 102"_s
                                           << u"Invoice 102: nothing is owed on it"_s;
        QTest::newRow("client deleted") << 201 << u"delete from PATPER where ACCNUMBER = 2"_s
                                        << u"Invoice 201: its account 2 no longer exists"_s;
        QTest::newRow("group deleted") << 301 << u"delete from GROUP_ where ACCNUMBER = 4"_s
                                       << u"Invoice 301: its account 4 no longer exists"_s;
    }
    void remindersRefused()
    {
        QFETCH(int, invoice);
        QFETCH(QString, change);
        QFETCH(QString, why);
        Accounts p;
        p.elsewhere(change);
        billing::ReminderRun run(p.conn());
        int letters = 0;
        const billing::PrintOutcome outcome = run.send({invoice}, 1, [&](const billing::ReminderInvoice&) {
            ++letters;
            return true;
        });
        QCOMPARE(letters, 0);
        QCOMPARE(outcome.passedOver, QStringList{why});
        QVERIFY(p.value(u"select INVCOMNUM from INVOICE where INVNUMBER = :I"_s, {{u"I"_s, invoice}}).isNull());
    }

    // The comment goes on an invoice once its letter went; a letter that
    // could not be printed stops the run there and records nothing more.
    void commentRecordedOnlyWhenTheLetterWent()
    {
        Accounts p;
        p.elsewhere(u"insert into INVCOM (INVCOMNUM, DESCRIP) values (7, 'Please pay now')"_s);
        billing::ReminderRun run(p.conn());
        QList<int> tried;
        const billing::PrintOutcome outcome = run.send({101, 102, 105}, 7, [&](const billing::ReminderInvoice& due) {
            tried << due.invoice;
            return due.invoice != 102;  // the printer fails on the second
        });
        QCOMPARE(tried, (QList<int>{101, 102}));
        QCOMPARE(outcome.printed, QList<int>{101});
        QCOMPARE(outcome.stoppedAt, 102);
        QVERIFY(outcome.message(u"reminded"_s).startsWith(u"Printing stopped at invoice 102"_s));
        const QVariantList comments =
            p.column(u"select INVCOMNUM from INVOICE where INVNUMBER in (101, 102, 105) order by INVNUMBER"_s);
        QCOMPARE(comments, (QVariantList{7, QVariant(), QVariant()}));
    }

    // The summary prints the chosen invoices of the account only, each bound
    // as a parameter: a written-off one shows what was written off, a paid
    // one nothing owed.
    void invoiceSummary()
    {
        Accounts p;
        TfrmSelectableInvoiceSummary summary(p.conn());
        summary.SummaryAccount = 1;
        summary.SummaryInvoiceList = {101, 103, 104, 201};
        const report::Document document = summary.Prepare();
        const QString text = document.toText();
        QVERIFY2(hasText(document, u"£55.50"_s), qPrintable(text));   // 101's balance
        QVERIFY(hasText(document, u"£60.00"_s));                        // 103 written off
        QVERIFY(!text.contains(u"\"201\""_s));                          // Ben's invoice is not Ann's
        QCOMPARE(invoice::typeText(report::Row::fromMap({{u"ISHEALTHINV"_s, u"1"_s}})), u"Health Co."_s);
    }

    // A client deleted since: the debtors report still lists what is owed
    // and says whose it was; the statement and the summary say so and show
    // nothing; a reprint passes the invoice over and says so.
    void deletedClient()
    {
        Accounts p;
        p.elsewhere(u"delete from PATPER where ACCNUMBER = 2"_s);
        TAgedhealthDebts debtors(p.conn());
        const report::Document owed = debtors.Prepare();
        QVERIFY2(hasText(owed, u"Account 2 no longer exists"_s), qPrintable(owed.toText()));
        QCOMPARE(listed(debtors).at(201).owed, pounds(86));
        ScriptedDialogs dialogs;
        report::PrintHandler previous = report::setPrintHandler([](const report::Document&, const QString&) {});
        TPatientStatement statement(p.conn());
        statement.StatementAccount = 2;
        dialogs.expect(BoxKind::Info, "Account 2 no longer exists: no statement is printed.");
        QVERIFY(!statement.Print());
        TfrmSelectableInvoiceSummary summary(p.conn());
        summary.SummaryAccount = 2;
        summary.SummaryInvoiceList = {201};
        dialogs.expect(BoxKind::Info, "Account 2 no longer exists: no summary is printed.");
        QVERIFY(!summary.Print());
        const billing::PrintOutcome outcome =
            billing::reprint({{201, 2, InvoiceKind::Health, false}, {101, 1, InvoiceKind::Private, true}}, p.conn());
        QCOMPARE(outcome.printed, QList<int>{101});
        QCOMPARE(outcome.passedOver, QStringList{u"Invoice 201: account 2 no longer exists"_s});
        report::setPrintHandler(previous);
    }
};

QTEST_MAIN(tst_GettingPaid)
#include "tst_gettingpaid.moc"
