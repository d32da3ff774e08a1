/*
 * Rasterizes the part into a square, shaded orthographic picture, either from the faces of its
 * surface voxels or from its mesh triangles. A camera is fitted to the grid's box first, each
 * drawn triangle then passes the same depth test, and the finished picture is moved out of the
 * camera at the end. The voxel path works in two steps: the raster records which voxel and face
 * show at each pixel, and colouring turns that record into a picture, so one raster can serve
 * several colourings. The mesh path shades and colours directly while it draws.
 */
#include "report/part_views.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velidor::host {

namespace {

using Vec = std::array<double, 3>;
using Colour = std::array<unsigned char, 3>;

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec unit(const Vec& a) {
    const double n = std::sqrt(dot(a, a));
    return n > 0.0 ? Vec{a[0] / n, a[1] / n, a[2] / n} : Vec{0, 0, 1};
}

// An orthographic camera fitted to the part's box, with a depth buffer.
class Camera {
public:
    // w_ points to the viewer, r_ to the picture's right and u_ up; the three are orthogonal unit
    // vectors, so dot products with them give a point's depth and picture position in mm.
    Camera(const Results& r, const Vec& toViewer, int side) : side_(side) {
        w_ = unit(toViewer);
        // Looking nearly along z, the cross product with z would shrink towards zero and leave the
        // right direction undefined, so y serves as the up hint there.
        const Vec upHint = std::fabs(w_[2]) > 0.99 ? Vec{0, 1, 0} : Vec{0, 0, 1};
        r_ = unit(cross(upHint, w_));
        u_ = cross(w_, r_);
        light_ = unit({w_[0] + 0.4 * u_[0] - 0.3 * r_[0], w_[1] + 0.4 * u_[1] - 0.3 * r_[1],
                       w_[2] + 0.4 * u_[2] - 0.3 * r_[2]});
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        // Fitted to the grid's box, which holds the part with a margin of a few voxels.
        const GridPlan& g = r.grid.part.grid;
        const double boxLo[3] = {g.origin[0], g.origin[1], g.origin[2]};
        const double boxHi[3] = {g.origin[0] + g.gridX * g.voxelSize, g.origin[1] + g.gridY * g.voxelSize,
                                 g.origin[2] + g.gridZ * g.voxelSize};
        // The bits of k choose low or high per axis: k = 5 is binary 101 and takes high x, low y,
        // high z.
        for (int k = 0; k < 8; ++k) {
            const Vec p = {k & 1 ? boxHi[0] : boxLo[0], k & 2 ? boxHi[1] : boxLo[1], k & 4 ? boxHi[2] : boxLo[2]};
            const double a = dot(p, r_), b = dot(p, u_);
            lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
            lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
        }
        // With side 300 the pad is 18, so the box's longer extent spans 264 pixels; one scale for
        // both directions keeps the proportions, and the 1e-9 floor keeps the division finite.
        const double pad = 0.06 * side;
        const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
        scale_ = (side - 2.0 * pad) / extent;
        // Puts the middle of the projected box at the middle of the picture; the vertical sign is
        // opposite because pixel rows count downwards.
        originX_ = 0.5 * side - 0.5 * (lo[0] + hi[0]) * scale_;
        originY_ = 0.5 * side + 0.5 * (lo[1] + hi[1]) * scale_;
        view_.image.width = view_.image.height = side;
        view_.image.rgb.assign(3 * static_cast<std::size_t>(side) * side, 255);
        view_.pixelsPerMm = scale_;
        view_.right = r_;
        view_.up = u_;
        view_.originX = originX_;
        view_.originY = originY_;
        depth_.assign(static_cast<std::size_t>(side) * side, -std::numeric_limits<double>::infinity());
    }

    bool facing(const Vec& normal) const { return dot(normal, w_) > 1e-12; }

    // Shade of a face with this normal, from near the viewer.
    double shade(const Vec& normal) const { return 0.45 + 0.55 * std::max(0.0, dot(unit(normal), light_)); }

    // Draws triangle a, b, c (mm) lit by its normal.
    void triangle(const Vec& a, const Vec& b, const Vec& c, const Vec& normal, const Colour& colour) {
        // The shade lies between 0.45 and 1, so a channel never exceeds its own unshaded value and
        // fits a byte.
        const double light = shade(normal);
        Colour shaded;
        for (int k = 0; k < 3; ++k) shaded[k] = static_cast<unsigned char>(std::lround(colour[k] * light));
        rasterize(a, b, c, [&](std::size_t pixel) {
            unsigned char* out = &view_.image.rgb[3 * pixel];
            out[0] = shaded[0], out[1] = shaded[1], out[2] = shaded[2];
        });
    }

    // Calls put(pixel) where triangle a, b, c (mm) is nearer than what is drawn there.
    template <typename Put>
    void rasterize(const Vec& a, const Vec& b, const Vec& c, Put put) {
        const Vec* v[3] = {&a, &b, &c};
        double x[3], y[3], z[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = originX_ + dot(*v[k], r_) * scale_;
            y[k] = originY_ - dot(*v[k], u_) * scale_;
            z[k] = dot(*v[k], w_);
        }
        // Twice the signed area in pixels. Dividing by it below makes the weights positive inside
        // for either winding; the negated test drops slivers and also NaN.
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (!(std::fabs(area) > 1e-12)) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 = std::min(side_ - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 = std::min(side_ - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                const double l0 = ((x[1] - cx) * (y[2] - cy) - (y[1] - cy) * (x[2] - cx)) / area;
                const double l1 = ((x[2] - cx) * (y[0] - cy) - (y[2] - cy) * (x[0] - cx)) / area;
                const double l2 = 1.0 - l0 - l1;
                // The small tolerance keeps a pixel centre on an edge shared by two triangles from
                // being missed by both through rounding.
                if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
                const double d = l0 * z[0] + l1 * z[1] + l2 * z[2];
                const std::size_t pixel = px + static_cast<std::size_t>(side_) * py;
                double& nearest = depth_[pixel];
                // On equal depth the face drawn first stays.
                if (d <= nearest) continue;
                nearest = d;
                put(pixel);
            }
    }
    PartView take() {
        view_.depth = std::move(depth_);
        view_.toViewer = w_;
        return std::move(view_);
    }

private:
    int side_;
    Vec w_, r_, u_, light_;
    double scale_ = 1.0, originX_ = 0.0, originY_ = 0.0;
    PartView view_;
    std::vector<double> depth_;
};

}  // namespace

VoxelRaster voxelRaster(const Results& r, const std::array<double, 3>& toViewer, int side) {
    Camera camera(r, toViewer, side);
    VoxelRaster raster;
    raster.voxel.assign(static_cast<std::size_t>(side) * side, 0);
    raster.face.assign(static_cast<std::size_t>(side) * side, VoxelRaster::kNoFace);
    const GridPlan& g = r.grid.part.grid;
    const std::size_t steps[3] = {1, static_cast<std::size_t>(g.gridX), g.layerSize()};
    const double h = 0.5 * g.voxelSize;
    // The surface voxels in id order, found in one pass for the three facing sides.
    std::vector<unsigned int> surface;
    for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id)
        if (r.grid.part.voxels[id] == kSurfaceByte) surface.push_back(static_cast<unsigned int>(id));
    for (int axis = 0; axis < 3; ++axis)
        for (const int s : {-1, 1}) {
            Vec normal = {0, 0, 0};
            normal[axis] = s;
            // Gives the index into light: -x is 0, +x is 1, and +y is 2 * 1 + 1 = 3.
            const unsigned char face = static_cast<unsigned char>(2 * axis + (s > 0));
            // Set before the facing test so that all six entries are filled, even for sides this
            // view does not draw.
            raster.light[face] = camera.shade(normal);
            if (!camera.facing(normal)) continue;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (const std::size_t id : surface) {
                // Part voxels never touch the grid border, so the neighbour exists.
                if (r.grid.part.voxels[s > 0 ? id + steps[axis] : id - steps[axis]] != kOutsideByte) continue;
                const std::array<double, 3> c = g.centre(id);
                // The corners run around the square as (-,-), (+,-), (+,+), (-,+) in u and v, so
                // corners 0 and 2 form the diagonal shared by the two triangles below.
                Vec q[4];
                for (int k = 0; k < 4; ++k) {
                    q[k] = c;
                    q[k][axis] += s * h;
                    q[k][u] += (k == 1 || k == 2) ? h : -h;
                    q[k][v] += (k >= 2) ? h : -h;
                }
                const auto put = [&](std::size_t pixel) {
                    raster.voxel[pixel] = static_cast<unsigned int>(id);
                    raster.face[pixel] = face;
                };
                camera.rasterize(q[0], q[1], q[2], put);
                camera.rasterize(q[0], q[2], q[3], put);
            }
        }
    raster.view = camera.take();
    return raster;
}

PartView colourRaster(const VoxelRaster& raster, const std::function<Colour(unsigned int)>& colourOf) {
    // Works on a copy, leaving the raster white for the next colouring. The number given to
    // colourOf is whatever raster.voxel holds, so a caller may replace the voxel ids there by
    // indices of its own.
    PartView view = raster.view;
    for (std::size_t pixel = 0; pixel < raster.face.size(); ++pixel) {
        if (raster.face[pixel] == VoxelRaster::kNoFace) continue;
        const Colour colour = colourOf(raster.voxel[pixel]);
        const double light = raster.light[raster.face[pixel]];
        for (int k = 0; k < 3; ++k) view.image.rgb[3 * pixel + k] = static_cast<unsigned char>(std::lround(colour[k] * light));
    }
    return view;
}

PartView voxelView(const Results& r, const std::array<double, 3>& toViewer, int side,
                   const std::function<Colour(unsigned int)>& colourOf) {
    return colourRaster(voxelRaster(r, toViewer, side), colourOf);
}

PartView meshView(const Results& r, const std::array<double, 3>& toViewer, int side,
                  const std::function<Colour(int)>& colourOf) {
    Camera camera(r, toViewer, side);
    for (int t = 0; t < r.read.mesh.triangleCount(); ++t) {
        Vec v[3];
        for (int k = 0; k < 3; ++k) {
            const double* p = &r.read.mesh.coords[3 * static_cast<std::size_t>(r.read.mesh.triangles[3 * t + k])];
            v[k] = {p[0], p[1], p[2]};
        }
        // The normal follows the vertex order, so only triangles wound counter-clockwise as the
        // viewer sees them are drawn; colourOf is not called for the others.
        const Vec normal = cross({v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]},
                                 {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]});
        if (!camera.facing(normal)) continue;
        camera.triangle(v[0], v[1], v[2], normal, colourOf(t));
    }
    return camera.take();
}

}  // namespace velidor::host
