/*
 * Builds one grouped report in three variants, with the kind passed to the constructor choosing
 * the statement, the columns, the bands and the footers. The constructor sets the SQL and lays out
 * the bands once; loadRows later binds the inputs, opens the query and clears what an earlier run
 * gathered. While printing, the totals add up row by row, and the small functions attached to the
 * bands read those totals, the current row and the public inputs. The inputs therefore have to be
 * set before loading, and the kind cannot change after construction.
 */
#include "accounts/practitionerreport.h"

#include "accounts/practitionershare.h"
#include "platform/report/elements.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

namespace accounts {

using billing::kDocumentWidth;
using report::Row;

namespace {

Money moneyOf(const Row& row, const char* column) { return Money::fromVariant(row.value(QLatin1String(column))); }

// The share the practitioner earns of `amount`, as the footers print it.
QString paymentLine(const Row& row, Money amount)
{
    // The printed rate and the share come from the same value, so they cannot disagree. At a rate
    // of 40 and an amount of 10.00 the line reads "@ 40%" followed by a share of 4.00.
    const QVariant rate = row.value(QStringLiteral("PERCENTAGE"));
    return QStringLiteral("Practitioner payment @ %1% ").arg(practitionerRate(rate)) +
           practitionerShare(amount, rate).toString();
}

// Each plain column here also has to stand in Grouping, because SQL allows only grouped columns
// beside count and sum. A column added to one goes into the other too.
const char* const Columns =
    "pattreat.accnumber, count(*) as TREATCOUNT, pattreat.line, sum(pattreat.charge) as CHARGED, "
    "pattreat.dat_, patper.title, patper.first, patper.surname, physio.phynumber, "
    "physio.first as PHYFIRST, physio.surname as PHYSURNAME, physio.percentage";
const char* const Grouping =
    "group by physio.phynumber, pattreat.accnumber, pattreat.line, pattreat.dat_, patper.title, patper.first, "
    "patper.surname, physio.first, physio.surname, physio.percentage";
// The null test matters: if the list held one null, "not in" would never be true and the report
// would come out empty.
const char* const NoItems = " and pattreat.line not in (select line from item where line is not null)";

}  // namespace

QString PractitionerTreatmentsReport::sql(Kind kind)
{
    const QString columns = QLatin1String(Columns);
    // Left joins keep a treatment whose client or practitioner is not found. Its names and rate
    // are then null, and a null rate earns a share of 0.
    const QString joins = QStringLiteral(
        " from pattreat left join patper on patper.accnumber = pattreat.accnumber"
        " left join physio on physio.phynumber = pattreat.phynumber ");
    // Sorting by phynumber first brings a practitioner's rows together, which the PHYNUMBER group
    // in design() needs. A :physio of 0 switches the practitioner test off.
    if (kind == Kind::Period)
        return QStringLiteral("select ") + columns + joins +
               QStringLiteral("where pattreat.dat_ between :date1 and :date2") + QLatin1String(NoItems) +
               QStringLiteral(" and (:physio = 0 or pattreat.phynumber = :physio) ") + QLatin1String(Grouping) +
               QStringLiteral(" order by physio.phynumber, pattreat.dat_");
    // NoItems is added for Today but not for TodayOne, so the single practitioner's report also
    // lists lines that match an item.
    const QString where = kind == Kind::Today
                              ? QStringLiteral("where pattreat.dat_ = current_date") + QLatin1String(NoItems)
                              : QStringLiteral("where pattreat.dat_ = current_date and pattreat.phynumber = :physio");
    // What was received for the lines, from the invoice's payments added
    // up once per invoice.
    return QStringLiteral("select r.*, (select sum(p.payamount) from payment p where p.invnumber = r.invnumber) "
                          "as PAYAMOUNT from (select ") +
           columns + QStringLiteral(", pattreat.invnumber") + joins + where + QLatin1Char(' ') +
           QLatin1String(Grouping) + QStringLiteral(", pattreat.invnumber) r order by r.phynumber, r.dat_");
}

// The base is built before Rows, which takes the address of its transaction. design() comes last
// because the layout depends on kind_.
PractitionerTreatmentsReport::PractitionerTreatmentsReport(db::Connection& connection, Kind kind)
    : StatisticsReport(connection, kind == Kind::Period ? QStringLiteral("Practitioner Treatments Report for Period")
                                                        : QStringLiteral("Daily Treatment Statistics")),
      Rows(connection, &transaction), kind_(kind)
{
    Rows.setForwardOnly(true);
    Rows.setSQL(sql(kind));
    QuickRep1.setDataSource(std::make_unique<report::QueryDataSource>(Rows));
    design();
}

bool PractitionerTreatmentsReport::loadRows()
{
    // Closed first so that a repeated load runs the statement again with the new parameters.
    Rows.close();
    if (kind_ == Kind::Period) {
        Rows.setParam(QStringLiteral("date1"), StartDate);
        Rows.setParam(QStringLiteral("date2"), EndDate);
        PeriodText->text = periodLine(StartDate, EndDate);
    }
    // The Today statement has no :physio, so only the other two kinds bind it.
    if (kind_ != Kind::Today)
        Rows.setParam(QStringLiteral("physio"), Practitioner);
    Rows.open();
    // Both are filled during printing. Left over from an earlier run, they would inflate the total
    // remainder and make invoices already seen count as zero.
    remainders_ = Money();
    invoicesReceived_.clear();
    if (!Rows.eof())
        return true;
    ui::dialogs().info(kind_ == Kind::Period ? QStringLiteral("No treatments for this date")
                                             : QStringLiteral("No practitioner information to show"));
    return false;
}

void PractitionerTreatmentsReport::loadFailed(const std::exception&)
{
    ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
}

void PractitionerTreatmentsReport::design()
{
    report::Group& practitioner = QuickRep1.addGroup(QStringLiteral("PHYNUMBER"));
    charged_ = &QuickRep1.addTotal(QStringLiteral("CHARGED"), &practitioner);
    // A count carried as whole units of money: the report's totals add money.
    treatments_ = &QuickRep1.addTotal(
        [](const Row& row) { return Money::fromUnits(row.value(QStringLiteral("TREATCOUNT")).toLongLong()); },
        &practitioner);
    // What was received is the invoice's, once for each invoice.
    received_ = &QuickRep1.addTotal(
        [this](const Row& row) {
            // insert() reports true only for an invoice not yet in the set. Two lines of an
            // invoice with 30.00 received both carry 30.00, yet add 30.00 and then zero. The
            // function changes the set, so it relies on being called once per row.
            const bool first = invoicesReceived_.insert(row.value(QStringLiteral("INVNUMBER")).toLongLong()).second;
            return first ? moneyOf(row, "PAYAMOUNT") : Money();
        },
        &practitioner);
    // Without a group this sum runs on across the practitioners, for the summary.
    total_ = &QuickRep1.addTotal(QStringLiteral("CHARGED"));
    designGroup(practitioner);
    designDetail();
    designSummary();
}

// Where the figures' columns lie: the count, the charges and (for one
// practitioner today) what was received.
PractitionerTreatmentsReport::FigureColumns PractitionerTreatmentsReport::figureColumns() const
{
    // Three figure columns leave less room on the left, so text beside them must end before 104,
    // and before 133 in the other kinds.
    if (kind_ == Kind::TodayOne)
        return {QRectF(104, 0, 26, 5), QRectF(131, 0, 26, 5), QRectF(158, 0, kDocumentWidth - 158, 5)};
    return {QRectF(133, 0, 26, 5), QRectF(160, 0, kDocumentWidth - 160, 5), QRectF()};
}

void PractitionerTreatmentsReport::designGroup(report::Group& group)
{
    const FigureColumns columns = figureColumns();
    const auto at = [](const QRectF& column, double top) { return column.translated(0, top); };
    report::Band& header = group.header;
    header.height = 12;
    reportValue(header, QRectF(0, 1, 120, 6),
                [](const Row& row) { return (row.text(QStringLiteral("PHYFIRST")) + QLatin1Char(' ') +
                                             row.text(QStringLiteral("PHYSURNAME"))).trimmed(); },
                10, true);
    const bool period = kind_ == Kind::Period;
    reportText(header, at(columns.count, 7),
               period ? QStringLiteral("Num. Treatments")
                      : kind_ == Kind::TodayOne ? QStringLiteral("Num. treatments") : QStringLiteral("Num Treatments"),
               8, true, Qt::AlignRight);
    reportText(header, at(columns.charged, 7), QStringLiteral("Charged"), 8, true, Qt::AlignRight);
    if (kind_ == Kind::TodayOne)
        reportText(header, at(columns.received, 7), QStringLiteral("Received"), 8, true, Qt::AlignRight);

    report::Band& footer = group.footer;
    footer.height = 18;
    // Read when the footer prints, as the sum is not known during design. toString() would show
    // the count as money.
    const auto count = [this] { return QString::number(treatments_->sum().units()); };
    footer.addRule(0.5, columns.count.left(), kDocumentWidth);
    reportValue(footer, at(columns.charged, 1), [this](const Row&) { return charged_->sum().toString(); }, 9, true,
                Qt::AlignRight);
    // The share is taken from the group's summed charges, not added up from shares of single
    // lines, so rounding happens once per practitioner.
    reportValue(footer, QRectF(0, 6, 120, 5), [this](const Row& row) { return paymentLine(row, charged_->sum()); });
    if (kind_ == Kind::TodayOne) {
        reportValue(footer, at(columns.received, 1), [this](const Row&) { return received_->sum().toString(); }, 9,
                    true, Qt::AlignRight);
        footer.afterPrint = [this](const Row&) { invoicesReceived_.clear(); };
    }
    if (!period) {
        const QString label = kind_ == Kind::TodayOne ? QStringLiteral("Number of treatments: ")
                                                      : QStringLiteral("Treatment count: ");
        reportValue(footer, QRectF(0, 11, 120, 5), [label, count](const Row&) { return label + count(); });
        return;
    }
    reportValue(footer, QRectF(0, 1, 100, 5), [count](const Row&) {
        return QStringLiteral("Number of treatments: ") + count();
    });
    reportText(footer, QRectF(0, 11, 40, 5), QStringLiteral("Remainder"));
    reportValue(footer, at(columns.charged, 11), [this](const Row& row) { return remainder(row).toString(); }, 9,
                false, Qt::AlignRight);
    // Added after printing, while charged_ still has to hold this group's sum. Remainders of 60.00
    // and 25.00 give a total remainder of 85.00.
    footer.afterPrint = [this](const Row& row) { remainders_ += remainder(row); };
}

// Subtracting the rounded share makes share and remainder add up to the charges exactly: 10.01 at
// 50 splits into 5.01 and 5.00. Without a rate the whole sum remains.
Money PractitionerTreatmentsReport::remainder(const Row& row) const
{
    const Money sum = charged_->sum();
    return sum - practitionerShare(sum, row.value(QStringLiteral("PERCENTAGE")));
}

void PractitionerTreatmentsReport::designDetail()
{
    const FigureColumns columns = figureColumns();
    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    // Detailed is read for each row at print time, so it can be set after construction. When
    // false, the rows are held back and the group bands carry the report.
    if (kind_ == Kind::Period)
        detail.beforePrint = [this](const Row&) { return Detailed; };
    // TodayOne uses two lines per row, the client above and the figures 5 lower, hence the double
    // height.
    double top = 0;
    if (kind_ == Kind::TodayOne) {
        reportValue(detail, QRectF(0, 0, 120, 5), clientLine);
        top = 5;
        detail.height = 10;
    }
    const auto at = [top](const QRectF& column) { return column.translated(0, top); };
    reportValue(detail, QRectF(0, top, 20, 5),
                [](const Row& row) { return ui::formatDate(row.value(QStringLiteral("DAT_")).toDate()); });
    if (kind_ == Kind::TodayOne) {
        reportValue(detail, QRectF(21, top, 82, 5), [](const Row& row) { return row.text(QStringLiteral("LINE")); });
        // This is the whole amount received on the row's invoice, repeated on each of its rows;
        // the footer counts it once.
        reportValue(detail, at(columns.received), [](const Row& row) { return moneyOf(row, "PAYAMOUNT").toString(); },
                    9, false, Qt::AlignRight);
    } else {
        reportValue(detail, QRectF(21, top, 48, 5), [](const Row& row) { return row.text(QStringLiteral("LINE")); });
        reportValue(detail, QRectF(70, top, 62, 5), clientLine);
    }
    reportValue(detail, at(columns.count), [](const Row& row) { return row.text(QStringLiteral("TREATCOUNT")); }, 9,
                false, Qt::AlignRight);
    reportValue(detail, at(columns.charged), [](const Row& row) { return moneyOf(row, "CHARGED").toString(); }, 9,
                false, Qt::AlignRight);
}

void PractitionerTreatmentsReport::designSummary()
{
    report::Band& summary = QuickRep1.summary();
    summary.height = kind_ == Kind::Period ? 12 : 7;
    // A period report for one practitioner has a single group, so its grand total would only
    // repeat that group's footer.
    summary.beforePrint = [this](const Row&) { return kind_ != Kind::Period || Practitioner == 0; };
    summary.addRule(0.5, 0, kDocumentWidth);
    reportValue(summary, QRectF(0, 1, 120, 5),
                [this](const Row&) { return QStringLiteral("Total: ") + total_->sum().toString(); }, 10, true);
    // The practitioners' footers have added their remainders by the time the summary prints.
    if (kind_ == Kind::Period)
        reportValue(summary, QRectF(0, 6, 120, 5),
                    [this](const Row&) { return QStringLiteral("Total Remainder: ") + remainders_.toString(); }, 10,
                    true);
}

}  // namespace accounts
