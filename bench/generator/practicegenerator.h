#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace bench {

// How big a practice to make. The same sizes, seed and last day give the
// same practice, row for row.
struct PracticeSizes {
    int clients = 50000;
    int treatments = 500000;
    int years = 5;  // treatments, invoices and payments span this many years up to `until`
    std::uint64_t seed = 1;
    QDate until{2026, 12, 31};  // the practice's last working day

    // The rest follow from the number of clients, as in a real practice.
    int practitioners() const { return 10; }  // also the diary's resources
    int diaryYears() const { return std::min(years, 3); }
    // A busy diary: most half-hour slots of a working day are booked.
    int appointments() const { return clients * 5 / 2; }
    int gps() const { return std::max(5, clients / 250); }
    int consultants() const { return std::max(3, clients / 1000); }
    int groups() const { return std::max(2, clients / 500); }
    int contracts() const { return std::max(1, clients / 2500); }
    int waitingList() const { return std::max(2, clients / 250); }
    int waitingArchive() const { return std::max(2, clients / 100); }
    int loans() const { return std::max(2, clients / 25); }

    // Empty when the sizes make sense, else what is wrong.
    QString problem() const;
};

// Rows written per table.
using RowCounts = std::map<QString, qint64>;

// Makes a practice database from the master copy and fills it with clients,
// their GPs, consultants and practitioners, treatments, invoices, payments,
// a diary, waiting lists and loans. Keys are given explicitly and the
// generators set from them at the end. Statements are prepared once and
// commits are batched.
class PracticeGenerator {
public:
    using Progress = std::function<void(const QString& step)>;

    explicit PracticeGenerator(const PracticeSizes& sizes) : sizes_(sizes) {}

    // Copies `masterPath` to `path` (through a temporary file in the same
    // folder, renamed only when complete, replacing any earlier practice) and fills it.
    RowCounts generate(const QString& masterPath, const QString& path, const Progress& progress = {});

private:
    PracticeSizes sizes_;
};

}  // namespace bench
