// Small hand-built grids and materials for the fill solver's tests.
#ifndef VELIDOR_TESTS_SUPPORT_STRIP_FIXTURE_H
#define VELIDOR_TESTS_SUPPORT_STRIP_FIXTURE_H

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "support/materials.h"
#include "strip/voxel_mesh_strip.h"

namespace velidor::test {

struct StripGrid {
    int gx, gy, gz;
    std::vector<unsigned char> voxels;
    std::vector<float> thickness;

    StripGrid(int x, int y, int z)
        : gx(x), gy(y), gz(z), voxels(static_cast<std::size_t>(x) * y * z, 0), thickness(voxels.size(), 0.0f) {}
    std::int32_t id(int x, int y, int z) const { return x + gx * (y + gy * z); }
    void set(int x, int y, int z, unsigned char byte, float h) {
        voxels[static_cast<std::size_t>(id(x, y, z))] = byte;
        thickness[static_cast<std::size_t>(id(x, y, z))] = h;
    }
    int partCount() const {
        int n = 0;
        for (unsigned char b : voxels) n += b >= 240;
        return n;
    }
};

// A strip over the grid set up as BuildStrip does before its build (material
// loaded, part flags set), so that front operations can be driven one by one.
inline std::unique_ptr<VoxelMeshStrip> unbuiltStrip(StripGrid& g, double referenceThickness, double voxelSize,
                                                    int partVoxelCount, int axis, const Material& material,
                                                    double injectionTime = 1.0) {
    std::ostringstream sink;
    const BuildInput in{g.voxels.data(), referenceThickness, voxelSize, g.gx, g.gy, g.gz, g.thickness.data(),
                        partVoxelCount,  injectionTime,      axis};
    std::unique_ptr<VoxelMeshStrip> s(new VoxelMeshStrip(in, material, sink));
    prepareVoxelFlags(*s);
    return s;
}

}  // namespace velidor::test

#endif  // VELIDOR_TESTS_SUPPORT_STRIP_FIXTURE_H
