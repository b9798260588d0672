/*
 * Builds a report of client counts per referral value for a period. The constructor passes the
 * query to the base report, then lays out the heading, detail and summary bands that print its
 * rows, while showPeriod fills in the line of dates. The bands find their values by the column
 * names REFERRAL and REGISTRATIONS, so query and bands must change together.
 */
#include "accounts/patientregistrations.h"

using billing::kDocumentWidth;
using report::Row;

// Grouping by the trimmed value puts "GP" and "GP " on one line, and both end dates are included.
QString TfrmPatientRegistrations::sql()
{
    // No source and an empty one are the same blank line.
    return QStringLiteral("select coalesce(trim(referral), '') as REFERRAL, count(*) as REGISTRATIONS from patper "
                          "where patper.reg between :date1 and :date2 "
                          "group by 1 order by 1");
}

TfrmPatientRegistrations::TfrmPatientRegistrations(db::Connection& connection)
    : PeriodReport(connection, QStringLiteral("Patient Registrations by Referral"), sql(),
                   QStringLiteral("No clients were registered in this period"))
{
    report::Band& heads = QuickRep1.columnHeader();
    heads.height = 7;
    accounts::reportText(heads, QRectF(0, 1, 100, 5), QStringLiteral("Referral type"), 9, true);
    heads.addRule(6.5, 0, 130);
    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    accounts::reportValue(detail, QRectF(0, 0, 100, 5), [](const Row& row) { return row.text(QStringLiteral("REFERRAL")); });
    accounts::reportValue(detail, QRectF(100, 0, 30, 5),
                          [](const Row& row) { return row.text(QStringLiteral("REGISTRATIONS")); }, 9, false,
                          Qt::AlignRight);
    // The registrations as whole units, added as the report's totals add.
    report::Total& total = QuickRep1.addTotal(
        [](const Row& row) { return Money::fromUnits(row.value(QStringLiteral("REGISTRATIONS")).toLongLong()); });
    report::Band& summary = QuickRep1.summary();
    summary.height = 8;
    summary.addRule(0.5, 0, 130);
    // The sum is read through the reference when the band prints, once rows have been added:
    // counts of 3 and 4 give "Total registrations 7".
    accounts::reportValue(summary, QRectF(0, 1, 130, 5), [&total](const Row&) {
        return QStringLiteral("Total registrations ") + QString::number(total.sum().units());
    }, 9, true);
}

void TfrmPatientRegistrations::showPeriod()
{
    PeriodText->text = accounts::periodLine(StartDate, EndDate);
}
