// VoxelMeshStrip: the fill solver's handle over a voxel grid.
#ifndef VELIDOR_STRIP_VOXEL_MESH_STRIP_H
#define VELIDOR_STRIP_VOXEL_MESH_STRIP_H

#include <cstddef>
#include <cstdint>

#include "geometry/voxel_grid.h"
#include "strip/fill_runs.h"
#include "strip/mesh_to_strip.h"
#include "strip/projection_mask.h"
#include "strip/wide_scan.h"
#include "strip/zeroed_array.h"

namespace velidor {

// Two bits per voxel in VoxelMeshStrip::voxelFlags, four voxels to a byte
// (voxel i at bits 2 (i % 4) and up): dense enough that the flags of a whole
// grid row share one or two cache lines.
constexpr unsigned kPartFlag = 1;     // a part byte (kPartByte or more)
constexpr unsigned kReachedFlag = 2;  // fillDistance is no longer 0

struct BuildInput {
    unsigned char* voxels;
    double referenceThickness;
    double voxelSize;
    int gridX, gridY, gridZ;  // product fits a signed 32-bit int
    float* thickness;
    int partVoxelCount;       // 0 or more
    double injectionTime;
    int projectionAxis;       // 0..2
};

}  // namespace velidor

class VoxelMeshStrip : public MeshToStrip {
public:
    // Sets up the base (loading the material, which prints the freeze-off line
    // to out), then every field and array of the handle; runs no build.
    VoxelMeshStrip(const velidor::BuildInput& input, const Material& material, std::ostream& out);
    ~VoxelMeshStrip() override = default;

    velidor::VoxelGrid grid;  // the five grid fields below as one value, for the passes
    int voxelCount = 0;
    int gridX = 0, gridY = 0, gridZ = 0;
    int gridXY = 0;
    double referenceThickness = 0.0;
    const unsigned char* voxels = nullptr;  // borrowed; read only while BuildStrip runs
    const float* thickness = nullptr;       // borrowed; read only while BuildStrip runs
    double voxelSize = 0.0;
    int partVoxelCount = 0;
    velidor::FillRuns voxelFill;
    velidor::ZeroedArray<std::int32_t> fillOrder;
    velidor::ProjectionMask projectionMask;

    // Working data of the build, freed when it ends: part and reached bits per
    // voxel (with spare bytes past the end for word-wide reads) and the neighbour
    // offsets of the two stencils.
    velidor::ZeroedArray<std::uint8_t> voxelFlags;  // see kPartFlag, kReachedFlag

    // Input: a voxel id inside the grid. Output: its two flag bits.
    unsigned flagsOf(std::int64_t id) const noexcept {
        return (voxelFlags[static_cast<std::size_t>(id >> 2)] >> (2 * (id & 3))) & 3u;
    }
    void addFlags(std::int64_t id, unsigned bits) noexcept {
        voxelFlags[static_cast<std::size_t>(id >> 2)] |= static_cast<std::uint8_t>(bits << (2 * (id & 3)));
    }
    velidor::BlockRowOffsets rowOffset;  // 5x5x5 block: the dx = -2 voxel of each (dz, dy) row
    velidor::CubeOffsets neighbourOffset;  // 3x3x3 block in scan order
    double skinTime = 0.0;                  // remainingTime of the last skin computed
    double skin = 0.0;                      // the frozen skin at skinTime
    velidor::ScanWidth scanWidth = velidor::ScanWidth::plain;  // the block scan's vector width (see wide_scan.h)
    bool skinKnown = false;                 // cleared whenever the thermal constants change
    bool skinOpen = false;                  // freeze-off above the mould temperature: a skin forms
    double skinFactor = 0.0;                // the skin's time-free factor when skinOpen
};

namespace velidor {

// Input: the strip while its borrowed voxel bytes are valid. Allocates
// voxelFlags with the part bit of every part voxel and no reached
// bit, plus the spare bytes the word-wide block scan reads past the end.
void prepareVoxelFlags(VoxelMeshStrip& strip);

}  // namespace velidor

#endif  // VELIDOR_STRIP_VOXEL_MESH_STRIP_H
