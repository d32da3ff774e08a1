/*
 * Compares the lower and upper bounds of SortedCosts with std::lower_bound and std::upper_bound on
 * the same sorted floats, for several cost lists including an empty one.
 */
#include "fill/sorted_costs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velidor::host::test {
namespace {

// Costs with long runs of equal values, a jump and a dense stretch, queried at
// every cost, between them, and beyond both ends.
TEST(SortedCosts, BoundsEqualTheStandardOnesEverywhere) {
    std::vector<std::vector<float>> cases;
    std::vector<float> mixed;
    // Each whole number from 0 to 74 fills 40 places, so for 1 the lower bound is 40 and the upper
    // 80.
    for (int k = 0; k < 3000; ++k) mixed.push_back(static_cast<float>(std::floor(k / 40.0)));
    for (int k = 0; k < 500; ++k) mixed.push_back(static_cast<float>(1000.0 + 1e-3 * k));
    for (int k = 0; k < 700; ++k) mixed.push_back(static_cast<float>(2000.0 + std::sqrt(static_cast<double>(k))));
    cases.push_back(mixed);
    cases.push_back(std::vector<float>(50, 3.0f));  // one value: no table
    cases.push_back({1.0f});
    cases.push_back({});
    for (const std::vector<float>& costs : cases) {
        // The standard searches used as reference need ascending input.
        ASSERT_TRUE(std::is_sorted(costs.begin(), costs.end()));
        const SortedCosts sorted(costs);
        std::vector<float> queries = {-1e30f, -1.0f, 0.0f, 1e30f, std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity()};
        for (const float c : costs) {
            queries.push_back(c);
            // The adjacent floats on either side of a cost expose a bound that is off by one
            // representable value at the edge of a run.
            queries.push_back(std::nextafter(c, -1e30f));
            queries.push_back(std::nextafter(c, 1e30f));
            queries.push_back(c + 0.5f);
        }
        for (const float x : queries) {
            // For the empty list both references are 0, whatever the query.
            const auto lower = static_cast<std::size_t>(std::lower_bound(costs.begin(), costs.end(), x) - costs.begin());
            const auto upper = static_cast<std::size_t>(std::upper_bound(costs.begin(), costs.end(), x) - costs.begin());
            ASSERT_EQ(sorted.lowerBound(x), lower) << x << " of " << costs.size();
            ASSERT_EQ(sorted.upperBound(x), upper) << x << " of " << costs.size();
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
