// The client invoice document: what it prints for private, health-company,
// part-paid VAT, paid and duplicate invoices made through the stored
// procedures, the headed-paper shift, and what it does with bad input.

#include "billing/invoicetexts.h"
#include "billing/qrmdform.h"
#include "database/practice_sql.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "support/scripted_dialogs.h"

#include <QLocale>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Lets the addressees and claimLine tests feed hand-made column values to functions that take a
// report::Row, with no database behind them.
report::Row row(const QVariantMap& values)
{
    return report::Row::fromMap(values);
}

// A practice with its details, a practitioner, a health company and the
// clients the tests invoice.
class Practice : public PracticeSql {
public:
    // Filled by the constructor from the generated PHYNUMBER. treat() passes it as PHYSIO unless
    // the caller's own inputs replace it.
    int physio = 0;
    int company = 0;

    Practice()
    {
        // The settings each test starts from: own heading printed (INVHEADERP '1'), no VAT, prefix
        // RP-. EDITSIZE is already 40, but with the heading on it serves as the unshifted
        // baseline; headedPaper() turns INVHEADERP to '0' to see it take effect. INVOICEPOS and
        // the margins are left unset here.
        exec(u"insert into CONFIG (PRACNAME, PRACNOTES, PRACADD1, PRACADD2, PRACPCODE, TEL1, TEL2, EMAIL, INVOICETIT, "
             "INVOICEPREFIX, INVOICEFON, INVOICESIZ, INVOICELIN, INVHEADERP, EDITSIZE, USEVAT, RECEIPTDES, FOOTER, "
             "YEARSTART, VER) values ('Riverside Physiotherapy', 'Chartered physiotherapists', '1 Mill Lane', "
             "'Bath', 'BA1 1AA', '01225 100200', '01225 100201', 'desk@riverside.example', 'Tax invoice', 'RP-', "
             "'Arial', 18, '1', '1', 40, '0', 'Thank you for your payment', 'Cheques payable to Riverside', "
             "current_date, '2.4.0.4')"_s);
        // The generated keys are read back rather than assumed, because later rows refer to them.
        physio = returning(u"insert into PHYSIO (TITLE, FIRST, SURNAME, QUALIFICAT) values "
                           "('Mrs', 'Ann', 'Lee', 'MCSP') returning PHYNUMBER"_s).toInt();
        company = returning(u"insert into HEALTHCO (NAME, ADD1, POSTCODE, PROVIDER) values "
                            "('Acme Health', '5 Market St', 'BS1 2CD', 'PV-77') returning COMNUMBER"_s).toInt();
    }

    // Adds Mr Tom Hale of 2 Brook Road and returns his account number. Entries in more are added
    // to these columns, or replace them where the name is the same.
    int client(const QVariantMap& more = {})
    {
        QVariantMap columns{{u"TITLE"_s, u"Mr"_s}, {u"FIRST"_s, u"Tom"_s}, {u"SURNAME"_s, u"Hale"_s},
                            {u"ADD1"_s, u"2 Brook Road"_s}, {u"POSTCODE"_s, u"BA2 3EF"_s}};
        // QMap::insert overwrites an existing key, so going through more after the defaults makes
        // the caller's value win.
        for (auto it = more.begin(); it != more.end(); ++it)
            columns.insert(it.key(), it.value());
        return addClient(columns);
    }

    int treat(int account, const QString& line, double charge, const QVariantMap& more = {})
    {
        QVariantMap inputs{{u"PHYSIO"_s, physio}};
        // Same rule as in client(): a key in more replaces the default, so a test could name
        // another PHYSIO, while VATRATE or ISHEALTHTREAT are simply added.
        inputs.insert(more);
        return giveTreatment(account, line, charge, inputs);
    }

    // Takes the raw text of an SQL set clause and has no where, so it changes every CONFIG row;
    // the constructor puts in one.
    void setConfig(const QString& assignments) { exec(u"update CONFIG set "_s + assignments); }

    // Lays out the invoice as the program would, after committing the setup.
    report::Document print(int invoice, int account, bool duplicate = false)
    {
        // Two prints can follow each other with no statement between them, as in
        // receiptAndDuplicate(), so there may be no transaction open to commit.
        if (transaction().active())
            commit();
        // A new form for each print, so a setting changed between two prints is not masked by
        // state from the earlier one. The number, account and duplicate flag must be set before
        // Prepare(), which does the layout. The document is returned by value, so it outlives the
        // form and two prints can be compared.
        TQRMDForm form(conn());
        form.InvoiceNumber = invoice;
        form.InvoiceAccount = account;
        form.DuplicateInvoice = duplicate;
        return form.Prepare();
    }
};

// Uses the program's own date formatter, so the expected texts follow its pattern instead of
// repeating it here.
QString today()
{
    return ui::formatDate(QDate::currentDate());
}

}  // namespace

// The summary, addressees and claimLine tests call the text functions directly with values made up
// in memory. The others build their own Practice, make an invoice through it and examine the
// laid-out document, so no test relies on rows another one left behind. Only the user settings are
// shared, and init() clears those.
class tst_Invoice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixes the default locale once for the whole run, so that formatting which follows it
        // does not vary with the machine's regional settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void init()
    {
        // User settings outlive both the object that writes them and the Practice. Qt Test calls
        // init() before every test function and every data row, so a ShowPractitioner of false
        // written by one row cannot hide the column in the next test, and each test starts from
        // the defaults.
        settings::UserSettings key;
        for (const char* name : {"ShowPractitioner", "ShowPrivatePractitioner", "showdna", "InvoiceFontColour"})
            key.deleteValue(QLatin1String(name));
    }

    void summary_data()
    {
        QTest::addColumn<bool>("useVat");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QVariant>("partPaid");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QStringList>("texts");  // total, VAT, received and balance, label then amount
        // An invalid QVariant stands for a PARTPAID that is null. It is kept apart from 0.0 so
        // that the next two rows can show that both give the same texts.
        const QVariant none;
        QTest::newRow("private, unpaid") << false << false << none << 0.0
                                         << QStringList{"Total", "£65.50", "", "", "", "", "", ""};
        QTest::newRow("part paid 0 shows no balance") << false << false << QVariant(0.0) << 0.0
                                                      << QStringList{"Total", "£65.50", "", "", "", "", "", ""};
        // A part payment fills the last two pairs: 65.50 - 20.00 leaves a balance of 45.50.
        QTest::newRow("part paid") << false << false << QVariant(20.0) << 0.0
                                   << QStringList{"Total", "£65.50", "", "", "Received", "£20.00", "Balance", "£45.50"};
        // With VAT the first pair becomes the net "Sub Total" and the gross, 65.50 + 11.46 =
        // 76.96, moves to the last pair under the label "Total". The received pair stays empty.
        QTest::newRow("VAT, unpaid") << true << false << none << 11.46
                                     << QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "", "", "Total", "£76.96"};
        // The balance is taken from the gross, not from the charges: 76.96 - 30.00 = 46.96.
        QTest::newRow("VAT, part paid") << true << false << QVariant(30.0) << 11.46
                                        << QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "Received", "£30.00",
                                                       "Balance", "£46.96"};
        QTest::newRow("VAT receipt is gross") << true << true << none << 11.46
                                              << QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "", "", "Total",
                                                             "£76.96"};
        // Being paid changes none of the eight texts here; they equal those of the unpaid row
        // above. The receipt wording is tested on the printed document instead.
        QTest::newRow("paid, no VAT") << false << true << none << 0.0
                                      << QStringList{"Total", "£65.50", "", "", "", "", "", ""};
        // Lines given with a VAT rate at a practice whose settings show no
        // VAT: the client owes (and pays) the gross, so the VAT prints.
        QTest::newRow("VAT on the lines, not in the settings")
            << false << false << none << 11.46
            << QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "", "", "Total", "£76.96"};
        QTest::newRow("its receipt") << false << true << none << 11.46
                                     << QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "", "", "Total", "£76.96"};
    }
    void summary()
    {
        QFETCH(bool, useVat);
        QFETCH(bool, paid);
        QFETCH(QVariant, partPaid);
        QFETCH(double, vat);
        QFETCH(QStringList, texts);
        invoice::Amounts amounts;
        amounts.useVat = useVat;
        amounts.paid = paid;
        amounts.partPaid = partPaid;
        // Every row has the same charges of 65.50, so the rows differ only in VAT, payment and
        // settings.
        amounts.charges = Money::fromDouble(65.5);
        amounts.vat = Money::fromDouble(vat);
        amounts.invoiceTotal = amounts.charges + amounts.vat;  // the database's gross total
        const invoice::Summary s = invoice::summary(amounts);
        // All eight texts are compared as one list in the order of the texts column, so an amount
        // put under the wrong label fails as surely as a wrong amount. Unused pairs must be empty.
        QCOMPARE((QStringList{s.totalLabel, s.total, s.vatLabel, s.vat, s.receivedLabel, s.received, s.balanceLabel,
                              s.balance}),
                 texts);
    }

    void addressees_data()
    {
        QTest::addColumn<QVariantMap>("client");
        QTest::addColumn<bool>("health");
        QTest::addColumn<QStringList>("billTo");
        QTest::addColumn<QStringList>("reference");
        QTest::addColumn<QString>("healthLine");
        // ADD2 is null, and the expected address goes straight from the street to the postcode, so
        // a missing second address line leaves no gap.
        const QVariantMap plain{{"TITLE", "Mr"}, {"FIRST", "Tom"}, {"SURNAME", "Hale"}, {"ADD1", "2 Brook Road"},
                                {"ADD2", QVariant()}, {"POSTCODE", "BA2 3EF"}, {"COMNUMBER", QVariant()}};
        QVariantMap billing = plain;
        // A billing contact with a null postcode. Unlike a missing address line, this one keeps
        // its place as an empty last line in the expected block.
        billing.insert({{"BILLINGADD", "1"}, {"BILLTITLE", "Mrs"}, {"BILLFIRST", "Jo"}, {"BILLSURNAM", "Hale"},
                        {"BILLADD1", "9 High St"}, {"BILLPOSTCD", QVariant()}});
        // COMNUMBER makes the client a member of a company. Whether the company is billed depends
        // on the separate health flag, so this same client serves two rows.
        QVariantMap member = plain;
        member.insert({{"COMNUMBER", 1}, {"HEALTHNUM", "H123"}});
        const QStringList aboutTom{"With reference to:", "Mr Tom Hale", "2 Brook Road", "BA2 3EF"};
        QTest::newRow("private") << plain << false << QStringList{"Mr Tom Hale", "2 Brook Road", "BA2 3EF"}
                                 << QStringList() << "";
        QTest::newRow("billing contact, no postcode: an empty last line")
            << billing << false << QStringList{"Mrs Jo Hale", "9 High St", ""} << aboutTom << "";
        // Membership alone adds the membership line but leaves the client as the addressee, with
        // no reference block.
        QTest::newRow("private member of a company")
            << member << false << QStringList{"Mr Tom Hale", "2 Brook Road", "BA2 3EF"} << QStringList()
            << "Acme Health membership number: H123";
        // With the company billed, its address takes the top block and the client moves to the
        // "With reference to:" block, as also happens with a billing contact.
        QTest::newRow("health company") << member << true << QStringList{"Acme Health", "5 Market St", "BS1 2CD"}
                                        << aboutTom << "Acme Health membership number: H123";
    }
    void addressees()
    {
        QFETCH(QVariantMap, client);
        QFETCH(bool, health);
        QFETCH(QStringList, billTo);
        QFETCH(QStringList, reference);
        QFETCH(QString, healthLine);
        // The company is passed on every row, even for a client who belongs to none. The empty
        // health line expected for "private" must therefore come from the client's own columns.
        const report::Row company = row({{"NAME", "Acme Health"}, {"ADD1", "5 Market St"}, {"ADD2", QVariant()},
                                         {"POSTCODE", "BS1 2CD"}});
        const invoice::Addressees to = invoice::addressees(row(client), company, health);
        QCOMPARE(to.billTo, billTo);
        QCOMPARE(to.reference, reference);
        // The block's visibility must agree with its contents: shown exactly when there are
        // reference lines.
        QCOMPARE(to.referenceShown, !reference.isEmpty());
        QCOMPARE(to.healthCompanyLine, healthLine);
    }

    // Builds one text from the claim and authorisation code of all the invoice's lines, taken in
    // order, so these cases vary both the values and the order of the lines.
    void claimLine()
    {
        auto line = [](const QVariant& claim, const QVariant& code) { return row({{"CLAIM", claim}, {"AUTHCODE", code}}); };
        // Each code brings its own leading space, which separates it from the text before. With no
        // claim in front, the result therefore begins with a space.
        QCOMPARE(invoice::claimLine({line({}, "A1"), line({}, "B2")}),
                 u" Pre-authorisation code : A1 Pre-authorisation code : B2"_s);
        QCOMPARE(invoice::claimLine({line("C9", {}), line({}, "B2")}), u"Claim : C9 Pre-authorisation code : B2"_s);
        // The order matters: a claim on a later line replaces the text gathered so far, so A1 is
        // gone. In the case above the claim comes first and B2 is added after it.
        QCOMPARE(invoice::claimLine({line({}, "A1"), line("C9", {})}), u"Claim : C9"_s);
        QCOMPARE(invoice::claimLine({line({}, {})}), QString());
    }

    void privateInvoice()
    {
        Practice practice;
        const int client = practice.client({{u"HOSREFNUM"_s, u"HR-5"_s}});
        practice.treat(client, u"Assessment"_s, 40);
        practice.treat(client, u"Ultrasound"_s, 25.5);
        // A line with no charge is still listed, but its amount is left blank: below, "Follow-up
        // call" is followed by the practitioner and then directly by "Total".
        practice.treat(client, u"Follow-up call"_s, 0);
        const int invoice = practice.invoiceClient(client);
        // The comment row has to exist first, because the invoice refers to it by its generated
        // number. DESCRIP is the text expected at the foot; LINE is not printed.
        const int comment = practice.returning(u"insert into INVCOM (LINE, DESCRIP) values ('Terms', "
                                               "'Payable within 30 days') returning INVCOMNUM"_s).toInt();
        practice.exec(u"update INVOICE set INVCOMNUM = :C where INVNUMBER = :I"_s, {{u"C"_s, comment}, {u"I"_s, invoice}});
        const report::Document document = practice.print(invoice, client);

        QCOMPARE(document.pageCount(), 1);
        const QString number = QString::number(invoice);
        const QStringList texts = document.texts(0);
        // indexOf matches whole entries, so this finds the "Date" column heading and not "Invoice
        // date: ...". It splits the page's texts into the heading before it and the table and foot
        // after it.
        const qsizetype lines = texts.indexOf("Date");
        // The heading, each block in its place.
        QCOMPARE(QSet<QString>(texts.begin(), texts.begin() + lines),
                 (QSet<QString>{"Riverside Physiotherapy", "Chartered physiotherapists", "1 Mill Lane", "Bath",
                                "BA1 1AA", "Tel: 01225 100200", "Fax: 01225 100201", "Email: desk@riverside.example",
                                "Mr Tom Hale", "2 Brook Road", "BA2 3EF",
                                "Invoice date: " + today() + " Printed on: " + today(),
                                "Account: " + QString::number(client), "Hospital reference number: HR-5",
                                "Tax invoice", "INVOICE NO: RP-" + number}));
        QCOMPARE(document.findText("1 Mill Lane")->item.alignment, Qt::AlignRight);
        // Positions are in millimetres. The left margin is 12.7, so less than 20 means that the
        // address starts at the left edge.
        QVERIFY(document.findText("Mr Tom Hale")->item.rect.left() < 20);
        QVERIFY(document.findText("Tax invoice")->item.rect.top() <
                document.findText("INVOICE NO: RP-" + number)->item.rect.top());
        // The lines and the foot, in order.
        QCOMPARE(texts.mid(lines),
                 (QStringList{"Date", "Description", "Treated by", "Charge",
                              today(), "Assessment", "Mrs Ann Lee MCSP", "£40.00",
                              today(), "Ultrasound", "Mrs Ann Lee MCSP", "£25.50",
                              today(), "Follow-up call", "Mrs Ann Lee MCSP",
                              "Total", "£65.50", "Payable within 30 days", "Cheques payable to Riverside"}));
        // The practice name in the header font, with its rule; the title in its box.
        const report::Item name = document.findText("Riverside Physiotherapy")->item;
        QCOMPARE(name.font.family(), u"Arial"_s);
        QCOMPARE(name.font.pointSize(), 18);
        // The mask drops any vertical alignment flags, which would otherwise make the comparison
        // fail.
        QCOMPARE(name.alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);  // INVOICEPOS null: left
        // The rule runs from margin to margin: 12.7 to 197.3, which is A4's 210 mm less 12.7.
        QVERIFY(document.toText().contains("[12.7,22.7 -> 197.3,22.7] line"));
    }

    void healthCompanyInvoice_data()
    {
        QTest::addColumn<bool>("showPractitioner");
        QTest::newRow("practitioner shown") << true;
        QTest::newRow("practitioner hidden") << false;
    }
    void healthCompanyInvoice()
    {
        QFETCH(bool, showPractitioner);
        // Written before the invoice is printed, through a temporary object; the form reads the
        // stored value.
        settings::UserSettings().writeBool(u"ShowPractitioner"_s, showPractitioner);
        Practice practice;
        const int client = practice.client({{u"COMNUMBER"_s, practice.company}, {u"HEALTHNUM"_s, u"H123"_s}});
        practice.treat(client, u"Assessment"_s, 40, {{u"ISHEALTHTREAT"_s, u"1"_s}});
        // No where clause is needed, as the client's single treatment is the only one in this
        // practice.
        practice.exec(u"update PATTREAT set CLAIM = 'CL-1', AUTHCODE = 'PA-9'"_s);
        // The procedure's HEALTHNUM input takes the company's key, while the client's HEALTHNUM
        // column set above holds the membership number H123.
        practice.call(u"INVOICE_PRIVATE_HEALTH"_s, {{u"ACCOUNT"_s, client}, {u"HEALTHNUM"_s, practice.company}});
        // The number is looked up afterwards rather than taken from the call; the invoice just
        // made has the highest one.
        const int invoice = practice.value(u"select max(INVNUMBER) from INVOICE"_s).toInt();
        const report::Document document = practice.print(invoice, client);

        const QStringList texts = document.texts(0);
        for (const char* expected : {"Acme Health", "5 Market St", "BS1 2CD", "With reference to:", "Mr Tom Hale",
                                     "2 Brook Road", "BA2 3EF", "Provider number: PV-77",
                                     "Acme Health membership number: H123",
                                     "Claim : CL-1 Pre-authorisation code : PA-9"})
            QVERIFY2(texts.contains(QLatin1String(expected)), expected);
        // Hiding the practitioner must remove both the column heading and the names under it, so
        // each is checked in both rows.
        QCOMPARE(texts.contains("Treated by"), showPractitioner);
        QCOMPARE(texts.contains("Mrs Ann Lee MCSP"), showPractitioner);
        QVERIFY(document.toText().contains(" box"));  // the reference block's box
    }

    void partPaidVatInvoice()
    {
        Practice practice;
        // The practice starts with USEVAT '0', so VAT is switched on before any treatment is
        // given.
        practice.setConfig(u"USEVAT = '1'"_s);
        const int client = practice.client();
        practice.treat(client, u"Brace"_s, 40, {{u"VATRATE"_s, 17.5}});
        // VAT at 17.5% is rounded for each line: 25.50 gives 4.4625, hence 4.46, and 40.00 gives
        // 7.00.
        practice.treat(client, u"Taping"_s, 25.5, {{u"VATRATE"_s, 17.5}});
        const int invoice = practice.invoiceClient(client);
        practice.call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, client}, {u"AMOUNT"_s, 30}, {u"INVNUMBER"_s, invoice}});
        // PARTPAID is set explicitly to the same 30 as the payment, so the invoice and the payment
        // table agree on what was received.
        practice.exec(u"update INVOICE set PARTPAID = 30 where INVNUMBER = :I"_s, {{u"I"_s, invoice}});
        const QStringList texts = practice.print(invoice, client).texts(0);
        // Four pairs of label and amount make eight texts. All four are filled here, so none is
        // missing from the page's list.
        const QStringList foot = texts.mid(texts.indexOf("Sub Total"), 8);
        // VAT: 7.00 + 4.46; owed 76.96 - 30.
        QCOMPARE(foot, (QStringList{"Sub Total", "£65.50", "VAT", "£11.46", "Received", "£30.00", "Balance", "£46.96"}));
    }

    void receiptAndDuplicate()
    {
        Practice practice;
        practice.setConfig(u"USEVAT = '1'"_s);
        const int client = practice.client();
        practice.treat(client, u"Brace"_s, 40, {{u"VATRATE"_s, 17.5}});
        const int invoice = practice.invoiceClient(client);
        const int comment = practice.returning(u"insert into INVCOM (LINE, DESCRIP) values ('Terms', "
                                               "'Payable within 30 days') returning INVCOMNUM"_s).toInt();
        // 47 is the whole debt: 40.00 plus 7.00 VAT.
        practice.call(u"GEN_NEW_PAYMENT"_s, {{u"ACCOUNT"_s, client}, {u"AMOUNT"_s, 47}, {u"INVNUMBER"_s, invoice}});
        // DATEPAID makes the invoice a paid one, and PARTPAID is cleared so that no received or
        // balance pair appears. The comment is attached so that the test can show the receipt
        // leaving it out and the duplicate bringing it back.
        practice.exec(u"update INVOICE set DATEPAID = current_date, PARTPAID = null, INVCOMNUM = :C "
                      "where INVNUMBER = :I"_s, {{u"I"_s, invoice}, {u"C"_s, comment}});

        const QString number = QString::number(invoice);
        const QStringList receipt = practice.print(invoice, client).texts(0);
        QVERIFY(receipt.contains("Receipt for invoice RP-" + number));
        QVERIFY(!receipt.contains("INVOICE NO: RP-" + number));
        QVERIFY(receipt.contains("Thank you for your payment"));
        QVERIFY(!receipt.contains("Payable within 30 days"));
        // The paid VAT receipt's total is the gross amount paid.
        QCOMPARE(receipt.mid(receipt.indexOf("Sub Total"), 6),
                 (QStringList{"Sub Total", "£40.00", "VAT", "£7.00", "Total", "£47.00"}));

        // The same paid invoice, unchanged in the database. The duplicate flag alone switches the
        // number line and the foot back from receipt to invoice wording.
        const QStringList duplicate = practice.print(invoice, client, true).texts(0);
        QVERIFY(duplicate.contains("INVOICE NO: RP-" + number));
        QVERIFY(duplicate.contains("Payable within 30 days"));
        QVERIFY(!duplicate.contains("Thank you for your payment"));
    }

    void headedPaper()
    {
        Practice practice;
        const int client = practice.client();
        practice.treat(client, u"Assessment"_s, 40);
        const int invoice = practice.invoiceClient(client);
        // Printed before the settings change and kept as the baseline for both the downward and
        // the upward shift.
        const report::Document plain = practice.print(invoice, client);
        practice.setConfig(u"INVHEADERP = '0', EDITSIZE = 40"_s);
        const report::Document headed = practice.print(invoice, client);

        // The practice's own heading is on the paper already.
        for (const char* gone : {"Riverside Physiotherapy", "Chartered physiotherapists", "1 Mill Lane", "Tel: 01225 100200"})
            QVERIFY2(!headed.findText(QLatin1String(gone)), gone);
        QVERIFY(!headed.toText().contains("[12.7,22.7 -> 197.3,22.7] line"));
        // Everything else starts 40 mm lower, in whole pixels of the design: 151 of 96 dpi.
        const double shift = 151 * 25.4 / 96;
        // One text from each area: address, account details, title, invoice number and treatment
        // lines. A block that stayed behind would be named in the failure message.
        for (const QString& text : {u"Mr Tom Hale"_s, "Account: " + QString::number(client), u"Tax invoice"_s,
                                    "INVOICE NO: RP-" + QString::number(invoice), u"Assessment"_s}) {
            const double moved = headed.findText(text)->item.rect.top() - plain.findText(text)->item.rect.top();
            QVERIFY2(qAbs(moved - shift) < 0.001, qPrintable(text + " moved " + QString::number(moved)));
        }
        // The practice's margins.
        practice.setConfig(u"INVHEADERP = '1', TOPMARGIN = 30, BOTTOMMARGIN = 25"_s);
        const report::Document margins = practice.print(invoice, client);
        // With the heading printed again, the practice name is the topmost text, so it must start
        // exactly at the 30 mm top margin.
        QCOMPARE(margins.findText("Riverside Physiotherapy")->item.rect.top(), 30.0);
        QCOMPARE(margins.setup.margins, QMarginsF(12.7, 30, 12.7, 25));
        QCOMPARE(margins.title, "Invoice RP-" + QString::number(invoice));
        // The margins go back to null and the heading is switched off again, so that the next
        // print differs from the baseline only by the heading and the offset.
        practice.setConfig(u"INVHEADERP = '0', TOPMARGIN = null, BOTTOMMARGIN = null"_s);
        // A negative offset moves the heading up.
        practice.setConfig(u"EDITSIZE = -5"_s);
        const report::Document up = practice.print(invoice, client);
        QVERIFY(up.findText("Mr Tom Hale")->item.rect.top() < plain.findText("Mr Tom Hale")->item.rect.top());
    }

    void fontColourAndLayoutSettings()
    {
        settings::UserSettings key;
        // The lowest byte is red in this layout, so 0x0000FF must come out as Qt::red; read as
        // RRGGBB it would be blue.
        key.writeInt(u"InvoiceFontColour"_s, 0x0000FF);  // red, as 0x00BBGGRR
        key.writeBool(u"showdna"_s, true);
        Practice practice;
        practice.setConfig(u"INVOICEPOS = 'Right'"_s);
        const int client = practice.client();
        practice.treat(client, u"Missed"_s, 20);
        practice.exec(u"update PATTREAT set DNA = '1'"_s);
        const int invoice = practice.invoiceClient(client);
        const report::Document document = practice.print(invoice, client);
        QVERIFY(document.texts(0).contains("DNA"));
        // U+2611 is a ticked box, printed in the DNA column for the treatment whose DNA is '1'.
        QVERIFY(document.texts(0).contains(u"\u2611"_s));
        QCOMPARE(document.findText("Account: " + QString::number(client))->item.colour, QColor(Qt::red));
        // The counterpart of the null INVOICEPOS in privateInvoice(), which gives left alignment.
        QCOMPARE(document.findText("Riverside Physiotherapy")->item.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    void badInput()
    {
        Practice practice;
        const int client = practice.client();
        practice.treat(client, u"Assessment"_s, 40);
        const int invoice = practice.invoiceClient(client);
        // Deleted only after the invoice has been made, so that the printing alone has to manage
        // without settings.
        practice.exec(u"delete from CONFIG"_s);
        {
            // Each print gets its own ScriptedDialogs in its own block, so the message expected
            // for one cannot be satisfied by the other.
            ScriptedDialogs dialogs;
            dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith("The practice details have not been entered"));
            const QStringList texts = practice.print(invoice, client).texts(0);
            // With no CONFIG row there is no prefix, so the bare number is printed, and the
            // treatments are still listed.
            QVERIFY(texts.contains("INVOICE NO: " + QString::number(invoice)));
            QVERIFY(texts.contains("Assessment"));
        }
        {
            // An invoice that is not there prints empty rather than failing.
            ScriptedDialogs dialogs;
            // The CONFIG row is still missing, so the same message is expected again for the
            // second print.
            dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith("The practice details have not been entered"));
            // Adding 100 to the only invoice's number gives one that does not exist, while the
            // account remains a real one. The client's treatment must not slip onto that page.
            const QStringList texts = practice.print(invoice + 100, client).texts(0);
            QVERIFY(!texts.contains("Assessment"));
        }
    }
};

// Supplies main() and runs the private slots in the order declared. The moc output is included
// after it because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(tst_Invoice)
#include "tst_invoice.moc"
