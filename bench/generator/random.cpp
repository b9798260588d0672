/*
 * Picks indexes by weight, using running totals and a binary search.
 */
#include "bench/generator/random.h"

#include <algorithm>

namespace bench {

WeightedPick::WeightedPick(const std::vector<double>& weights)
{
    double total = 0.0;
    for (double w : weights)
        cumulative_.push_back(total += w);
}

int WeightedPick::operator()(Random& random) const
{
    const double target = random.unit() * cumulative_.back();
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
    // Weights 1 and 3 give totals 1 and 4: target 0.9 picks 0, target 1.0 picks 1. The cap covers
    // a product rounded up to the total.
    return int(std::min<std::ptrdiff_t>(it - cumulative_.begin(), std::ptrdiff_t(cumulative_.size()) - 1));
}

}  // namespace bench
