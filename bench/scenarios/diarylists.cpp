/*
 * Times two of the program's diary views beside their own statements run bare.
 * runDiaryListScenarios opens one BareDiary, asks it for the busiest day, resource and client,
 * then passes the two scenarios to `run` one after the other. Both hold references to that
 * BareDiary and build their queries on its connection and transaction, so it has to outlive them.
 * Their constructors take the SQL from the program's own report and form objects, which keeps the
 * bare reads in step with the program when a statement changes there.
 */
#include "bench/scenarios/diarylists.h"

#include "bench/scenarios/harness.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/apphistory.h"
#include "diary/diaryreport.h"
#include "platform/report/previewwindow.h"
#include "platform/ui/modal.h"

#include <QDate>

namespace bench {

namespace {

// A connection of its own for the bare reads and the facts they need.
struct BareDiary {
    explicit BareDiary(const QString& practice)
    {
        openPractice(connection, practice);
        // Set before any statement runs, so that every bare read happens in a read-only
        // transaction.
        transaction.setReadOnly(true);
    }
    // Opens a statement with its parameters and reads every row.
    static void readAll(db::Query& query, const QVariantMap& params)
    {
        for (auto it = params.begin(); it != params.end(); ++it)
            query.setParam(it.key(), it.value());
        query.open();
        // The count is dropped: counting is what makes the query fetch as far as its last row.
        query.recordCount();
    }
    // The first value of a statement.
    QVariant first(const QString& sql, const QVariantMap& params = {})
    {
        db::Query query(connection, &transaction);
        query.setSQL(sql);
        readAll(query, params);
        // The value is taken out before the commit ends the transaction the query reads in.
        const QVariant value = query.fieldAt(0).value();
        transaction.commit();
        return value;
    }
    // Declared before the transaction, which is constructed on it; destruction runs the other way,
    // so the transaction goes first.
    db::Connection connection;
    db::Transaction transaction{connection};
};

// "Print Plain List" for the busiest resource's busiest day: the list asks
// nothing (no large notes area), reads the day, lays it out and shows it.
class DiaryListScenario : public Scenario {
public:
    DiaryListScenario(BareDiary& bare, int resource, const QDate& day)
        : bare_(bare), resource_(resource), day_(day), caption_(bare.connection, &bare.transaction),
          appointments_(bare.connection, &bare.transaction)
    {
        // Needed only for its statement texts. Setting them here keeps this work out of the timed
        // bare().
        const TDiaryReport designed(bare.connection);
        caption_.setSQL(designed.resource.sql());
        appointments_.setSQL(designed.appointments.sql());
    }
    QString name() const override { return QStringLiteral("7 diary list of the busiest day"); }
    bool interactive() const override { return true; }
    void program() override
    {
        // Built anew in each run and on the program's own connection, so the time includes setting
        // up the report.
        TDiaryReport list(DataModule2->IBDatabase1);
        list.ReportResourceId = resource_;
        list.ReportDate = day_;
        report::PreviewWindow window(list.Prepare());
        window.show();
        paintNow(window);
    }
    void bare() override
    {
        // One transaction spans both reads, and its start and commit count towards the bare time.
        bare_.transaction.start();
        BareDiary::readAll(caption_, {{QStringLiteral("RESOURCE"), resource_}});
        BareDiary::readAll(appointments_, {{QStringLiteral("RESOURCE"), resource_}, {QStringLiteral("DATE1"), day_}});
        bare_.transaction.commit();
    }

private:
    BareDiary& bare_;
    int resource_;
    QDate day_;
    db::Query caption_, appointments_;
};

// The appointment history of the client with the most appointments, opened
// from the main window as the program opens it, painted, then closed.
class HistoryScenario : public Scenario {
public:
    HistoryScenario(BareDiary& bare, int account) : bare_(bare), account_(account), history_(bare.connection, &bare.transaction)
    {
        const TfrmAppointmentHistory designed;
        history_.setSQL(designed.IBQuery1.sql());
    }
    QString name() const override { return QStringLiteral("7 appointment history of the busiest client"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        // Opening the history would otherwise wait for a user to close it. This runner stands in
        // for the modal loop: it paints the dialog, accepts it and returns at once.
        previousRunner_ = ui::setModalRunner([](QDialog& history) {
            paintNow(history);
            history.accept();
            return int(QDialog::Accepted);
        });
    }
    void program() override { OpenAppointmentHistory(account_, mainform); }
    // Pairs with beforeProgram(), so that later dialogs run as they did before.
    void afterProgram() override { ui::setModalRunner(previousRunner_); }
    void bare() override
    {
        bare_.transaction.start();
        BareDiary::readAll(history_, {{QStringLiteral("APPNUM"), account_}});
        bare_.transaction.commit();
    }

private:
    BareDiary& bare_;
    int account_;
    db::Query history_;
    ui::ModalRunner previousRunner_;
};

}  // namespace

void runDiaryListScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    BareDiary bare(practice);
    const QDate busiestDay = bare.first(QStringLiteral(
        "select first 1 STARTDATE from DIARYTWO group by STARTDATE order by count(*) desc")).toDate();
    // Counts within the busiest day only: with 40 appointments that day for resource 3 and 25 for
    // resource 5, it picks 3, even if 5 leads over the whole diary.
    const int busiestResource =
        bare.first(QStringLiteral("select first 1 RESOURCEID from DIARYTWO where STARTDATE = :DAY group by RESOURCEID "
                                  "order by count(*) desc"),
                   {{QStringLiteral("DAY"), busiestDay}})
            .toInt();
    // The condition drops rows whose ACCOUNT is null, zero or negative, which could otherwise form
    // the largest group.
    const int busiestClient = bare.first(QStringLiteral(
        "select first 1 ACCOUNT from DIARYTWO where ACCOUNT > 0 group by ACCOUNT order by count(*) desc")).toInt();
    DiaryListScenario list(bare, busiestResource, busiestDay);
    run(list);
    HistoryScenario history(bare, busiestClient);
    run(history);
}

}  // namespace bench
