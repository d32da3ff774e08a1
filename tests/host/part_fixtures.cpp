/*
 * Builds small closed meshes, writes them as STL or plain text files, and voxelizes them for the
 * tests. The mesh builders append coordinates in a fixed order and then refer to them by computed
 * index, so the vertex order and the triangle lists must change together. A mesh goes either to
 * one of the writers, usually into a ScratchDir, or to voxelizeFixture, which plans a grid around
 * its bounds.
 */
#include "part_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixtures/sample_part.h"
#include "read/mesh_topology.h"

namespace velidor::host::test {

// The cast comes first so that the product is computed in size_t and not in int. All cells start
// empty.
CellShape::CellShape(int x, int y, int z, double size)
    : nx(x), ny(y), nz(z), cell(size), cells(static_cast<std::size_t>(x) * y * z, 0) {}

// x runs fastest, then y, then z: with nx = 4 and ny = 3, cell (1, 2, 1) is at 1 + 4 * (2 + 3 * 1)
// = 21. Ranges are not clipped, so they must lie inside the shape. A later call overwrites an
// earlier one, which lets a chain fill a block and then carve a hole.
CellShape& CellShape::box(int x0, int y0, int z0, int x1, int y1, int z1, bool solid) {
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) cells[x + static_cast<std::size_t>(nx) * (y + static_cast<std::size_t>(ny) * z)] = solid ? 255 : 0;
    return *this;
}

PartMesh CellShape::mesh() const {
    PartMesh mesh;
    const double origin[3] = {0.0, 0.0, 0.0};
    sample::voxelSurfaceMesh(cells, nx, ny, nz, cell, origin, mesh.triangles, mesh.coords);
    return mesh;
}

PartMesh boxMesh(const double lo[3], const double hi[3]) {
    PartMesh mesh;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore (hi x, lo y, hi z).
    for (int i = 0; i < 8; ++i) mesh.coords.insert(mesh.coords.end(), {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    // Two triangles per face, in the order low z, high z, low y, high y, low x, high x. The
    // winding points outward as long as lo is below hi on each axis.
    mesh.triangles = {0, 2, 1, 1, 2, 3,   4, 5, 6, 5, 7, 6,   0, 1, 4, 1, 5, 4,
                      2, 6, 3, 3, 6, 7,   0, 4, 2, 2, 4, 6,   1, 3, 5, 3, 7, 5};
    return mesh;
}

PartMesh cylinderMesh(double radius, double height, int sides) {
    PartMesh mesh;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < sides; ++k) {
        const double a = 2.0 * pi * k / sides;
        for (const double z : {0.0, height}) mesh.coords.insert(mesh.coords.end(), {radius * std::cos(a), radius * std::sin(a), z});
    }
    // The ring holds bottom and top vertices in turn, 2k and 2k + 1, and the two cap centres
    // follow it. With 4 sides the centres are 8 and 9, and the last side joins 6 and 7 back to 0
    // and 1.
    const int bottom = 2 * sides, top = bottom + 1;
    mesh.coords.insert(mesh.coords.end(), {0.0, 0.0, 0.0, 0.0, 0.0, height});
    for (int k = 0; k < sides; ++k) {
        const int a0 = 2 * k, a1 = a0 + 1, b0 = 2 * ((k + 1) % sides), b1 = b0 + 1;
        // Two wall triangles, then one slice of each cap. The bottom slice runs b0 to a0, against
        // the top one, so that it faces down.
        mesh.triangles.insert(mesh.triangles.end(), {a0, b0, a1, a1, b0, b1, bottom, b0, a0, top, a1, b1});
    }
    return mesh;
}

PartMesh prismMesh(const std::vector<std::array<double, 2>>& profile, std::array<double, 2> kernel, double y0, double y1) {
    PartMesh mesh;
    const int n = static_cast<int>(profile.size());
    for (const double y : {y0, y1})
        for (const auto& p : profile) mesh.coords.insert(mesh.coords.end(), {p[0], y, p[1]});
    // Corner k is vertex k at y0 and n + k at y1, and the two kernel points come last. For a
    // profile of 4 points they are 8 and 9.
    const int front = 2 * n, back = front + 1;
    mesh.coords.insert(mesh.coords.end(), {kernel[0], y0, kernel[1], kernel[0], y1, kernel[1]});
    for (int k = 0; k < n; ++k) {
        const int a = k, b = (k + 1) % n;
        mesh.triangles.insert(mesh.triangles.end(), {a, n + b, b, a, n + a, n + b, front, a, b, back, n + b, n + a});
    }
    return mesh;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/velidor_host_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("cannot create a scratch folder");
    path_ = made;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps remove_all from throwing on a file system error, which inside
    // a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeBinaryStl(const std::string& path, const PartMesh& mesh) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = "velidor test fixture";
    out.write(header, sizeof header);
    const std::uint32_t count = static_cast<std::uint32_t>(mesh.triangleCount());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        // The normal stays zero and the vertices start at float 3. These 48 bytes and the 2
        // attribute bytes make the 50 bytes of a triangle. Corners are written anew for each
        // triangle, so a reader has to join them again.
        float record[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                record[3 + 3 * k + c] = static_cast<float>(mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + k]) + c]);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const std::uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
}

void writeAsciiStl(const std::string& path, const PartMesh& mesh) {
    std::ofstream out(path);
    out << "solid fixture\n";
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (int k = 0; k < 3; ++k) {
            const double* p = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + k])];
            out << "   vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << "\n";
        }
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid fixture\n";
}

void writeText(const std::string& path, const std::string& text) {
    // Binary mode and the string's own length keep line ends and embedded zero bytes as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

float MeasuredPart::at(double x, double y, double z) const {
    const GridPlan& g = part.grid;
    // The point must not lie below the grid's origin, since a negative index does not fit size_t.
    // With origin -1 and voxels of 0.5 mm, x = 0.6 falls in column floor(3.2) = 3.
    const std::size_t id = g.id(static_cast<std::size_t>(std::floor((x - g.origin[0]) / g.voxelSize)),
                                static_cast<std::size_t>(std::floor((y - g.origin[1]) / g.voxelSize)),
                                static_cast<std::size_t>(std::floor((z - g.origin[2]) / g.voxelSize)));
    // EXPECT records the failure and goes on, so the thickness is still read: the vector must have
    // been filled, which voxelizeFixture does not do.
    EXPECT_NE(part.voxels[id], kOutsideByte) << x << " " << y << " " << z << " is not in the part";
    return thickness[id];
}

double MeasuredPart::shareBelow(float limit) const {
    std::size_t below = 0;
    // The condition adds 0 or 1. The limit itself does not count as below, and outside voxels are
    // skipped whatever their value.
    for (std::size_t id = 0; id < thickness.size(); ++id) below += part.voxels[id] != kOutsideByte && thickness[id] < limit;
    return static_cast<double>(below) / part.partVoxelCount;
}

MeasuredPart voxelizeFixture(const PartMesh& mesh, double voxelSize) {
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    Progress quiet(true);
    MeasuredPart m;
    m.part = voxelize(mesh, planGrid("fixture", lo, hi, voxelSize, 16e6, 1e12), true, quiet);
    return m;
}

}  // namespace velidor::host::test
