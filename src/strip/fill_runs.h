// The fill values of every voxel, stored by runs of 8 consecutive voxel ids:
// only runs that hold a part voxel get storage, the others share one zero run,
// so the records cost memory in proportion to the part, not to the grid.
#ifndef VELIDOR_STRIP_FILL_RUNS_H
#define VELIDOR_STRIP_FILL_RUNS_H

#include <cstddef>
#include <cstdint>

#include "strip/zeroed_array.h"

namespace velidor {

// The fill values of one voxel, kept together because the 5x5x5 scan reads
// them together; all 0 until the front reaches the voxel. The wall thickness
// shares the record so that the scan, which loads whole rows of records,
// brings it into cache before the voxel's own evaluation reads it.
struct VoxelFill {
    float fillDistance;    // path length from the gate in voxel edges; reached when > 0.9
    float fillCost;        // the front's priority key
    float flowResistance;  // smoothed local resistance
    float thickness;       // the voxel's wall thickness (mm); 0 without a thickness array
};

class FillRuns {
public:
    // 8 voxels, 128 bytes: a 5-voxel row lies in one or two runs, and a wall
    // crossed along x stores little beyond its own voxels.
    static constexpr int kRunShift = 3;
    static constexpr std::size_t kSpareRecords = 8;  // zero, readable past the pool's end

    FillRuns() = default;
    // Inputs: voxel count n >= 0, the grid's n voxel bytes, the grid's n wall
    // thicknesses (mm) or null.
    // Output: records for every voxel, zero but for the thickness, with storage
    // for each run that holds a part voxel (never more records than n + 16,
    // plus kSpareRecords readable past the end); std::bad_alloc when out of
    // memory.
    FillRuns(std::size_t voxelCount, const unsigned char* voxels, const float* thickness = nullptr);

    // Input: a voxel id inside the grid. Output: its record; a record outside
    // every part run is the shared zero record and must not be written.
    VoxelFill& operator[](std::size_t id) noexcept { return pool_[base(id >> kRunShift) + id]; }
    const VoxelFill& operator[](std::size_t id) const noexcept { return pool_[base(id >> kRunShift) + id]; }

    // Input: a run number (id >> kRunShift) of the grid. Output: what to add to
    // an id of the run for its record's index in pool(), modulo 2^64.
    std::size_t base(std::size_t run) const noexcept {
        return (static_cast<std::size_t>(runOf_[run]) - run) << kRunShift;
    }
    // Inputs: ids first <= last < first + 8 inside the grid, a part voxel
    // among them. Output: one base that is right for every part voxel in
    // [first, last] (stored runs are numbered in id order, so two neighbouring
    // stored runs share a base); base + first is then an index inside pool().
    std::size_t baseOfSpan(std::size_t first, std::size_t last) const noexcept {
        const std::size_t r = first >> kRunShift;
        return runOf_[r] != 0 ? base(r) : base(last >> kRunShift);
    }
    VoxelFill* pool() noexcept { return pool_.data(); }
    const VoxelFill* pool() const noexcept { return pool_.data(); }
    // Input: a run number of the grid. Output: its number in the pool, 0 when
    // it has no storage.
    std::size_t storedNumber(std::size_t run) const noexcept { return runOf_[run]; }
    // Runs with storage, the zero run included.
    std::size_t storedRuns() const noexcept { return pool_.size() >> kRunShift; }

private:
    ZeroedArray<std::uint32_t> runOf_;  // per run: its number in the pool, 0 = the zero run
    ZeroedArray<VoxelFill> pool_;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_FILL_RUNS_H
