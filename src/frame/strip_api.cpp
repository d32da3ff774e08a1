// Exported functions of the fill solver's strip handle.
#include <iostream>
#include <memory>

#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "strip/build_strip.h"
#include "strip/voxel_mesh_strip.h"

namespace VelidorInteractiveSolver {

using velidor::StripEntry;

// Builds the strip handle, lets the host change its injection time and material, copies out
// segment and voxel results, and frees it. BuildStrip reports the segment count that sizes the
// per-segment buffers of GetStrip, while the per-voxel buffers need one entry per part voxel. All
// calls pass through StripEntry, which settles null handles and exceptions.
VoxelMeshStrip* BuildStrip(unsigned char* voxels, double referenceThickness, double voxelSize, int gridX, int gridY,
                           int gridZ, float* thickness, int partVoxelCount, Material* material, double injectionTime,
                           int projectionAxis, int& segmentCount, unsigned int* const gates, int gateValueCount) {
    return StripEntry::create([&] {
        std::unique_ptr<VoxelMeshStrip> strip =
            velidor::buildStrip(voxels, referenceThickness, voxelSize, gridX, gridY, gridZ, thickness, partVoxelCount,
                                material, injectionTime, projectionAxis, gates, gateValueCount, std::cout);
        // Written only for a strip that was really built; with a null result or an exception the
        // caller's segmentCount keeps its old value.
        if (strip) segmentCount = static_cast<int>(strip->segments.size());
        return strip;
    });
}

void SetStripInjTime(VoxelMeshStrip* strip, double injectionTime) {
    // Only the stored time changes; nothing is recomputed here, so segment and voxel results stay
    // as they were.
    StripEntry::call(strip, [injectionTime](VoxelMeshStrip& s) { s.injectionTime = injectionTime; });
}

void SetStripMaterial(VoxelMeshStrip* strip, Material* material) {
    StripEntry::callSwallowing(strip, [material](VoxelMeshStrip& s) {
        // A null material leaves the strip alone. Since exceptions are swallowed and nothing is
        // returned, the host cannot tell a failed load from a successful one.
        if (material != nullptr) velidor::loadMaterial(s, *material, std::cout);
    });
}

bool GetStrip(VoxelMeshStrip* strip, double* segmentThickness, double* segmentLength, double* segmentWidth,
              double* segmentArea, double* segmentCost, unsigned int* fillOrder, float* fillCost) {
    return StripEntry::call(strip, false, [&](VoxelMeshStrip& s) {
        // A strip without segments gives false before any buffer is touched, the same answer as a
        // null handle.
        if (s.segments.empty()) return false;
        const std::size_t n = s.segments.size();
        for (std::size_t k = 0; k < n; ++k) {
            const velidor::StripSegment& seg = s.segments[k];
            // Each output is optional: a null pointer skips that array and the others are still
            // filled.
            if (segmentThickness != nullptr) segmentThickness[k] = seg.thickness;
            if (segmentLength != nullptr) segmentLength[k] = seg.length;
            if (segmentWidth != nullptr) segmentWidth[k] = seg.width;
            if (segmentArea != nullptr) segmentArea[k] = seg.projectedArea;
            if (segmentCost != nullptr) segmentCost[k] = seg.frontCost;
        }
        for (int i = 0; i < s.partVoxelCount; ++i) {
            const std::int32_t id = s.fillOrder[static_cast<std::size_t>(i)];
            if (fillOrder != nullptr) fillOrder[i] = static_cast<unsigned int>(id);
            // Costs are listed by fill position, not by voxel id. If position 0 holds voxel 57,
            // fillOrder[0] becomes 57 and fillCost[0] is the cost of voxel 57.
            if (fillCost != nullptr) fillCost[i] = s.voxelFill[static_cast<std::size_t>(id)].fillCost;
        }
        return true;
    });
}

bool GetDebugVoxelResults(VoxelMeshStrip* strip, float* voxelResistance) {
    return StripEntry::call(strip, false, [voxelResistance](VoxelMeshStrip& s) {
        // With a valid handle the answer is true even when there is no buffer to fill, so false
        // means a null handle only.
        if (voxelResistance == nullptr) return true;
        for (int i = 0; i < s.partVoxelCount; ++i) {
            // Uses the same order as GetStrip, so voxelResistance[i] belongs to the voxel that
            // GetStrip reports in fillOrder[i].
            const std::int32_t id = s.fillOrder[static_cast<std::size_t>(i)];
            // An empty grid has no voxel 0 for the unfilled positions to name.
            voxelResistance[i] = s.grid.holdsId(id) ? s.voxelFill[static_cast<std::size_t>(id)].flowResistance : 0.0f;
        }
        return true;
    });
}

// StripEntry deletes through MeshToStrip, so that type's destructor must be virtual for the
// strip's own members to be destroyed.
void ReleseStrip(VoxelMeshStrip* strip) { StripEntry::release(strip); }

}  // namespace VelidorInteractiveSolver
