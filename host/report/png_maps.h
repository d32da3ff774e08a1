// Coloured result maps: projections of the part along an axis, with legends.
#ifndef VELIDOR_TOOLS_VELIDOR_PNG_MAPS_H
#define VELIDOR_TOOLS_VELIDOR_PNG_MAPS_H

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "report/results.h"

namespace velidor::host {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top down
    std::array<unsigned char, 3> at(int x, int y) const;
};

// Where a map's cells land in its image: the map is seen from the positive
// end of `axis`, `right` grows to the right and `up` upward; each grid cell
// is `scale` pixels square, the map's top left corner at (left, top).
struct MapFrame {
    int axis = 2, right = 0, up = 1;
    int cellsRight = 0, cellsUp = 0;
    int scale = 1, left = 0, top = 0;
    // Pixel of the centre of grid cell (r, u) of the projection.
    int pixelX(int r) const { return left + r * scale + scale / 2; }
    int pixelY(int u) const { return top + (cellsUp - 1 - u) * scale + scale / 2; }
};

// Colours that tests and legends share.
constexpr std::array<unsigned char, 3> kBackground = {255, 255, 255};
constexpr std::array<unsigned char, 3> kNeutralPart = {200, 200, 200};
// The parting line on the draft map along the pull.
constexpr std::array<unsigned char, 3> kPartingLine = {0, 0, 255};
constexpr std::array<unsigned char, 3> kWeldColour = {255, 0, 255};
constexpr std::array<unsigned char, 3> kUndercutColour = {220, 30, 30};
constexpr std::array<unsigned char, 3> kGateColour = {255, 255, 255};

// Input: grid, axis. Output: the frame every map along that axis uses.
MapFrame mapFrame(const GridPlan& grid, int axis);

// Inputs: results, axis. Output: the maps along the axis, named
// "<analysis>_<axis>.png": thickness, fill, undercuts, knife_edges, draft.
// threads: workers for the 3D views (at most 2 used).
std::vector<std::pair<std::string, Image>> renderMaps(const Results& results, int axis, int threads = 1);

// Input: image. Output: its 8-bit RGB PNG file's bytes. Throws
// std::bad_alloc or std::runtime_error.
std::string encodePng(const Image& image);

// Inputs: path, image. Writes an 8-bit RGB PNG. Throws InputError naming path.
void writePng(const std::string& path, const Image& image);

}  // namespace velidor::host

#endif
