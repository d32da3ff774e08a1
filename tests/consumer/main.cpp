// A host program that knows the library only as an installed package: it
// includes the public header, links the shared library, runs a wall-thickness
// inspection and a fill on a small plate and checks what comes back.
// Exit status 0 when every check holds.
#include <VelidorInteractiveSolver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef CONSUMER_EXPECTED_VERSION
#error "the build passes the version that the package reports as CONSUMER_EXPECTED_VERSION"
#endif
#if !defined(VELIDOR_INTERACTIVE_SOLVER_VERSION) || VELIDOR_INTERACTIVE_SOLVER_VERSION < 10000
#error "the version macros must be usable in #if"
#endif

namespace api = VelidorInteractiveSolver;

namespace {

// Failed checks are counted instead of ending the program, so one run can report several; main
// turns the count into the exit status.
int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

// A 12 x 8 x 3 plate with three empty voxels around it on every side, so that
// no stencil of the fill reaches past the grid. Its half from x = 9 on is
// thinner than the nominal wall.
constexpr int kGrid[3] = {18, 14, 9};
// Low bounds are inclusive, so the plate holds 12 * 8 * 3 = 288 voxels, and layers z = 3, 4 and 5
// are filled.
constexpr int kLow[3] = {3, 3, 3};
constexpr int kHigh[3] = {15, 11, 6};  // exclusive
constexpr int kThinFromX = 9;
constexpr float kNominal = 3.0f;
constexpr float kThin = 2.0f;  // below 0.8 * nominal, above 0.5 * nominal: "too thin", not "far too thin"

struct Plate {
    std::vector<unsigned char> voxels;
    std::vector<float> thickness;
    std::vector<unsigned int> partIds;  // ascending
    std::vector<unsigned int> thinIds;  // ascending
};

// x runs fastest, then y, then z. The gate used below, (3, 3, 4), becomes 3 + 18 * (3 + 14 * 4) =
// 1065.
unsigned int voxelId(int x, int y, int z) {
    return static_cast<unsigned int>(x + kGrid[0] * (y + kGrid[1] * z));
}

// Loops with z outermost and x innermost, the same order as voxelId, which is what makes both id
// lists ascending without a sort. Columns x = 9 to 14 are thin, so thinIds gets 6 * 8 * 3 = 144 of
// the 288 ids.
Plate makePlate() {
    Plate p;
    p.voxels.assign(static_cast<std::size_t>(kGrid[0]) * kGrid[1] * kGrid[2], 0);
    p.thickness.assign(p.voxels.size(), 0.0f);
    for (int z = 0; z < kGrid[2]; ++z)
        for (int y = 0; y < kGrid[1]; ++y)
            for (int x = 0; x < kGrid[0]; ++x) {
                if (x < kLow[0] || x >= kHigh[0] || y < kLow[1] || y >= kHigh[1] || z < kLow[2] || z >= kHigh[2])
                    continue;
                const unsigned int id = voxelId(x, y, z);
                p.voxels[id] = 255;
                p.thickness[id] = x >= kThinFromX ? kThin : kNominal;
                p.partIds.push_back(id);
                if (x >= kThinFromX) p.thinIds.push_back(id);
            }
    return p;
}

void checkThickness(Plate& plate) {
    // The plate's box: vertex bit 0 picks x, bit 1 y, bit 2 z; triangles wound outward.
    std::vector<double> vertices;
    // Vertex 5, with bits 0 and 2 set, lands at (15, 3, 6). The exclusive high bounds are the
    // right coordinates here, since voxel 14 ends at 15 when voxels have size 1.
    for (int v = 0; v < 8; ++v) {
        vertices.push_back((v & 1) ? kHigh[0] : kLow[0]);
        vertices.push_back((v & 2) ? kHigh[1] : kLow[1]);
        vertices.push_back((v & 4) ? kHigh[2] : kLow[2]);
    }
    // Two triangles per face, in the order z low, z high, y low, y high, x low, x high; indices
    // refer to the vertex numbering above.
    std::vector<int> triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    int gridSize[3] = {kGrid[0], kGrid[1], kGrid[2]};
    double origin[3] = {0.0, 0.0, 0.0};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, plate.voxels, origin, 1.0, static_cast<int>(triangles.size() / 3),
                                    static_cast<int>(vertices.size() / 3), triangles.data(), vertices.data());
    check(inspectors != nullptr, "InitMouldingInspectors returns an inspector for the plate");
    // The calls below would have nothing to inspect, and the failure is already recorded.
    if (!inspectors) return;

    // The first two limits come to 1.5 and 2.4, so the thin half at 2.0 falls between them while
    // the nominal half at 3.0 lies above both.
    const float t = kNominal;
    api::InspectThickness(inspectors, plate.thickness.data(), 0.5f * t, 0.8f * t, 2.0f * t, 1.3f * t, 0.3f * t,
                          3.0f * t, t, 0.2f, false);

    const int count = api::GetTooThinVoxelsCount(inspectors);
    check(count == static_cast<int>(plate.thinIds.size()), "too-thin count is the thin half of the plate");
    check(api::GetFarTooThinVoxelsCount(inspectors) == 0, "no voxel is far too thin");
    // A negative count would turn into a huge size when cast, so it is treated as zero; the check
    // above has reported it by then.
    std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(count > 0 ? count : 0));
    api::GetTooThinVoxels(inspectors, xyz.data());
    std::vector<unsigned int> fromXyz;
    // Folds each triple back into an id, so that the coordinate getter can be compared with the
    // same expected list as the id getter.
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
        fromXyz.push_back(voxelId(static_cast<int>(xyz[i]), static_cast<int>(xyz[i + 1]), static_cast<int>(xyz[i + 2])));
    check(fromXyz == plate.thinIds, "too-thin voxels (x, y, z) are the thin half in id order");
    // The vector is allocated in the library and freed here: host and library share one heap.
    check(api::GetTooThinVoxelsIDs(inspectors) == plate.thinIds, "too-thin ids are the thin half in id order");

    api::ReleaseMouldingInspectors(inspectors);
}

// Fills the plate from one gate and checks properties that must hold for the result as a whole,
// such as totals and completeness, instead of fixed numbers per segment.
void checkStrip(Plate& plate) {
    Material material{};
    material.name = "consumer test resin";
    material.mouldTemperature = 313.0;
    material.meltTemperature = 503.0;
    material.freezeSearchFloor = 373.0;
    // Conductivity / (density * specificHeat) is 2.0e-4 / (9.0e-7 * 2000) here, about 0.11 mm^2/s.
    material.density = 9.0e-7;  // kg/mm^3, so that the diffusivity is in mm^2/s
    material.conductivity = 2.0e-4;
    material.specificHeat = 2000.0;
    material.crossN = 0.25;
    material.crossTauStar = 2.5e4;
    material.crossD1 = 1.0e13;
    material.crossD2 = 263.15;
    material.crossA1 = 28.0;
    material.crossA2 = 51.6;

    // The gate is at the plate's low corner in x and y and in the middle one of its three layers,
    // so it is a part voxel and can come first in the fill order.
    unsigned int gate[3] = {static_cast<unsigned int>(kLow[0]), static_cast<unsigned int>(kLow[1]),
                            static_cast<unsigned int>(kLow[2] + 1)};
    const unsigned int gateId = voxelId(kLow[0], kLow[1], kLow[2] + 1);
    const int partCount = static_cast<int>(plate.partIds.size());
    int segmentCount = -1;
    VoxelMeshStrip* strip = api::BuildStrip(plate.voxels.data(), kNominal, 1.0, kGrid[0], kGrid[1], kGrid[2],
                                            plate.thickness.data(), partCount, &material, 1.0, 2, segmentCount,
                                            gate, 3);
    if (!strip) {
        check(false, "BuildStrip returns a strip for the plate");
        return;
    }

    check(segmentCount >= 1, "the strip has at least one segment");
    // Clamped for the same reason as the voxel count: a segment count of -1 must not become a
    // vector size.
    const std::size_t n = static_cast<std::size_t>(segmentCount > 0 ? segmentCount : 0);
    std::vector<double> thickness(n), length(n), width(n), area(n), cost(n);
    std::vector<unsigned int> order(static_cast<std::size_t>(partCount));
    std::vector<float> fillCost(order.size()), resistance(order.size());
    check(api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(), order.data(),
                        fillCost.data()),
          "GetStrip returns true");
    check(!order.empty() && order[0] == gateId, "the fill starts at the gate");
    // partIds is ascending without repeats, so equality after sorting rules out missing, repeated
    // and foreign ids at once. The copy leaves order as the library returned it.
    std::vector<unsigned int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    check(sorted == plate.partIds, "the fill order holds every part voxel exactly once");

    // The segments together are the plate: its volume, and its footprint along z.
    double volume = 0.0, footprint = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        volume += length[k] * width[k] * thickness[k];
        footprint += area[k];
    }
    const double plateFootprint = static_cast<double>(kHigh[0] - kLow[0]) * (kHigh[1] - kLow[1]);
    // The target is 288 with an allowed error of about 2.9e-7, room for rounding in the products
    // and the sum. Voxels have size 1, so volume equals the voxel count.
    check(std::fabs(volume - partCount) <= 1e-9 * partCount, "segment volumes add up to the plate's volume");
    // Compared without a tolerance, unlike the volume: the expected 12 * 8 = 96 is a whole number
    // that a double holds exactly.
    check(footprint == plateFootprint, "segment areas add up to the plate's projection");
    check(api::GetDebugVoxelResults(strip, resistance.data()), "GetDebugVoxelResults returns true");
    // NaN fails the first comparison and infinity the second test.
    const auto positive = [](float v) { return v > 0.0f && std::isfinite(v); };
    check(std::all_of(fillCost.begin(), fillCost.end(), positive), "every voxel has a positive, finite fill cost");
    check(std::all_of(resistance.begin(), resistance.end(), positive),
          "every voxel has a positive, finite flow resistance");
    api::ReleseStrip(strip);
    std::printf("strip: %d segments over %d voxels\n", segmentCount, partCount);
}

}  // namespace

int main() {
    // The macro comes from the installed header and the expected text from the build, so a
    // mismatch shows that the header and the package disagree.
    check(std::strcmp(VELIDOR_INTERACTIVE_SOLVER_VERSION_STRING, CONSUMER_EXPECTED_VERSION) == 0,
          "the header's version is the package's version");
    Plate plate = makePlate();
    checkThickness(plate);
    checkStrip(plate);
    if (failures) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    std::printf("consumer of VelidorInteractiveSolver %s: all checks passed\n", VELIDOR_INTERACTIVE_SOLVER_VERSION_STRING);
    return 0;
}
