#pragma once

// What the client invoice document prints where it depends on the invoice's
// state: the title, the addressees, the claim line and the sums at its foot.

#include "platform/money.h"
#include "platform/report/datasource.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace invoice {

// "INVOICE NO: " + prefix + number, or "Receipt for invoice " + prefix +
// number once the invoice is paid (unless printed as a duplicate).
QString title(const QString& prefix, int number, bool receipt);

// The invoice's addressees.
struct Addressees {
    QStringList billTo;     // the bill-to block
    QStringList reference;  // "With reference to:" and the client
    bool referenceShown = false;  // the reference box prints at all
    QString healthCompanyLine;    // the company's name and the client's membership number
};
// From the client's row (PATPER) and the company's (HEALTHCO, invalid when
// none): a health-company invoice goes to the company, a private one to the
// client's billing contact when BILLINGADD is "1", else to the client.
Addressees addressees(const report::Row& client, const report::Row& company, bool healthInvoice);

// The claim line, walking the lines in order: a CLAIM replaces the line
// with "Claim : " + CLAIM, an AUTHCODE adds " Pre-authorisation code : " + AUTHCODE.
QString claimLine(const std::vector<report::Row>& lines);

// The sums at the foot of the invoice.
struct Amounts {
    bool useVat = false;    // USEVAT "1" (VAT on the lines prints all the same)
    bool paid = false;      // DATEPAID set
    QVariant partPaid;      // PARTPAID (null when never paid)
    Money charges;          // the sum of the lines' CHARGE
    Money vat;              // the sum of the lines' VAT
    Money invoiceTotal;     // INVOICETOTAL
};
struct Summary {
    QString totalLabel, total;
    QString vatLabel, vat;
    QString receivedLabel, received;
    QString balanceLabel, balance;
};
Summary summary(const Amounts& amounts);

// The practitioner as the invoice prints it: title, first name, surname
// and qualifications, those that are set, joined by blanks.
QString practitioner(const report::Row& line);

}  // namespace invoice
