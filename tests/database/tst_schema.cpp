// The master practice database's structure and triggers, on a fresh copy.

#include "database/schema.h"
#include "platform/db/eventalerter.h"
#include "practice_sql.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Checks what the database itself guarantees: keys filled in, columns computed, deletes and
// payments refused, rows archived and events posted. Qt Test runs the private slots, and a slot
// whose name ends in `_data` supplies the rows for its namesake. The slots share only `db`,
// rebuilt around every run, so literal keys, bare counts and updates without a where clause can
// rely on seeing that run's own rows. Expectations come from two sources: Firebird's system tables
// for structure, and ordinary inserts, updates and procedure calls for behaviour.
class TestSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<PracticeSql> db;

    // A treatment of `charge` on a new private invoice; answers the invoice.
    int invoicedTreatment(double charge)
    {
        // The treatment has to come before the invoice, because an invoice takes in only what the
        // client has already been given.
        const int client = db->addClient();
        db->giveTreatment(client, u"Massage"_s, charge);
        return db->invoiceClient(client);
    }

    // Flattens one row into a single string, so that entries of two tables can be compared in one
    // step. In SQL a null operand makes the whole concatenation null. Only TITLE is guarded, so
    // the other columns must be filled for the comparison to mean anything. A null title and a
    // blank one look alike, and a missing row gives an empty string.
    QString waitingListRow(const QString& table, int key)
    {
        const QVariantList values = db->column(
            u"select coalesce(TITLE,'') || '|' || FIRST || '|' || SURNAME || '|' || ADD1 || '|' || "
            "DAT_ || '|' || DOCNUMBER || '|' || URGENT from %1 where WAITNUM = :K"_s.arg(table),
            {{u"K"_s, key}});
        return values.value(0).toString();
    }

private slots:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // what an earlier one inserted.
    void init() { db = std::make_unique<PracticeSql>(); }
    // Releases the old database before `init` builds the next. The assignment there would
    // otherwise construct the new one while the old was still open.
    void cleanup() { db.reset(); }

    // The copy routines skip computed columns by name; any other column
    // must be copied.
    void computedColumnsAreExactlyThoseCopiesLeaveOut()
    {
        db::Query q(db->conn());
        // The catalogue is the reference here: a column is computed when RDB$COMPUTED_BLR is set.
        // The where clause leaves out system tables and views.
        q.setSQL(u"select trim(rf.RDB$RELATION_NAME) as TABLE_NAME, trim(rf.RDB$FIELD_NAME) as COLUMN_NAME, "
                 "iif(f.RDB$COMPUTED_BLR is null, 0, 1) as COMPUTED "
                 "from RDB$RELATION_FIELDS rf "
                 "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                 "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                 "where r.RDB$SYSTEM_FLAG = 0 and r.RDB$VIEW_BLR is null"_s);
        int computed = 0;
        for (q.open(); !q.eof(); q.next()) {
            const QString column = q.field(u"COLUMN_NAME"_s).asString();
            const bool isComputed = q.field(u"COMPUTED"_s).asInteger() == 1;
            computed += isComputed;
            // Compared both ways, so a computed column the function misses fails, and so does an
            // ordinary one it claims. The function sees only the column name, so a stored column
            // in one table may not share its name with a computed column in another.
            QVERIFY2(schema::isComputedColumn(column) == isComputed,
                     qPrintable(q.field(u"TABLE_NAME"_s).asString() + u'.' + column));
        }
        // Also keeps the loop from passing on an empty result.
        QCOMPARE(computed, 5);
        // The catalogue names tested above are in capitals; this one shows that case is ignored.
        QVERIFY(schema::isComputedColumn(u"invoiceTotal"_s));
    }

    void namedGeneratorNumbersNullKey_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("generator");
        // Clients, groups and contracts name the same generator, which is what keeps their account
        // numbers apart.
        QTest::newRow("clients") << "PATPER" << "ACCNUMBER" << "GEN_ACCNUMBER";
        QTest::newRow("groups") << "GROUP_" << "ACCNUMBER" << "GEN_ACCNUMBER";
        QTest::newRow("contracts") << "CONTRACTS" << "CONTRACTNUM" << "GEN_ACCNUMBER";
        QTest::newRow("treatments") << "PATTREAT" << "TREATNUM" << "NEW_TREATNUM";
        QTest::newRow("invoices") << "INVOICE" << "INVNUMBER" << "INVOICE_NUM";
        QTest::newRow("payments") << "PAYMENT" << "PAYNUMBER" << "GEN_PAYNUMBER";
        QTest::newRow("diagnoses") << "PATDIAG" << "DIAGNUMBER" << "DIAGNUMBER";
        QTest::newRow("items") << "ITEM" << "ITEMNUM" << "NEWITEM";
        QTest::newRow("GPs") << "GP" << "DOCNUMBER" << "NEW_DOCNUMBER";
        QTest::newRow("practitioners") << "PHYSIO" << "PHYNUMBER" << "NEWPHYSIO";
        QTest::newRow("health companies") << "HEALTHCO" << "COMNUMBER" << "HEALTHCO";
        QTest::newRow("suppliers") << "ACCOUNT" << "PRACACCNUM" << "NEWSUPPLIER";
        QTest::newRow("expenditure lines") << "ACCSUB" << "PRIM" << "NEWACCSUB";
        QTest::newRow("expenditure categories") << "EXPCAT" << "NUM" << "NEWEXPCAT";
        QTest::newRow("expenditure descriptions") << "EXPDES" << "NUM" << "NEWEXPDES";
        QTest::newRow("income accounts") << "INCACC" << "INCACCNUM" << "NEWINCACC";
        QTest::newRow("income lines") << "INCSUB" << "PRIM" << "NEWINCACCSUB";
        QTest::newRow("income categories") << "INCCAT" << "NUM" << "NEWINCCAT";
        QTest::newRow("income descriptions") << "INCDES" << "NUM" << "NEWINCDES";
        QTest::newRow("appointments") << "DIARYTWO" << "ACTIVITYID" << "ACTIVITYIDGEN";
        QTest::newRow("resources") << "RESOURCES" << "RESOURCEID" << "RESOURCEID_GEN";
        QTest::newRow("tasks") << "TASKS" << "TASKID" << "TASKID_GEN";
        QTest::newRow("bank slips") << "BANKSLIP" << "BANKSLIP" << "NEWBANKSLIP";
    }
    void namedGeneratorNumbersNullKey()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, generator);
        // Leaves out every column, so the key can only come from the database.
        db->exec(u"insert into %1 default values"_s.arg(table));
        const qint64 number = db->count(u"select max(%1) from %2"_s.arg(key, table));
        QVERIFY(number > 0);
        // The generator's current value must equal the highest key, so a key drawn from some other
        // source would show up here.
        QCOMPARE(number, db->generator(generator));
    }

    // Every table keyed by a number gets one when an insert leaves it out.
    void everyNumberKeyIsFilledIn()
    {
        // Finds the tables through their primary key constraints: constraint to index, index to
        // column, column to its type, where 8 is Firebird's code for INTEGER. A key made of
        // several integer columns lists its table once for each.
        const QVariantList tables = db->column(
            u"select trim(rc.RDB$RELATION_NAME) from RDB$RELATION_CONSTRAINTS rc "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
            "join RDB$RELATION_FIELDS rf on rf.RDB$RELATION_NAME = rc.RDB$RELATION_NAME "
            " and rf.RDB$FIELD_NAME = s.RDB$FIELD_NAME "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "where rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and f.RDB$FIELD_TYPE = 8"_s);
        // Guards against a catalogue query that finds too little, which would let the loop pass
        // with hardly a table tried.
        QVERIFY(tables.size() > 40);
        for (const QVariant& table : tables) {
            // Caught here so that the failure names the table as well as the server's message.
            try {
                db->exec(u"insert into %1 default values"_s.arg(table.toString()));
            } catch (const db::Error& e) {
                QFAIL(qPrintable(table.toString() + u": "_s + e.message()));
            }
        }
    }

    void clientsGroupsAndContractsNeverShareAnAccount()
    {
        const int client = db->addClient();
        db->call(u"ADD_GROUP"_s, {{u"NAME"_s, u"Rovers"_s}, {u"PERIOD"_s, QString()}});
        // The procedure call's result is not used, so the group's number is looked up by name.
        const int group = int(db->count(u"select ACCNUMBER from GROUP_ where NAME = 'Rovers'"_s));
        const int contract = db->returning(u"insert into CONTRACTS (NAME) values ('Mill') returning CONTRACTNUM"_s).toInt();
        const int nextClient = db->addClient();
        // Holds only if all three kinds draw on one sequence without gaps: with a first client
        // numbered 1, the group is 2, the contract 3 and the next client 4.
        QCOMPARE(QList<int>({client, group, contract, nextClient}),
                 QList<int>({client, client + 1, client + 2, client + 3}));
    }

    void namedIndexServesPlan_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("client account") << "PATPERACCNUMBER" << "PATPER" << "ACCNUMBER";
        QTest::newRow("treatment account") << "PATTREATACCNUMBER" << "PATTREAT" << "ACCNUMBER";
        QTest::newRow("treatment date") << "PATTREATDATE" << "PATTREAT" << "DAT_";
        QTest::newRow("treatment invoice") << "PATTREATINVNUMBER" << "PATTREAT" << "INVNUMBER";
        QTest::newRow("invoice account") << "INVOICEACCNUMBER" << "INVOICE" << "ACCNUMBER";
        QTest::newRow("invoice date") << "INVOICEDATE" << "INVOICE" << "DAT_";
        QTest::newRow("payment account") << "PAYMENTACCNUMBER" << "PAYMENT" << "ACCNUMBER";
    }
    void namedIndexServesPlan()
    {
        QFETCH(QString, index);
        QFETCH(QString, table);
        QFETCH(QString, column);
        db::Query q(db->conn());
        // For the first row this reads: select * from PATPER where ACCNUMBER = :V plan (PATPER
        // index (PATPERACCNUMBER)).
        q.setSQL(u"select * from %1 where %2 = :V plan (%1 index (%3))"_s.arg(table, column, index));
        // Equality with null matches nothing, so no rows are needed; only the server's acceptance
        // of the plan matters.
        q.setParam(u"V"_s, QVariant());
        q.open();  // the server refuses a plan naming an index the table lacks
        // The plan ties the index to the table; this ties it to the expected column.
        QCOMPARE(db->value(u"select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = :I"_s,
                           {{u"I"_s, index}})
                     .toString(),
                 column);
    }

    // Widths are the database's to enforce (multi-byte characters count once).
    void textRefusesOneCharacterTooMany_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("width");
        QTest::newRow("surname") << "PATPER" << "SURNAME" << 30;
        QTest::newRow("first address line") << "PATPER" << "ADD1" << 102;
        QTest::newRow("client state") << "PATPER" << "ACTIVED" << 70;
        QTest::newRow("flag") << "PATTREAT" << "ISGROUPTREAT" << 1;
        QTest::newRow("treatment note") << "PATTREAT" << "NOTE" << 250;
        QTest::newRow("paid mark") << "INVOICE" << "PAID" << 4;
        QTest::newRow("payer") << "PAYMENT" << "PAYFROM" << 40;
        QTest::newRow("contract postcode") << "CONTRACTS" << "POSTCODE" << 8;
        QTest::newRow("appointment text") << "DIARYTWO" << "SUBJECT" << 257;
        QTest::newRow("waiting list archive") << "WAITLIST2" << "SURNAME" << 30;
        QTest::newRow("consultant practice") << "CONS" << "PRACTICE" << 40;
    }
    void textRefusesOneCharacterTooMany()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, width);
        db::Query meta(db->conn());
        meta.setSQL(u"select %1 from %2"_s.arg(column, table));
        meta.open();
        // The declared width is checked first, so the two inserts below really test the boundary.
        QCOMPARE(meta.field(column).size(), width);

        const QString insert = u"insert into %1 (%2) values (:V)"_s.arg(table, column);
        // An é takes two bytes in UTF-8, so 30 of them fill a 30-character surname with 60 bytes.
        // A limit counted in bytes would refuse this.
        db->exec(insert, {{u"V"_s, QString(width, u'é')}});
        // Plain letters this time: 31 characters are also just 31 bytes, fewer than the insert
        // accepted above, so the refusal must come from the character count.
        QVERIFY_THROWS_EXCEPTION(db::Error, db->exec(insert, {{u"V"_s, QString(width + 1, u'e')}}));
    }

    void computedColumnsFollowOtherTables()
    {
        const int client = db->addClient();
        const int first = db->giveTreatment(client, u"Massage"_s, 40);
        const int invoice = db->invoiceClient(client);
        const int second = db->giveTreatment(client, u"Ultrasound"_s, 25.5);
        // The argument is pasted into the select list, so it may be an expression as well as a
        // column; INVOICE_AMOUNT(INVNUMBER) is passed further down.
        auto invoiceValue = [&](const QString& column) {
            return db->money(u"select %1 from INVOICE where INVNUMBER = :I"_s.arg(column), {{u"I"_s, invoice}});
        };
        QCOMPARE(db->count(u"select TREATCOUNT from PATPER where ACCNUMBER = :A"_s, {{u"A"_s, client}}), 2);
        // The second treatment came after the invoice, so it counts for the client but adds
        // nothing to the total yet.
        QCOMPARE(invoiceValue(u"INVOICETOTAL"_s), 40.0);

        db->exec(u"update PATTREAT set INVNUMBER = :I where TREATNUM = :T"_s, {{u"I"_s, invoice}, {u"T"_s, second}});
        // 40 + 25.5. The total follows the treatment's INVNUMBER, with no update to the invoice
        // itself.
        QCOMPARE(invoiceValue(u"INVOICETOTAL"_s), 65.5);
        db->exec(u"update PATTREAT set INVNUMBER = null where TREATNUM = :T"_s, {{u"T"_s, first}});
        QCOMPARE(invoiceValue(u"INVOICETOTAL"_s), 25.5);

        // The total is gross: each line's charge and its VAT, a missing VAT as none.
        const int taxed = db->giveTreatment(client, u"Brace"_s, 10, {{u"VATRATE"_s, 17.5}});
        db->exec(u"update PATTREAT set INVNUMBER = :I where TREATNUM = :T"_s, {{u"I"_s, invoice}, {u"T"_s, taxed}});
        // 25.5 already there, plus 10 and its 17.5% VAT of 1.75.
        QCOMPARE(invoiceValue(u"INVOICETOTAL"_s), 37.25);
        db->exec(u"update PATTREAT set VAT = null where TREATNUM = :T"_s, {{u"T"_s, second}});
        // A null VAT must not turn the line, and with it the sum, into null or drop its 25.5.
        QCOMPARE(invoiceValue(u"INVOICETOTAL"_s), 37.25);
        QCOMPARE(invoiceValue(u"INVOICE_AMOUNT(INVNUMBER)"_s), 37.25);

        QCOMPARE(invoiceValue(u"PAYMENTSMADE"_s), 0.0);
        db->call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, client}, {u"AMOUNT"_s, 10.1}, {u"INVNUMBER"_s, invoice}});
        db->call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, client}, {u"AMOUNT"_s, 0.2}, {u"INVNUMBER"_s, invoice}});
        QCOMPARE(invoiceValue(u"PAYMENTSMADE"_s), 10.3);
        db->exec(u"update INVOICE set PARTPAID = 10.3 where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        // Received less invoiced, so a negative balance is owed: 10.3 - 37.25 = -26.95. The first
        // treatment's 40 is on no invoice now and stays out of it.
        QCOMPARE(db->money(u"select BALANCE1 from PATDETAILS(:A)"_s, {{u"A"_s, client}}), 10.3 - 37.25);

        const QString phyPaid = u"select AMOUNTPHYPAID from PATTREAT where TREATNUM = :T"_s;
        QCOMPARE(db->money(phyPaid, {{u"T"_s, second}}), 0.0);
        // Only 10.3 of 37.25 has come in, so the practitioner's payment below would be refused
        // unless the invoice were marked as settled.
        db->exec(u"update INVOICE set DATEPAID = current_date where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        db->exec(u"update PRACPAYMENTS set PTOC = '1'"_s);
        QCOMPARE(db->money(phyPaid, {{u"T"_s, second}}), 10.3);

        db->exec(u"insert into INCSUB (AMOUNT, VAT) values (10.1, 0.2)"_s);
        QCOMPARE(db->money(u"select TOTAL2 from INCSUB"_s), 10.3);
    }

    void deletingInvoiceReleasesItsTreatments()
    {
        const int invoice = invoicedTreatment(40);
        db->exec(u"delete from INVOICE where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        // Read with the next check: the link is cleared, yet the treatment row survives.
        QCOMPARE(db->count(u"select count(*) from PATTREAT where INVNUMBER is not null"_s), 0);
        QCOMPARE(db->count(u"select count(*) from PATTREAT"_s), 1);
    }

    void deletingInvoiceWithPaymentsIsRefused()
    {
        const int invoice = invoicedTreatment(40);
        db->call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, 1}, {u"AMOUNT"_s, 5}, {u"INVNUMBER"_s, invoice}});
        try {
            db->exec(u"delete from INVOICE where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
            // Reached only if the delete went through; QFAIL records the failure and leaves the
            // test.
            QFAIL("the invoice was deleted");
        } catch (const db::Error& e) {
            QCOMPARE(e.exceptionName(), u"PAYMENTS_FOUND"_s);
            QVERIFY(e.message().contains(u"PAYMENTS_FOUND"_s));
        }
        // The refused delete must leave nothing half done: the treatment is still on its invoice.
        QCOMPARE(db->count(u"select count(*) from PATTREAT where INVNUMBER = :I"_s, {{u"I"_s, invoice}}), 1);
    }

    void practitionerPaidOnlyForFullyPaidTreatment_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("invoiceSettled");
        QTest::addColumn<bool>("refused");
        // The charge is 40 with 17.5% VAT, so 40 + 7 = 47 is due. The rows sit on both sides of
        // that sum, and the last one shows that a settled invoice lifts the requirement although
        // only 30 was received.
        QTest::newRow("part paid") << 30.0 << false << true;
        QTest::newRow("short by a cent") << 46.99 << false << true;
        QTest::newRow("charge and VAT received") << 47.0 << false << false;
        QTest::newRow("invoice settled") << 30.0 << true << false;
    }
    void practitionerPaidOnlyForFullyPaidTreatment()
    {
        QFETCH(double, received);
        QFETCH(bool, invoiceSettled);
        QFETCH(bool, refused);
        const int client = db->addClient();
        db->giveTreatment(client, u"Massage"_s, 40, {{u"VATRATE"_s, 17.5}});
        const int invoice = db->invoiceClient(client);
        db->call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, client}, {u"AMOUNT"_s, received}, {u"INVNUMBER"_s, invoice}});
        // The date alone marks the invoice as settled; the amount received stays as it was.
        if (invoiceSettled)
            db->exec(u"update INVOICE set DATEPAID = current_date"_s);

        const QString payPractitioner = u"update PRACPAYMENTS set PTOC = '1', DATEPAID = current_date"_s;
        if (refused) {
            try {
                db->exec(payPractitioner);
                QFAIL("the practitioner was paid");
            } catch (const db::Error& e) {
                QCOMPARE(e.exceptionName(), u"INCORRECT_PAYMENT"_s);
            }
        } else {
            db->exec(payPractitioner);
            db->exec(u"update PRACPAYMENTS set PTOC = '0', DATEPAID = null"_s);  // undoing is always allowed
        }
    }

    // The archive row takes a key of the archive's own: the list's key is in
    // use there, and so is the one the archive's generator would give next.
    void leavingWaitingListArchivesTheEntry()
    {
        // Takes key 1 from the archive's generator. The next insert brings its own key 2 and
        // leaves the generator behind at 1.
        db->exec(u"insert into WAITLIST2 (SURNAME) values ('Earlier')"_s);
        db->exec(u"insert into WAITLIST2 (WAITNUM, SURNAME) values (2, 'Copied in')"_s);
        db->exec(u"insert into WAITLIST (TITLE, FIRST, SURNAME, ADD1, DAT_, DOCNUMBER, URGENT) "
                 "values ('Ms', 'Jo', 'Bloggs', '1 High St', '2024-03-01', 7, '1')"_s);
        const int waiting = int(db->count(u"select WAITNUM from WAITLIST"_s));
        // Confirms the clash being set up: key 1 already belongs to 'Earlier' in the archive.
        QCOMPARE(waiting, 1);
        // Read before the delete, since the row is gone from the list afterwards.
        const QString entry = waitingListRow(u"WAITLIST"_s, waiting);
        db->exec(u"delete from WAITLIST where WAITNUM = :W"_s, {{u"W"_s, waiting}});

        QCOMPARE(db->count(u"select count(*) from WAITLIST2"_s), 3);
        const int archived = int(db->count(u"select WAITNUM from WAITLIST2 where SURNAME = 'Bloggs'"_s));
        // 1 is 'Earlier' and 2 is 'Copied in', so the first free key is 3.
        QCOMPARE(archived, 3);
        QCOMPARE(waitingListRow(u"WAITLIST2"_s, archived), entry);
    }

    void diaryChangesPostTheEvent()
    {
        db::EventAlerter alerter(db->conn());
        int received = 0;
        // Adds one per delivery of this name and ignores the count that comes with it.
        alerter.onEvent = [&](const QString& name, int) { received += name == u"Diary_Updated"_s; };
        alerter.setEvents({u"Diary_Updated"_s});
        alerter.registerEvents();
        QTest::qWait(200);  // the first delivery only reports the counts as they stand

        db->exec(u"insert into DIARYTWO (SUBJECT) values ('Ann')"_s);
        // Firebird delivers posted events only once the transaction commits.
        db->commit();
        // Keeps the event loop running until the delivery arrives, for up to five seconds. Waiting
        // before the next change matters, because changes committed close together could arrive as
        // one delivery and be counted once.
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 5000);
        db->exec(u"update DIARYTWO set SUBJECT = 'Ann Jones'"_s);
        db->commit();
        QTRY_COMPARE_WITH_TIMEOUT(received, 2, 5000);
        db->exec(u"delete from DIARYTWO"_s);
        db->commit();
        QTRY_COMPARE_WITH_TIMEOUT(received, 3, 5000);
        // Ends deliveries while `received`, which the handler holds by reference, still exists.
        alerter.unregisterEvents();
    }
};

// Supplies `main` with an application object, which the event loop waits above need. The moc
// include follows because a Q_OBJECT class defined in a .cpp file needs its generated code
// compiled in here.
QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
