#include "bench/scenarios/books.h"

#include "bench/scenarios/harness.h"
#include "billing/bankslip.h"
#include "billing/bookreports.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/grid/datagrid.h"
#include "platform/report/previewwindow.h"

#include <QPushButton>
#include <QTableView>

#include <memory>

namespace bench {

namespace {

constexpr int Screenful = 40;

// A connection of its own, for the bare runs and the untimed clean-ups.
class BareBooks {
public:
    explicit BareBooks(const QString& practice) { openPractice(connection, practice); }
    db::Connection connection;
    db::Transaction transaction{connection};

    // A slip of the runs taken away again: its payments wait to be paid in.
    void freeSlip(int slip)
    {
        transaction.ensureStarted();
        for (const char* sql : {"update PAYMENT set BANKSLIP = null where BANKSLIP = :SLIP",
                                "delete from BANKSLIP where BANKSLIP = :SLIP"}) {
            db::Query work(connection, &transaction);
            work.setSQL(QLatin1String(sql));
            work.setParam(QStringLiteral("SLIP"), slip);
            work.execSQL();
        }
        transaction.commit();
    }
    int lastSlip()
    {
        transaction.ensureStarted();
        db::Query last(connection, &transaction);
        last.setSQL(QStringLiteral("select max(BANKSLIP) from BANKSLIP"));
        last.open();
        const int slip = int(last.fieldAt(0).asInteger());
        transaction.commit();
        return slip;
    }
};

// ---------------------------------------------------------------- B1

// The paying-in slip window open on every payment not paid in yet (the
// practice's last month), all of them selected and the first bank current:
// "Create" draws the number, stamps each payment, writes the slip, commits
// and reads the lists again, painted. The slip is taken away after each run.
class PaymentSlipScenario : public Scenario {
public:
    explicit PaymentSlipScenario(BareBooks& bare)
        : bare_(bare),
          number_(bare.connection, &bare.transaction),
          stamp_(bare.connection, &bare.transaction),
          bank_(bare.connection, &bare.transaction),
          insert_(bare.connection, &bare.transaction),
          banks_(bare.connection, &bare.transaction),
          unbanked_(bare.connection, &bare.transaction),
          slips_(bare.connection, &bare.transaction)
    {
        number_.setSQL(QStringLiteral("select gen_id(NEWBANKSLIP, 1) from RDB$DATABASE"));
        stamp_.setSQL(QStringLiteral("update PAYMENT set BANKSLIP = :SLIP where PAYNUMBER = :PAYMENT and BANKSLIP is null"));
        bank_.setSQL(QStringLiteral("select BANK from BANK where BANK = :BANK with lock"));
        insert_.setSQL(QStringLiteral("insert into BANKSLIP (BANKSLIP, BANK, DAT_, OTHERINCOME) values (:SLIP, :BANK, :DAT_, '0')"));
        banks_.setSQL(QStringLiteral("select * from BANK order by ACCNAME"));
        unbanked_.setSQL(QString(billing::UnbankedPaymentsSql).replace(QStringLiteral("order by PAYMENT.PAYDATE"),
                                                                       QStringLiteral("order by PAYMENT.PAYNUMBER")));
        slips_.setSQL(QStringLiteral("select BANKSLIP.BANKSLIP, BANKSLIP.DAT_, BANKSLIP.BANK, BANK.NAME, BANKSLIP.OTHERINCOME "
                                     "from BANKSLIP left join BANK on BANK.BANK = BANKSLIP.BANK order by BANKSLIP.BANKSLIP desc"));
    }
    QString name() const override { return QStringLiteral("B1 make a paying-in slip of a month's payments"); }
    void beforeProgram() override
    {
        window_ = std::make_unique<billing::TBankslipForm>();
        window_->show();
        chosen_ = window_->payments.recordCount();
        window_->banks.first();
        paintNow(*window_);  // the grid takes in every row read
        window_->PaymentGrid->view().selectAll();
        paintNow(*window_);
        if (chosen_ == 0 || window_->PaymentGrid->selectedKeys().size() != chosen_)
            throw db::Error(QStringLiteral("The practice has no payments waiting to be paid in."));
    }
    void program() override
    {
        window_->CreateButton->click();
        paintNow(*window_);
    }
    void afterProgram() override
    {
        const bool made = window_->payments.isOpen() && window_->payments.isEmpty();
        window_.reset();
        bare_.freeSlip(bare_.lastSlip());
        if (!made)
            throw db::Error(QStringLiteral("The slip window made no slip."));
    }
    void beforeBare() override
    {
        payments_.clear();
        bare_.transaction.start();
        unbanked_.open();
        for (; !unbanked_.eof(); unbanked_.next())
            payments_ << int(unbanked_.field(QStringLiteral("PAYNUMBER")).asInteger());
        unbanked_.close();
        bare_.transaction.commit();
    }
    // The number, each payment stamped, the bank locked and the slip
    // inserted, the commit; the banks, the payments still to be paid in and
    // a screenful of slips read again.
    void bare() override
    {
        db::Transaction& transaction = bare_.transaction;
        transaction.start();
        number_.open();
        slip_ = int(number_.fieldAt(0).asInteger());
        number_.close();
        stamp_.setParam(QStringLiteral("SLIP"), slip_);
        for (int payment : payments_) {
            stamp_.setParam(QStringLiteral("PAYMENT"), payment);
            stamp_.execSQL();
        }
        bank_.setParam(QStringLiteral("BANK"), 1);
        bank_.open();
        bank_.close();
        insert_.setParam(QStringLiteral("SLIP"), slip_);
        insert_.setParam(QStringLiteral("BANK"), 1);
        insert_.setParam(QStringLiteral("DAT_"), QDate::currentDate());
        insert_.execSQL();
        transaction.commit();
        transaction.start();
        for (db::Query* list : {&banks_, &unbanked_, &slips_}) {
            list->open();
            list->fetchMore(Screenful);
        }
        transaction.commit();
    }
    void afterBare() override { bare_.freeSlip(slip_); }

private:
    BareBooks& bare_;
    db::Query number_, stamp_, bank_, insert_, banks_, unbanked_, slips_;
    std::unique_ptr<billing::TBankslipForm> window_;
    int chosen_ = 0;
    QList<int> payments_;
    int slip_ = 0;
};

// ---------------------------------------------------------------- B2

// The income report of the practice's last year: the practice's settings
// and every income line of the year read in the report's own transaction,
// laid out by category with the subtotals and grand totals, and its first
// page shown in the preview window, painted.
class IncomeReportScenario : public Scenario {
public:
    explicit IncomeReportScenario(BareBooks& bare)
        : bare_(bare), config_(bare.connection, &bare.transaction), lines_(bare.connection, &bare.transaction)
    {
        bare_.transaction.start();
        db::Query last(bare.connection, &bare.transaction);
        last.setSQL(QStringLiteral("select max(DAT_) from INCSUB"));
        last.open();
        to_ = last.fieldAt(0).asDate();
        from_ = to_.addYears(-1).addDays(1);
        last.close();
        bare_.transaction.commit();
        config_.setSQL(QStringLiteral("select * from CONFIG"));
        lines_.setSQL(billing::TIncomeReport(bare.connection).lines.sql());
        lines_.setForwardOnly(true);
    }
    QString name() const override { return QStringLiteral("B2 income report for a year"); }
    void program() override
    {
        billing::TIncomeReport report;
        report.PeriodFrom = from_;
        report.PeriodTo = to_;
        report::PreviewWindow window(report.Prepare());
        window.show();
        paintNow(window);
        if (window.document().pageCount() < 2)
            throw db::Error(QStringLiteral("The income report printed no year of lines."));
    }
    void bare() override
    {
        db::Transaction& transaction = bare_.transaction;
        transaction.setReadOnly(true);
        transaction.start();
        config_.open();
        config_.close();
        lines_.setParam(QStringLiteral("DATE1"), from_);
        lines_.setParam(QStringLiteral("DATE2"), to_);
        for (lines_.open(); !lines_.eof(); lines_.next()) {
        }
        lines_.close();
        transaction.commit();
        transaction.setReadOnly(false);
    }

private:
    BareBooks& bare_;
    db::Query config_, lines_;
    QDate from_, to_;
};

}  // namespace

void runBookScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    BareBooks bare(practice);
    PaymentSlipScenario slip(bare);
    run(slip);
    IncomeReportScenario report(bare);
    run(report);
}

}  // namespace bench
