/*
 * Turns a caller's voxel and thickness arrays into a finished strip: bad arguments give null,
 * otherwise the strip is constructed, flagged, built, and stripped of borrowed pointers and
 * working data before ownership passes out.
 */
#include "strip/build_strip.h"

#include "geometry/voxel_grid.h"
#include "strip/fill_driver.h"

namespace velidor {

std::unique_ptr<VoxelMeshStrip> buildStrip(unsigned char* voxels, double referenceThickness, double voxelSize,
                                           int gridX, int gridY, int gridZ, float* thickness, int partVoxelCount,
                                           const Material* material, double injectionTime, int projectionAxis,
                                           const unsigned int* gates, int gateValueCount, std::ostream& out) {
    if (voxels == nullptr || thickness == nullptr || material == nullptr) return nullptr;
    if (projectionAxis < 0 || projectionAxis > 2 || partVoxelCount < 0) return nullptr;
    if (checkedVoxelCount(gridX, gridY, gridZ) < 0) return nullptr;

    const BuildInput input{voxels, referenceThickness, voxelSize, gridX,         gridY,
                           gridZ,  thickness,          partVoxelCount, injectionTime, projectionAxis};
    // Owned from here on, so an exception in the steps below frees the strip.
    std::unique_ptr<VoxelMeshStrip> strip(new VoxelMeshStrip(input, *material, out));

    prepareVoxelFlags(*strip);
    runBuild(*strip, gates, gateValueCount);

    // The borrowed arrays are not read after this call; the working data goes.
    strip->voxels = nullptr;
    // The caller keeps ownership of both arrays and may free them, which would leave these
    // pointers dangling in the returned strip.
    strip->thickness = nullptr;
    strip->voxelFlags = ZeroedArray<std::uint8_t>();
    strip->front.clear();
    return strip;
}

}  // namespace velidor
