// Eight threads at once, each with its own handles, run the whole road: every
// inspection and getter, the fill with a material reload, and the weld lines
// on the fill's output. Each thread must get exactly the single-threaded
// results, and the freeze-off lines must come out whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"
#include "fixtures/materials.h"
#include "fixtures/voxel_list_getters.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

// Everything the road hands back, compared byte for byte (NaN included).
struct RoadResults {
    // Each getter adds two entries, the coordinate triples and then the ids, so the position in
    // this list identifies the getter and its form.
    std::vector<std::vector<unsigned int>> voxelLists;
    std::vector<float> knifeWidths, draftMeasures, fillCost, resistance, weldScores;
    std::vector<double> numbers, segments;
    std::vector<unsigned int> triangles, fillOrder, welds;
    int segmentCount = -1;
    unsigned int weldCount = 0;

    bool operator==(const RoadResults& o) const {
        // Comparing bytes lets a NaN equal itself and tells 0.0 from -0.0, which == on floats
        // would not do. The empty test keeps memcmp away from the possibly null data pointer of an
        // empty vector.
        auto same = [](const auto& a, const auto& b) {
            return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
        };
        return voxelLists == o.voxelLists && same(knifeWidths, o.knifeWidths) && same(draftMeasures, o.draftMeasures) &&
               same(fillCost, o.fillCost) && same(resistance, o.resistance) && same(weldScores, o.weldScores) &&
               same(numbers, o.numbers) && same(segments, o.segments) && triangles == o.triangles &&
               fillOrder == o.fillOrder && welds == o.welds && segmentCount == o.segmentCount &&
               weldCount == o.weldCount;
    }
};

// Runs the whole sequence on one part and copies out every result before the handle it came from
// is released. The API takes non-const pointers, so the inputs are copied into locals first;
// threads calling this share just the const part.
RoadResults runRoad(const sample::SamplePart& part) {
    RoadResults r;
    std::vector<unsigned char> voxels = part.voxels;
    std::vector<float> thickness = part.thickness;
    std::vector<int> tris = part.triangleVertexIds;
    std::vector<double> coords = part.vertexCoords;
    int size[3] = {part.gridX, part.gridY, part.gridZ};
    double origin[3] = {part.origin[0], part.origin[1], part.origin[2]};

    api::MouldingInspectors* m = api::InitMouldingInspectors(size, voxels, origin, part.voxelSize,
                                                             part.triangleCount(), part.vertexCount(), tris.data(),
                                                             coords.data());
    // The thickness limits scale with the part's nominal wall, so the same call suits a part of
    // another wall thickness.
    const float t = static_cast<float>(part.wallThickness);
    api::InspectThickness(m, thickness.data(), 0.5f * t, 0.8f * t, 2 * t, 1.3f * t, 0.3f * t, 3 * t, t, 0.2f, false);
    api::InspectDraftAngle(m, 1.0);
    api::InspectUndercuts(m);
    api::InspectKnifeEdges(m, 2 * part.voxelSize);
    for (const auto& g : test::kVoxelListGetters) {
        // The count sizes the buffer at three numbers per voxel, so it has to be read after the
        // inspections and before the fill.
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(g.count(m)));
        g.fill(m, xyz.data());
        r.voxelLists.push_back(xyz);
        r.voxelLists.push_back(g.copy(m));
    }
    r.knifeWidths.resize(static_cast<std::size_t>(api::GetKnifeEdgesCount(m)));
    api::GetKnifeEdgeValues(m, r.knifeWidths.data());
    double undercutShares[3];
    api::GetUndercutPrecentage(m, undercutShares);
    r.numbers.assign(undercutShares, undercutShares + 3);
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(api::GetUndercutsCount(m, axis)));
        api::GetUndercuts(m, axis, xyz.data());
        r.voxelLists.push_back(xyz);
        r.voxelLists.push_back(api::GetUndercutVoxelIDs(m, axis));
        // The count is taken per axis and sizes both the triangle ids and their measures, which
        // are then appended axis after axis.
        const std::size_t faces = static_cast<std::size_t>(api::GetLowDraftAngleCount(m, axis));
        std::vector<unsigned int> ids(faces);
        std::vector<float> measures(faces);
        api::GetLowDraftAngleTriIds(m, axis, ids.data());
        api::GetLowDraftAngleAngles(m, axis, measures.data());
        r.triangles.insert(r.triangles.end(), ids.begin(), ids.end());
        r.draftMeasures.insert(r.draftMeasures.end(), measures.begin(), measures.end());
        r.numbers.push_back(api::GetLowDraftAnglePrecentage(m, axis));
    }
    // The fill below works from the local voxel and thickness vectors, so the inspectors are no
    // longer needed.
    api::ReleaseMouldingInspectors(m);

    Material pp = test::meltMaterial();
    // The gate sits in layer z = 3 at the middle of the grid, rounded down: a gridX of 41 would
    // give x = 20.
    unsigned int gate[3] = {static_cast<unsigned>(part.gridX / 2), static_cast<unsigned>(part.gridY / 2), 3};
    VoxelMeshStrip* strip = api::BuildStrip(voxels.data(), part.wallThickness / part.voxelSize, part.voxelSize,
                                            part.gridX, part.gridY, part.gridZ, thickness.data(),
                                            part.partVoxelCount, &pp, 1.0, 2, r.segmentCount, gate, 3);
    // A null strip leaves the fill and weld vectors empty, so a run that fails in one thread
    // differs from a reference that has them filled.
    if (strip != nullptr) {
        const std::size_t segs = static_cast<std::size_t>(r.segmentCount);
        // One buffer holds five consecutive blocks of segs doubles. With 4 segments the blocks
        // start at 0, 4, 8, 12 and 16, matching the pointers handed to GetStrip.
        r.segments.resize(5 * segs);
        r.fillOrder.resize(static_cast<std::size_t>(part.partVoxelCount));
        r.fillCost.resize(r.fillOrder.size());
        r.resistance.resize(r.fillOrder.size());
        double* s = r.segments.data();
        api::GetStrip(strip, s, s + segs, s + 2 * segs, s + 3 * segs, s + 4 * segs, r.fillOrder.data(),
                      r.fillCost.data());
        api::GetDebugVoxelResults(strip, r.resistance.data());
        // The reload comes after the results are read, so it cannot alter what is compared. It
        // accounts for the second of the two lines per road that the test expects on standard
        // output.
        api::SetStripMaterial(strip, &pp);
        api::ReleseStrip(strip);

        std::vector<unsigned int> inverse(voxels.size(), 0);
        // Turns the order around so that a voxel id leads to its place in fillCost: an order of
        // {7, 4} gives inverse[7] = 0 and inverse[4] = 1. Ids missing from the order keep 0.
        for (std::size_t k = 0; k < r.fillOrder.size(); ++k) inverse[r.fillOrder[k]] = static_cast<unsigned>(k);
        VoxelMeshWeldLines* welds = api::CreateWeldLines(
            voxels.data(), part.gridX, part.gridY, part.gridZ, static_cast<int>(r.fillOrder.size()),
            r.fillOrder.data(), r.fillCost.data(), inverse.data(), r.weldCount);
        // weldCount was passed to CreateWeldLines as its last argument and now sizes both result
        // buffers, so this has to follow that call.
        r.welds.resize(r.weldCount);
        r.weldScores.resize(r.weldCount);
        api::GetVoxelsOnWeldLines(welds, r.welds.data(), r.weldScores.data());
        api::ReleseWeldLines(welds);
    }
    return r;
}

// Sends the process's standard output to a file for as long as it lives.
class CapturedStdout {
public:
    CapturedStdout() : path_(::testing::TempDir() + "velidor_stdout_XXXXXX") {
        // Text already buffered must reach the old destination now; otherwise it would land in the
        // file and be counted as captured.
        std::fflush(stdout);
        std::cout.flush();
        // Keeps a second descriptor on the original output, which restore() needs to bring it
        // back.
        saved_ = ::dup(1);
        // mkstemp replaces the six X characters in place, so path_ afterwards holds the real file
        // name that lines() opens.
        const int fd = ::mkstemp(path_.data());
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~CapturedStdout() { restore(); }
    // Output is restored before reading, because the flush inside restore() is what moves the last
    // buffered lines into the file. Capturing therefore ends with the first call.
    std::vector<std::string> lines() {
        restore();
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    void restore() {
        // saved_ doubles as the flag for an active capture, so the destructor does nothing after
        // lines() has already restored the output.
        if (saved_ < 0) return;
        // The flushes must come before descriptor 1 is switched back, or the remaining captured
        // text would go to the real output.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

TEST(Concurrency, EightThreadsOnTheirOwnHandlesMatchOneThread) {
    const sample::SamplePart part = sample::makeHousing(40, 32, 24, 0.5);
    // The reference runs alone and before the capture starts, so its own lines are not among those
    // counted later.
    const RoadResults reference = runRoad(part);
    // Without these two checks, runs that all came back empty would compare equal and the test
    // would pass without showing anything.
    ASSERT_GT(reference.segmentCount, 0);
    ASSERT_FALSE(reference.voxelLists.empty());

    constexpr int kThreads = 8, kRounds = 3;
    // The outer vector has its full size before the threads start, and thread k appends to
    // results[k] alone, so no lock is needed.
    std::vector<std::vector<RoadResults>> results(kThreads);
    std::vector<std::string> printed;
    {
        CapturedStdout capture;
        std::vector<std::thread> threads;
        for (int k = 0; k < kThreads; ++k)
            threads.emplace_back([&, k] {
                for (int round = 0; round < kRounds; ++round) results[k].push_back(runRoad(part));
            });
        // All threads must be joined before the lines are read, so that nobody is still writing.
        // Eight threads with three rounds of two loads should leave 48 lines.
        for (std::thread& th : threads) th.join();
        printed = capture.lines();
    }
    for (int k = 0; k < kThreads; ++k)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(results[k][round] == reference) << "thread " << k << " round " << round;

    // Two material loads per road: the build and the reload.
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(2 * kThreads * kRounds));
    const std::string prefix = "Freez off temperature: ";
    for (const std::string& line : printed) {
        // The prefix is matched letter for letter as the library prints it. A line that starts
        // with a piece of another thread's output fails here.
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        const char* number = line.c_str() + prefix.size();
        char* end = nullptr;
        std::strtod(number, &end);
        // The number must take up the whole rest of the line: the first condition rejects a
        // missing number, the second anything after it, such as text from another thread.
        EXPECT_TRUE(end != number && *end == '\0') << line;
    }
}

}  // namespace
}  // namespace velidor
