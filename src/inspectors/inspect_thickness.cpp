/*
 * Walks the voxel bytes between the first and last z layers and files each examined voxel by its
 * thickness. Words without a part byte are skipped eight voxels at a time; other words are tested
 * byte by byte. One voxel can enter up to three lists, since the severity chain, the extreme chain
 * and the variation band are judged independently.
 */
#include "inspectors/inspect_thickness.h"

#include <cstdint>
#include <cstring>

namespace velidor {

namespace {

// True when one of the eight bytes of w is 240 or more (top nibble all ones):
// lets the pass step over empty space a word at a time.
inline bool anyPartByte(std::uint64_t w) {
    const std::uint64_t x = ~w & 0xF0F0F0F0F0F0F0F0ull;  // a zero byte marks a byte >= 240
    // Subtracting 1 from a zero byte borrows into its top bit: 0xF3 becomes 0 in x and is flagged,
    // while 0xEF becomes 0x10, then 0x0F, and is not.
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

}  // namespace

void inspectThickness(VelidorInteractiveSolver::MouldingInspectors& m, const float* thickness,
                      const ThicknessLimits& limits, bool skipCode240) {
    const float lo = (1.0f - limits.variationTolerance) * limits.nominal;
    const float hi = (1.0f + limits.variationTolerance) * limits.nominal;
    const VoxelGrid& grid = m.grid;
    const std::int64_t first = grid.gridXY;
    // A 4 x 3 x 5 grid examines ids 12 to 47; with two layers or fewer the range is empty.
    const std::int64_t end = static_cast<std::int64_t>(grid.voxelCount) - grid.gridXY;  // exclusive
    const std::uint8_t lowestExamined = skipCode240 ? kInnerPartByte : kPartByte;
    const std::uint8_t* bytes = m.voxels.data();

    std::int64_t i = first;
    while (i < end) {
        if (i + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if (!anyPartByte(word)) {
                i += 8;
                continue;
            }
        }
        const std::int64_t stop = (i + 8 < end) ? i + 8 : end;
        for (; i < stop; ++i) {
            if (bytes[i] < lowestExamined) continue;
            const float v = thickness[i];
            const std::uint32_t id = static_cast<std::uint32_t>(i);
            // The outer limit is tested first so a voxel gets only its severest class. Comparisons
            // are strict, and a NaN thickness enters no list.
            if (limits.farTooThin > v) {
                m.farTooThinVoxels.push_back(id);
            } else if (limits.tooThin > v) {
                m.tooThinVoxels.push_back(id);
            } else if (v > limits.farTooThick) {
                m.farTooThickVoxels.push_back(id);
            } else if (v > limits.tooThick) {
                m.tooThickVoxels.push_back(id);
            }
            if (limits.extremeThin > v) {
                m.extremeThinVoxels.push_back(id);
            } else if (v > limits.extremeThick) {
                m.extremeThickVoxels.push_back(id);
            }
            if (lo > v || v > hi) m.largeWallVariationVoxels.push_back(id);
        }
    }
}

}  // namespace velidor
