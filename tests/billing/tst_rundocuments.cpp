// The group, contract and GP-contacts documents: what they print for
// invoices made by the runs and the contracts manager, against the database
// to the penny.

#include "billing/contractbilling.h"
#include "billing/contractinvoice.h"
#include "billing/gpcontractinv.h"
#include "billing/groupinvoice.h"
#include "billing/invoicerun.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "run_practice.h"
#include "support/scripted_dialogs.h"

#include <QLocale>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

// The group's March invoice, made by the group run.
int groupInvoice(RunPractice& p)
{
    // Commits whatever the test has changed so far, so that the run starts on the connection with
    // no transaction of the test still open.
    if (p.transaction().active())
        p.commit();
    billing::InvoiceRun run(p.conn(), billing::RunKind::Group);
    // The period covers March with both end days given; the third value dates the invoice, which
    // is why the document shows 01/04/2025.
    billing::RunSettings settings{RunPractice::march(1), RunPractice::march(31), QDate(2025, 4, 1), 0};
    // The result is dereferenced at once, so the practice must hold group lines in March when this
    // is called.
    return *run.createInvoice({p.group, false, {}}, settings);
}

// Builds the document without printing it, so a test can read its texts. An account of 0 stands
// for no group chosen; the form then takes the group from the invoice.
report::Document printGroup(RunPractice& p, int invoice, int account)
{
    // The form gets the practice's connection, so the updates a test made after the run are
    // committed before it reads them.
    if (p.transaction().active())
        p.commit();
    TGroupInvoice form(p.conn());
    form.InvoiceNumber = invoice;
    form.GroupAccount = account;
    return form.Prepare();
}

// The printing date comes from the clock, not from the test data, so the expected text has to be
// worked out at run time.
QString today()
{
    return ui::formatDate(QDate::currentDate());
}

}  // namespace

// Each test builds its own RunPractice, makes or inserts an invoice, adjusts rows by SQL, commits,
// and compares the texts of the prepared document. A setting written outside the database has to
// be removed by the test that wrote it.
class tst_RunDocuments : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The fixed locale keeps texts such as
    // £1,250.50 from depending on the machine's regional settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // One section per member with the member's lines and total, the
    // invoice's totals, and the texts of the heading.
    void groupInvoice()
    {
        RunPractice p;
        // The leading :: is needed: inside the class the plain name finds this test slot, which
        // hides the helper function.
        const int invoice = ::groupInvoice(p);
        // A health-company line given to a member prints only when it is a group line.
        p.exec(u"update PATTREAT set INVNUMBER = :I where ACCNUMBER = :B"_s, {{u"I"_s, invoice}, {u"B"_s, p.ben}});
        // The registration number should end Dan's heading. Cat has none, so her heading ends with
        // the postcode.
        p.exec(u"update PATPER set GROUPREGNO = 'G-17' where ACCNUMBER = :D"_s, {{u"D"_s, p.dan}});
        const report::Document document = printGroup(p, invoice, p.group);
        const QStringList texts = document.allTexts();

        const QString cat = u"Account: %1 Ms Cat Cole DOB 01/02/1980 Cat House, BA2 3EF"_s.arg(p.cat);
        const QString dan = u"Account: %1 Ms Dan Dale Dan House, Upper Flat, BA2 3EF, G-17"_s.arg(p.dan);
        // The list is searched for whole texts, so "Invoice" must stand as a text of its own and
        // is not satisfied by "Invoice Number: ...". The totals add up over the two members:
        // £40.00 + £20.00 = £60.00, and 2 + 1 = 3 contacts.
        for (const QString& expected :
             {u"Riverside Physiotherapy"_s, u"Telephone: 01225 100200"_s, u"Fax: 01225 100201"_s,
              u"Invoice Date: 01/04/2025 Printed on: "_s + today(), u"Invoice Number: RP-%1"_s.arg(invoice),
              u"Account:%1"_s.arg(p.group), u"Invoice"_s, u"Back Class"_s, u"9 Hall Road"_s, cat, dan,
              u"Patient total:  £40.00"_s, u"Number of contacts: 2"_s, u"Patient total:  £20.00"_s,
              u"Number of contacts: 1"_s, u"Invoice total:  £60.00"_s, u"Total number of contacts: 3"_s,
              u"Cheques payable to Riverside"_s, u"Ann Lee"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected + u"\n"_s + document.toText()));
        // Members by surname: Cole before Dale; no VAT lines without VAT.
        QVERIFY(texts.indexOf(cat) < texts.indexOf(dan));
        QVERIFY(!texts.contains(u"Ms Ben Birch"_s, Qt::CaseInsensitive));
        QVERIFY(std::none_of(texts.begin(), texts.end(), [](const QString& t) {
            return t.startsWith(u"VAT"_s) || t.startsWith(u"Total Due"_s);
        }));
        // The total printed is the database's.
        QCOMPARE(p.money(u"select INVOICETOTAL from INVOICE where INVNUMBER = :I"_s, {{u"I"_s, invoice}}) -
                     p.money(u"select sum(CHARGE) from PATTREAT where INVNUMBER = :I and ISGROUPTREAT <> '1'"_s,
                             {{u"I"_s, invoice}}),
                 60.0);
    }

    // With VAT the due amount is what is still owed after a part payment;
    // once paid it is a receipt with the receipt text.
    void groupInvoiceWithVat_data()
    {
        // Holds a piece of an SQL set clause, pasted into the update as text, because each row
        // sets its columns to different values or null.
        QTest::addColumn<QString>("paid");  // the invoice's payment state
        QTest::addColumn<QStringList>("expected");
        // VAT is a fifth of each charge: 60 / 5 = 12, so 60 + 12 = 72 is due.
        QTest::newRow("unpaid") << u"datepaid = null, partpaid = 0"_s
                                << QStringList{u"VAT £12.00"_s, u"Total Due £72.00"_s, u"Invoice"_s};
        // The part payment comes off the total with VAT: 72 - 30 = 42.
        QTest::newRow("part paid") << u"datepaid = null, partpaid = 30"_s
                                   << QStringList{u"VAT £12.00"_s, u"Total Due £42.00"_s, u"Invoice"_s};
        // A payment date alone makes it a receipt. PARTPAID is null here, and the full £72.00
        // still shows as received.
        QTest::newRow("paid") << u"datepaid = '2025-04-20', partpaid = null"_s
                              << QStringList{u"Received £72.00"_s, u"Receipt"_s, u"Thank you for your payment"_s};
    }
    void groupInvoiceWithVat()
    {
        QFETCH(QString, paid);
        QFETCH(QStringList, expected);
        RunPractice p;
        // The VAT amounts and the switch are set before the run, so they are in place when the
        // invoice is made; the helper commits them.
        p.exec(u"update PATTREAT set VAT = CHARGE / 5 where ISGROUPTREAT = '1'"_s);
        p.exec(u"update CONFIG set USEVAT = '1'"_s);
        const int invoice = ::groupInvoice(p);
        // The payment state can only be set now, since the run has just created the row.
        // printGroup commits it.
        p.exec(u"update INVOICE set %1 where INVNUMBER = :I"_s.arg(paid), {{u"I"_s, invoice}});
        const report::Document document = printGroup(p, invoice, p.group);
        for (const QString& text : expected)
            QVERIFY2(document.allTexts().contains(text), qPrintable(text + u"\n"_s + document.toText()));
    }

    // With no group chosen the document bills the invoice's own group; the
    // member details come with the practice's name among the settings.
    void groupTakenFromTheInvoice()
    {
        RunPractice p;
        const int invoice = ::groupInvoice(p);
        // The three fields should follow Cat's address in this order: the referral, HOBBY after
        // the words "Work related?", and the company, stored as a number but printed by name.
        p.exec(u"update PATPER set REFERRAL = 'GP', HOBBY = 'No', COMNUMBER = :H where ACCNUMBER = :C"_s,
               {{u"H"_s, p.company}, {u"C"_s, p.cat}});
        settings::UserSettings key;
        // The setting's name is the practice's name itself; with it present the extra member
        // details are printed.
        key.writeString(u"Riverside Physiotherapy"_s, u"1"_s);
        const report::Document document = printGroup(p, invoice, 0);
        // Removed before the checks, because a failing QVERIFY leaves the function at once and the
        // setting would stay behind for later tests. The document is already built by then.
        key.deleteValue(u"Riverside Physiotherapy"_s);
        const QStringList texts = document.allTexts();
        QVERIFY2(texts.contains(u"Back Class"_s), qPrintable(document.toText()));
        QVERIFY(texts.contains(u"Account:%1"_s.arg(p.group)));
        QVERIFY2(texts.contains(u"Account: %1 Ms Cat Cole DOB 01/02/1980 Cat House, BA2 3EF, GP, Work related? No, "
                                "Acme Health"_s.arg(p.cat)),
                 qPrintable(document.toText()));
    }

    // The contract invoice: the month served (of its latest line, else its
    // own date), the contract's amount, the memo or the receipt text.
    void contractInvoice()
    {
        RunPractice p;
        billing::ContractBilling billing(p.conn());
        const int invoice = billing.raiseInvoice({p.contract, u"County Council"_s, Money::fromDouble(1250.5), true});
        // The invoice has no treatment lines yet, so its own date must supply the month: 3 March
        // 2005 gives "March 2005". A date far from today also shows that the month is not taken
        // from the clock.
        p.exec(u"update INVOICE set DAT_ = '2005-03-03' where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        p.commit();
        // The same form is prepared twice below. Its two numbers stay set, and the second call has
        // to pick up the rows changed in between.
        TfmrContractInvoice form(p.conn());
        form.InvoiceNumber = invoice;
        form.ContractNumber = p.contract;
        QStringList texts = form.Prepare().allTexts();
        for (const QString& expected :
             {u"INVOICE NO: RP-%1"_s.arg(invoice), u"Account: %1"_s.arg(p.contract), u"Invoice date: 03/03/2005"_s,
              u"County Council"_s, u"Guildhall"_s, u"BA1 5AW"_s, u"For contract services for March 2005"_s,
              u"£1,250.50"_s, u"Total"_s, u"Monthly contract fee"_s, u"Tel: 01225 100200"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected + u" in "_s + texts.join(u" | "_s)));

        // A line of July 2025 dates the services; paid, it is a receipt.
        p.exec(u"update PATTREAT set INVNUMBER = :I where ACCNUMBER = :E"_s, {{u"I"_s, invoice}, {u"E"_s, p.eve}});
        // Moves every line on the invoice to 30 July 2025. The invoice keeps its date in March
        // 2005, so "July 2025" can only come from the lines.
        p.exec(u"update PATTREAT set DAT_ = '2025-07-30' where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        p.exec(u"update INVOICE set DATEPAID = '2025-08-01' where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        // With these address fields emptied, the second document must leave Guildhall out, which
        // shows the address is read from the contract at each preparation.
        p.exec(u"update CONTRACTS set ADD1 = null, POSTCODE = null"_s);
        p.commit();
        texts = form.Prepare().allTexts();
        for (const QString& expected : {u"Receipt for invoice RP-%1"_s.arg(invoice),
                                        u"For contract services for July 2025"_s, u"Thank you for your payment"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected + u" in "_s + texts.join(u" | "_s)));
        QVERIFY(!texts.contains(u"Guildhall"_s));
        // On a receipt the thank-you text takes the place of the memo.
        QVERIFY(!texts.contains(u"Monthly contract fee"_s));
    }

    // The GP contacts list: a page per GP practice with its own count; an
    // invoice without lines is refused.
    void gpContacts()
    {
        RunPractice p;
        // The number is read back from the insert and used for the clients below. North has a
        // street but no postcode and South the reverse, so each page is built from a partly empty
        // address.
        const int north = p.returning(u"insert into GP (DOCNUMBER, SURNAME, PRACTICE, ADD1) values (1, 'Hay', "
                                      "'North Surgery', 'North St') returning DOCNUMBER"_s)
                              .toInt();
        const int south = p.returning(u"insert into GP (DOCNUMBER, SURNAME, PRACTICE, POSTCODE) values (2, 'Kay', "
                                      "'South Surgery', 'BA9 9ZZ') returning DOCNUMBER"_s)
                              .toInt();
        // Ann and Ben share a practice, so their contacts must be counted together on one page.
        p.exec(u"update PATPER set DOCNUMBER = :G where ACCNUMBER in (:A, :B)"_s,
               {{u"G"_s, north}, {u"A"_s, p.ann}, {u"B"_s, p.ben}});
        p.exec(u"update PATPER set DOCNUMBER = :G where ACCNUMBER = :E"_s, {{u"G"_s, south}, {u"E"_s, p.eve}});
        // Inserted directly with a fixed number, so this test needs no run or contracts manager.
        p.exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISCONTRACTINV) values (700, :C, '2025-04-01', '1')"_s,
               {{u"C"_s, p.contract}});
        // The date limit keeps lines from April onwards off the invoice.
        p.exec(u"update PATTREAT set INVNUMBER = 700 where ACCNUMBER in (:A, :B, :E) and DAT_ < '2025-04-01'"_s,
               {{u"A"_s, p.ann}, {u"B"_s, p.ben}, {u"E"_s, p.eve}});
        // Invoice 701 is given no lines, for the refusal at the end.
        p.exec(u"insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISCONTRACTINV) values (701, :C, '2025-04-01', '1')"_s,
               {{u"C"_s, p.contract}});
        p.commit();

        TfrmGPContractInv form(p.conn());
        form.InvoiceNumber = 700;
        const report::Document document = form.Prepare();
        // Three clients but two practices give two pages. Pages are numbered from 0, North first,
        // and the counts are 4 and 1 rather than a running 4 and 5.
        QCOMPARE(document.pageCount(), 2);
        QStringList first = document.texts(0);
        QStringList second = document.texts(1);
        QVERIFY2(first.contains(u"North Surgery"_s) && first.contains(u"Number of contacts: 4"_s),
                 qPrintable(first.join(u" | "_s)));
        QVERIFY(first.contains(u"Patient Contacts - Private and Confidential."_s));
        QVERIFY(first.contains(u"North St"_s));
        QVERIFY(first.contains(u"Ms Ann Ash Ann House"_s));
        QVERIFY2(second.contains(u"South Surgery"_s) && second.contains(u"Number of contacts: 1"_s),
                 qPrintable(second.join(u" | "_s)));
        QVERIFY(second.contains(u"BA9 9ZZ"_s));

        ScriptedDialogs dialogs;
        // The expected box is registered before Print is called, since the message appears during
        // that call.
        dialogs.expect(BoxKind::Info, "No information available for invoice 701");
        TfrmGPContractInv empty(p.conn());
        empty.InvoiceNumber = 701;
        // Print reports the refusal by returning false as well as by the message.
        QVERIFY(!empty.Print());
    }
};

// Supplies main() for this test program. The moc output is included below because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(tst_RunDocuments)
#include "tst_rundocuments.moc"
