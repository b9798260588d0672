#pragma once

// The practitioner treatment reports: each practitioner's treatments with
// their count and charges, grouped by practitioner (by number: two
// practitioners of one surname are two groups), and the share of the
// charges the practitioner earns at the practitioner's rate.

#include "accounts/statisticsreport.h"

#include <set>

namespace accounts {

class PractitionerTreatmentsReport : public StatisticsReport {
public:
    enum class Kind {
        Today,        // today's treatments of every practitioner
        Period,       // a period, one practitioner or all, detailed or not
        TodayOne,     // today's treatments of one practitioner, with what was received
    };
    PractitionerTreatmentsReport(db::Connection& connection, Kind kind);

    db::Query Rows;

    // The period report's inputs.
    QDate StartDate;
    QDate EndDate;
    bool Detailed = true;
    int Practitioner = 0;  // 0: all (the period report); the one practitioner otherwise

    // The statement of each kind: the treatments grouped per practitioner,
    // client, line and date, with what was received on their invoice added
    // up per invoice (a payment never repeats a line).
    static QString sql(Kind kind);

protected:
    bool loadRows() override;
    void loadFailed(const std::exception& error) override;

private:
    void design();
    void designGroup(report::Group& group);
    void designDetail();
    void designSummary();
    struct FigureColumns {
        QRectF count, charged, received;
    };
    FigureColumns figureColumns() const;
    // The practitioner's charges less the practitioner's share of them.
    Money remainder(const report::Row& row) const;

    Kind kind_;
    report::Total* charged_ = nullptr;     // the practitioner's charges
    report::Total* treatments_ = nullptr;  // the practitioner's treatment count
    report::Total* received_ = nullptr;    // what the practitioner's clients paid
    report::Total* total_ = nullptr;       // every charge of the report
    Money remainders_;                      // the remainders printed so far
    std::set<qint64> invoicesReceived_;     // the invoices whose payments the practitioner's sum holds
};

}  // namespace accounts
