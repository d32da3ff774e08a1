// CreateWeldLines on random grids, examined ids (some outside the grid),
// values (NaN, infinities, equal values) and index arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    int grid[3] = {in.range(0, 9), in.range(0, 9), in.range(0, 9)};
    if (in.oneIn(8)) grid[in.range(0, 2)] = in.gridSize(24);
    const int gx = grid[0], gy = grid[1], gz = grid[2];
    const long long count = velidor::fuzz::voxelCountOf(gx, gy, gz);
    // Arrays for the grid when it is small; a grid beyond the range gets small
    // arrays, which the library must refuse before reading them.
    const int cells = count >= 0 && count <= 20000 ? static_cast<int>(count) : 0;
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

    unsigned char* voxelArgument = in.oneIn(64) ? nullptr : voxels.data();
    const int examinedArgument = in.oneIn(32) ? -examined : examined;
    unsigned int* idArgument = in.oneIn(64) ? nullptr : ids.data();
    float* valueArgument = in.oneIn(64) ? nullptr : values.data();
    unsigned int* indexArgument = in.oneIn(64) ? nullptr : index.data();
    const bool refused = count < 0 || (examinedArgument > 0 && (voxelArgument == nullptr || idArgument == nullptr ||
                                                                 valueArgument == nullptr || indexArgument == nullptr));
    // A grid beyond the arrays is never searched: only refused inputs (or ones
    // that examine nothing) may carry one.
    if (!refused && count != cells && examinedArgument > 0) return 0;

    unsigned int weldCount = 0xFFFFFFFFu;
    VoxelMeshWeldLines* welds = api::CreateWeldLines(voxelArgument, gx, gy, gz, examinedArgument, idArgument,
                                                     valueArgument, indexArgument, weldCount);
    require((welds == nullptr) == refused, "weld lines refused exactly for unusable inputs");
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
    // Either array alone gets what the pair gets.
    std::vector<unsigned int> idsAlone(weldCount, 0xABCDEFu);
    std::vector<float> scoresAlone(weldCount, -7.0f);
    api::GetVoxelsOnWeldLines(welds, idsAlone.data(), nullptr);
    api::GetVoxelsOnWeldLines(welds, nullptr, scoresAlone.data());
    require(idsAlone == found, "ids alone as with the scores");
    require(scores.empty() || std::memcmp(scoresAlone.data(), scores.data(), scores.size() * sizeof(float)) == 0,
            "scores alone as with the ids");
    for (std::size_t k = 0; k < found.size(); ++k) {
        require(std::find(ids.begin(), ids.begin() + examined, found[k]) != ids.begin() + examined,
                "weld voxels are examined ids");
        require(found[k] < static_cast<unsigned>(cells), "weld id inside the grid");
        require(voxels[found[k]] > 240, "weld voxels lie above 240");
        require(scores[k] > 1.0f, "weld score above 1");
    }
    api::ReleseWeldLines(welds);
    return 0;
}
