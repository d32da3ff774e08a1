// Inspector construction, the four inspections in any order and every getter,
// with random axes and null output arrays.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fuzz_input.h"
#include "fixtures/voxel_list_getters.h"

namespace {

namespace api = VelidorInteractiveSolver;
using velidor::fuzz::FuzzInput;
using velidor::fuzz::require;

velidor::fuzz::ReachCounters reach{"inspectors", {"inputs", "built", "thickness", "draft", "undercut", "knife"}};

// Count, Fill and Copy of one voxel list must agree, and every triplet must lie in the grid.
void checkVoxelList(int count, const std::vector<unsigned int>& ids, const std::vector<unsigned int>& xyz,
                    bool filled, const int* size) {
    require(count >= 0 && static_cast<std::size_t>(count) == ids.size(), "count equals copy size");
    if (!filled) return;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        require(xyz[3 * k] < static_cast<unsigned>(size[0]) && xyz[3 * k + 1] < static_cast<unsigned>(size[1]) &&
                    xyz[3 * k + 2] < static_cast<unsigned>(size[2]),
                "triplet inside the grid");
        require(xyz[3 * k] + size[0] * (xyz[3 * k + 1] + size[1] * xyz[3 * k + 2]) == ids[k], "triplet decodes id");
    }
}

void readEverything(api::MouldingInspectors* m, FuzzInput& in, const int* size, int triangleCount) {
    for (const auto& g : velidor::test::kVoxelListGetters) {
        const int n = g.count(m);
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(n));
        const bool filled = !in.oneIn(8);
        g.fill(m, filled ? xyz.data() : nullptr);
        if (m != nullptr) checkVoxelList(n, g.copy(m), xyz, filled, size);
    }
    const int knives = api::GetKnifeEdgesCount(m);
    std::vector<float> widths(static_cast<std::size_t>(knives));
    api::GetKnifeEdgeValues(m, in.oneIn(8) ? nullptr : widths.data());
    double percentages[3];
    api::GetUndercutPrecentage(m, in.oneIn(8) ? nullptr : percentages);

    static const int axes[] = {0, 1, 2, 0, 1, 2, -1, 3, 1 << 30};
    for (int k = 0; k < 4; ++k) {
        const int axis = in.pick(axes);
        const int n = api::GetUndercutsCount(m, axis);
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(n));
        const bool filled = !in.oneIn(8);
        api::GetUndercuts(m, axis, filled ? xyz.data() : nullptr);
        if (m != nullptr) checkVoxelList(n, api::GetUndercutVoxelIDs(m, axis), xyz, filled, size);

        const int faces = api::GetLowDraftAngleCount(m, axis);
        std::vector<unsigned int> tris(static_cast<std::size_t>(faces));
        std::vector<float> measures(static_cast<std::size_t>(faces));
        const bool trianglesFilled = !in.oneIn(8);
        api::GetLowDraftAngleTriIds(m, axis, trianglesFilled ? tris.data() : nullptr);
        api::GetLowDraftAngleAngles(m, axis, in.oneIn(8) ? nullptr : measures.data());
        if (trianglesFilled)
            for (unsigned int t : tris) require(t < static_cast<unsigned>(triangleCount), "triangle id");
        (void)api::GetLowDraftAnglePrecentage(m, axis);
    }
}

}  // namespace

VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(reach)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ++reach.values[0];
    int grid[3] = {in.range(0, 9), in.range(0, 9), in.range(0, 9)};
    if (in.oneIn(16)) grid[in.range(0, 2)] = in.oneIn(2) ? -1 : 1 << 20;
    const long long cells = static_cast<long long>(grid[0]) * grid[1] * grid[2];
    std::size_t bytes = cells > 0 && cells <= 1000 ? static_cast<std::size_t>(cells) : 0;
    if (in.oneIn(32)) bytes += 1;  // a vector that does not match the grid
    std::vector<unsigned char> voxels(bytes);
    for (unsigned char& b : voxels) b = in.voxelByte();

    const int vertexCount = in.range(0, 16);
    const int triangleCount = vertexCount > 0 ? in.range(0, 24) : 0;
    std::vector<int> tris(3 * static_cast<std::size_t>(triangleCount));
    for (int& t : tris) t = in.oneIn(64) ? in.range(-2, vertexCount + 2) : in.range(0, vertexCount - 1);
    std::vector<double> coords(3 * static_cast<std::size_t>(vertexCount));
    for (double& c : coords) c = in.coordinate();
    // Voxel sizes far below the mesh's scale make the sampling rule itself leave
    // astronomically many samples in the grid (slivers keep their shape when
    // cut); the refused sizes and the huge one stay in.
    static const double voxelSizes[] = {1.0, 0.5, 2.0, 0.25, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                        1e300};
    const double voxelSize = in.pick(voxelSizes);
    double origin[3] = {0.0, 0.0, 0.0};
    if (in.oneIn(6)) origin[in.range(0, 2)] = in.real(4.0);

    api::MouldingInspectors* m = nullptr;
    m = api::InitMouldingInspectors(in.oneIn(64) ? nullptr : grid, voxels, origin, voxelSize, triangleCount,
                                    vertexCount, tris.empty() ? nullptr : tris.data(),
                                    coords.empty() ? nullptr : coords.data());
    if (m != nullptr) ++reach.values[1];

    std::vector<float> thickness(voxels.size() + 1);
    for (float& t : thickness) t = in.number(4.0f);
    const int operations = in.range(1, 6);
    for (int k = 0; k < operations; ++k) {
        switch (in.range(0, 3)) {
            case 0:
                api::InspectThickness(m, in.oneIn(16) ? nullptr : thickness.data(), in.number(1), in.number(2),
                                      in.number(8), in.number(6), in.number(0.5f), in.number(10), in.number(4),
                                      in.number(0.25f), in.oneIn(2));
                reach.values[2] += m != nullptr;
                break;
            case 1:
                api::InspectDraftAngle(m, in.oneIn(4) ? in.real(90.0) : in.range(-5, 95));
                reach.values[3] += m != nullptr;
                break;
            case 2:
                api::InspectUndercuts(m);
                reach.values[4] += m != nullptr;
                break;
            default:
                api::InspectKnifeEdges(m, in.oneIn(4) ? in.real(3.0) : 0.5 * in.range(0, 8));
                reach.values[5] += m != nullptr;
                break;
        }
        readEverything(m, in, grid, triangleCount);
    }
    api::ReleaseMouldingInspectors(m);
    return 0;
}
