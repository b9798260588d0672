/*
 * Builds the wording of a printed invoice from database rows and sums already read: title, address
 * blocks, claim line, totals and practitioner. The functions keep no state and do not call one
 * another, so the document can ask for them in any order. They share small helpers that drop unset
 * columns, so names and addresses close up without gaps. Labels and amounts that do not apply come
 * back as empty strings.
 */
#include "billing/invoicetexts.h"

namespace invoice {

namespace {

// The named columns of a row that are set, joined by blanks.
QString joined(const report::Row& row, std::initializer_list<const char*> columns)
{
    // Goes by empty text, where setLines goes by null. TITLE "Mr", an empty FIRST and SURNAME
    // "Smith" give "Mr Smith" with a single blank.
    QStringList parts;
    for (const char* column : columns) {
        const QString part = row.text(QLatin1String(column));
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Each of the named columns that is not null, one a line.
QStringList setLines(const report::Row& row, std::initializer_list<const char*> columns)
{
    // A column that holds an empty text but is not null still takes a line of its own.
    QStringList lines;
    for (const char* column : columns) {
        if (!row.isNull(QLatin1String(column)))
            lines << row.text(QLatin1String(column));
    }
    return lines;
}

QString companyLine(const report::Row& client, const report::Row& company)
{
    QString line = company.text(QStringLiteral("NAME")) + QLatin1Char(' ');
    if (!client.isNull(QStringLiteral("HEALTHNUM")))
        line += QStringLiteral("membership number: ") + client.text(QStringLiteral("HEALTHNUM"));
    return line;
}

}  // namespace

QString title(const QString& prefix, int number, bool receipt)
{
    // The brackets matter: without them prefix and number would be added to the invoice wording
    // alone, and a receipt would lose its number. Prefix "A" and number 12 give "INVOICE NO: A12".
    return (receipt ? QStringLiteral("Receipt for invoice ") : QStringLiteral("INVOICE NO: ")) + prefix +
           QString::number(number);
}

// The health company is tested first, so it is billed even when the client also has BILLINGADD
// "1".
Addressees addressees(const report::Row& client, const report::Row& company, bool healthInvoice)
{
    Addressees result;
    // Built ahead of the branches because two of them use it. The last branch leaves it out, as
    // the bill-to block there already names the client.
    const QStringList clientReference =
        QStringList{QStringLiteral("With reference to:"), joined(client, {"TITLE", "FIRST", "SURNAME"})} +
        setLines(client, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"});
    if (healthInvoice) {
        // The name and postcode are added without a null test, unlike the address lines between
        // them, so they hold their places in the block.
        result.billTo = QStringList{company.text(QStringLiteral("NAME"))} +
                        setLines(company, {"ADD1", "ADD2", "ADD3", "ADD4"}) +
                        QStringList{company.text(QStringLiteral("POSTCODE"))};
        result.reference = clientReference;
        result.referenceShown = true;
        result.healthCompanyLine = companyLine(client, company);
    } else if (client.text(QStringLiteral("BILLINGADD")) == QLatin1String("1")) {
        result.billTo = QStringList{joined(client, {"BILLTITLE", "BILLFIRST", "BILLSURNAM"})} +
                        setLines(client, {"BILLADD1", "BILLADD2", "BILLADD3", "BILLADD4"}) +
                        QStringList{client.text(QStringLiteral("BILLPOSTCD"))};
        result.reference = clientReference;
        result.referenceShown = true;
    } else {
        result.billTo = QStringList{joined(client, {"TITLE", "FIRST", "SURNAME"})} +
                        setLines(client, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"});
        // The client pays here, but a client linked to a company still gets the company and
        // membership line. The company row is read only when it is valid.
        if (!client.isNull(QStringLiteral("COMNUMBER")) && company.valid())
            result.healthCompanyLine = companyLine(client, company);
    }
    return result;
}

// Order matters, since CLAIM assigns and AUTHCODE appends. Lines with CLAIM X and AUTHCODE 1, then
// AUTHCODE 2, give "Claim : X Pre-authorisation code : 1 Pre-authorisation code : 2"; a further
// line with CLAIM Y leaves just "Claim : Y".
QString claimLine(const std::vector<report::Row>& lines)
{
    QString claim;
    for (const report::Row& line : lines) {
        if (!line.isNull(QStringLiteral("CLAIM")))
            claim = QStringLiteral("Claim : ") + line.text(QStringLiteral("CLAIM"));
        if (!line.isNull(QStringLiteral("AUTHCODE")))
            claim += QStringLiteral(" Pre-authorisation code : ") + line.text(QStringLiteral("AUTHCODE"));
    }
    return claim;
}

// With charges 100, VAT 20 and 50 received on an unpaid invoice, the foot reads Sub Total 100, VAT
// 20, Received 50, Balance 70. Without VAT the same invoice reads Total 100, Received 50, Balance
// 50.
Summary summary(const Amounts& amounts)
{
    Summary s;
    const Money partPaid = Money::fromVariant(amounts.partPaid);
    // A part payment that rounds to zero pence counts as none, so no "Received 0.00" row appears.
    const bool partPaidShown = !amounts.partPaid.isNull() && !partPaid.roundedToPenny().isZero();
    const Money owing = amounts.vat + amounts.charges - partPaid;
    // VAT charged on the lines is owed whatever the settings show, so it
    // prints: a total of the net lines alone would be less than the client
    // owes, and a receipt less than the client paid.
    const bool vatShown = amounts.useVat || !amounts.vat.roundedToPenny().isZero();

    s.totalLabel = vatShown ? QStringLiteral("Sub Total") : QStringLiteral("Total");
    s.total = amounts.charges.toString();
    if (vatShown) {
        s.vatLabel = QStringLiteral("VAT");
        s.vat = amounts.vat.toString();
    }
    if (partPaidShown) {
        s.receivedLabel = QStringLiteral("Received");
        s.received = partPaid.toString();
    }
    // With VAT the first row is just a sub total, so a closing row is needed even when nothing was
    // received. Without VAT the first row is already the total, and a second one has a use only
    // after a part payment.
    if (vatShown) {
        s.balanceLabel = partPaidShown ? QStringLiteral("Balance") : QStringLiteral("Total");
        s.balance = amounts.paid ? amounts.invoiceTotal.toString() : owing.toString();
    } else {
        s.balanceLabel = partPaidShown ? QStringLiteral("Balance") : QString();
        if (!amounts.paid && partPaidShown)
            s.balance = owing.toString();
    }
    return s;
}

QString practitioner(const report::Row& line)
{
    return joined(line, {"TITLE", "FIRST", "SURNAME", "QUALIFICAT"});
}

}  // namespace invoice
