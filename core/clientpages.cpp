/*
 * Small rules for showing clients: the colours of grid rows by payer, the e-mail link and whether
 * a balance is worth a notice. Each function works from its arguments alone and keeps no state.
 */
#include "core/clientpages.h"

#include "platform/money.h"

grid::RowColours eventRowColours(const GridColours& colours, const QString& isHealth, const QString& isGroup,
                           const QString& isContract, const QDate& date, bool showTodayInBlack, const QDate& today)
{
    // The row starts as private and each later test overrides the one before, so contract beats
    // group and group beats health company. With isHealth and isContract both "1" the row gets
    // contractRow.
    grid::RowColours row{colours.privateRow, colours.text};
    if (isHealth == QLatin1String("1"))
        row.background = colours.healthCoRow;
    if (isGroup == QLatin1String("1"))
        row.background = colours.groupRow;
    if (isContract == QLatin1String("1"))
        row.background = colours.contractRow;
    return showTodayInBlack ? grid::todayInBlack(row, date, today) : row;
}

grid::RowColours clientRowColours(const GridColours& colours, const QVariant& healthCo, const QVariant& group,
                                  const QVariant& contract)
{
    grid::RowColours row{colours.privateRow, colours.text};
    // A null or non-numeric value converts to 0, so it leaves the colour as it was.
    if (healthCo.toInt() > 0)
        row.background = colours.healthCoRow;
    if (group.toInt() > 0)
        row.background = colours.groupRow;
    if (contract.toInt() > 0)
        row.background = colours.contractRow;
    return row;
}

grid::RowColours invoiceRowColours(const GridColours& colours, const QString& isHealthInvoice)
{
    return {isHealthInvoice == QLatin1String("1") ? colours.healthCoRow : colours.privateRow, colours.text};
}

QUrl clientMailtoUrl(const QString& email)
{
    const QString address = email.trimmed();
    // Characters that mean something in a link are encoded, so a "?" typed in the address becomes
    // %3F and cannot start the subject part early.
    const QByteArray encodedAddress = QUrl::toPercentEncoding(address, "@.-_+");
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("[Enter subject here]"));
    // Both parts are already encoded, as strict parsing expects; the subject's spaces, for
    // instance, are %20 by now.
    return QUrl::fromEncoded("mailto:" + encodedAddress + "?subject=" + subject, QUrl::StrictMode);
}

// Rounding comes before the test, so a leftover such as 0.004 counts as zero. Credits count too:
// -5.00 needs a notice just as 5.00 does.
bool balanceNeedsNotice(double balance) { return !Money::fromDouble(balance).roundedToPenny().isZero(); }
