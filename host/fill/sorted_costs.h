// Counting the fill's costs within a band, for every voxel of the fill: a
// table of where evenly spaced costs fall narrows each search to a few.
#ifndef VELIDOR_HOST_FILL_SORTED_COSTS_H
#define VELIDOR_HOST_FILL_SORTED_COSTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velidor::host {

class SortedCosts {
public:
    // Input: costs in ascending order, kept by reference (and must outlive this).
    explicit SortedCosts(const std::vector<float>& sorted);
    // Equal to std::lower_bound / std::upper_bound over the costs, as an index.
    std::size_t lowerBound(float x) const;
    std::size_t upperBound(float x) const;

private:
    float edge(std::size_t b) const { return static_cast<float>(low_ + static_cast<double>(b) * width_); }
    // The places [first, last] that the bounds of x lie within.
    void narrow(float x, std::size_t& first, std::size_t& last) const;

    const std::vector<float>& costs_;
    double low_ = 0.0, width_ = 0.0;
    std::vector<std::uint32_t> at_;  // at_[b]: std::lower_bound of edge(b)
};

}  // namespace velidor::host

#endif
