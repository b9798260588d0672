/*
 * Runs one of two stored procedures, copies its outputs into a plain structure, and turns that
 * structure into labelled text rows. The day and the period share the reading and the row
 * building, and differ in parameters, some labels and the outstanding amount. The figures hold no
 * link to the database, so rows can be built from them at any later time.
 */
#include "accounts/statisticsfigures.h"

#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"

namespace accounts {

namespace {

// The procedure must arrive with its name and parameters set, since it is executed here before any
// output is read.
StatisticsFigures readFigures(db::StoredProc& procedure, bool withOutstanding)
{
    procedure.execProc();
    const auto count = [&](const char* name) { return procedure.output(QLatin1String(name)).toLongLong(); };
    const auto money = [&](const char* name) { return Money::fromVariant(procedure.output(QLatin1String(name))); };
    StatisticsFigures f;
    f.treatments = count("TREATCOUNT");
    f.treatmentsValue = money("TREATSUM");
    f.invoices = count("INVOICECOUNT");
    f.invoicesValue = money("INVSUM");
    f.payments = count("PAYCOUNT");
    f.paymentsValue = money("PAYSUM");
    f.otherIncome = money("INCTOTAL");
    f.expenditure = money("EXPTOTAL");
    f.registrations = count("PATIENTCOUNT");
    f.patientsSeen = count("NUMOFPATS");
    // OUTINV is read for the day procedure alone. For a period, outstanding keeps its initial
    // value and statisticsRows leaves it out.
    if (withOutstanding)
        f.outstanding = money("OUTINV");
    return f;
}

}  // namespace

QString StatisticsFigures::averageText() const
{
    // Avoids dividing by zero. Otherwise the text is padded to eight characters: 7 treatments for
    // 2 patients give 3.50 with four spaces before it.
    if (patientsSeen == 0)
        return QStringLiteral("0.00");
    return QString::asprintf("%8.2f", double(treatments) / double(patientsSeen));
}

StatisticsFigures dayStatistics(db::Transaction& transaction, const QDate& day)
{
    // Starts the transaction when needed but neither commits nor rolls back here, so ending it is
    // left to the caller.
    transaction.ensureStarted();
    db::StoredProc procedure(transaction.connection(), &transaction);
    procedure.setProcedureName(QStringLiteral("DAYSSTATS"));
    procedure.setParam(QStringLiteral("DATE1"), day);
    return readFigures(procedure, true);
}

StatisticsFigures periodStatistics(db::Transaction& transaction, const QDate& from, const QDate& to)
{
    transaction.ensureStarted();
    db::StoredProc procedure(transaction.connection(), &transaction);
    procedure.setProcedureName(QStringLiteral("PERIODSTATS"));
    procedure.setParam(QStringLiteral("DATE1"), from);
    procedure.setParam(QStringLiteral("DATE2"), to);
    return readFigures(procedure, false);
}

std::vector<StatisticsRow> statisticsRows(const StatisticsFigures& f, StatisticsKind kind)
{
    const bool day = kind == StatisticsKind::Day;
    const auto number = [](qint64 n) { return QString::number(n); };
    // These eleven rows come in the same order for both kinds, with figures of one section next to
    // each other. The balance rests on payments, not on invoices: 200.00 paid, 50.00 other income
    // and 80.00 spent give 170.00.
    std::vector<StatisticsRow> rows = {
        {QStringLiteral("Number of treatments:"), number(f.treatments), QStringLiteral("Treatments"), QStringLiteral("Number:")},
        {QStringLiteral("Total value of treatments"), f.treatmentsValue.toString(), QStringLiteral("Treatments"),
         QStringLiteral("Value:")},
        {QStringLiteral("Number of Invoices raised:"), number(f.invoices), QStringLiteral("Invoices"),
         QStringLiteral("Number given:")},
        {QStringLiteral("Total value of invoices:"), f.invoicesValue.toString(), QStringLiteral("Invoices"),
         QStringLiteral("Value:")},
        {QStringLiteral("Number of payments received:"), number(f.payments), QStringLiteral("Payments"),
         QStringLiteral("Number:")},
        {QStringLiteral("Total value of payments:"), f.paymentsValue.toString(), QStringLiteral("Payments"),
         QStringLiteral("Value:")},
        {day ? QStringLiteral("Total other income:") : QStringLiteral("Total value of other income:"),
         f.otherIncome.toString(), QStringLiteral("Other income"), {}},
        {day ? QStringLiteral("Total Expenditure:") : QStringLiteral("Total value of expenditure:"),
         f.expenditure.toString(), QStringLiteral("Expenditure"), {}},
        {day ? QStringLiteral("Patients registered:") : QStringLiteral("Patient registrations:"),
         number(f.registrations), QStringLiteral("Patients registered"), {}},
        {QStringLiteral("Balance"), f.balance().toString(), QStringLiteral("Balance"), {}},
        {day ? QStringLiteral("Avg # treatmnts.") : QStringLiteral("Avg # teatmnts."), f.averageText(),
         QStringLiteral("Average number of treatments"), {}},
    };
    // A day ends with 13 rows and a period with 12, the patients seen coming last in both. An
    // empty label or section decides where a row appears, so filling one in changes the window or
    // the printout.
    if (day) {
        rows.push_back({QStringLiteral("Total outstanding invoice amount"), f.outstanding.toString(), {}, {}});
        rows.push_back({{}, number(f.patientsSeen), QStringLiteral("Patients Seen"), {}});
    } else {
        rows.push_back({QStringLiteral("Patients seen"), number(f.patientsSeen), QStringLiteral("Patients Seen"), {}});
    }
    return rows;
}

}  // namespace accounts
