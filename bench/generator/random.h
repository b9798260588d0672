#pragma once

#include <QDate>
#include <QStringList>

#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// Random choices that depend only on the seed: the engine's output is fixed
// by the C++ standard, and every mapping onto a range is our own (the
// standard's distributions differ between libraries).
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // 0 <= n < bound (bound > 0).
    int below(int bound) { return int((engine_() >> 11) % std::uint64_t(bound)); }
    // low <= n <= high.
    int between(int low, int high) { return low + below(high - low + 1); }
    // 0 <= x < 1.
    double unit() { return double(engine_() >> 11) * 0x1.0p-53; }
    bool chance(double probability) { return unit() < probability; }
    QDate dateBetween(const QDate& first, const QDate& last)
    {
        return first.addDays(below(int(first.daysTo(last)) + 1));
    }
    const QString& pick(const QStringList& list) { return list[below(int(list.size()))]; }

private:
    std::mt19937_64 engine_;
};

// Picks an index with a probability proportional to its weight.
class WeightedPick {
public:
    explicit WeightedPick(const std::vector<double>& weights);
    int operator()(Random& random) const;

private:
    std::vector<double> cumulative_;
};

}  // namespace bench
