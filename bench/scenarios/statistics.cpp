/*
 * Sets three statistics screens against the bare SQL behind them, so that the time a window adds
 * can be told from the time the database takes. Each scenario does its work twice: program()
 * drives the real window or report, and bare() runs the statements through one shared
 * BareStatistics. The year is worked out once and given to all three, so both sides cover the same
 * dates. A scenario that finds no data throws instead of passing for a quick run.
 */
#include "bench/scenarios/statistics.h"

#include "accounts/chartform.h"
#include "accounts/monthlyfigures.h"
#include "accounts/periodstatistics.h"
#include "accounts/yearlystatistics.h"
#include "bench/scenarios/harness.h"
#include "core/datamod.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"
#include "platform/report/previewwindow.h"

#include <QAction>
#include <QDateEdit>
#include <QPushButton>

#include <memory>

namespace bench {

namespace {

// The practice's last year of work, up to its last treatment.
struct Year {
    QDate from;
    QDate to;
};

// A connection of its own, each run in a read-only transaction of its own as
// the windows' are.
class BareStatistics {
public:
    explicit BareStatistics(const QString& practice)
    {
        openPractice(connection_, practice);
        transaction_.setReadOnly(true);
    }
    // max() gives one row even when no treatment matches, so the first field can be read without
    // testing for the end. The commit leaves the transaction free for the start() of the runs that
    // follow.
    Year lastYear()
    {
        db::Query last(connection_, &transaction_);
        last.setSQL(QStringLiteral("select max(DAT_) from PATTREAT"));
        last.open();
        const QDate to = last.fieldAt(0).asDate();
        transaction_.commit();
        // Both ends belong to the year: a last treatment on 15 March 2024 gives 16 March 2023 to
        // 15 March 2024. The added day keeps 15 March from being counted in two years.
        return {to.addYears(-1).addDays(1), to};
    }
    // The procedure is only executed and its results are not read here; the transaction is started
    // and committed inside the measured work.
    void periodStatistics(const Year& year)
    {
        transaction_.start();
        db::StoredProc statistics(connection_, &transaction_);
        statistics.setProcedureName(QStringLiteral("PERIODSTATS"));
        statistics.setParam(QStringLiteral("DATE1"), year.from);
        statistics.setParam(QStringLiteral("DATE2"), year.to);
        statistics.execProc();
        transaction_.commit();
    }
    // Every row of the monthly statement of each source.
    void monthly(const Year& year, std::initializer_list<accounts::MonthlySource> sources, bool withConfig)
    {
        transaction_.start();
        // The empty Year has invalid dates, which tells readAll to bind no parameters, as this
        // statement has none.
        if (withConfig)
            readAll(QStringLiteral("select * from CONFIG"), {});
        // The sources are read one after another in the same transaction, each with the same two
        // dates.
        for (accounts::MonthlySource source : sources)
            readAll(accounts::monthlySql(source), year);
        transaction_.commit();
    }

private:
    void readAll(const QString& sql, const Year& year)
    {
        db::Query query(connection_, &transaction_);
        // The rows are passed over once and not revisited, so the query need not be able to go
        // back.
        query.setForwardOnly(true);
        query.setSQL(sql);
        if (year.from.isValid()) {
            query.setParam(QStringLiteral("DATE1"), year.from);
            query.setParam(QStringLiteral("DATE2"), year.to);
        }
        // The body is empty on purpose: fetching every row to the end is the work to be timed, and
        // stopping after open() could leave rows unread.
        for (query.open(); !query.eof(); query.next()) {
        }
    }

    // The connection must stay declared before the transaction, which is built from it and has to
    // be destroyed first.
    db::Connection connection_;
    db::Transaction transaction_{connection_};
};

// "Period Statistics": the year's dates typed, "Fetch data", the figures painted.
class PeriodStatisticsScenario : public Scenario {
public:
    PeriodStatisticsScenario(BareStatistics& bare, const Year& year) : bare_(bare), year_(year) {}
    QString name() const override { return QStringLiteral("S1 period statistics for a year"); }
    // Building the window and its first painting happen here, so that program() holds just the
    // fetch and the repaint.
    void beforeProgram() override
    {
        window_ = std::make_unique<Tperiodstatisticsform>();
        window_->StartDate->setDate(year_.from);
        window_->EndDate->setDate(year_.to);
        paintNow(*window_);
    }
    void program() override
    {
        window_->FetchClick();
        paintNow(*window_);
        // Both signs of success are tested, the button the window enables and the count itself.
        if (!window_->PrintButton->isEnabled() || window_->figures().treatments == 0)
            throw db::Error(QStringLiteral("The period statistics found no treatments."));
    }
    // The window goes after each run, so the next beforeProgram() starts from a new one without
    // figures.
    void afterProgram() override { window_.reset(); }
    void bare() override { bare_.periodStatistics(year_); }

private:
    BareStatistics& bare_;
    Year year_;
    std::unique_ptr<Tperiodstatisticsform> window_;
};

// The monthly statistics report of the year: its three monthly statements
// and the practice's heading read, laid out and shown in the preview, painted.
class MonthlyReportScenario : public Scenario {
public:
    MonthlyReportScenario(BareStatistics& bare, const Year& year) : bare_(bare), year_(year) {}
    QString name() const override { return QStringLiteral("S2 monthly statistics report for a year"); }
    // Unlike the other two scenarios this one keeps no window between steps: report and preview
    // are built and destroyed within the run. The preview is declared last and therefore goes
    // before the report.
    void program() override
    {
        TfrmYearlyStatistics report(DataModule2->IBDatabase1);
        report.StartDate = year_.from;
        report.EndDate = year_.to;
        if (!report.Load())
            throw db::Error(QStringLiteral("The monthly statistics report had nothing to print."));
        report::PreviewWindow window(report.Prepare());
        window.show();
        paintNow(window);
    }
    void bare() override
    {
        using accounts::MonthlySource;
        bare_.monthly(year_, {MonthlySource::Invoices, MonthlySource::Payments, MonthlySource::Treatments}, true);
    }

private:
    BareStatistics& bare_;
    Year year_;
};

// The charts window on the year: "Payments" ticked, the year's payments
// counted per month and drawn, painted.
class IncomeChartScenario : public Scenario {
public:
    IncomeChartScenario(BareStatistics& bare, const Year& year) : bare_(bare), year_(year) {}
    QString name() const override { return QStringLiteral("S3 chart of a year's income"); }
    void beforeProgram() override
    {
        window_ = std::make_unique<TfrmChartForm>();
        window_->StartDate->setDate(year_.from);
        window_->EndDate->setDate(year_.to);
        paintNow(*window_);
    }
    void program() override
    {
        // Ticking the box is what makes the window load and draw. A check box signals only a
        // change of state, so each run needs the new, unticked window from beforeProgram().
        window_->Options[size_t(accounts::ChartSeries::Payments)]->setChecked(true);
        paintNow(*window_);
        if (window_->points(accounts::ChartSeries::Payments).empty())
            throw db::Error(QStringLiteral("The chart found no payments."));
    }
    void afterProgram() override { window_.reset(); }
    void bare() override { bare_.monthly(year_, {accounts::MonthlySource::Payments}, false); }

private:
    BareStatistics& bare_;
    Year year_;
    std::unique_ptr<TfrmChartForm> window_;
};

}  // namespace

// The scenarios keep a reference to `bare`, so it is declared first and outlives them. Each
// scenario is a local object, so `run` must be finished with it when this function returns.
void runStatisticsScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    BareStatistics bare(practice);
    const Year year = bare.lastYear();
    PeriodStatisticsScenario period(bare, year);
    run(period);
    MonthlyReportScenario monthly(bare, year);
    run(monthly);
    IncomeChartScenario chart(bare, year);
    run(chart);
}

}  // namespace bench
