// The stored procedures' contracts, on a fresh copy of the master database.

#include "practice_sql.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Read once when the program starts and compared with dates the procedures fill in themselves, so
// a run is expected to start and end on the same day.
const QDate today = QDate::currentDate();
}

// Each test builds its own rows through PracticeSql, calls a procedure by name and reads the
// tables back. Nothing is committed: the calls and the checks share the connection's default
// transaction, so the checks see the uncommitted rows. Many queries have no where clause and take
// the first or only row, which holds because the copy of the master starts without such rows. A
// slot ending in _data supplies the rows for the test of the same name.
class TestProcedures : public QObject {
    Q_OBJECT

    std::unique_ptr<PracticeSql> db;

    // Clients and treatments whose lines name who and what they are.
    struct Practice {
        // The group's account number from GROUP_, which its members carry in GROUPACCNU. It is
        // also the account a group invoice is made out to.
        int group = 0;
        // COMNUMBER from HEALTHCO, a numbering of its own and not an account number.
        int healthCompany = 0;
        int groupMember = 0;  // also with the health company
        int otherMember = 0;
        // Belongs to no group, yet is given a group treatment, so that a group invoice which
        // ignored membership would be noticed.
        int outsider = 0;
    };

    // Lays out lines of each payer side by side, so that one invoicing call must pick its own and
    // leave the rest. The LINE text serves as the key by which the tests recognise a line, so it
    // must stay unique and match the lists in invoicingPicksTheRightLines_data.
    Practice setUpPayers()
    {
        Practice p;
        db->call(u"ADD_GROUP"_s, {{u"NAME"_s, u"Rovers"_s}});
        // The group's number is read back from the table, where the group just added is the only
        // row.
        p.group = int(db->count(u"select ACCNUMBER from GROUP_"_s));
        db->call(u"INSERT_HEALTHCO"_s, {{u"NAME"_s, u"Shield"_s}});
        p.healthCompany = int(db->count(u"select COMNUMBER from HEALTHCO"_s));
        p.groupMember = db->addClient({{u"GROUPACCNU"_s, p.group}, {u"COMNUMBER"_s, p.healthCompany}});
        p.otherMember = db->addClient({{u"GROUPACCNU"_s, p.group}});
        p.outsider = db->addClient();

        // The flags are stored as the characters '0' and '1', not as numbers.
        const QString one = u"1"_s;
        db->giveTreatment(p.groupMember, u"private"_s, 10);
        db->giveTreatment(p.groupMember, u"health"_s, 20, {{u"ISHEALTHTREAT"_s, one}});
        db->giveTreatment(p.groupMember, u"health contract"_s, 0, {{u"ISHEALTHTREAT"_s, one}, {u"ISCONTRACT"_s, one}});
        db->giveTreatment(p.groupMember, u"contract"_s, 0, {{u"ISCONTRACT"_s, one}});
        // The group invoice is run with today as its date, so this line, five days old, falls
        // within it and the next one, dated tomorrow, does not. The other member's group line
        // takes the default date, today, and so tests that the limit itself is included.
        db->giveTreatment(p.groupMember, u"group"_s, 30, {{u"ISGROUPTREAT"_s, one}, {u"DATE1"_s, today.addDays(-5)}});
        db->giveTreatment(p.groupMember, u"group tomorrow"_s, 30, {{u"ISGROUPTREAT"_s, one}, {u"DATE1"_s, today.addDays(1)}});
        db->giveTreatment(p.otherMember, u"other member group"_s, 30, {{u"ISGROUPTREAT"_s, one}});
        db->giveTreatment(p.otherMember, u"other member private"_s, 10);
        db->giveTreatment(p.outsider, u"outsider group"_s, 30, {{u"ISGROUPTREAT"_s, one}});
        // A line from before the flags were always written, and one already invoiced.
        db->exec(u"insert into PATTREAT (ACCNUMBER, LINE, CHARGE, ISGROUPTREAT, ISHEALTHTREAT, ISCONTRACTTREAT) "
                 "values (:A, 'private without flags', 5, null, null, null)"_s,
                 {{u"A"_s, p.groupMember}});
        // Carries an invoice number already, so no call may pick it up again. 9999 only has to
        // differ from the number the generator is about to give.
        db->exec(u"insert into PATTREAT (ACCNUMBER, LINE, CHARGE, INVNUMBER) values (:A, 'invoiced', 5, 9999)"_s,
                 {{u"A"_s, p.groupMember}});
        return p;
    }

    // Answers the columns by name, or an empty map when there is no such invoice. A key that is
    // absent reads as a null value, so a check for null or zero alone does not prove that the row
    // exists; compare a filled column such as ACCNUMBER as well.
    QVariantMap invoiceRow(int invoice)
    {
        db::Query q(db->conn());
        q.setSQL(u"select * from INVOICE where INVNUMBER = :I"_s);
        q.setParam(u"I"_s, invoice);
        q.open();
        QVariantMap row;
        if (!q.isEmpty())
            for (const QString& name : q.fieldNames())
                row.insert(name, q.field(name).value());
        return row;
    }

    // A new client with one invoiced private treatment; answers the invoice.
    int invoicedTreatment(double charge, double vatRate = 0)
    {
        const int client = db->addClient();
        db->giveTreatment(client, u"Massage"_s, charge, {{u"VATRATE"_s, vatRate}});
        // Gives the client's highest invoice number, which is the new one because the client was
        // created just above.
        return db->invoiceClient(client);
    }

    // A null invoice logs the money to the account instead of paying an invoice. The payer, method
    // and cheque number are fixed, and paymentRecordsRowAndDues expects exactly these texts in the
    // stored row; the leading zeros of the cheque number must survive, so it has to be kept as
    // text.
    void pay(int account, double amount, const QVariant& invoice, double payOver = 0)
    {
        db->call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, account},
                                        {u"AMOUNT"_s, amount},
                                        {u"PAYFROM1"_s, u"Ann Jones"_s},
                                        {u"METHOD"_s, u"Cheque"_s},
                                        {u"CHEQUENUM"_s, u"000123"_s},
                                        {u"INVNUMBER"_s, invoice},
                                        {u"PAYOVER"_s, payOver}});
    }

    double balance(int account)
    {
        return db->call(u"PATBALANCE"_s, {{u"ACCOUNT"_s, account}}).value(u"BALANCE1"_s).toDouble();
    }

private slots:
    // Qt Test calls this before each test and again before each data row, so generators and tables
    // start afresh for every row and no row depends on another.
    void init() { db = std::make_unique<PracticeSql>(); }
    // Releases the old copy before the next one is made. The assignment in init() would otherwise
    // build the new practice while the previous one was still open.
    void cleanup() { db.reset(); }

    // The rate and the flag are variants so that a row can pass null for them, which a double or a
    // string could not express.
    void giveTreatmentAddsOneUninvoicedLine_data()
    {
        QTest::addColumn<double>("charge");
        QTest::addColumn<QVariant>("vatRate");
        QTest::addColumn<QVariant>("groupFlag");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QString>("storedGroupFlag");
        QTest::newRow("no VAT") << 40.0 << QVariant(0.0) << QVariant(u"1"_s) << 0.0 << "1";
        // 17.5% of 33.33 is 5.83275, which must be stored as 5.83.
        QTest::newRow("VAT to the cent") << 33.33 << QVariant(17.5) << QVariant(u"0"_s) << 5.83 << "0";
        // Null inputs must be stored as no VAT and the flag '0', not as null.
        QTest::newRow("rate and flag left out") << 40.0 << QVariant() << QVariant() << 0.0 << "0";
    }
    void giveTreatmentAddsOneUninvoicedLine()
    {
        QFETCH(double, charge);
        QFETCH(QVariant, vatRate);
        QFETCH(QVariant, groupFlag);
        QFETCH(double, vat);
        QFETCH(QString, storedGroupFlag);
        const int client = db->addClient();
        // Calls the procedure directly, because db->giveTreatment() fills in the flags and the VAT
        // rate. ISHEALTHTREAT and ISCONTRACT are left out altogether and must still be stored as
        // '0' below. The inputs and columns differ in name: PHYSIO is checked in PHYNUMBER, EPI in
        // EPISODE, DATE1 in DAT_ and SITECODE in IDCODE.
        db->call(u"GIVE_TREATMENT"_s, {{u"ACCOUNT"_s, client}, {u"TREAT"_s, u"Massage"_s}, {u"AMOUNT1"_s, charge},
                                       {u"PHYSIO"_s, 3}, {u"EPI"_s, 2}, {u"DATE1"_s, QDate(2024, 2, 29)},
                                       {u"ISGROUPTREAT"_s, groupFlag}, {u"VATRATE"_s, vatRate},
                                       {u"SITECODE"_s, u"North"_s}});
        db::Query q(db->conn());
        q.setSQL(u"select * from PATTREAT"_s);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(u"ACCNUMBER"_s).asInteger(), client);
        QCOMPARE(q.field(u"LINE"_s).asString(), u"Massage"_s);
        QCOMPARE(q.field(u"CHARGE"_s).asFloat(), charge);
        QCOMPARE(q.field(u"PHYNUMBER"_s).asInteger(), 3);
        QCOMPARE(q.field(u"EPISODE"_s).asInteger(), 2);
        QCOMPARE(q.field(u"DAT_"_s).asDate(), QDate(2024, 2, 29));
        QCOMPARE(q.field(u"IDCODE"_s).asString(), u"North"_s);
        QCOMPARE(q.field(u"VAT"_s).asFloat(), vat);
        QCOMPARE(q.field(u"ISGROUPTREAT"_s).asString(), storedGroupFlag);
        QCOMPARE(q.field(u"ISHEALTHTREAT"_s).asString(), u"0"_s);
        QCOMPARE(q.field(u"ISCONTRACTTREAT"_s).asString(), u"0"_s);
        // A null invoice number is what marks a line as still to be invoiced, so a new line must
        // not get 0 or any other number.
        QVERIFY(q.field(u"INVNUMBER"_s).isNull());
    }

    void newTariffLineIsOnTheStandardList()
    {
        db->call(u"INSERT_TREATMENT"_s, {{u"LINE"_s, u"Acupuncture"_s}, {u"CHARGE"_s, 35.5}, {u"CODE"_s, u"AC1"_s}});
        // Joining with || gives null if any part is null, so a column left unset fails the
        // comparison too. A HEALTHCO of 0 stands for the standard list, as against a health
        // company's own.
        QCOMPARE(db->column(u"select LINE || '|' || CODE || '|' || HEALTHCO from TREAT"_s),
                 QVariantList{u"Acupuncture|AC1|0"_s});
        QCOMPARE(db->money(u"select CHARGE from TREAT"_s), 35.5);
    }

    void invoicingPicksTheRightLines_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("lines");
        // The invoice's group, health and contract flags joined in that order: "010" is a health
        // company invoice.
        QTest::addColumn<QString>("groupHealthContract");
        // Null flags count as not set, so the line without flags is private too. The same client's
        // health, contract and group lines stay out, as does the line with an invoice number.
        QTest::newRow("private") << "GEN_NEW_INVOICE" << QStringList{u"private"_s, u"private without flags"_s}
                                 << "000";
        // The health line that is also a contract line is left out: the contract flag wins over
        // the health flag.
        QTest::newRow("health company") << "INVOICE_PRIVATE_HEALTH" << QStringList{u"health"_s} << "010";
        // Takes lines of both members on to one invoice, but not the outsider's group line, nor
        // the one dated tomorrow, nor the members' private lines.
        QTest::newRow("group up to today") << "INVOICE_GROUP"
                                           << QStringList{u"group"_s, u"other member group"_s} << "100";
    }
    void invoicingPicksTheRightLines()
    {
        QFETCH(QString, procedure);
        QFETCH(QStringList, lines);
        QFETCH(QString, groupHealthContract);
        const Practice p = setUpPayers();
        // Read after the setup and before the call, so the invoice made next must carry this
        // number. Anything that moves the generator in between would break the lookups below.
        const qint64 number = db->generator(u"INVOICE_NUM"_s) + 1;
        const bool group = procedure == u"INVOICE_GROUP"_s;
        if (group)
            db->call(procedure, {{u"STARTDATE"_s, today}, {u"GROUPNUM"_s, p.group}});
        else if (procedure == u"INVOICE_PRIVATE_HEALTH"_s)
            db->call(procedure, {{u"ACCOUNT"_s, p.groupMember}, {u"HEALTHNUM"_s, p.healthCompany}});
        else
            db->call(procedure, {{u"ACCOUNT"_s, p.groupMember}});

        // Sorted by LINE, so the expected lists must be in alphabetical order: "group" comes
        // before "other member group".
        QVariantList stamped = db->column(u"select LINE from PATTREAT where INVNUMBER = :I order by LINE"_s,
                                          {{u"I"_s, number}});
        QCOMPARE(stamped, QVariantList(lines.begin(), lines.end()));
        const QVariantMap invoice = invoiceRow(int(number));
        // A group invoice belongs to the group's own account, even though its lines belong to the
        // members.
        QCOMPARE(invoice.value(u"ACCNUMBER"_s).toInt(), group ? p.group : p.groupMember);
        QCOMPARE(invoice.value(u"ISGROUPINV"_s).toString() + invoice.value(u"ISHEALTHINV"_s).toString() +
                     invoice.value(u"ISCONTRACTINV"_s).toString(),
                 groupHealthContract);
        QCOMPARE(invoice.value(u"DAT_"_s).toDate(), today);
        QVERIFY(invoice.value(u"DATEPAID"_s).isNull());
        QCOMPARE(invoice.value(u"PARTPAID"_s).toDouble(), 0.0);
        QCOMPARE(invoice.value(u"WRITTENOFF"_s).toString(), u"0"_s);
        if (group)
            QCOMPARE(invoice.value(u"GROU_"_s).toString(), u"Rovers"_s);
        // Two members' lines still make a single invoice.
        QCOMPARE(db->count(u"select count(*) from INVOICE"_s), 1);
    }

    // A generator is not rolled back with its transaction, so a number taken for an invoice that
    // is then not made would leave a gap for good. The procedures have to find out that there is
    // nothing to invoice before they take a number.
    void invoicingNothingTakesNoNumber_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::newRow("private") << "GEN_NEW_INVOICE";
        QTest::newRow("health company") << "INVOICE_PRIVATE_HEALTH";
        QTest::newRow("group") << "INVOICE_GROUP";
    }
    void invoicingNothingTakesNoNumber()
    {
        QFETCH(QString, procedure);
        db->call(u"ADD_GROUP"_s, {{u"NAME"_s, u"Rovers"_s}});
        const int group = int(db->count(u"select ACCNUMBER from GROUP_"_s));
        const int client = db->addClient({{u"GROUPACCNU"_s, group}});
        // The client's only line is a contract line, which none of the three procedures takes, so
        // each finds a client or a group but nothing to invoice.
        db->giveTreatment(client, u"contract"_s, 0, {{u"ISCONTRACT"_s, u"1"_s}});
        const qint64 before = db->generator(u"INVOICE_NUM"_s);
        QVariantMap params{{u"ACCOUNT"_s, client}};
        if (procedure == u"INVOICE_GROUP"_s)
            params = {{u"STARTDATE"_s, today}, {u"GROUPNUM"_s, group}};
        else if (procedure == u"INVOICE_PRIVATE_HEALTH"_s)
            params.insert(u"HEALTHNUM"_s, 1);
        db->call(procedure, params);
        QCOMPARE(db->count(u"select count(*) from INVOICE"_s), 0);
        QCOMPARE(db->generator(u"INVOICE_NUM"_s), before);
    }

    void selectedTreatmentsGoOnOneInvoice()
    {
        const int client = db->addClient();
        const int first = db->giveTreatment(client, u"Massage"_s, 40);
        const int second = db->giveTreatment(client, u"Ultrasound"_s, 25);
        const int elsewhere = db->giveTreatment(client, u"Taping"_s, 5);
        db->exec(u"update PATTREAT set INVNUMBER = 77 where TREATNUM = :T"_s, {{u"T"_s, elsewhere}});

        // The procedure hands out the invoice number in an output named ACCOUNT. Each call takes a
        // new one, as the second call shows by answering number + 1; the tests go on with the
        // first.
        const int number = db->call(u"GET_INVOICE_NUMBER"_s).value(u"ACCOUNT"_s).toInt();
        QCOMPARE(db->call(u"GET_INVOICE_NUMBER"_s).value(u"ACCOUNT"_s).toInt(), number + 1);
        // The third line is offered on purpose although it is on invoice 77 already. Stamping must
        // leave it there, as the last check confirms.
        for (int treatment : {first, second, elsewhere})
            db->call(u"GEN_PARTIAL_INVOICE"_s, {{u"NUMBER"_s, treatment}, {u"INVOICE"_s, number}});
        // Makes the invoice for the lines stamped just before. Its total is 40 + 25 = 65; the 5 of
        // the line on invoice 77 must not be in it.
        db->call(u"GEN_SINGLE_INVOICE"_s, {{u"ACCOUNT"_s, client}, {u"NUMBER"_s, number}});

        const QVariantMap invoice = invoiceRow(number);
        QCOMPARE(invoice.value(u"ACCNUMBER"_s).toInt(), client);
        QCOMPARE(invoice.value(u"INVOICETOTAL"_s).toDouble(), 65.0);
        QCOMPARE(invoice.value(u"ISHEALTHINV"_s).toString(), u"0"_s);
        QCOMPARE(db->count(u"select INVNUMBER from PATTREAT where TREATNUM = :T"_s, {{u"T"_s, elsewhere}}), 77);
    }

    // Payments spread over the invoice's lines, oldest first, each up to its
    // charge; what each line received is what its practitioner is due on.
    void paymentRecordsRowAndDues_data()
    {
        // Each amount is a payment of its own, made in this order, against an invoice with a line
        // of 40 and a newer one of 60.
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("payOver");
        QTest::addColumn<double>("firstLine");
        QTest::addColumn<double>("secondLine");
        QTest::newRow("in full") << QList<double>{100} << 0.0 << 40.0 << 60.0;
        // The older line takes its full 40 first, and the newer one gets the 10 that are left.
        QTest::newRow("part") << QList<double>{50} << 0.0 << 40.0 << 10.0;
        // The first payment leaves the older line at 30. The second tops it up with 10 and puts
        // the other 60 on the newer line, so a payment has to take account of what earlier ones
        // gave.
        QTest::newRow("two parts") << QList<double>{30, 70} << 0.0 << 40.0 << 60.0;
        // The over-payment is recorded on the payment only; the lines get no more than the 100
        // applied.
        QTest::newRow("over") << QList<double>{100} << 20.0 << 40.0 << 60.0;
        // The payment row keeps the full 150, but the lines stop at their charges and the other 50
        // reaches neither line.
        QTest::newRow("more applied than due") << QList<double>{150} << 0.0 << 40.0 << 60.0;
        QTest::newRow("cents") << QList<double>{0.1, 0.2} << 0.0 << 0.3 << 0.0;
    }
    void paymentRecordsRowAndDues()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(double, payOver);
        QFETCH(double, firstLine);
        QFETCH(double, secondLine);
        const int client = db->addClient();
        // A day older and first in number as well, so by either order this line is paid first. The
        // practitioners differ so that the dues of one line cannot be mistaken for those of the
        // other.
        const int older = db->giveTreatment(client, u"Massage"_s, 40, {{u"PHYSIO"_s, 1}, {u"DATE1"_s, today.addDays(-1)}});
        const int newer = db->giveTreatment(client, u"Ultrasound"_s, 60, {{u"PHYSIO"_s, 2}});
        const int invoice = db->invoiceClient(client);
        for (double amount : amounts)
            pay(client, amount, invoice, payOver);

        // Sorted by payment number, so the last row is the last payment made. A null column would
        // make the whole joined text null and fail the comparison.
        const QVariantList rows =
            db->column(u"select ACCNUMBER || '|' || INVNUMBER || '|' || PAYDATE || '|' || PAYFROM || '|' || "
                       "METHODPAY || '|' || CHEQUENUM from PAYMENT order by PAYNUMBER"_s);
        QCOMPARE(rows.size(), amounts.size());
        QCOMPARE(rows.last().toString(),
                 u"%1|%2|%3|Ann Jones|Cheque|000123"_s.arg(client).arg(invoice).arg(today.toString(Qt::ISODate)));
        // A template for one column of the newest payment; the column name is put in for %1.
        const QString last = u"select %1 from PAYMENT order by PAYNUMBER desc rows 1"_s;
        QCOMPARE(db->money(last.arg(u"PAYAMOUNT"_s)), amounts.last());
        QCOMPARE(db->money(last.arg(u"PAYOVER"_s)), payOver);
        // AMOUNT is what the line has received so far, apart from its CHARGE.
        auto received = [&](int treatment) {
            return db->money(u"select AMOUNT from PATTREAT where TREATNUM = :T"_s, {{u"T"_s, treatment}});
        };
        // Adds up the dues, since several payments can add to one line: 30 and then 10 make 40.
        // Only dues not yet paid out to the practitioner count. With no rows the sum is null and
        // reads as 0, which is what the second line of "cents" expects.
        auto due = [&](int treatment, int practitioner) {
            return db->money(u"select sum(AMOUNTPAID) from PRACPAYMENTS where TREATNUM = :T and PHYNUMBER = :P "
                             "and PTOC = '0' and DATEPAID is null"_s,
                             {{u"T"_s, treatment}, {u"P"_s, practitioner}});
        };
        QCOMPARE(received(older), firstLine);
        QCOMPARE(received(newer), secondLine);
        QCOMPARE(due(older, 1), firstLine);
        QCOMPARE(due(newer, 2), secondLine);
    }

    void loggedPaymentCarriesNoInvoiceAndNoDues()
    {
        const int client = db->addClient();
        db->giveTreatment(client, u"Massage"_s, 40);
        db->invoiceClient(client);
        // There is an open invoice for 40, but the 25 must not be put against it: without an
        // invoice number it is credit on the account, and no practitioner is due a share of it.
        pay(client, 0, QVariant(), 25);
        QCOMPARE(db->count(u"select count(*) from PAYMENT where INVNUMBER is null"_s), 1);
        QCOMPARE(db->money(u"select PAYAMOUNT from PAYMENT"_s), 0.0);
        QCOMPARE(db->money(u"select PAYOVER from PAYMENT"_s), 25.0);
        QCOMPARE(db->count(u"select count(*) from PRACPAYMENTS"_s), 0);
    }

    void unpayReturnsInvoiceToUnpaid()
    {
        const int invoice = invoicedTreatment(100);
        const int client = int(db->count(u"select ACCNUMBER from INVOICE"_s));
        pay(client, 60, invoice);
        pay(client, 40, invoice);
        pay(client, 0, QVariant(), 25);  // logged to the account, not on the invoice
        // Puts the invoice by hand into the state of a settled one, so that there is something in
        // each of these columns for the procedure to undo.
        db->exec(u"update INVOICE set DATEPAID = current_date, PARTPAID = null, PAID = 'Paid', PAYNUMBER = 2"_s);
        // Marks the dues as already paid out to the practitioner. They must go all the same,
        // together with the payments they came from.
        db->exec(u"update PRACPAYMENTS set PTOC = '1', DATEPAID = current_date"_s);

        db->call(u"UNPAY_INVOICE"_s, {{u"INVOICE"_s, invoice}});

        const QVariantMap row = invoiceRow(invoice);
        QVERIFY(row.value(u"DATEPAID"_s).isNull());
        QCOMPARE(row.value(u"PARTPAID"_s).toDouble(), 0.0);
        QVERIFY(row.value(u"PAID"_s).isNull());
        QVERIFY(row.value(u"PAYNUMBER"_s).isNull());
        // Both payments on the invoice are removed, while the 25 logged to the account stays as
        // the one remaining payment.
        QCOMPARE(db->count(u"select count(*) from PAYMENT where INVNUMBER is not null"_s), 0);
        QCOMPARE(db->count(u"select count(*) from PAYMENT"_s), 1);
        QCOMPARE(db->count(u"select count(*) from PRACPAYMENTS"_s), 0);
        // The line has received 60 and then 40; with the payments gone it must be back at 0, or a
        // later payment would find nothing left to pay.
        QCOMPARE(db->money(u"select AMOUNT from PATTREAT"_s), 0.0);
        db->exec(u"delete from INVOICE where INVNUMBER = :I"_s, {{u"I"_s, invoice}});  // no longer refused
    }

    // The balance is read at each stage: -40 owed, 0 once written off, and -40 again after the
    // write-off is taken back, which must also clear its date.
    void writeOffAndBack()
    {
        const int invoice = invoicedTreatment(40);
        const int client = int(db->count(u"select ACCNUMBER from INVOICE"_s));
        const QVariantMap number{{u"INVOICENUMBER"_s, invoice}};
        QCOMPARE(balance(client), -40.0);

        db->call(u"RIGHTOFFINVOICE"_s, number);
        QVariantMap row = invoiceRow(invoice);
        QCOMPARE(row.value(u"WRITTENOFF"_s).toString(), u"1"_s);
        QCOMPARE(row.value(u"WRITTENOFFDATE"_s).toDate(), today);
        QCOMPARE(balance(client), 0.0);

        db->call(u"UNWRITEOFFINVOICE"_s, number);
        row = invoiceRow(invoice);
        QCOMPARE(row.value(u"WRITTENOFF"_s).toString(), u"0"_s);
        QVERIFY(row.value(u"WRITTENOFFDATE"_s).isNull());
        QCOMPARE(balance(client), -40.0);
    }

    // Negative: the account owes; positive: it is in credit.
    void balanceSign_data()
    {
        QTest::addColumn<double>("charge");
        QTest::addColumn<double>("vatRate");
        QTest::addColumn<double>("partPaid");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("writtenOff");
        QTest::addColumn<double>("credit");
        QTest::addColumn<double>("expected");
        QTest::newRow("unpaid") << 100.0 << 0.0 << 0.0 << false << false << 0.0 << -100.0;
        // The VAT is owed too: 100 + 17.5 = 117.5.
        QTest::newRow("unpaid with VAT") << 100.0 << 17.5 << 0.0 << false << false << 0.0 << -117.5;
        QTest::newRow("part paid") << 100.0 << 0.0 << 30.0 << false << false << 0.0 << -70.0;
        // In binary, 0.1 + 0.2 is slightly more than 0.3. QCOMPARE allows doubles a relative
        // tolerance, which comes to nothing at zero, so the balance must be exactly 0 and not a
        // tiny remainder.
        QTest::newRow("paid to the cent") << 0.3 << 0.0 << 0.1 + 0.2 << false << false << 0.0 << 0.0;
        // The payment date alone settles an invoice, even with nothing recorded as part paid.
        QTest::newRow("settled") << 100.0 << 0.0 << 0.0 << true << false << 0.0 << 0.0;
        // Writing off cancels what is left of the debt. The 30 already paid does not turn into
        // credit.
        QTest::newRow("written off") << 100.0 << 0.0 << 30.0 << false << true << 0.0 << 0.0;
        QTest::newRow("over-payment credit") << 100.0 << 0.0 << 0.0 << true << false << 20.0 << 20.0;
        // Credit is set against open invoices: 25 - 100 = -75.
        QTest::newRow("credit against a debt") << 100.0 << 0.0 << 0.0 << false << false << 25.0 << -75.0;
    }
    void balanceSign()
    {
        QFETCH(double, charge);
        QFETCH(double, vatRate);
        QFETCH(double, partPaid);
        QFETCH(bool, settled);
        QFETCH(bool, writtenOff);
        QFETCH(double, credit);
        QFETCH(double, expected);
        const int invoice = invoicedTreatment(charge, vatRate);
        const int client = int(db->count(u"select ACCNUMBER from INVOICE"_s));
        // Sets the state directly, so that each row tests the balance and not the recording of
        // payments. The practice has one invoice, so no where clause is needed.
        db->exec(u"update INVOICE set PARTPAID = :P, DATEPAID = :D"_s,
                 {{u"P"_s, partPaid}, {u"D"_s, settled ? QVariant(today) : QVariant()}});
        if (writtenOff)
            db->call(u"RIGHTOFFINVOICE"_s, {{u"INVOICENUMBER"_s, invoice}});
        if (credit > 0)
            pay(client, 0, QVariant(), credit);
        QCOMPARE(balance(client), expected);
        // The client details work out the balance through a procedure of their own, which has to
        // agree with PATBALANCE in each of these cases.
        QCOMPARE(db->money(u"select BALANCE1 from PATDETAILS(:A)"_s, {{u"A"_s, client}}), expected);
    }

    // Contracts are numbered apart from clients: a contract's invoice, and
    // what was over-paid on it, is never owed by the client of the same number.
    void contractInvoiceIsNoClientsDebt()
    {
        const int invoice = invoicedTreatment(30);
        const int client = int(db->count(u"select ACCNUMBER from INVOICE"_s));
        // The contract is given the client's own number on purpose, so that only ISCONTRACTINV
        // tells the two accounts apart.
        db->exec(u"insert into CONTRACTS (CONTRACTNUM, NAME, MONTHLYAMOUNT) values (:C, 'Mill', 50)"_s,
                 {{u"C"_s, client}});
        db->exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISCONTRACTINV, CONTRACTAMOUNT) "
                 "values (:I, :C, current_date, '1', 50)"_s,
                 {{u"I"_s, invoice + 1}, {u"C"_s, client}});
        // Pays the contract's invoice with 20 over, under the shared number. The client still owes
        // just the 30 of the private invoice; counting the 20 as the client's credit would give
        // -10.
        pay(client, 50, invoice + 1, 20);
        QCOMPARE(balance(client), -30.0);
    }

    void clientDetailsDates_data()
    {
        QTest::addColumn<QVariant>("caseDischarge");    // days from today
        QTest::addColumn<QVariant>("clientDischarge");  // days from today
        // The later of the two discharge dates, whichever record holds it; a missing one gives way
        // to the other.
        QTest::addColumn<QVariant>("lastDischarge");
        QTest::newRow("none") << QVariant() << QVariant() << QVariant();
        QTest::newRow("case history only") << QVariant(-30) << QVariant() << QVariant(-30);
        QTest::newRow("client record only") << QVariant() << QVariant(-5) << QVariant(-5);
        QTest::newRow("client record later") << QVariant(-30) << QVariant(-5) << QVariant(-5);
        QTest::newRow("case history later") << QVariant(-5) << QVariant(-30) << QVariant(-5);
    }
    void clientDetailsDates()
    {
        QFETCH(QVariant, caseDischarge);
        QFETCH(QVariant, clientDischarge);
        QFETCH(QVariant, lastDischarge);
        // Turns an offset into a date and passes null through as null, so that 0 days would still
        // mean today.
        auto day = [](const QVariant& offset) { return offset.isNull() ? QVariant() : QVariant(today.addDays(offset.toInt())); };
        const int client = db->addClient({{u"DISCHARGE"_s, day(clientDischarge)}});
        const int other = db->addClient();
        db->exec(u"insert into CASES (ACCNUMBER, DISDATE) values (:A, :D)"_s, {{u"A"_s, client}, {u"D"_s, day(caseDischarge)}});
        // Later than any discharge of the tested client, so it would show up if the cases were not
        // limited to the account.
        db->exec(u"insert into CASES (ACCNUMBER, DISDATE) values (:A, :D)"_s, {{u"A"_s, other}, {u"D"_s, today}});
        db->giveTreatment(client, u"attended"_s, 40, {{u"DATE1"_s, today.addDays(-10)}});
        // Nearer to today than the attended treatment, but a missed appointment is no last
        // treatment. Neither is the one booked three days ahead, so ten days ago is the answer.
        const int missed = db->giveTreatment(client, u"did not attend"_s, 40, {{u"DATE1"_s, today.addDays(-2)}});
        db->exec(u"update PATTREAT set DNA = '1' where TREATNUM = :T"_s, {{u"T"_s, missed}});
        db->giveTreatment(client, u"booked ahead"_s, 40, {{u"DATE1"_s, today.addDays(3)}});
        db->giveTreatment(other, u"other client"_s, 40, {{u"DATE1"_s, today}});
        // Not in date order: the next appointment must be the nearest one ahead, in 2 days, and
        // neither the past one nor the first one entered.
        for (int offset : {-1, 7, 2})
            db->exec(u"insert into DIARYTWO (ACCOUNT, STARTDATE) values (:A, :D)"_s,
                     {{u"A"_s, client}, {u"D"_s, today.addDays(offset)}});
        db->exec(u"insert into DIARYTWO (ACCOUNT, STARTDATE) values (:A, :D)"_s, {{u"A"_s, other}, {u"D"_s, today.addDays(1)}});

        db::Query q(db->conn());
        q.setSQL(u"SELECT BALANCE1, LASTTREATMENT, NEXTAPPOINTMENT, LASTDISCHARGE FROM PATDETAILS(:ACCOUNT)"_s);
        q.setParam(u"ACCOUNT"_s, client);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // The treatments have not been invoiced, and only invoices count towards the balance.
        QCOMPARE(q.field(u"BALANCE1"_s).asFloat(), 0.0);
        QCOMPARE(q.field(u"LASTTREATMENT"_s).asDate(), today.addDays(-10));
        QCOMPARE(q.field(u"NEXTAPPOINTMENT"_s).asDate(), today.addDays(2));
        QCOMPARE(q.field(u"LASTDISCHARGE"_s).value(), day(lastDischarge));
    }

    void clientDetailsOfNewClientAreEmpty()
    {
        db::Query q(db->conn());
        q.setSQL(u"select * from PATDETAILS(:A)"_s);
        q.setParam(u"A"_s, db->addClient());
        q.open();
        // A client without any history still gets a row, with a zero balance and null dates, so a
        // caller need not deal with an empty result.
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(u"BALANCE1"_s).asFloat(), 0.0);
        QVERIFY(q.field(u"LASTTREATMENT"_s).isNull());
        QVERIFY(q.field(u"NEXTAPPOINTMENT"_s).isNull());
        QVERIFY(q.field(u"LASTDISCHARGE"_s).isNull());
    }

    // A day and the next one, with something before and after them.
    void statisticsCountAndSum_data()
    {
        QTest::addColumn<bool>("wholePeriod");
        QTest::addColumn<QVariantMap>("expected");
        // Treatments include VAT: 47 + 10 = 57. Invoices are the 47 and the contract's 50, 97 in
        // all. Payments add the over-payment to the amount: 30 + 25 = 55. Outstanding is 47 - 30 =
        // 17 plus the contract's 50, that is 67.
        QTest::newRow("day") << false
                             << QVariantMap{{u"PATIENTCOUNT"_s, 1}, {u"TREATCOUNT"_s, 2},  {u"TREATSUM"_s, 57.0},
                                            {u"NUMOFPATS"_s, 2},    {u"INVOICECOUNT"_s, 2}, {u"INVSUM"_s, 97.0},
                                            {u"PAYCOUNT"_s, 2},     {u"PAYSUM"_s, 55.0},    {u"EXPTOTAL"_s, 12.5},
                                            {u"INCTOTAL"_s, 20.0},  {u"OUTINV"_s, 67.0}};
        // The next day adds a treatment of 20, the invoice for 10 and a payment of 10 + 5. Ann is
        // treated on both days but counted once, so there are still 2 patients treated. There is
        // no OUTINV, as the period's procedure does not give one.
        QTest::newRow("period") << true
                                << QVariantMap{{u"PATIENTCOUNT"_s, 2}, {u"TREATCOUNT"_s, 3},  {u"TREATSUM"_s, 77.0},
                                               {u"NUMOFPATS"_s, 2},    {u"INVOICECOUNT"_s, 3}, {u"INVSUM"_s, 107.0},
                                               {u"PAYCOUNT"_s, 3},     {u"PAYSUM"_s, 70.0},    {u"EXPTOTAL"_s, 20.0},
                                               {u"INCTOTAL"_s, 25.0}};
    }
    void statisticsCountAndSum()
    {
        QFETCH(bool, wholePeriod);
        QFETCH(QVariantMap, expected);
        const QDate day(2024, 5, 10), next = day.addDays(1), before = day.addDays(-1), after = day.addDays(2);
        const int ann = db->addClient({{u"REG"_s, day}});
        const int bob = db->addClient({{u"REG"_s, next}});
        db->addClient({{u"REG"_s, before}});
        db->addClient({{u"REG"_s, after}});

        auto treat = [&](int client, double charge, const QDate& date, double vatRate = 0) {
            return db->giveTreatment(client, u"Massage"_s, charge, {{u"DATE1"_s, date}, {u"VATRATE"_s, vatRate}});
        };
        // Stamps a single treatment with a new number and writes the invoice row itself, so that
        // the test can choose the invoice date.
        auto invoice = [&](int treatment, const QDate& date) {
            const int number = int(db->call(u"GET_INVOICE_NUMBER"_s).value(u"ACCOUNT"_s).toInt());
            db->call(u"GEN_PARTIAL_INVOICE"_s, {{u"NUMBER"_s, treatment}, {u"INVOICE"_s, number}});
            db->exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_) values (:I, 1, :D)"_s, {{u"I"_s, number}, {u"D"_s, date}});
            return number;
        };
        const int annInvoice = invoice(treat(ann, 40, day, 17.5), day);  // 47 due
        // Treated on the first day but invoiced on the next, so the treatment and the invoice
        // count on different days.
        const int bobInvoice = invoice(treat(bob, 10, day), next);
        // Not invoiced at all: it counts among the treatments of the period but not in its
        // invoices.
        treat(ann, 20, next);
        invoice(treat(bob, 99, after), after);
        // A contract invoice has no treatment lines, so its value has to come from CONTRACTAMOUNT.
        // Its number is taken from the generator to keep it apart from the others.
        db->exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISCONTRACTINV, CONTRACTAMOUNT) "
                 "values (gen_id(INVOICE_NUM, 1), 500, :D, '1', 50)"_s,
                 {{u"D"_s, day}});
        db->exec(u"update INVOICE set PARTPAID = 30 where INVNUMBER = :I"_s, {{u"I"_s, annInvoice}});
        db->exec(u"update INVOICE set DATEPAID = :D where INVNUMBER = :I"_s, {{u"I"_s, bobInvoice}, {u"D"_s, next}});

        const QString payment = u"insert into PAYMENT (ACCNUMBER, PAYDATE, PAYAMOUNT, PAYOVER) values (1, :D, :A, :O)"_s;
        db->exec(payment, {{u"D"_s, day}, {u"A"_s, 30}, {u"O"_s, 0}});
        db->exec(payment, {{u"D"_s, day}, {u"A"_s, 0}, {u"O"_s, 25}});
        db->exec(payment, {{u"D"_s, next}, {u"A"_s, 10}, {u"O"_s, 5}});
        db->exec(payment, {{u"D"_s, after}, {u"A"_s, 99}, {u"O"_s, 0}});
        // ACCSUB feeds the expenses total and INCSUB the income total. The amounts differ, so that
        // a mix-up of the two tables would show.
        for (const QString& table : {u"ACCSUB"_s, u"INCSUB"_s}) {
            const double first = table == u"ACCSUB"_s ? 12.5 : 20;
            const double second = table == u"ACCSUB"_s ? 7.5 : 5;
            const QString line = u"insert into %1 (DAT_, TOTAL) values (:D, :T)"_s.arg(table);
            db->exec(line, {{u"D"_s, day}, {u"T"_s, first}});
            db->exec(line, {{u"D"_s, next}, {u"T"_s, second}});
            db->exec(line, {{u"D"_s, after}, {u"T"_s, 100}});
        }

        const QVariantMap figures =
            wholePeriod ? db->call(u"PERIODSTATS"_s, {{u"DATE1"_s, day}, {u"DATE2"_s, next}})
                        : db->call(u"DAYSSTATS"_s, {{u"DATE1"_s, day}});
        // Both maps are sorted by key, so this compares the full set of output names. It also
        // makes sure that no missing figure is read as 0 in the loop below.
        QCOMPARE(figures.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(qFuzzyCompare(figures.value(it.key()).toDouble(), it.value().toDouble()),
                     qPrintable(it.key() + u" = "_s + figures.value(it.key()).toString()));
    }

    // The monthly views count the same rows the statistics do.
    void monthlyViewsGroupByMonth()
    {
        const int client = db->addClient({{u"REG"_s, QDate(2023, 2, 1)}});
        db->giveTreatment(client, u"Massage"_s, 40, {{u"DATE1"_s, QDate(2023, 2, 3)}});
        db->giveTreatment(client, u"Massage"_s, 10, {{u"DATE1"_s, QDate(2024, 2, 9)}});
        db->giveTreatment(client, u"Massage"_s, 5, {{u"DATE1"_s, QDate(2024, 3, 9)}});
        // MONTHLY is the month without its year: February 2023 and February 2024 fall into one
        // group of two treatments, 40 + 10 = 50. The cast drops the decimals, so the text reads
        // 50.
        QCOMPARE(db->column(u"select MONTHLY || ':' || count(*) || ':' || cast(sum(AMOUNT) as integer) from YEARLYTREATMENTS "
                            "where THEDATE between '2023-01-01' and '2024-12-31' group by MONTHLY"_s),
                 QVariantList({u"2:2:50"_s, u"3:1:5"_s}));
        QCOMPARE(db->column(u"select MONTHLY || ':' || count(*) from MONTHLYREGISTRATIONS "
                            "where TREATDATE between '2023-01-01' and '2023-12-31' group by MONTHLY"_s),
                 QVariantList({u"2:1"_s}));
    }

    void resetGensAfterExplicitKeys()
    {
        // Keys written explicitly, as an import would do, so that the tables are ahead of their
        // generators.
        db->exec(u"insert into PATPER (ACCNUMBER) values (500)"_s);
        db->exec(u"insert into GROUP_ (ACCNUMBER) values (650)"_s);
        db->exec(u"insert into CONTRACTS (CONTRACTNUM) values (700)"_s);
        db->exec(u"insert into PATTREAT (TREATNUM) values (40)"_s);
        db->exec(u"insert into WAITLIST2 (WAITNUM) values (12)"_s);
        db->value(u"select gen_id(NEWPHYSIO, 30) from rdb$database"_s);  // ahead of an empty table

        db->call(u"RESETGENS"_s);

        // Clients, groups and contracts are all taken into account here: of 500, 650 and 700 the
        // largest counts. Going by the clients alone would later give out a number that a group or
        // contract already has.
        QCOMPARE(db->generator(u"GEN_ACCNUMBER"_s), 700);
        QCOMPARE(db->generator(u"INSERT_GROUP"_s), 650);
        QCOMPARE(db->generator(u"NEW_TREATNUM"_s), 40);
        QCOMPARE(db->generator(u"GEN_WAITLIST2"_s), 12);
        // Resetting also moves a generator down: it stood at 30, but its table is empty.
        QCOMPARE(db->generator(u"NEWPHYSIO"_s), 0);
        QCOMPARE(db->addClient(), 701);
    }

    void resetGensCoversEveryGenerator()
    {
        // Lists by name the generators that KEY_GENERATORS lacks. A new generator has to be
        // entered there before this test passes.
        QCOMPARE(db->column(u"select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where RDB$SYSTEM_FLAG = 0 "
                            "and RDB$GENERATOR_NAME not in (select GEN_NAME from KEY_GENERATORS)"_s),
                 QVariantList());
    }

    void clearPracticeKeepsTheSetUp()
    {
        // Set-up that a practice keeps when it is emptied. A new table must be added to this list
        // or to the next, according to what CLEAR_PRACTICE does with it.
        const QStringList kept{u"ACCOUNT"_s,  u"BANK"_s,        u"CONFIG"_s,   u"CONS"_s,     u"CONTACT"_s,
                               u"CONTRACTS"_s, u"DIAGNOSI"_s,   u"EXPCAT"_s,   u"EXPDES"_s,   u"GP"_s,
                               u"GRIDFILTERS"_s, u"GROUP_"_s,   u"HEALTHCO"_s, u"INCACC"_s,   u"INCCAT"_s,
                               u"INCDES"_s,   u"INVCOM"_s,      u"ITEM"_s,     u"METHODPY"_s, u"OCCODES"_s,
                               u"OUTOPTS"_s,  u"PHYSIO"_s,      u"REFERRAL"_s, u"RESOURCEAVAILABILITY"_s,
                               u"RESOURCES"_s, u"RESTRICTAPT"_s, u"SEC"_s,     u"TREAT"_s};
        const QStringList cleared{u"ACCSUB"_s,   u"BANKSLIP"_s, u"CASES"_s,   u"DIARY"_s,     u"DIARYTWO"_s,
                                  u"DOCUMENTS"_s, u"INCSUB"_s,  u"INVOICE"_s, u"LETTER"_s,    u"LOAN"_s,
                                  u"OCPPP"_s,    u"OUTCOME"_s,  u"PATDIAG"_s, u"PATPER"_s,    u"PATTREAT"_s,
                                  u"PAYMENT"_s,  u"PRACPAYMENTS"_s, u"TASKS"_s, u"TODO"_s,   u"TREATMENTDOCS"_s,
                                  u"TREATMENTNOTES"_s, u"WAITLIST"_s, u"WAITLIST2"_s};
        QStringList tables;
        // Views are listed among the relations as well; only they have a VIEW_BLR, so this leaves
        // the tables.
        for (const QVariant& name : db->column(u"select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null"_s))
            tables << name.toString();
        tables.sort();
        QStringList classified = kept + cleared;
        classified.sort();
        QCOMPARE(tables, classified);  // every table is either set-up or working data

        // Puts one row into each table, so that both keeping and clearing can be seen. A new table
        // that does not accept a row of defaults needs an insert of its own, as METHODPY has.
        for (const QString& table : tables)
            db->exec(table == u"METHODPY"_s ? u"insert into METHODPY values ('Cash')"_s
                                            : u"insert into %1 default values"_s.arg(table));
        db->call(u"CLEAR_PRACTICE"_s);

        for (const QString& table : tables)
            QVERIFY2(db->count(u"select count(*) from %1"_s.arg(table)) == (kept.contains(table) ? 1 : 0),
                     qPrintable(table));
        // The clients are gone, but groups and contracts remain and share the numbering, so the
        // generator may not fall back to 0 as the one for treatments does.
        QCOMPARE(db->generator(u"GEN_ACCNUMBER"_s),  // the largest kept group or contract
                 db->count(u"select maxvalue((select max(ACCNUMBER) from GROUP_), "
                           "(select max(CONTRACTNUM) from CONTRACTS)) from rdb$database"_s));
        QCOMPARE(db->generator(u"NEW_TREATNUM"_s), 0);
    }
};

QTEST_MAIN(TestProcedures)
#include "tst_procedures.moc"
