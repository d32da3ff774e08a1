// Shaded pictures of the part in 3D, seen from a direction, coloured per
// surface voxel or per mesh triangle: what the axis projections cannot show
// (faces parallel to the view, the far side).
#ifndef VELIDOR_HOST_PART_VIEWS_H
#define VELIDOR_HOST_PART_VIEWS_H

#include <array>
#include <functional>
#include <vector>

#include "report/png_maps.h"
#include "report/results.h"

namespace velidor::host {

struct PartView {
    Image image;                 // square, white where the part is not
    double pixelsPerMm = 0.0;    // the picture's scale (orthographic)
    std::array<double, 3> right{}, up{};  // unit directions of the picture's x and -y
    double originX = 0.0, originY = 0.0;  // pixel of the point (0, 0, 0) mm
    std::vector<double> depth;            // per pixel, nearest surface toward the viewer (-inf: none), mm
    std::array<double, 3> toViewer{};     // unit
    // Inputs: a point and a tolerance, mm. Output: whether the point lies in
    // the picture and no surface stands in front of it by more than tolerance.
    bool visible(const std::array<double, 3>& p, double tolerance) const {
        const std::array<double, 2> px = pixel(p);
        const int x = static_cast<int>(px[0]), y = static_cast<int>(px[1]);
        if (!(px[0] >= 0 && px[1] >= 0 && x < image.width && y < image.height)) return false;
        const double d = p[0] * toViewer[0] + p[1] * toViewer[1] + p[2] * toViewer[2];
        return depth[x + static_cast<std::size_t>(image.width) * y] <= d + tolerance;
    }
    // Input: a point, mm. Output: its pixel x, y in the picture.
    std::array<double, 2> pixel(const std::array<double, 3>& p) const {
        return {originX + (p[0] * right[0] + p[1] * right[1] + p[2] * right[2]) * pixelsPerMm,
                originY - (p[0] * up[0] + p[1] * up[1] + p[2] * up[2]) * pixelsPerMm};
    }
};

// Inputs: results (mesh, part), toViewer (direction from the part to the
// viewer, any length; z or else y stays up on the picture), side (pixels),
// colourOf (surface voxel id -> colour). Output: the voxel surface seen from
// there, each face in its voxel's colour, lit from near the viewer.
PartView voxelView(const Results& results, const std::array<double, 3>& toViewer, int side,
                   const std::function<std::array<unsigned char, 3>(unsigned int)>& colourOf);

// Which voxel face shows at each pixel of a view of the voxel surface: drawn
// once, coloured for each map alike (the faces drawn do not depend on colour).
struct VoxelRaster {
    PartView view;                        // its image still white
    std::vector<unsigned int> voxel;      // per pixel, the voxel whose face shows
    std::vector<unsigned char> face;      // per pixel, that face's light index, or kNoFace
    std::array<double, 6> light{};        // the shade of faces along -x, +x, -y, +y, -z, +z
    static constexpr unsigned char kNoFace = 255;
};
VoxelRaster voxelRaster(const Results& results, const std::array<double, 3>& toViewer, int side);
// Output: the raster's view coloured by colourOf, as voxelView draws it.
PartView colourRaster(const VoxelRaster& raster,
                      const std::function<std::array<unsigned char, 3>(unsigned int)>& colourOf);

// As voxelView, for the part's mesh, each triangle in colourOf(triangle index).
PartView meshView(const Results& results, const std::array<double, 3>& toViewer, int side,
                  const std::function<std::array<unsigned char, 3>(int)>& colourOf);

}  // namespace velidor::host

#endif
