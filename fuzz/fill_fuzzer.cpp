// BuildStrip on small random grids with awkward thickness values, materials,
// gates and axes, then every strip getter and setter.
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

}  // namespace

VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(reach)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ++reach.values[0];
    int gx = in.range(0, 10), gy = in.range(0, 10), gz = in.range(0, 10);
    if (in.oneIn(32)) gx = -gx;
    const int cells = gx > 0 ? gx * gy * gz : 0;
    std::vector<unsigned char> voxels(static_cast<std::size_t>(cells) + 1);
    int partVoxels = 0;
    for (int i = 0; i < cells; ++i) {
        voxels[i] = in.voxelByte();
        partVoxels += voxels[i] >= 240;
    }
    std::vector<float> thickness(static_cast<std::size_t>(cells) + 1);
    for (float& t : thickness) t = in.oneIn(3) ? in.number(1.0f) : static_cast<float>(in.range(1, 8));
    if (in.oneIn(16)) partVoxels = in.oneIn(2) ? 0 : -1;

    const int gateCount = in.range(0, 4);
    std::vector<unsigned int> gates;
    for (int g = 0; g < gateCount; ++g) {
        gates.push_back(in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, gx + 1)));
        gates.push_back(in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, gy + 1)));
        gates.push_back(in.oneIn(8) ? in.u32() : static_cast<unsigned>(in.range(0, gz + 1)));
    }
    int gateValues = static_cast<int>(gates.size());
    if (in.oneIn(16)) gateValues = in.range(-3, gateValues);

    Material mat = material(in);
    static const int axes[] = {0, 1, 2, 0, 1, 2, -1, 3};
    const int axis = in.pick(axes);
    const double referenceThickness = in.oneIn(6) ? in.real(4.0) : in.range(1, 8);
    const double voxelSize = in.oneIn(6) ? in.real(1.0) : 0.25 * in.range(1, 8);
    const double injectionTime = in.oneIn(6) ? in.real(2.0) : 0.5 * in.range(1, 8);

    int segmentCount = -12345;
    VoxelMeshStrip* strip = nullptr;
    try {
        strip = api::BuildStrip(in.oneIn(64) ? nullptr : voxels.data(), referenceThickness, voxelSize, gx, gy, gz,
                                in.oneIn(64) ? nullptr : thickness.data(), partVoxels, in.oneIn(64) ? nullptr : &mat,
                                injectionTime, axis, segmentCount, gates.empty() ? nullptr : gates.data(),
                                gateValues);
    } catch (const std::bad_alloc&) {
        return 0;  // a fuzz input never needs that much memory; the allocator limit stops it
    }
    if (strip == nullptr) return 0;
    ++reach.values[1];
    require(segmentCount >= 0, "segment count set");
    if (segmentCount > 0) ++reach.values[2];

    const std::size_t segs = static_cast<std::size_t>(segmentCount);
    const std::size_t order = partVoxels > 0 ? static_cast<std::size_t>(partVoxels) : 0;
    std::vector<double> t(segs), l(segs), w(segs), a(segs), c(segs);
    std::vector<unsigned int> fillOrder(order);
    std::vector<float> fillCost(order), resistance(order);
    const bool got = api::GetStrip(strip, t.data(), l.data(), w.data(), a.data(), c.data(), fillOrder.data(),
                                   fillCost.data());
    require(got == (segmentCount > 0), "GetStrip reports whether there are segments");
    for (unsigned int id : fillOrder) require(id < static_cast<unsigned>(cells > 0 ? cells : 1), "fill order id");
    api::GetDebugVoxelResults(strip, resistance.data());
    api::GetStrip(strip, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    api::GetDebugVoxelResults(strip, nullptr);

    api::SetStripInjTime(strip, in.real(1.0));
    if (in.oneIn(2)) {
        Material other = material(in);
        api::SetStripMaterial(strip, in.oneIn(8) ? nullptr : &other);
        ++reach.values[3];
    }
    std::vector<unsigned int> again(order);
    std::vector<float> againCost(order);
    std::vector<double> t2(segs), l2(segs), w2(segs), a2(segs), c2(segs);
    api::GetStrip(strip, t2.data(), l2.data(), w2.data(), a2.data(), c2.data(), again.data(), againCost.data());
    require(again == fillOrder, "setters change no result");
    api::ReleseStrip(strip);
    return 0;
}
