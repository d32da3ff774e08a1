// Inspector construction, the four inspections in any order and every getter,
// with random axes and null output arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fuzz_input.h"
#include "fixtures/voxel_list_getters.h"
#include "inspectors/moulding_inspectors.h"

namespace {

namespace api = VelidorInteractiveSolver;
using velidor::fuzz::FuzzInput;
using velidor::fuzz::require;

// The print loop stops at the sixth slot or at a null name, so six names need no terminator. Slots
// 2 to 5 go up only when the handle is not null.
velidor::fuzz::ReachCounters reach{"inspectors", {"inputs", "built", "thickness", "draft", "undercut", "knife"}};

// Count, Fill and Copy of one voxel list must agree, and every triplet must lie in the grid.
void checkVoxelList(int count, const std::vector<unsigned int>& ids, const std::vector<unsigned int>& xyz,
                    bool filled, const int* size) {
    // Must come first: the loop below walks xyz by ids.size(), while xyz was sized from count.
    require(count >= 0 && static_cast<std::size_t>(count) == ids.size(), "count equals copy size");
    // An array the getter was not given still holds its initial zeros, which would decode to id 0
    // for each entry.
    if (!filled) return;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Decoding alone would miss a bad triplet: in a 4 by 3 by 2 grid, (4, 0, 0) gives id 4,
        // just as (0, 1, 0) does.
        require(xyz[3 * k] < static_cast<unsigned>(size[0]) && xyz[3 * k + 1] < static_cast<unsigned>(size[1]) &&
                    xyz[3 * k + 2] < static_cast<unsigned>(size[2]),
                "triplet inside the grid");
        // In a 4 by 3 by 2 grid, (1, 2, 1) gives 1 + 4 * (2 + 3 * 1) = 21. The sum is unsigned and
        // cannot wrap here, since the triplet is in range and the voxel count fits an int.
        require(xyz[3 * k] + size[0] * (xyz[3 * k + 1] + size[1] * xyz[3 * k + 2]) == ids[k], "triplet decodes id");
    }
}

// What the inspections so far promise about the lists in the handle.
struct Promises {
    // Both pointers are borrowed from the harness, so the voxel vector and the grid array must
    // outlive this struct.
    const std::vector<unsigned char>* voxels;
    const int* size;
    int triangleCount;
    int thicknessRuns = 0;        // lists are ascending and unique after one run
    unsigned lowestExamined = 241;  // 240 once a run examined code 240
    bool knifeRun = false;
    double knifeThreshold = 0.0;
};

// The range test guards the read, so an id outside the grid fails the caller's requirement instead
// of indexing past the vector.
bool material(const Promises& p, unsigned int id) { return id < p.voxels->size() && (*p.voxels)[id] >= 240; }

void checkThicknessList(const Promises& p, const std::vector<unsigned int>& ids) {
    const long long layer = static_cast<long long>(p.size[0]) * p.size[1];
    for (std::size_t k = 0; k < ids.size(); ++k) {
        require(ids[k] < p.voxels->size() && (*p.voxels)[ids[k]] >= p.lowestExamined, "thickness voxel examined");
        // A 4 by 3 by 5 grid has layers of 12 and 60 voxels, so ids 12 to 47 pass. With one or two
        // layers no id can pass, and the list has to be empty.
        require(ids[k] >= layer && ids[k] < static_cast<long long>(p.voxels->size()) - layer,
                "thickness voxel off the first and last layers");
        if (p.thicknessRuns == 1 && k > 0) require(ids[k - 1] < ids[k], "thickness list ascending and unique");
    }
}

void checkKnifeEdges(const Promises& p, const std::vector<unsigned int>& ids, const std::vector<float>& widths) {
    if (!p.knifeRun) {
        require(ids.empty(), "no knife edge before the inspection");
        return;
    }
    // Works on a sorted copy because no order is asked of the list, and adjacent_find sees
    // duplicates only when they are neighbours.
    std::vector<unsigned int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    require(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "knife-edge ids unique");
    // A width is listed when it is at most 1.01 times the threshold, then kept in
    // single precision: rounding keeps it at most the limit rounded the same way.
    const double limit = p.knifeThreshold * 1.01;
    // Converting a double beyond float's range is undefined, so those limits become infinities by
    // hand. A NaN limit fails both comparisons and stays NaN; every width then fails the test
    // below, so a NaN threshold must list nothing.
    const float single = limit > std::numeric_limits<float>::max()    ? std::numeric_limits<float>::infinity()
                         : limit < -std::numeric_limits<float>::max() ? -std::numeric_limits<float>::infinity()
                                                                       : static_cast<float>(limit);
    for (float w : widths) require(w <= single, "knife-edge width within the threshold");
}

// Written as negated comparisons so that NaN passes, as degenerate meshes or sizes may yield it.
// The small slack allows for rounding just above 100.
void checkPercentage(double value, const char* what) { require(!(value < 0.0) && !(value > 100.0 + 1e-9), what); }

// Called after each operation, with a null handle too: the counts and array getters still run
// then, while the checks that need a real handle are skipped.
void readEverything(api::MouldingInspectors* m, FuzzInput& in, const Promises& p) {
    const int* size = p.size;
    std::size_t list = 0;
    for (const auto& g : velidor::test::kVoxelListGetters) {
        const int n = g.count(m);
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(n));
        const bool filled = !in.oneIn(8);
        g.fill(m, filled ? xyz.data() : nullptr);
        if (m != nullptr) {
            const std::vector<unsigned int> ids = g.copy(m);
            checkVoxelList(n, ids, xyz, filled, size);
            // Relies on the order of kVoxelListGetters: its first seven entries are held to the
            // thickness rules, so reordering or extending that table means revisiting this number.
            if (list < 7) checkThicknessList(p, ids);
        }
        ++list;
    }
    const int knives = api::GetKnifeEdgesCount(m);
    std::vector<float> widths(static_cast<std::size_t>(knives));
    const bool widthsFilled = !in.oneIn(8);
    api::GetKnifeEdgeValues(m, widthsFilled ? widths.data() : nullptr);
    if (m != nullptr && widthsFilled) checkKnifeEdges(p, api::GetKnifeEdgeIDs(m), widths);
    // Starting at -1 makes an entry the getter leaves unwritten fail the range check.
    double percentages[3] = {-1.0, -1.0, -1.0};
    const bool percentagesFilled = !in.oneIn(8);
    api::GetUndercutPrecentage(m, percentagesFilled ? percentages : nullptr);
    if (m != nullptr && percentagesFilled)
        for (double v : percentages) checkPercentage(v, "undercut percentage within 0 to 100");

    // Six of the nine entries are real axes; the others check that the getters cope with an axis
    // outside 0 to 2.
    static const int axes[] = {0, 1, 2, 0, 1, 2, -1, 3, 1 << 30};
    for (int k = 0; k < 4; ++k) {
        const int axis = in.pick(axes);
        const int n = api::GetUndercutsCount(m, axis);
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(n));
        const bool filled = !in.oneIn(8);
        api::GetUndercuts(m, axis, filled ? xyz.data() : nullptr);
        if (m != nullptr) {
            const std::vector<unsigned int> ids = api::GetUndercutVoxelIDs(m, axis);
            checkVoxelList(n, ids, xyz, filled, size);
            for (unsigned int id : ids) require(material(p, id), "undercut voxel is material");
        }

        const int faces = api::GetLowDraftAngleCount(m, axis);
        std::vector<unsigned int> tris(static_cast<std::size_t>(faces));
        std::vector<float> measures(static_cast<std::size_t>(faces));
        const bool trianglesFilled = !in.oneIn(8);
        const bool measuresFilled = !in.oneIn(8);
        api::GetLowDraftAngleTriIds(m, axis, trianglesFilled ? tris.data() : nullptr);
        api::GetLowDraftAngleAngles(m, axis, measuresFilled ? measures.data() : nullptr);
        // For a null handle triangleCount is 0, so a single listed triangle would already fail.
        if (trianglesFilled)
            for (unsigned int t : tris) require(t < static_cast<unsigned>(p.triangleCount), "triangle id");
        if (m != nullptr && measuresFilled)
            for (float v : measures)
                require(v >= 0.0f && v <= static_cast<float>(m->draftSineLimit), "draft measure below the limit");
        const double percentage = api::GetLowDraftAnglePrecentage(m, axis);
        // A share of a zero, infinite or NaN total area has no meaningful range, so none is
        // required.
        if (m != nullptr && faces > 0 && std::isfinite(m->totalArea) && m->totalArea > 0.0)
            checkPercentage(percentage, "draft percentage within 0 to 100");
    }
}

// A null handle writes nothing into the arrays it is given.
void checkNullHandleWritesNothing() {
    // The sentinels are exactly representable in their types, so the equality tests at the end are
    // exact. The calls share these arrays, and one write by any of them shows up there.
    std::vector<unsigned int> ids(6, 0xABCDEFu);
    std::vector<float> floats(6, -7.0f);
    double percentages[3] = {-7.0, -7.0, -7.0};
    for (const auto& g : velidor::test::kVoxelListGetters) g.fill(nullptr, ids.data());
    api::GetUndercuts(nullptr, 0, ids.data());
    api::GetLowDraftAngleTriIds(nullptr, 0, ids.data());
    api::GetLowDraftAngleAngles(nullptr, 0, floats.data());
    api::GetKnifeEdgeValues(nullptr, floats.data());
    api::GetUndercutPrecentage(nullptr, percentages);
    for (unsigned int v : ids) require(v == 0xABCDEFu, "null handle writes no id");
    for (float v : floats) require(v == -7.0f, "null handle writes no value");
    for (double v : percentages) require(v == -7.0, "null handle writes no percentage");
}

}  // namespace

// Stands outside the unnamed namespace because the fuzzer's driver has to find the function it
// defines by name.
VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(reach)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // All choices below are drawn from this one stream, so adding, removing or moving a draw
    // changes what saved inputs decode to.
    FuzzInput in(data, size);
    ++reach.values[0];
    int grid[3] = {in.range(0, 9), in.range(0, 9), in.range(0, 9)};
    if (in.oneIn(8)) grid[in.range(0, 2)] = in.gridSize(40);
    const long long cells = velidor::fuzz::voxelCountOf(grid[0], grid[1], grid[2]);
    // The voxel vector has the grid's size when that is small, else none; the
    // 32-bit product of a grid beyond the range may wrap to its size.
    std::size_t bytes = cells >= 0 && cells <= 20000 ? static_cast<std::size_t>(cells) : 0;
    if (in.oneIn(32)) bytes += 1;  // a vector that does not match the grid
    std::vector<unsigned char> voxels(bytes);
    for (unsigned char& b : voxels) b = in.voxelByte();

    // Voxel sizes far below the mesh's scale make the sampling rule itself leave
    // astronomically many samples in the grid (slivers keep their shape when
    // cut), and so do far vertices of a triangle near the grid: the mesh is
    // drawn on the voxel size's scale (tiny sizes get a tiny mesh, huge ones
    // coordinates of 1e154 and beyond), and far vertices come only with voxel
    // sizes that cut nothing (infinite or NaN).
    static const double voxelSizes[] = {1.0, 0.5, 2.0, 0.25, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                        1e300, std::numeric_limits<double>::infinity(), 1e154, 1e-300,
                                        std::numeric_limits<double>::denorm_min()};
    const double voxelSize = in.pick(voxelSizes);
    const double scale = std::isfinite(voxelSize) && voxelSize > 0.0 ? voxelSize : 1.0;
    // Negated so that NaN counts as well as infinity; a plain comparison with infinity would miss
    // NaN.
    const bool farCoordinates = !(voxelSize < std::numeric_limits<double>::infinity());

    int vertexCount = in.range(0, 16);
    // Without vertices there must be no triangles, since the index draw below would return 0,
    // which names no vertex.
    int triangleCount = vertexCount > 0 ? in.range(0, 24) : 0;
    std::vector<int> tris(3 * static_cast<std::size_t>(triangleCount));
    for (int& t : tris) t = in.oneIn(64) ? in.range(-2, vertexCount + 2) : in.range(0, vertexCount - 1);
    std::vector<double> coords(3 * static_cast<std::size_t>(vertexCount));
    for (double& c : coords) {
        static const double far[] = {1e154, -1e154, 1e300, -1e300, std::numeric_limits<double>::max()};
        c = farCoordinates && in.oneIn(4) ? in.pick(far) : in.coordinate() * scale;
    }
    int* triangleIds = tris.empty() ? nullptr : tris.data();
    double* vertexCoords = coords.empty() ? nullptr : coords.data();
    if (in.oneIn(48)) triangleIds = nullptr;
    if (in.oneIn(48)) vertexCoords = nullptr;
    // Counts the library refuses before it reads an array: negative, or 3 * count beyond 32 bits.
    static const int hostileCounts[] = {-1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() / 3 + 1,
                                        std::numeric_limits<int>::max()};
    // Replaced only after the arrays are built, so count and array no longer match. The third
    // value is 715827883, and three times that is 2147483649, two above the largest int.
    if (in.oneIn(48)) triangleCount = in.pick(hostileCounts);
    if (in.oneIn(48)) vertexCount = in.pick(hostileCounts);
    double origin[3] = {0.0, 0.0, 0.0};
    if (in.oneIn(6)) origin[in.range(0, 2)] = in.real(4.0) * scale;
    int* gridArgument = in.oneIn(64) ? nullptr : grid;
    double* originArgument = in.oneIn(64) ? nullptr : origin;

    // Predicts the library's decision before the call. The sign of cells is tested before the cast
    // to size_t. A 65536 by 1 by 1 grid got no voxel bytes above, so the size comparison marks it
    // as refused.
    bool refused = gridArgument == nullptr || originArgument == nullptr || cells < 0 ||
                   voxels.size() != static_cast<std::size_t>(cells) || triangleCount < 0 || vertexCount < 0 ||
                   triangleCount > std::numeric_limits<int>::max() / 3 ||
                   vertexCount > std::numeric_limits<int>::max() / 3 || (triangleCount > 0 && triangleIds == nullptr) ||
                   (vertexCount > 0 && vertexCoords == nullptr);
    // Runs only once the counts are known to be good: then 3 * triangleCount fits an int and
    // equals the length of tris.
    if (!refused)
        for (int k = 0; k < 3 * triangleCount; ++k) refused = refused || tris[k] < 0 || tris[k] >= vertexCount;

    api::MouldingInspectors* m = api::InitMouldingInspectors(gridArgument, voxels, originArgument, voxelSize,
                                                             triangleCount, vertexCount, triangleIds, vertexCoords);
    // Fails in both directions: a handle for unusable input as well as null for usable input.
    require((m == nullptr) == refused, "the inspectors are refused exactly for unusable inputs");
    if (m != nullptr) ++reach.values[1];
    if (m == nullptr) checkNullHandleWritesNothing();

    // Takes grid rather than gridArgument, which may be null; the remaining members keep their
    // defaults.
    Promises promises{&voxels, grid, m != nullptr ? triangleCount : 0};
    // The extra element keeps data() non-null for an empty grid, so null is passed only when
    // chosen below.
    std::vector<float> thickness(voxels.size() + 1);
    for (float& t : thickness) t = in.number(4.0f);
    const int operations = in.range(1, 6);
    for (int k = 0; k < operations; ++k) {
        switch (in.range(0, 3)) {
            case 0: {
                const bool nullThickness = in.oneIn(16);
                // A braced list evaluates its draws left to right. Drawn directly as call
                // arguments, their order would be unspecified and the same bytes could give
                // different limits under another compiler.
                const float limits[8] = {in.number(1), in.number(2),    in.number(8), in.number(6),
                                         in.number(0.5f), in.number(10), in.number(4), in.number(0.25f)};
                const bool skip240 = in.oneIn(2);
                api::InspectThickness(m, nullThickness ? nullptr : thickness.data(), limits[0], limits[1],
                                      limits[2], limits[3], limits[4], limits[5], limits[6], limits[7], skip240);
                // A call without thickness values is expected to leave the lists alone, so it
                // changes no promise.
                if (!nullThickness) {
                    ++promises.thicknessRuns;
                    // Not raised again by a later run that skips code 240, because the lists may
                    // still hold ids from this one.
                    if (!skip240) promises.lowestExamined = 240;
                }
                reach.values[2] += m != nullptr;
                break;
            }
            case 1:
                api::InspectDraftAngle(m, in.oneIn(4) ? in.real(90.0) : in.range(-5, 95));
                reach.values[3] += m != nullptr;
                break;
            case 2:
                api::InspectUndercuts(m);
                reach.values[4] += m != nullptr;
                break;
            default: {
                const double threshold = in.oneIn(4) ? in.real(3.0) : 0.5 * in.range(0, 8);
                api::InspectKnifeEdges(m, threshold);
                promises.knifeRun = true;
                // Only the latest threshold is kept, so each run has to replace the old list:
                // after 3.0 and then 1.0, a width of 2.0 must be gone.
                promises.knifeThreshold = threshold;
                reach.values[5] += m != nullptr;
                break;
            }
        }
        // Reading after each step ties a broken promise to the operation that caused it, and also
        // exercises the getters before other inspections have run.
        readEverything(m, in, promises);
    }
    api::ReleaseMouldingInspectors(m);
    return 0;
}
