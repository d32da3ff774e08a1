// Fixture parts for the host's tests: shapes built from boxes of cells,
// turned into closed outward meshes and written as STL files.
#ifndef VELIDOR_TESTS_HOST_PART_FIXTURES_H
#define VELIDOR_TESTS_HOST_PART_FIXTURES_H

#include <array>
#include <string>
#include <vector>

#include "grid/voxelize.h"
#include "read/part_mesh.h"

namespace velidor::host::test {

// A solid made of cubic cells of `cell` mm; cell (0, 0, 0) has its minimum corner at the origin.
struct CellShape {
    int nx, ny, nz;
    double cell;
    std::vector<unsigned char> cells;
    CellShape(int x, int y, int z, double size);
    // Sets the cells [x0, x1) x [y0, y1) x [z0, z1) solid (true) or empty.
    CellShape& box(int x0, int y0, int z0, int x1, int y1, int z1, bool solid = true);
    // The closed, outward-wound surface of the solid cells.
    PartMesh mesh() const;
};

// An axis-aligned box [lo, hi] as 12 outward triangles on 8 vertices.
PartMesh boxMesh(const double lo[3], const double hi[3]);

// A closed cylinder along z of `radius` and `height` mm, base centred on the
// origin, its side as `sides` flat faces, wound outward.
PartMesh cylinderMesh(double radius, double height, int sides);

// A prism along y from y0 to y1 over a simple polygon in the x-z plane
// (counter-clockwise seen from +y, i.e. x to the right and z up seen from -y:
// pass it counter-clockwise in (x, z)), its caps fanned from `kernel`, a point
// that sees every corner; wound outward.
PartMesh prismMesh(const std::vector<std::array<double, 2>>& profile, std::array<double, 2> kernel, double y0, double y1);

// A fixture voxelized on a grid of `voxelSize` mm with a thickness per voxel.
struct MeasuredPart {
    VoxelPart part;
    std::vector<float> thickness;  // mm, per voxel
    // Input: a point inside the part, mm. Output: the thickness of its voxel.
    float at(double x, double y, double z) const;
    // Output: the share of part voxels whose thickness lies below `limit` mm.
    double shareBelow(float limit) const;
};

// Inputs: a closed mesh, the voxel edge in mm. Output: the voxelized part (thickness empty).
MeasuredPart voxelizeFixture(const PartMesh& mesh, double voxelSize);

// Files written for a test; removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void writeBinaryStl(const std::string& path, const PartMesh& mesh);
void writeAsciiStl(const std::string& path, const PartMesh& mesh);
void writeText(const std::string& path, const std::string& text);

}  // namespace velidor::host::test

#endif
