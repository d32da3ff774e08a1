/*
 * Speeds up binary searches over ascending costs with a table of places at evenly spaced edges.
 * The constructor fills the table once; each query has narrow() pick the table interval holding x,
 * then runs the standard search inside it. Where no table was built, the search covers all costs,
 * so results stay the same and only the speed differs.
 */
#include "fill/sorted_costs.h"

#include <algorithm>
#include <cmath>

namespace velidor::host {

namespace {

// Costs per table entry, on the average.
constexpr std::size_t kCostsPerEdge = 8;

}  // namespace

SortedCosts::SortedCosts(const std::vector<float>& sorted) : costs_(sorted) {
    const std::size_t n = sorted.size();
    // An early return leaves at_ empty, which narrow() takes as no table. Places are stored in 32
    // bits, hence the limit on n.
    if (n == 0 || n > 0xffffffffu || !std::isfinite(sorted.front()) || !std::isfinite(sorted.back())) return;
    // 80 costs give 11 intervals and so 12 edges, both ends included.
    const std::size_t edges = n / kCostsPerEdge + 1;
    low_ = sorted.front();
    width_ = (static_cast<double>(sorted.back()) - low_) / static_cast<double>(edges);
    // Equal costs give zero width, by which narrow() would otherwise divide.
    if (!(width_ > 0.0)) return;
    at_.resize(edges + 1);
    std::size_t place = 0;
    for (std::size_t b = 0; b <= edges; ++b) {  // edges rise with b: one walk up the costs
        const float e = edge(b);
        while (place < n && sorted[place] < e) ++place;
        at_[b] = static_cast<std::uint32_t>(place);
    }
}

void SortedCosts::narrow(float x, std::size_t& first, std::size_t& last) const {
    first = 0;
    last = costs_.size();
    // NaN compares false with every edge, so it keeps the full range.
    if (at_.empty() || !(x == x)) return;
    const std::size_t top = at_.size() - 1;
    if (!(x >= edge(0))) {
        last = at_[0];
        return;
    }
    if (x >= edge(top)) {
        first = at_[top];
        return;
    }
    // edge(b) <= x < edge(b + 1): both bounds lie in [at_[b], at_[b + 1]].
    const double guess = std::floor((static_cast<double>(x) - low_) / width_);
    // Edges are rounded to float, so the division can land beside the right interval. The two
    // loops correct b against the same rounded edges that filled at_; without them a bound could
    // fall outside the range returned.
    std::size_t b = guess <= 0.0 ? 0 : std::min(top - 1, static_cast<std::size_t>(guess));
    while (b > 0 && edge(b) > x) --b;
    while (b + 1 < top && edge(b + 1) <= x) ++b;
    first = at_[b];
    last = at_[b + 1];
}

std::size_t SortedCosts::lowerBound(float x) const {
    std::size_t first, last;
    narrow(x, first, last);
    return static_cast<std::size_t>(std::lower_bound(costs_.begin() + static_cast<long>(first),
                                                     costs_.begin() + static_cast<long>(last), x) -
                                    costs_.begin());
}

std::size_t SortedCosts::upperBound(float x) const {
    std::size_t first, last;
    narrow(x, first, last);
    return static_cast<std::size_t>(std::upper_bound(costs_.begin() + static_cast<long>(first),
                                                     costs_.begin() + static_cast<long>(last), x) -
                                    costs_.begin());
}

}  // namespace velidor::host
