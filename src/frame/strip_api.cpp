// Exported functions of the fill solver's strip handle.
#include <iostream>
#include <new>

#include "VelidorInteractiveSolver.h"
#include "strip/build_strip.h"
#include "strip/voxel_mesh_strip.h"

namespace VelidorInteractiveSolver {

VoxelMeshStrip* BuildStrip(unsigned char* voxels, double referenceThickness, double voxelSize, int gridX,
                           int gridY, int gridZ, float* thickness, int partVoxelCount, Material* material,
                           double injectionTime, int projectionAxis, int& segmentCount, unsigned int* const gates,
                           int gateValueCount) {
    try {
        std::unique_ptr<VoxelMeshStrip> strip =
            velidor::buildStrip(voxels, referenceThickness, voxelSize, gridX, gridY, gridZ, thickness,
                                partVoxelCount, material, injectionTime, projectionAxis, gates, gateValueCount,
                                std::cout);
        if (!strip) return nullptr;
        segmentCount = static_cast<int>(strip->segments.size());
        return strip.release();
    } catch (const std::bad_alloc&) {
        throw std::bad_alloc();
    } catch (...) {
        return nullptr;
    }
}

void SetStripInjTime(VoxelMeshStrip* strip, double injectionTime) {
    if (strip == nullptr) return;
    strip->injectionTime = injectionTime;
}

void SetStripMaterial(VoxelMeshStrip* strip, Material* material) {
    if (strip == nullptr || material == nullptr) return;
    try {
        velidor::loadMaterial(*strip, *material, std::cout);
    } catch (...) {
    }
}

bool GetStrip(VoxelMeshStrip* strip, double* segmentThickness, double* segmentLength, double* segmentWidth,
              double* segmentArea, double* segmentCost, unsigned int* fillOrder, float* fillCost) {
    if (strip == nullptr || strip->segments.empty()) return false;
    const std::size_t n = strip->segments.size();
    for (std::size_t k = 0; k < n; ++k) {
        const velidor::StripSegment& seg = strip->segments[k];
        if (segmentThickness != nullptr) segmentThickness[k] = seg.thickness;
        if (segmentLength != nullptr) segmentLength[k] = seg.length;
        if (segmentWidth != nullptr) segmentWidth[k] = seg.width;
        if (segmentArea != nullptr) segmentArea[k] = seg.projectedArea;
        if (segmentCost != nullptr) segmentCost[k] = seg.frontCost;
    }
    for (int i = 0; i < strip->partVoxelCount; ++i) {
        const std::int32_t id = strip->fillOrder[static_cast<std::size_t>(i)];
        if (fillOrder != nullptr) fillOrder[i] = static_cast<unsigned int>(id);
        if (fillCost != nullptr) fillCost[i] = strip->voxelFill[static_cast<std::size_t>(id)].fillCost;
    }
    return true;
}

bool GetDebugVoxelResults(VoxelMeshStrip* strip, float* voxelResistance) {
    if (strip == nullptr) return false;
    if (voxelResistance == nullptr) return true;
    for (int i = 0; i < strip->partVoxelCount; ++i) {
        const std::int32_t id = strip->fillOrder[static_cast<std::size_t>(i)];
        // An empty grid has no voxel 0 for the unfilled positions to name.
        voxelResistance[i] =
            id < strip->voxelCount ? strip->voxelFill[static_cast<std::size_t>(id)].flowResistance : 0.0f;
    }
    return true;
}

void ReleseStrip(VoxelMeshStrip* strip) { delete static_cast<MeshToStrip*>(strip); }

}  // namespace VelidorInteractiveSolver
