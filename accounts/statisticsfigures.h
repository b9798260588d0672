#pragma once

// The practice's figures of a day or a period, as the database's statistics
// procedures count and sum them, and the rows the statistics windows and
// their printout show.

#include "platform/money.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Transaction;
}

namespace accounts {

struct StatisticsFigures {
    qint64 treatments = 0;       // TREATCOUNT
    Money treatmentsValue;       // TREATSUM
    qint64 invoices = 0;         // INVOICECOUNT
    Money invoicesValue;         // INVSUM
    qint64 payments = 0;         // PAYCOUNT
    Money paymentsValue;         // PAYSUM
    Money otherIncome;           // INCTOTAL
    Money expenditure;           // EXPTOTAL
    qint64 registrations = 0;    // PATIENTCOUNT
    qint64 patientsSeen = 0;     // NUMOFPATS
    Money outstanding;           // OUTINV, of a day only

    // What came in less what went out.
    Money balance() const { return paymentsValue + otherIncome - expenditure; }
    // Treatments per client seen, "%8.2f"; "0.00" when nobody was seen.
    QString averageText() const;
};

// DAYSSTATS for `day`, and PERIODSTATS for the days `from` to `to`, on
// `transaction` (started when not active); throw db::Error.
StatisticsFigures dayStatistics(db::Transaction& transaction, const QDate& day);
StatisticsFigures periodStatistics(db::Transaction& transaction, const QDate& from, const QDate& to);

enum class StatisticsKind { Day, Period };

// One figure as the window shows it and the printout prints it.
struct StatisticsRow {
    QString label;        // the window's text ("Number of treatments:"); none: not shown there
    QString value;        // the figure as shown
    QString section;      // the printout's heading of the figure ("Treatments"); none: not printed
    QString printLabel;   // the printout's text beside the figure ("Number given:"), often none
};

// The figures in the windows' order: the day's with the amount still owed
// (shown, not printed) and the clients seen (printed only), the period's
// with the clients seen.
std::vector<StatisticsRow> statisticsRows(const StatisticsFigures& figures, StatisticsKind kind);

}  // namespace accounts
