// The three shapes in which the inspector's result lists leave the library:
// Count, Fill (triplets, floats or raw indices) and Copy.
#ifndef VELIDOR_FRAME_RESULT_SHAPES_H
#define VELIDOR_FRAME_RESULT_SHAPES_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/voxel_grid.h"
#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Number of entries the host can address: a list that outgrew an int (possible
// only through many appending thickness runs) is cut at INT_MAX in both the
// Count and the Fill, so the two always agree.
template <typename T>
std::size_t addressableSize(const std::vector<T>& list) noexcept {
    return list.size() > static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : list.size();
}

template <typename T>
int countOf(const std::vector<T>& list) noexcept {
    return static_cast<int>(addressableSize(list));
}

// Inputs: a voxel id list and the inspector's grid. Output: x, y, z per entry.
inline void fillTriplets(const std::vector<std::uint32_t>& ids,
                         const VelidorInteractiveSolver::MouldingInspectors& m, unsigned int* xyz) noexcept {
    const VoxelGrid& grid = m.grid;
    if (xyz == nullptr || grid.gridX <= 0 || grid.gridXY <= 0) return;
    const std::size_t n = addressableSize(ids);
    for (std::size_t k = 0; k < n; ++k) {
        const VoxelTriplet t = grid.coordinatesOf(ids[k]);
        xyz[3 * k] = t.x;
        xyz[3 * k + 1] = t.y;
        xyz[3 * k + 2] = t.z;
    }
}

// Inputs: a value list and the count of its id list. Output: the first
// `count` values rounded to single precision.
inline void fillFloats(const std::vector<double>& values, std::size_t count, float* out) noexcept {
    if (out == nullptr) return;
    const std::size_t n = count < values.size() ? count : values.size();
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<float>(values[k]);
}

// Inputs: a triangle index list. Output: the indices as they are.
inline void fillIndices(const std::vector<std::uint32_t>& ids, unsigned int* out) noexcept {
    if (out == nullptr) return;
    const std::size_t n = addressableSize(ids);
    for (std::size_t k = 0; k < n; ++k) out[k] = ids[k];
}

// Output: a vector of its own holding the list's ids. Throws std::bad_alloc.
inline std::vector<unsigned int> copyIds(const std::vector<std::uint32_t>& ids) {
    return std::vector<unsigned int>(ids.begin(), ids.end());
}

// The list of a per-axis field, or null for an axis outside 0..2.
template <typename T>
const std::vector<T>* listOfAxis(const std::vector<T> (&lists)[3], int axis) noexcept {
    return (axis >= 0 && axis <= 2) ? &lists[axis] : nullptr;
}

}  // namespace velidor

#endif  // VELIDOR_FRAME_RESULT_SHAPES_H
