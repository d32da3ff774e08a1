// What the viewer draws: the part's voxel surface, coarsened to a size a
// browser handles, and one value per surface cell for every layer.
#ifndef VELIDOR_HOST_VIEW_SCENE_H
#define VELIDOR_HOST_VIEW_SCENE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/results.h"

namespace velidor::host {

// One drawable layer: a value per cell (NaN where the layer has nothing).
struct ViewLayer {
    std::string name;     // key in the API, e.g. "thickness", "undercut-z"
    std::string title;    // for the legend
    std::string unit;     // "mm", "deg", "" ...
    bool categorical = false;
    std::vector<std::string> categories;  // names of values 0, 1, ... when categorical
    double lo = 0.0, hi = 1.0;            // colour scale range when continuous
    std::vector<float> values;            // one per cell
};

struct ViewScene {
    int stride = 1;              // grid voxels per cell edge
    double origin[3] = {0, 0, 0};  // corner of cell (0, 0, 0), mm
    double cellSize = 0.0;       // mm
    int cellsX = 0, cellsY = 0, cellsZ = 0;
    std::vector<std::uint16_t> cells;  // x, y, z per surface cell (cell units)
    std::vector<std::uint8_t> faces;   // per cell: bit k set when face k (-x,+x,-y,+y,-z,+z) is exposed
    std::vector<std::int32_t> cellOf;  // per coarse cell: index into cells, -1 when not a surface cell
    std::vector<ViewLayer> layers;

    // Input: a voxel id of the grid. Output: its surface cell, -1 when none.
    std::int32_t cellOfVoxel(const GridPlan& grid, std::size_t id) const;
};

// Cells drawn at most; the stride grows until the surface fits.
constexpr std::size_t kDefaultMaxCells = 150000;

// Inputs: results of an analysis, maxCells. Output: the surface cells and
// every layer (thickness, classes, draft and undercuts per axis, knife edges,
// fill order and cost, weld lines).
ViewScene buildViewScene(const Results& results, std::size_t maxCells = kDefaultMaxCells);

// Input/Output: scene, its fill-order, fill-cost and weld-line layers
// recomputed from results (after runFillAndWeldLines).
void updateFillLayers(ViewScene& scene, const Results& results);

// Input/Output: scene, only its fill-order and fill-cost layers recomputed
// from results.fill: what a viewer draws first, before the weld lines and the
// pressure exist.
void updateFillOrderLayers(ViewScene& scene, const Results& results);

// Input: a scene. Output: its description as JSON text (sizes, placement,
// layer names, units, categories and ranges), without the arrays.
std::string sceneDescriptionJson(const ViewScene& scene, const Results& results);

// Inputs: scene, its grid, a voxel id. Output: the voxel's surface cell, else
// the nearest one within three cells, else -1.
std::int32_t nearestSurfaceCell(const ViewScene& scene, const GridPlan& grid, std::size_t id);

// Input: a layer. Output: its values as little-endian float32 bytes.
std::string layerBytes(const ViewLayer& layer);

// Inputs: scene. Output: the cells (uint16 x, y, z) and face masks (uint8) as bytes.
std::string cellBytes(const ViewScene& scene);
std::string faceBytes(const ViewScene& scene);

}  // namespace velidor::host

#endif
