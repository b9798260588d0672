/*
 * Constructing the fixture fills a practice with fixed rows and commits them, so that a test
 * starts from known keys, dates and amounts. Parent rows go in first, because the key each insert
 * returns is written into the client rows, and the clients' keys into the treatments. The keys
 * stay in public members for tests to name accounts by. After a run, a test reads the outcome back
 * through the query methods at the end.
 */
#pragma once

// A small practice for the invoice runs: its details, a practitioner, a
// health company, a group of two members, a contract and clients of every
// payer kind, with treatments over two months (March and April 2025).

#include "database/practice_sql.h"

#include <QDate>

using namespace Qt::StringLiterals;

class RunPractice : public PracticeSql {
public:
    static QDate march(int day) { return QDate(2025, 3, day); }
    static QDate april(int day) { return QDate(2025, 4, day); }

    int physio = 0;
    int company = 0;
    int group = 0;
    int contract = 0;
    int ann = 0;   // private
    int ben = 0;   // private and health company
    int cat = 0;   // group member
    int dan = 0;   // group member
    int eve = 0;   // contract client

    RunPractice()
    {
        exec(u"insert into CONFIG (PRACNAME, PRACADD1, PRACPCODE, TEL1, TEL2, INVOICEPREFIX, INVOICELIN, INVHEADERP, "
             "INVHEADERG, EDITSIZE, USEVAT, RECEIPTDES, CONTRACTMEMO, FOOTER, VER) values ('Riverside Physiotherapy', "
             "'1 Mill Lane', 'BA1 1AA', '01225 100200', '01225 100201', 'RP-', '1', '1', '1', 40, '0', "
             "'Thank you for your payment', 'Monthly contract fee', 'Cheques payable to Riverside', '2.4.0.4')"_s);
        physio = returning(u"insert into PHYSIO (TITLE, FIRST, SURNAME) values ('Mrs', 'Ann', 'Lee') "
                           "returning PHYNUMBER"_s).toInt();
        company = returning(u"insert into HEALTHCO (NAME, ADD1, POSTCODE) values ('Acme Health', '5 Market St', "
                            "'BS1 2CD') returning COMNUMBER"_s).toInt();
        group = returning(u"insert into GROUP_ (NAME, ADD1, POSTCODE) values ('Back Class', '9 Hall Road', 'BA3 1XY') "
                          "returning ACCNUMBER"_s).toInt();
        contract = returning(u"insert into CONTRACTS (NAME, ADD1, POSTCODE, MONTHLYAMOUNT, INCLUDEINBILLING) values "
                             "('County Council', 'Guildhall', 'BA1 5AW', 1250.5, '1') returning CONTRACTNUM"_s)
                       .toInt();
        ann = client(u"Ann"_s, u"Ash"_s);
        ben = client(u"Ben"_s, u"Birch"_s, {{u"COMNUMBER"_s, company}});
        cat = client(u"Cat"_s, u"Cole"_s, {{u"GROUPACCNU"_s, group}, {u"DOB"_s, QDate(1980, 2, 1)}});
        dan = client(u"Dan"_s, u"Dale"_s, {{u"GROUPACCNU"_s, group}, {u"ADD2"_s, u"Upper Flat"_s}});
        eve = client(u"Eve"_s, u"Elm"_s, {{u"CONTRACTNUM"_s, contract}});

        // Eleven treatments, eight in March and three in April, so a run over one month has others
        // to leave out. Ann's March comes to 80.00, with 40.00 more in April.
        treat(ann, march(3), 40.0);
        treat(ann, march(17), 40.0);
        treat(ann, april(2), 40.0);
        treat(ben, march(5), 35.0);
        // Ben has one March treatment he pays for himself and one for the health company, so the
        // payer is decided by the treatment's flags and not by the client alone.
        treat(ben, march(6), 55.0, Health);
        treat(ben, april(8), 55.0, Health);
        treat(cat, march(4), 20.0, Group);
        treat(cat, march(11), 20.0, Group);
        treat(dan, march(4), 20.0, Group);
        treat(dan, april(1), 20.0, Group);
        treat(eve, march(7), 0.0, Contract);
        commit();
    }

    enum Payer { Private, Health, Group, Contract };

    // Entries in more replace the defaults of the same name, since inserting one map into another
    // overwrites common keys.
    int client(const QString& first, const QString& surname, const QVariantMap& more = {})
    {
        QVariantMap columns{{u"TITLE"_s, u"Ms"_s}, {u"FIRST"_s, first}, {u"SURNAME"_s, surname},
                            {u"ADD1"_s, first + u" House"_s}, {u"POSTCODE"_s, u"BA2 3EF"_s}};
        columns.insert(more);
        return addClient(columns);
    }

    // At most one payer flag is '1'; Private leaves all three at '0'. The practitioner comes from
    // the physio member, which must be set before the first call.
    int treat(int account, const QDate& date, double charge, Payer payer = Private)
    {
        const auto flag = [payer](Payer p) { return payer == p ? u"1"_s : u"0"_s; };
        return giveTreatment(account, u"Treatment"_s, charge,
                             {{u"PHYSIO"_s, physio},
                              {u"DATE1"_s, date},
                              {u"ISHEALTHTREAT"_s, flag(Health)},
                              {u"ISGROUPTREAT"_s, flag(Group)},
                              {u"ISCONTRACT"_s, flag(Contract)}});
    }

    // The invoices made, as "account:health:group:contract:date:total" texts, by number.
    QStringList invoices()
    {
        // In Firebird a null operand makes the whole concatenation null, so an invoice with a null
        // in one of these columns shows up as an empty text. The cast fixes two decimals: 80 reads
        // as "80.00".
        QStringList rows;
        for (const QVariant& text :
             column(u"select ACCNUMBER || ':' || ISHEALTHINV || ':' || ISGROUPINV || ':' || ISCONTRACTINV || ':' || "
                    "DAT_ || ':' || cast(INVOICETOTAL as numeric(10,2)) from INVOICE order by INVNUMBER"_s))
            rows << text.toString();
        return rows;
    }

    qint64 uninvoiced() { return count(u"select count(*) from PATTREAT where INVNUMBER is null"_s); }
};
