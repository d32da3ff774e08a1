// MeshToStrip: base of every strip handle; strips are deleted through it. It
// holds what does not depend on the voxel model: the projection axis, the strip
// segments, the fill front, the injection clock and the material with the
// thermal constants the frozen-skin estimate reads.
#ifndef VELIDOR_STRIP_MESH_TO_STRIP_H
#define VELIDOR_STRIP_MESH_TO_STRIP_H

#include <ostream>
#include <vector>

#include "strip/front_queue.h"
#include "strip/material_model.h"

namespace velidor {

// One slab of the unrolled flow path.
struct StripSegment {
    double frontCost;      // fillCost of the voxel whose removal closed the segment
    double length;
    double width;
    double thickness;      // cube-weighted mean wall thickness of the segment's voxels
    double projectedArea;  // projection cells first covered by it, times voxelSize squared
};

}  // namespace velidor

class MeshToStrip {
public:
    // Inputs: projection axis, injection time, material, stream of the
    // freeze-off line. Sets up the base part and loads the material.
    MeshToStrip(int projectionAxis, double injectionTime, const Material& material, std::ostream& out);
    MeshToStrip(const MeshToStrip&) = delete;
    MeshToStrip& operator=(const MeshToStrip&) = delete;
    virtual ~MeshToStrip() = default;

    int projectionAxis = 0;
    double referenceLength = 0.0;  // referenceThickness * voxelSize: numerator of every resistance
    std::vector<velidor::StripSegment> segments;
    velidor::FrontQueue front;
    double remainingTime = 0.0;
    double injectionTime = 0.0;
    velidor::MaterialModel materialModel;
    double meltTemperature = 0.0;
    double mouldTemperature = 0.0;
    double diffusivity = 0.0;
    double freezeOffTemperature = 0.0;
};

namespace velidor {

// Inputs: strip, material, out. Copies the material into the model, derives the
// thermal constants, runs the freeze-off search with the ratio 2 and prints the
// freeze-off line to out.
void loadMaterial(MeshToStrip& strip, const Material& material, std::ostream& out);

}  // namespace velidor

#endif  // VELIDOR_STRIP_MESH_TO_STRIP_H
