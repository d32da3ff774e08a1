// Result dump: runs every analysis of the library on the sample part through
// the public interface and prints everything each exported getter returns,
// floats and doubles as their bit patterns, so that the output of two builds
// (Linux and Windows) can be compared byte for byte. Analyses not built yet
// show up as their empty results and fill in as they land.
//
// Usage: velidor_result_dump [gridX gridY gridZ voxelSize]
// Output: standard output, "\n" line ends on every platform; the library's own
// output (the freeze-off line) appears in call order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

namespace api = VelidorInteractiveSolver;

// Slots after a caller-sized array that a getter must leave alone.
constexpr std::size_t kGuardSlots = 16;

// Collects the dump's text until flush() writes it. The library prints to standard output on its
// own, so this buffer must be written out before a call that may print, or the lines would change
// order.
std::string out;

// Writes the buffer through to standard output and empties it, so that later library output lands
// after it and nothing is printed twice.
void flush() {
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    out.clear();
}

// Writes the lowest digits * 4 bits, highest digit first and with leading zeros: 0x1f with 4
// digits takes shifts 12, 8, 4, 0 and gives 001f.
void hex(std::uint64_t v, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 15u];
}

void text(const char* s) { out += s; }
void number(long long v) { out += std::to_string(v); }

// Copies the bytes instead of converting the number, so 1.0f becomes 0x3f800000 and values that a
// decimal print might round to the same text stay distinct. Integers pass through unchanged.
template <typename T>
std::uint64_t bits(T v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "32- or 64-bit values only");
    if constexpr (sizeof(T) == 4) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    } else {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    }
}

// Two hex digits per byte make the width depend on the type alone: 8 digits for 32-bit values, 16
// for 64-bit ones.
template <typename T>
void value(T v) {
    hex(bits(v), static_cast<int>(2 * sizeof(T)));
}

// "name count" then the values, `perLine` to a line.
template <typename T>
void list(const char* name, const T* values, std::size_t count, std::size_t perLine) {
    text(name);
    text(" ");
    number(static_cast<long long>(count));
    text("\n");
    for (std::size_t i = 0; i < count; ++i) {
        value(values[i]);
        // A line ends after perLine values and after the last one, so 5 values at 3 per line give
        // lines of 3 and 2. An empty list prints its header line alone.
        text((i + 1) % perLine == 0 || i + 1 == count ? "\n" : " ");
    }
}

// A caller-sized output array with guard slots behind it, all set to a marker.
template <typename T>
struct Guarded {
    // Holds size + kGuardSlots elements; the guard slots sit at the end.
    std::vector<T> data;
    // The length the getter is entitled to fill, without the guard slots.
    std::size_t size;

    // A zero or negative count is treated as 0. The guard slots are still allocated, so get()
    // returns a usable pointer even then.
    explicit Guarded(long long count) : size(count > 0 ? static_cast<std::size_t>(count) : 0) {
        data.resize(size + kGuardSlots);
        // A slot that a getter leaves alone prints as a run of a5 bytes, the same on every run.
        // Filling by bytes requires T to be a plain number type.
        std::memset(data.data(), 0xA5, data.size() * sizeof(T));
    }
    T* get() { return data.data(); }

    // Reports a write past the caller's size as a result line of its own.
    void checkGuard(const char* name) const {
        // The guard is checked byte by byte, so a partly overwritten element is noticed too. The
        // first changed byte ends the search, which gives at most one line per array.
        const unsigned char* tail = reinterpret_cast<const unsigned char*>(data.data() + size);
        for (std::size_t i = 0; i < kGuardSlots * sizeof(T); ++i) {
            if (tail[i] != 0xA5) {
                text(name);
                text(" WROTE PAST ITS ARRAY\n");
                return;
            }
        }
    }

    // Compares the guard slots along with the values. Since both arrays start from the same
    // marker, slots that neither call wrote compare equal, and a NaN equals itself when its bits
    // match.
    bool sameBytes(const Guarded& other) const {
        return data.size() == other.data.size() &&
               std::memcmp(data.data(), other.data.data(), data.size() * sizeof(T)) == 0;
    }
};

void count(const char* name, int n) {
    text(name);
    text(" ");
    number(n);
    text("\n");
}

void flag(const char* name, bool b) {
    text(name);
    text(b ? " true\n" : " false\n");
}

using CountFn = int (*)(api::MouldingInspectors*);
using FillFn = void (*)(api::MouldingInspectors*, unsigned int*);
using CopyFn = std::vector<unsigned int> (*)(api::MouldingInspectors*);

// Prints one voxel class in its three forms: the count, the coordinates written into a caller's
// array, and the ids returned as a vector. The ids are printed with the vector's own length, so a
// disagreement with the count shows in the dump.
void voxelList(api::MouldingInspectors* h, const char* countName, CountFn countFn, const char* fillName, FillFn fillFn,
               const char* copyName, CopyFn copyFn) {
    const int n = countFn(h);
    count(countName, n);
    // 3LL widens the product before it can overflow an int.
    Guarded<unsigned int> xyz(3LL * n);
    fillFn(h, xyz.get());
    list(fillName, xyz.get(), xyz.size, 3);
    xyz.checkGuard(fillName);
    const std::vector<unsigned int> ids = copyFn(h);
    list(copyName, ids.data(), ids.size(), 8);
}

// The undercut getters take an axis and so do not fit the function pointer types that voxelList()
// uses; the steps are the same.
void axisVoxelList(api::MouldingInspectors* h, int axis) {
    const int n = api::GetUndercutsCount(h, axis);
    count("GetUndercutsCount", n);
    Guarded<unsigned int> xyz(3LL * n);
    api::GetUndercuts(h, axis, xyz.get());
    list("GetUndercuts", xyz.get(), xyz.size, 3);
    xyz.checkGuard("GetUndercuts");
    const std::vector<unsigned int> ids = api::GetUndercutVoxelIDs(h, axis);
    list("GetUndercutVoxelIDs", ids.data(), ids.size(), 8);
}

// Builds the function names and their printed labels from one stem, so they cannot drift apart:
// TooThinVoxels gives GetTooThinVoxelsCount, GetTooThinVoxels and GetTooThinVoxelsIDs. The
// spelling of the stem must therefore match the library's exactly.
#define VOXEL_LIST(h, Name) \
    voxelList(h, "Get" #Name "Count", api::Get##Name##Count, "Get" #Name, api::Get##Name, "Get" #Name "IDs", \
              api::Get##Name##IDs)

// Prints every group whether or not its inspection was run on this handle, which keeps the layout
// of the dump the same for each inspector. It is also called with a null handle, so nothing here
// may dereference h.
void inspectorResults(api::MouldingInspectors* h) {
    text("-- wall thickness\n");
    VOXEL_LIST(h, TooThinVoxels);
    VOXEL_LIST(h, TooThickVoxels);
    VOXEL_LIST(h, FarTooThinVoxels);
    VOXEL_LIST(h, FarTooThickVoxels);
    VOXEL_LIST(h, ExtermeThinVoxels);
    VOXEL_LIST(h, ExtremeThickVoxels);
    VOXEL_LIST(h, LargeWallVariationVoxels);

    text("-- draft angle\n");
    for (int axis = 0; axis < 3; ++axis) {
        text("axis ");
        number(axis);
        text("\n");
        const int n = api::GetLowDraftAngleCount(h, axis);
        count("GetLowDraftAngleCount", n);
        // Ids and angles are both sized by the same count, one entry per triangle.
        Guarded<unsigned int> ids(n);
        api::GetLowDraftAngleTriIds(h, axis, ids.get());
        list("GetLowDraftAngleTriIds", ids.get(), ids.size, 8);
        ids.checkGuard("GetLowDraftAngleTriIds");
        Guarded<float> angles(n);
        api::GetLowDraftAngleAngles(h, axis, angles.get());
        list("GetLowDraftAngleAngles", angles.get(), angles.size, 8);
        angles.checkGuard("GetLowDraftAngleAngles");
        const double share = api::GetLowDraftAnglePrecentage(h, axis);
        // Passing the single double as a list of one prints its bit pattern under its name.
        list("GetLowDraftAnglePrecentage", &share, 1, 1);
    }

    text("-- undercuts\n");
    for (int axis = 0; axis < 3; ++axis) {
        text("axis ");
        number(axis);
        text("\n");
        axisVoxelList(h, axis);
    }
    Guarded<double> percentages(3);
    api::GetUndercutPrecentage(h, percentages.get());
    list("GetUndercutPrecentage", percentages.get(), 3, 3);
    percentages.checkGuard("GetUndercutPrecentage");

    text("-- knife edges\n");
    const int n = api::GetKnifeEdgesCount(h);
    count("GetKnifeEdgesCount", n);
    // Three coordinates per voxel here, against one width per voxel further down.
    Guarded<unsigned int> xyz(3LL * n);
    api::GetKnifeEdges(h, xyz.get());
    list("GetKnifeEdges", xyz.get(), xyz.size, 3);
    xyz.checkGuard("GetKnifeEdges");
    const std::vector<unsigned int> ids = api::GetKnifeEdgeIDs(h);
    list("GetKnifeEdgeIDs", ids.data(), ids.size(), 8);
    Guarded<float> widths(n);
    api::GetKnifeEdgeValues(h, widths.get());
    list("GetKnifeEdgeValues", widths.get(), widths.size, 8);
    widths.checkGuard("GetKnifeEdgeValues");
}

// A polypropylene-like material in mm, s, K (diffusivity about 0.11 mm^2/s).
Material sampleMaterial() {
    // Value initialisation zeroes whatever the lines below do not set, so no undefined bytes reach
    // the library.
    Material m{};
    m.name = "sample PP";
    // Temperatures are in kelvin: 313.15 is 40 °C and 503.15 is 230 °C.
    m.mouldTemperature = 313.15;
    m.meltTemperature = 503.15;
    m.reserved7 = 0x0123456789abcdefULL;
    m.freezeSearchFloor = 373.15;
    m.density = 9.0e-7;
    // Diffusivity is conductivity / (density * specificHeat): 2.0e-4 / (9.0e-7 * 2000) = 0.11
    // mm^2/s. Changing one of the three changes it.
    m.conductivity = 2.0e-4;
    m.specificHeat = 2000.0;
    m.crossN = 0.25;
    m.crossTauStar = 3.0e4;
    m.crossD1 = 1.5e13;
    m.crossD2 = 263.15;
    m.crossD3 = 0.0;
    m.crossA1 = 27.4;
    m.crossA2 = 51.6;
    return m;
}

// Runs the weld-line finder on prepared input and prints its result. The entries of examined and
// values run in parallel, and valueIndex leads from a voxel id back to its position in them.
void weldLines(velidor::sample::SamplePart& part, std::vector<unsigned int>& examined, std::vector<float>& values,
               std::vector<unsigned int>& valueIndex) {
    // Starts as a marker rather than 0, so that a count left unset does not look like an empty
    // result.
    unsigned int weldCount = 0xA5A5A5A5u;
    flush();
    VoxelMeshWeldLines* w =
        api::CreateWeldLines(part.voxels.data(), part.gridX, part.gridY, part.gridZ, static_cast<int>(examined.size()),
                             examined.data(), values.data(), valueIndex.data(), weldCount);
    flag("CreateWeldLines handle", w != nullptr);
    if (w != nullptr) {
        count("weldCount", static_cast<int>(weldCount));
        Guarded<unsigned int> ids(weldCount);
        Guarded<float> scores(weldCount);
        flag("GetVoxelsOnWeldLines", api::GetVoxelsOnWeldLines(w, ids.get(), scores.get()));
        list("weld ids", ids.get(), ids.size, 8);
        ids.checkGuard("weld ids");
        list("weld scores", scores.get(), scores.size, 8);
        scores.checkGuard("weld scores");
    }
    // Reached with a null handle as well, which puts the release function through that case.
    api::ReleseWeldLines(w);
}

// Builds a strip, prints all its results, checks that two setters leave them unchanged, and then
// runs the weld-line finder on the fill. An empty gates list selects the library's fallback by
// passing a null pointer.
void strip(velidor::sample::SamplePart& part, double referenceThickness, std::vector<unsigned int> gates,
           int projectionAxis) {
    Material material = sampleMaterial();
    // An unlikely start value, so that a count the call did not set stands out.
    int segmentCount = -12345;
    flush();  // the build prints the freeze-off line
    // The vector's data() need not be null when it is empty, so the null pointer is passed
    // explicitly. The last argument counts coordinates, 3 for one gate.
    VoxelMeshStrip* s = api::BuildStrip(
        part.voxels.data(), referenceThickness, part.voxelSize, part.gridX, part.gridY, part.gridZ,
        part.thickness.data(), part.partVoxelCount, &material, 1.5, projectionAxis, segmentCount,
        gates.empty() ? nullptr : gates.data(), static_cast<int>(gates.size()));
    flag("BuildStrip handle", s != nullptr);
    if (s == nullptr) {
        api::ReleseStrip(s);
        return;
    }
    count("segmentCount", segmentCount);
    const int n = part.partVoxelCount;
    // The segment arrays have one entry per segment, the fill arrays one per part voxel.
    Guarded<double> thickness(segmentCount), length(segmentCount), width(segmentCount), area(segmentCount),
        cost(segmentCount);
    Guarded<unsigned int> fillOrder(n);
    Guarded<float> fillCost(n), resistance(n);
    const bool got = api::GetStrip(s, thickness.get(), length.get(), width.get(), area.get(), cost.get(),
                                   fillOrder.get(), fillCost.get());
    flag("GetStrip", got);
    // The values are printed if the call succeeded, but the guards below are checked either way,
    // since a call that returns false must not write past the arrays either.
    if (got) {
        list("segment thickness", thickness.get(), thickness.size, 4);
        list("segment length", length.get(), length.size, 4);
        list("segment width", width.get(), width.size, 4);
        list("segment area", area.get(), area.size, 4);
        list("segment cost", cost.get(), cost.size, 4);
        list("fill order", fillOrder.get(), fillOrder.size, 8);
        list("fill cost", fillCost.get(), fillCost.size, 8);
    }
    thickness.checkGuard("segment thickness");
    length.checkGuard("segment length");
    width.checkGuard("segment width");
    area.checkGuard("segment area");
    cost.checkGuard("segment cost");
    fillOrder.checkGuard("fill order");
    fillCost.checkGuard("fill cost");
    flag("GetDebugVoxelResults", api::GetDebugVoxelResults(s, resistance.get()));
    // Printed whatever the flag says; entries that were not written show the marker.
    list("voxel resistance", resistance.get(), resistance.size, 8);
    resistance.checkGuard("voxel resistance");

    // Neither setter rebuilds: the results must read the same afterwards.
    api::SetStripInjTime(s, 3.0);
    Material other = sampleMaterial();
    // 20 K above the first melt, so a setter that did rebuild would be working from different
    // input.
    other.meltTemperature = 523.15;
    // Writes out the text so far, so that it stays ahead of anything the setter prints.
    flush();
    api::SetStripMaterial(s, &other);
    Guarded<double> t2(segmentCount), l2(segmentCount), w2(segmentCount), a2(segmentCount), c2(segmentCount);
    Guarded<unsigned int> order2(n);
    Guarded<float> cost2(n), resistance2(n);
    const bool got2 = api::GetStrip(s, t2.get(), l2.get(), w2.get(), a2.get(), c2.get(), order2.get(), cost2.get());
    api::GetDebugVoxelResults(s, resistance2.get());
    // The comparison is by bytes and includes the return value of GetStrip(). If both calls fail
    // without writing, the untouched markers match and the result is still true.
    const bool same = got2 == got && t2.sameBytes(thickness) && l2.sameBytes(length) && w2.sameBytes(width) &&
                      a2.sameBytes(area) && c2.sameBytes(cost) && order2.sameBytes(fillOrder) &&
                      cost2.sameBytes(fillCost) && resistance2.sameBytes(resistance);
    flag("results unchanged by SetStripInjTime and SetStripMaterial", same);

    // The finder needs the fill order and fill costs, which exist only after a successful
    // GetStrip().
    if (got) {
        text("-- weld lines on the fill\n");
        std::vector<unsigned int> examined(fillOrder.get(), fillOrder.get() + n);
        std::vector<float> values(fillCost.get(), fillCost.get() + n);
        std::vector<unsigned int> valueIndex(part.voxels.size(), 0);
        for (int k = 0; k < n; ++k) {
            // Records where each voxel stands in the fill order; ids outside the grid are skipped.
            if (examined[k] < valueIndex.size()) valueIndex[examined[k]] = static_cast<unsigned int>(k);
        }
        weldLines(part, examined, values, valueIndex);
    }
    api::ReleseStrip(s);
}

// Two sources at opposite ends of the part: the fronts meet across the middle.
void syntheticWeldLines(velidor::sample::SamplePart& part) {
    // Here the voxels are listed in ascending id order, not by value as an arrival time would
    // order them, so the lookup through valueIndex matters.
    std::vector<unsigned int> examined;
    std::vector<float> values;
    std::vector<unsigned int> valueIndex(part.voxels.size(), 0);
    const int gx = part.gridX, gy = part.gridY, gz = part.gridZ;
    // The loops leave out the outermost voxel layer on all six sides of the grid.
    for (int z = 1; z + 1 < gz; ++z)
        for (int y = 1; y + 1 < gy; ++y)
            for (int x = 1; x + 1 < gx; ++x) {
                const std::size_t id = static_cast<std::size_t>(x) + static_cast<std::size_t>(gx) * y +
                                       static_cast<std::size_t>(gx) * gy * z;
                if (part.voxels[id] < 240) continue;
                // The sources sit at (0, gy / 2, 0) and (gx - 1, gy / 2, 0), and the value is the
                // squared distance to the nearer one. On the 96 x 80 x 64 grid, voxel (10, 40, 5)
                // has a = 125 and b = 7250, so it gets 125. The two are equal at x = 47.5, which
                // puts the meeting plane between x = 47 and x = 48.
                const double dx0 = x, dx1 = gx - 1 - x, dy = y - gy / 2, dz = z;
                const double a = dx0 * dx0 + dy * dy + dz * dz;
                const double b = dx1 * dx1 + dy * dy + dz * dz;
                // Must come before the push_back calls, while the size is still the position this
                // voxel is about to take.
                valueIndex[id] = static_cast<unsigned int>(values.size());
                examined.push_back(static_cast<unsigned int>(id));
                values.push_back(static_cast<float>(a < b ? a : b));
            }
    weldLines(part, examined, values, valueIndex);
}

// Creates an inspector over the part with the given vertex coordinates, runs
// `inspections` on it and prints every result; false when creation fails.
template <typename Inspections>
bool inspect(velidor::sample::SamplePart& part, std::vector<double>& vertexCoords, Inspections inspections) {
    int gridSize[3] = {part.gridX, part.gridY, part.gridZ};
    api::MouldingInspectors* h =
        api::InitMouldingInspectors(gridSize, part.voxels, part.origin, part.voxelSize, part.triangleCount(),
                                    part.vertexCount(), part.triangleVertexIds.data(), vertexCoords.data());
    flag("InitMouldingInspectors handle", h != nullptr);
    if (h == nullptr) return false;
    // The inspections have to run before the results are printed, and the handle is released after
    // both.
    inspections(h);
    inspectorResults(h);
    api::ReleaseMouldingInspectors(h);
    return true;
}

// Calls the getters, setters and release functions with a null handle and prints what the getters
// return. The getters that take arrays from inspectorResults() still receive real ones, while the
// strip and weld-line calls get null for those too.
void nullHandles() {
    text("-- null handles\n");
    inspectorResults(nullptr);
    flag("GetStrip", api::GetStrip(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    flag("GetDebugVoxelResults", api::GetDebugVoxelResults(nullptr, nullptr));
    flag("GetVoxelsOnWeldLines", api::GetVoxelsOnWeldLines(nullptr, nullptr, nullptr));
    api::SetStripInjTime(nullptr, 1.0);
    api::SetStripMaterial(nullptr, nullptr);
    api::ReleseStrip(nullptr);
    api::ReleseWeldLines(nullptr);
    api::ReleaseMouldingInspectors(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Text mode would turn every "\n" into "\r\n", the library's line included.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The default grid measures 48 x 40 x 32 mm at 0.5 mm per voxel.
    int gridX = 96, gridY = 80, gridZ = 64;
    double voxelSize = 0.5;
    // The four values are given together or not at all; any other number of arguments prints the
    // usage and returns 2.
    if (argc == 5) {
        gridX = std::atoi(argv[1]);
        gridY = std::atoi(argv[2]);
        gridZ = std::atoi(argv[3]);
        voxelSize = std::atof(argv[4]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: velidor_result_dump [gridX gridY gridZ voxelSize]\n");
        return 2;
    }
    // Text that is not a number reads as 0 and is refused here. Writing the test as !(voxelSize >
    // 0.0) also refuses a NaN, which voxelSize <= 0.0 would let through.
    if (gridX < 16 || gridY < 16 || gridZ < 16 || !(voxelSize > 0.0)) {
        std::fprintf(stderr, "velidor_result_dump: grid sizes must be at least 16 and the voxel size positive\n");
        return 2;
    }
    velidor::sample::SamplePart part = velidor::sample::makeHousing(gridX, gridY, gridZ, voxelSize);
    const float nominal = static_cast<float>(part.wallThickness);
    // The strip builder takes its reference wall in voxels, whereas the thickness inspection below
    // takes nominal in mm.
    const double wallVoxels = part.wallThickness / voxelSize;

    text("sample part ");
    number(gridX);
    text(" ");
    number(gridY);
    text(" ");
    number(gridZ);
    text(" voxel ");
    value(voxelSize);
    text(" part voxels ");
    number(part.partVoxelCount);
    text(" triangles ");
    number(part.triangleCount());
    text(" vertices ");
    number(part.vertexCount());
    text("\n");

    nullHandles();

    text("-- inspector\n");
    const float t = nominal;
    if (!inspect(part, part.vertexCoords, [&](api::MouldingInspectors* h) {
            api::InspectThickness(h, part.thickness.data(), 0.5f * t, 0.8f * t, 2.0f * t, 1.3f * t, 0.3f * t,
                                  3.0f * t, t, 0.2f, false);
            api::InspectDraftAngle(h, 3.0);
            api::InspectUndercuts(h);
            api::InspectKnifeEdges(h, 2.0 * voxelSize);
        })) {
        // The text is held in memory, so it has to be written out before leaving or the results so
        // far would be lost.
        flush();
        return 1;
    }

    // The sample's faces are all axis-aligned; moving every vertex by a few
    // hundredths of a voxel gives normals, draft measures and probe directions
    // of every kind while the mesh stays well inside the grid's empty margin.
    std::vector<double> jittered = part.vertexCoords;
    for (std::size_t i = 0; i < jittered.size(); ++i) {
        // The offsets come from the index alone, with unsigned arithmetic that wraps the same way
        // on every platform, so both builds receive the same mesh.
        const std::uint32_t mix = static_cast<std::uint32_t>(i) * 2654435761u;
        // The remainder is 0 to 8, so the shift is -4 to 4 hundredths of a voxel. Index 0 gives
        // -4, or -0.02 mm at 0.5 mm per voxel. The cast to int comes before the subtraction, which
        // would otherwise wrap for remainders below 4.
        jittered[i] += (static_cast<int>((mix >> 7) % 9u) - 4) * 0.01 * voxelSize;
    }
    // One number drives both limits: 1, 3 and 45 degrees go with knife-edge gaps of 0.5, 1.5 and
    // 22.5 voxels. Thickness and undercuts are not run on these inspectors, but their sections are
    // printed all the same.
    for (double threshold : {1.0, 3.0, 45.0}) {
        text("-- inspector on the jittered mesh, draft threshold ");
        value(threshold);
        text(", knife-edge threshold ");
        value(threshold * 0.5 * voxelSize);
        text("\n");
        if (!inspect(part, jittered, [&](api::MouldingInspectors* h) {
                api::InspectDraftAngle(h, threshold);
                api::InspectKnifeEdges(h, threshold * 0.5 * voxelSize);
            })) {
            flush();
            return 1;
        }
    }

    // The first part voxel on the centre column from the floor up gates the fill.
    std::vector<unsigned int> gate;
    // In each layer the search goes from the centre towards higher x at the middle y, then moves
    // up one layer. Both loops stop once gate is filled; if nothing is found it stays empty and
    // the fallback gates are used.
    for (int z = 0; z < gridZ && gate.empty(); ++z)
        for (int x = gridX / 2; x < gridX && gate.empty(); ++x) {
            const std::size_t id = static_cast<std::size_t>(x) + static_cast<std::size_t>(gridX) * (gridY / 2) +
                                   static_cast<std::size_t>(gridX) * gridY * z;
            if (part.voxels[id] >= 240) gate = {static_cast<unsigned int>(x), static_cast<unsigned int>(gridY / 2),
                                                static_cast<unsigned int>(z)};
        }
    text("-- strip from a gate\n");
    strip(part, wallVoxels, gate, 2);
    text("-- strip from the fallback gate line\n");
    // The empty list reaches the library as a null pointer with length 0, and the projection axis
    // changes from 2 to 0.
    strip(part, wallVoxels, {}, 0);

    text("-- weld lines on two meeting fronts\n");
    syntheticWeldLines(part);

    // Marks a complete run: a dump without this line stopped early.
    text("end\n");
    flush();
    return 0;
}
