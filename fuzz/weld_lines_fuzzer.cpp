// CreateWeldLines on random grids, examined ids (some outside the grid),
// values (NaN, infinities, equal values) and index arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fuzz_input.h"

namespace {

namespace api = VelidorInteractiveSolver;
using velidor::fuzz::FuzzInput;
using velidor::fuzz::require;

velidor::fuzz::ReachCounters reach{"weld lines", {"inputs", "built", "with welds", nullptr}};

}  // namespace

VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(reach)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ++reach.values[0];
    const int gx = in.range(0, 9), gy = in.range(0, 9), gz = in.range(0, 9);
    const int cells = gx * gy * gz;
    std::vector<unsigned char> voxels(static_cast<std::size_t>(cells) + 1);
    for (int i = 0; i < cells; ++i) voxels[i] = in.voxelByte();

    // Values parallel to the examined ids, reached through an inverse index, as a fill hands them over.
    const int examined = in.range(0, cells + 2);
    std::vector<unsigned int> ids(static_cast<std::size_t>(examined) + 1);
    for (int k = 0; k < examined; ++k)
        ids[k] = in.oneIn(16) ? in.u32() : static_cast<unsigned>(in.range(0, cells > 0 ? cells - 1 : 0));
    const std::size_t valueCount = static_cast<std::size_t>(cells) + 1;
    std::vector<float> values(valueCount);
    for (float& v : values) v = in.oneIn(4) ? in.number(1.0f) : static_cast<float>(in.range(0, 20));
    std::vector<unsigned int> index(static_cast<std::size_t>(cells) + 1);
    for (unsigned int& v : index) v = static_cast<unsigned>(in.range(0, static_cast<int>(valueCount) - 1));

    unsigned int weldCount = 0xFFFFFFFFu;
    VoxelMeshWeldLines* welds = api::CreateWeldLines(
        in.oneIn(64) ? nullptr : voxels.data(), gx, gy, gz, in.oneIn(32) ? -examined : examined,
        in.oneIn(64) ? nullptr : ids.data(), values.data(), in.oneIn(64) ? nullptr : index.data(), weldCount);
    if (welds == nullptr) {
        require(weldCount == 0xFFFFFFFFu, "weldCount untouched on failure");
        return 0;
    }
    ++reach.values[1];
    require(weldCount <= static_cast<unsigned>(examined), "at most one weld per examined id");
    std::vector<unsigned int> found(weldCount);
    std::vector<float> scores(weldCount);
    const bool any = api::GetVoxelsOnWeldLines(welds, found.data(), scores.data());
    require(any == (weldCount > 0), "getter reports whether there are welds");
    if (any) ++reach.values[2];
    for (std::size_t k = 0; k < found.size(); ++k) {
        require(found[k] < static_cast<unsigned>(cells), "weld id inside the grid");
        require(voxels[found[k]] > 240, "weld voxels lie above 240");
        require(scores[k] > 1.0f, "weld score above 1");
    }
    api::ReleseWeldLines(welds);
    return 0;
}
