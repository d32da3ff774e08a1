/*
 * Writes small mesh files into a scratch directory, reads them back through readPart and checks
 * the mesh that comes out, or the InputError thrown when there is none. The last test skips the
 * files and hands inspectTopology a box that was altered in memory. The tests that expect a mesh
 * share one box with sides of 10, 5 and 2 mm, so its counts, bounds and volume follow from two
 * corners.
 */
#include <gtest/gtest.h>

#include "mesh_topology.h"
#include "part_fixtures.h"
#include "read_part.h"

namespace velidor::host::test {
namespace {

const double kLo[3] = {1.0, 2.0, 3.0};
const double kHi[3] = {11.0, 7.0, 5.0};

TEST(ReadPart, BinaryAndAsciiStlJoinTheirFacetVertices) {
    ScratchDir dir;
    writeBinaryStl(dir.file("box.stl"), boxMesh(kLo, kHi));
    writeAsciiStl(dir.file("box_ascii.stl"), boxMesh(kLo, kHi));
    for (const char* name : {"box.stl", "box_ascii.stl"}) {
        const PartMesh mesh = readPart(dir.file(name), 1.0);
        EXPECT_EQ(mesh.triangleCount(), 12) << name;
        // STL stores three corners per facet, 36 for 12 triangles. Only merging equal corners
        // brings them down to 8, and edges can pair up only through shared vertices.
        EXPECT_EQ(mesh.vertexCount(), 8) << name;
        const MeshTopology topology = inspectTopology(mesh);
        EXPECT_TRUE(topology.closed()) << name;
        EXPECT_EQ(topology.misorientedEdges, 0) << name;
        EXPECT_NEAR(topology.signedVolume, 10.0 * 5.0 * 2.0, 1e-9) << name;
    }
}

TEST(ReadPart, InchFilesAreScaledToMillimetres) {
    ScratchDir dir;
    writeBinaryStl(dir.file("box.stl"), boxMesh(kLo, kHi));
    const PartMesh mesh = readPart(dir.file("box.stl"), 25.4);
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    // 1.0 x 25.4 = 25.4 and 5.0 x 25.4 = 127.0. Binary STL holds 32-bit floats, so the match is
    // not exact.
    EXPECT_NEAR(lo[0], 25.4, 1e-5);
    EXPECT_NEAR(hi[2], 127.0, 1e-4);
}

// Each unreadable file names itself and its reason in the one-line message.
TEST(ReadPart, UnreadableFilesGiveOneLineReasons) {
    ScratchDir dir;
    writeText(dir.file("empty.stl"), "");
    writeText(dir.file("garbage.stl"), std::string("\x01\x02 this is not a mesh \xff\xfe\n more noise", 40));
    writeText(dir.file("no_triangles.stl"), "solid nothing\nendsolid nothing\n");
    const struct {
        std::string file, reason;
    } cases[] = {
        {dir.file("missing.stl"), "cannot open the file"},
        {dir.file("empty.stl"), "the file is empty"},
        {dir.file("garbage.stl"), "not a readable mesh file"},
        {dir.file("no_triangles.stl"), ""},
    };
    for (const auto& c : cases) {
        try {
            readPart(c.file, 1.0);
            // Reached only when readPart returns normally. The failure is recorded without
            // throwing, so the remaining cases still run.
            ADD_FAILURE() << c.file << " was read";
        } catch (const InputError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(message.rfind(c.file + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(MeshTopology, FindsOpenEdgesAndInwardWinding) {
    PartMesh open = boxMesh(kLo, kHi);
    // Three indices make one triangle. Dropping the last one leaves its three edges with a single
    // neighbour each.
    open.triangles.resize(open.triangles.size() - 3);
    EXPECT_EQ(inspectTopology(open).openEdges, 3);
    EXPECT_FALSE(inspectTopology(open).closed());

    PartMesh inward = boxMesh(kLo, kHi);
    reverseWinding(inward);
    const MeshTopology topology = inspectTopology(inward);
    EXPECT_TRUE(topology.closed());
    EXPECT_NEAR(topology.signedVolume, -100.0, 1e-9);
}

}  // namespace
}  // namespace velidor::host::test
