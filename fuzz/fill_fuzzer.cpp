// BuildStrip on small random grids with awkward thickness values, materials,
// gates and axes, then every strip getter and setter.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fuzz_input.h"
#include "fixtures/materials.h"

namespace {

namespace api = VelidorInteractiveSolver;
using velidor::fuzz::FuzzInput;
using velidor::fuzz::require;

velidor::fuzz::ReachCounters reach{"fill", {"inputs", "built", "segments", "refill material", nullptr}};

Material material(FuzzInput& in) {
    // A polypropylene-like melt, each field sometimes replaced by an extreme value.
    Material m = velidor::test::meltMaterial();
    m.name = "fuzz";
    double* fields[] = {&m.mouldTemperature, &m.meltTemperature, &m.freezeSearchFloor, &m.density,
                        &m.conductivity,     &m.specificHeat,    &m.crossN,            &m.crossTauStar,
                        &m.crossD1,          &m.crossD2,         &m.crossA1,           &m.crossA2};
    const int changes = in.range(0, 3);
    for (int k = 0; k < changes; ++k) *fields[in.range(0, 11)] = in.real(in.oneIn(2) ? 500.0 : 1.0);
    return m;
}

// Every array the getters fill, sentinel-filled before they are read.
struct Results {
    std::vector<double> thickness, length, width, area, cost;
    std::vector<unsigned int> fillOrder;
    std::vector<float> fillCost, resistance;
    Results(std::size_t segments, std::size_t order)
        : thickness(segments, -7.0), length(segments, -7.0), width(segments, -7.0), area(segments, -7.0),
          cost(segments, -7.0), fillOrder(order, 0xABCDEFu), fillCost(order, -7.0f), resistance(order, -7.0f) {}
    bool read(VoxelMeshStrip* strip) {
        const bool got = api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(),
                                       fillOrder.data(), fillCost.data());
        api::GetDebugVoxelResults(strip, resistance.data());
        return got;
    }
    // Bit for bit, so that NaN results compare equal to themselves.
    template <typename T>
    static bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
    }
    bool same(const Results& o) const {
        return sameBits(thickness, o.thickness) && sameBits(length, o.length) && sameBits(width, o.width) &&
               sameBits(area, o.area) && sameBits(cost, o.cost) && sameBits(fillOrder, o.fillOrder) &&
               sameBits(fillCost, o.fillCost) && sameBits(resistance, o.resistance);
    }
};

// The fill order names part voxels only (positions past the voxels taken stay
// 0), and names a voxel more than once only when it is a gate listed more than once.
void checkFillOrder(const std::vector<unsigned int>& fillOrder, const std::vector<unsigned char>& voxels, int cells,
                    const unsigned int* gates, int gateValues, int gx, int gy) {
    std::vector<int> seen(static_cast<std::size_t>(cells) + 1, 0), asGate(static_cast<std::size_t>(cells) + 1, 0);
    if (gates != nullptr)
        for (int k = 0; k + 2 < gateValues; k += 3) {
            const std::uint32_t raw = (gates[k + 2] * static_cast<std::uint32_t>(gy) + gates[k + 1]) *
                                          static_cast<std::uint32_t>(gx) + gates[k];
            if (raw < static_cast<std::uint32_t>(cells)) ++asGate[raw];
        }
    for (unsigned int id : fillOrder) {
        require(id < static_cast<unsigned>(cells > 0 ? cells : 1), "fill order id inside the grid");
        if (cells == 0) continue;
        if (id == 0 && voxels[0] < 240) continue;  // an unfilled position
        require(voxels[id] >= 240, "fill order holds part voxels only");
        ++seen[id];
        require(id == 0 || seen[id] <= (asGate[id] > 1 ? asGate[id] : 1), "a voxel repeats only as a repeated gate");
    }
}

}  // namespace

VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(reach)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ++reach.values[0];
    int grid[3] = {in.range(0, 10), in.range(0, 10), in.range(0, 10)};
    if (in.oneIn(8)) grid[in.range(0, 2)] = in.gridSize(24);
    const int gx = grid[0], gy = grid[1], gz = grid[2];
    const long long count = velidor::fuzz::voxelCountOf(gx, gy, gz);
    // Arrays for the grid when it is small; a grid beyond the range gets a
    // small array, which the library must refuse before reading it.
    const int cells = count >= 0 && count <= 20000 ? static_cast<int>(count) : 0;
    std::vector<unsigned char> voxels(static_cast<std::size_t>(cells) + 1);
    int partVoxels = 0;
    for (int i = 0; i < cells; ++i) {
        voxels[i] = in.voxelByte();
        partVoxels += voxels[i] >= 240;
    }
    std::vector<float> thickness(static_cast<std::size_t>(cells) + 1);
    for (float& t : thickness) t = in.oneIn(3) ? in.number(1.0f) : static_cast<float>(in.range(1, 8));
    // A part voxel count unlike the grid's: fewer or more fill order positions.
    if (in.oneIn(8)) partVoxels = in.oneIn(4) ? in.range(-3, -1) : in.range(0, 2 * cells + 8);

    const int gateCount = in.range(0, 4);
    std::vector<unsigned int> gates;
    // Gate coordinates up to one past the grid (sizes beyond the range cut short).
    auto upTo = [](int n) { return n < 0 ? 0 : n > 60000 ? 60001 : n + 1; };
    for (int g = 0; g < gateCount; ++g) {
        const unsigned int gate[3] = {in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, upTo(gx))),
                                      in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, upTo(gy))),
                                      in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, upTo(gz)))};
        gates.insert(gates.end(), gate, gate + 3);
        if (in.oneIn(6)) gates.insert(gates.end(), gate, gate + 3);  // the same gate twice
    }
    int gateValues = static_cast<int>(gates.size());
    if (in.oneIn(16)) gateValues = in.range(-3, gateValues);
    unsigned int* gateArgument = gates.empty() || in.oneIn(32) ? nullptr : gates.data();  // null with a count too

    Material mat = material(in);
    static const int axes[] = {0, 1, 2, 0, 1, 2, -1, 3};
    const int axis = in.pick(axes);
    const double referenceThickness = in.oneIn(6) ? in.real(4.0) : in.range(1, 8);
    const double voxelSize = in.oneIn(6) ? in.real(1.0) : 0.25 * in.range(1, 8);
    const double injectionTime = in.oneIn(6) ? in.real(2.0) : 0.5 * in.range(1, 8);
    unsigned char* voxelArgument = in.oneIn(64) ? nullptr : voxels.data();
    float* thicknessArgument = in.oneIn(64) ? nullptr : thickness.data();
    Material* materialArgument = in.oneIn(64) ? nullptr : &mat;
    const bool refused = voxelArgument == nullptr || thicknessArgument == nullptr || materialArgument == nullptr ||
                         axis < 0 || axis > 2 || partVoxels < 0 || count < 0;
    // A grid beyond the array is never built: only refused inputs may carry one.
    if (!refused && count != cells) return 0;

    int segmentCount = -12345;
    VoxelMeshStrip* strip = nullptr;
    try {
        strip = api::BuildStrip(voxelArgument, referenceThickness, voxelSize, gx, gy, gz, thicknessArgument,
                                partVoxels, materialArgument, injectionTime, axis, segmentCount, gateArgument,
                                gateValues);
    } catch (const std::bad_alloc&) {
        return 0;  // a fuzz input never needs that much memory; the allocator limit stops it
    }
    require((strip == nullptr) == refused, "the strip is refused exactly for unusable inputs");
    if (strip == nullptr) {
        require(segmentCount == -12345, "segment count untouched when refused");
        return 0;
    }
    ++reach.values[1];
    require(segmentCount >= 0, "segment count set");
    if (segmentCount > 0) ++reach.values[2];

    const std::size_t segs = static_cast<std::size_t>(segmentCount);
    const std::size_t order = static_cast<std::size_t>(partVoxels);
    Results before(segs, order);
    const bool got = before.read(strip);
    require(got == (segmentCount > 0), "GetStrip reports whether there are segments");
    if (got) {
        checkFillOrder(before.fillOrder, voxels, cells, gateArgument, gateValues, gx, gy);
    } else {
        for (unsigned int id : before.fillOrder) require(id == 0xABCDEFu, "GetStrip without segments writes nothing");
    }
    api::GetStrip(strip, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    api::GetDebugVoxelResults(strip, nullptr);

    api::SetStripInjTime(strip, in.real(1.0));
    if (in.oneIn(2)) {
        Material other = material(in);
        api::SetStripMaterial(strip, in.oneIn(8) ? nullptr : &other);
        ++reach.values[3];
    }
    Results after(segs, order);
    after.read(strip);
    require(after.same(before), "setters change no result");
    api::ReleseStrip(strip);
    return 0;
}
