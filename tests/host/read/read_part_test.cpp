/*
 * Reads written part files through readPartSafely and checks the mesh that comes back, or the
 * message when a file is refused. Most tests write a box into a ScratchDir, read it, and judge the
 * result by its counts, its topology and its volume. Others set the limits on memory and time so
 * low that reading must stop, and then read the same file under wider limits. The last test runs
 * the topology inspection itself on boxes with a known fault.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "part_fixtures.h"
#include "read/mesh_topology.h"
#include "read/read_part_safely.h"

namespace velidor::host::test {
namespace {

// The box measures 10 by 5 by 2 mm, a volume of 100, and no coordinate is 0, so a wrong scale
// shows in each bound.
const double kLo[3] = {1.0, 2.0, 3.0};
const double kHi[3] = {11.0, 7.0, 5.0};

// Expects the twelve-triangle box read from a file: eight joined corners, every
// edge shared by two triangles wound alike, and the box's volume.
void expectClosedBox(const PartMesh& mesh, double volume, const char* name) {
    EXPECT_EQ(mesh.triangleCount(), 12) << name;
    EXPECT_EQ(mesh.vertexCount(), 8) << name;
    // The counts alone would not notice a wrongly joined corner. The topology does, and the signed
    // volume is positive only when the triangles face outward.
    const MeshTopology topology = inspectTopology(mesh);
    EXPECT_TRUE(topology.closed()) << name;
    EXPECT_EQ(topology.misorientedEdges, 0) << name;
    EXPECT_NEAR(topology.signedVolume, volume, 1e-9) << name;
}

TEST(ReadPart, BinaryAndAsciiStlJoinTheirFacetVertices) {
    ScratchDir dir;
    // Both files hold 12 * 3 = 36 separate facet vertices, which the reader has to bring back to
    // 8.
    writeBinaryStl(dir.file("box.stl"), boxMesh(kLo, kHi));
    writeAsciiStl(dir.file("box_ascii.stl"), boxMesh(kLo, kHi));
    for (const char* name : {"box.stl", "box_ascii.stl"}) {
        expectClosedBox(readPartSafely(dir.file(name), 1.0, ReadLimits{}), 10.0 * 5.0 * 2.0, name);
    }
}

// The same box as OBJ with quads (split into triangles) and as ASCII PLY.
TEST(ReadPart, ObjAndPlyGiveTheSameClosedBox) {
    ScratchDir dir;
    // The order is that of boxMesh, with x fastest, so that its triangle indices can serve as PLY
    // faces further down.
    const std::string corners = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    std::string obj = "o box\n";
    // Puts "v " before each line. The text must end in a line break: without one find would return
    // npos, end + 1 would wrap to 0 and the loop would start over without end.
    for (std::size_t start = 0; start < corners.size();) {
        const std::size_t end = corners.find('\n', start);
        obj += "v " + corners.substr(start, end - start) + "\n";
        start = end + 1;
    }
    // Quads wound outward, corners numbered from 1.
    obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    writeText(dir.file("box.obj"), obj);
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                      "element face 12\nproperty list uchar int vertex_indices\nend_header\n" + corners;
    // The temporary arrays live until the end of the whole expression, so the pointers hold during
    // the call.
    const PartMesh box = boxMesh(std::array<double, 3>{0, 0, 0}.data(), std::array<double, 3>{1, 1, 1}.data());
    // PLY counts vertices from 0, so the indices go in unchanged, after the corner count: the
    // first line is "3 0 2 1". The OBJ faces above count from 1.
    for (int t = 0; t < 12; ++t)
        ply += "3 " + std::to_string(box.triangles[3 * t]) + " " + std::to_string(box.triangles[3 * t + 1]) + " " +
               std::to_string(box.triangles[3 * t + 2]) + "\n";
    writeText(dir.file("box.ply"), ply);
    for (const char* name : {"box.obj", "box.ply"}) {
        expectClosedBox(readPartSafely(dir.file(name), 1.0, ReadLimits{}), 1.0, name);
    }
}

TEST(ReadPart, InchFilesAreScaledToMillimetres) {
    ScratchDir dir;
    writeBinaryStl(dir.file("box.stl"), boxMesh(kLo, kHi));
    const PartMesh mesh = readPartSafely(dir.file("box.stl"), 25.4, ReadLimits{});
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    // The low x of 1 inch becomes 25.4 mm, the high z of 5 inches 127 mm.
    EXPECT_NEAR(lo[0], 25.4, 1e-5);
    EXPECT_NEAR(hi[2], 127.0, 1e-4);
}

// Each unreadable file names itself and its reason in the one-line message.
TEST(ReadPart, UnreadableFilesGiveOneLineReasons) {
    ScratchDir dir;
    writeText(dir.file("empty.stl"), "");
    const char garbage[] = "\x01\x02 this is not a mesh \xff\xfe\n more noise\0\0\x7f";
    // The length is passed because the array holds zero bytes: built from the pointer alone, the
    // string would stop at the first of them.
    writeText(dir.file("garbage.stl"), std::string(garbage, sizeof garbage));
    writeText(dir.file("no_triangles.stl"), "solid nothing\nendsolid nothing\n");
    writeText(dir.file("lines_only.obj"), "o x\nv 0 0 0\nv 1 0 0\nl 1 2\n");
    // missing.stl is not written on purpose. The last two files can be parsed but contain no
    // faces, which is a different reason from the garbage file's.
    const struct {
        std::string file, reason;
    } cases[] = {
        {dir.file("missing.stl"), "cannot open the file"},
        {dir.file("empty.stl"), "the file is empty"},
        {dir.file("garbage.stl"), "not a readable mesh file"},
        {dir.file("no_triangles.stl"), "the file holds no triangles"},
        {dir.file("lines_only.obj"), "the file holds no triangles"},
    };
    for (const auto& c : cases) {
        try {
            readPartSafely(c.file, 1.0, ReadLimits{});
            // Reached when nothing was thrown; without it a file that was wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << c.file << " was read";
        } catch (const InputError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(c.file + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The budget bounds the file's size, and the reading child's growth beyond
// what it shares with the parent at the fork.
TEST(ReadPart, MemoryBudgetBoundsTheFileAndTheChildsGrowth) {
    ScratchDir dir;
    const PartMesh box = boxMesh(kLo, kHi);
    writeBinaryStl(dir.file("box.stl"), box);
    // What writeBinaryStl produces for 12 triangles: 84 + 600 = 684 bytes.
    const std::uint64_t bytes = 84 + 50 * 12;
    const auto message = [&](std::uint64_t budget) -> std::string {
        try {
            readPartSafely(dir.file("box.stl"), 1.0, ReadLimits{budget, 60.0});
            return "";
        } catch (const InputError& e) {
            return e.what();
        }
    };
    // 683 bytes of budget are one too few, while 684 are enough for this check. The second line
    // asks just for the absence of this message, because so small a budget may still stop the
    // reading for another reason.
    EXPECT_NE(message(bytes - 1).find("the file is larger than the memory budget"), std::string::npos);
    EXPECT_EQ(message(bytes).find("the file is larger than the memory budget"), std::string::npos) << message(bytes);

    // A parent far larger than the budget: the child starts as large.
    std::vector<char> ballast(96u << 20);
    for (std::size_t i = 0; i < ballast.size(); i += 4096) ballast[i] = static_cast<char>(i);
    // 32 MB of budget beside 96 MB of ballast: the read would fail if the memory inherited from
    // the parent counted against it.
    expectClosedBox(readPartSafely(dir.file("box.stl"), 1.0, ReadLimits{32u << 20, 60.0}), 10.0 * 5.0 * 2.0,
                    "beside 96 MB of the parent's");
    // The index 4096 has a low byte of 0, so the element holds 0 and the comparison with 7
    // succeeds.
    EXPECT_NE(ballast[4096], 7);  // keeps the pages until after the read
}

// The reading process is stopped at its time limit whatever the reader does.
TEST(ReadPart, ReadingBeyondTheTimeLimitIsStopped) {
    ScratchDir dir;
    std::string obj;
    for (int i = 0; i < 300000; ++i)
        obj += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(i % 11) + "\n";
    // i takes the values 1, 4, 7 up to 299995, which makes 99999 triangles, the count expected at
    // the end of the test.
    for (int i = 1; i + 2 < 300000; i += 3)
        obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    writeText(dir.file("slow.obj"), obj);
    ReadLimits limits;
    limits.seconds = 0.001;
    try {
        readPartSafely(dir.file("slow.obj"), 1.0, limits);
        ADD_FAILURE() << "read within 1 ms";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("slow.obj: reading the file took longer than 0.001 s"), std::string::npos)
            << e.what();
    }
    // The same file is read in full with a wider limit, which shows that the refusal above came
    // from the time and not from the content.
    limits.seconds = 60.0;
    EXPECT_EQ(readPartSafely(dir.file("slow.obj"), 1.0, limits).triangleCount(), 99999);
}

TEST(MeshTopology, FindsOpenEdgesAndInwardWinding) {
    PartMesh open = boxMesh(kLo, kHi);
    // Drops the last triangle. Each of its three edges is left with one triangle, hence three open
    // edges.
    open.triangles.resize(open.triangles.size() - 3);
    EXPECT_EQ(inspectTopology(open).openEdges, 3);
    EXPECT_FALSE(inspectTopology(open).closed());

    PartMesh inward = boxMesh(kLo, kHi);
    // Turning all triangles keeps neighbours in agreement, so the mesh still counts as closed.
    // Only the sign of the volume tells that it faces inward: -100 instead of 100.
    reverseWinding(inward);
    const MeshTopology topology = inspectTopology(inward);
    EXPECT_TRUE(topology.closed());
    EXPECT_NEAR(topology.signedVolume, -100.0, 1e-9);
}

}  // namespace
}  // namespace velidor::host::test
