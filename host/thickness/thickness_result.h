// What the wall-thickness step hands on: a thickness per voxel, the figures a
// designer reads, and the classes the library's inspector gives against them.
#ifndef VELIDOR_HOST_THICKNESS_THICKNESS_RESULT_H
#define VELIDOR_HOST_THICKNESS_THICKNESS_RESULT_H

#include <array>
#include <string>
#include <vector>

#include "grid/voxel_list.h"
#include "thickness/ribs.h"

namespace velidor::host {

struct ThicknessResult {
    std::string method = "ray";                   // "ray" or "sphere"
    std::vector<float> values;                    // per voxel, mm
    float nominal = 0.0f;                         // median over the part
    float thinnest = 0.0f;                        // 2nd percentile: the thinnest real wall
    float thickest = 0.0f;                        // 98th percentile: the thickest real wall
    float lowest = 0.0f, highest = 0.0f;          // of any single voxel
    unsigned int thinnestId = 0, thickestId = 0;  // voxels of thinnest and thickest
    int examinedVoxels = 0;
    std::array<float, 7> limits{};   // far too thin, too thin, too thick, far too thick, extreme thin/thick, tolerance
    std::vector<VoxelList> classes;  // the seven lists in the library's order
    std::vector<Rib> ribs;           // thin walls that are ribs of the usual design, not walls too thin
};

}  // namespace velidor::host

#endif
