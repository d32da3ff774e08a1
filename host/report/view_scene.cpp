/*
 * Turns the analysis results into a drawable scene: the voxel grid is merged into larger cubic
 * cells, the cells with an open face become the surface, and each finding is painted as one float
 * per surface cell and layer. buildViewScene chooses the cell size, numbers the surface cells,
 * adds the layers in a fixed order and fills them in parallel tasks. The table cellOf links it
 * all, giving a coarse cell's surface number or -1, so it must be complete before a layer is
 * painted. updateFillLayers and updateFillOrderLayers repaint fill layers of an existing scene,
 * found by name. The last functions export the scene as a JSON description plus raw byte arrays.
 */
#include "report/view_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "base/json_writer.h"
#include "base/worker_threads.h"
#include "fill/fill_units.h"
#include "grid/voxelize.h"

namespace velidor::host {

namespace {

// NaN means "nothing painted yet". Since a comparison with NaN is false, the test !(old >= new)
// used below accepts the first value without a special case, and std::isfinite tells painted cells
// from blank ones.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// thickness, classes, draft and undercuts per axis, knife edges, fill order, fill cost, weld lines, fill time,
// fill cost normalised, pressure, fill risk
constexpr std::size_t kLayerCount = 2 + 3 + 3 + 1 + 3 + 2 + 2;

// Cells are numbered with x running fastest, then y, then z. cellOf uses the same numbering, and
// several places below spell the formula out by hand, so a change of order has to be made in all
// of them.
struct CoarseGrid {
    int stride, nx, ny, nz;
    std::size_t index(int x, int y, int z) const {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(nx) * (static_cast<std::size_t>(y) +
                                                                             static_cast<std::size_t>(ny) * z);
    }
};

// Rounds up, so that the voxels left over at the far end get a cell of their own: 10 voxels at
// stride 4 give (10 + 3) / 4 = 3 cells, the last one covering 2 voxels.
CoarseGrid coarse(const GridPlan& g, int stride) {
    return {stride, (g.gridX + stride - 1) / stride, (g.gridY + stride - 1) / stride, (g.gridZ + stride - 1) / stride};
}

// The coarse cell of a voxel id from one division by the row length and two
// small tables (a row's first cell, an x's cell), where the grid's own
// coordinates take two 64-bit divisions and the stride three more.
class CellIndex {
public:
    // A row is one line of voxels along x, numbered y + gridY * z. With gridX 10 and stride 4, id
    // 27 is row 2 and x 7; row 2 (y 2, z 0) starts at coarse cell 0 and x 7 adds 1, which gives
    // cell 1.
    CellIndex(const GridPlan& g, const CoarseGrid& c)
        : gx_(static_cast<std::size_t>(g.gridX)), narrow_(g.voxelCount() <= 0xffffffffu) {
        xCell_.resize(gx_);
        for (std::size_t x = 0; x < gx_; ++x) xCell_[x] = static_cast<std::uint32_t>(x / static_cast<std::size_t>(c.stride));
        rowBase_.resize(static_cast<std::size_t>(g.gridY) * static_cast<std::size_t>(g.gridZ));
        for (int z = 0; z < g.gridZ; ++z)
            for (int y = 0; y < g.gridY; ++y)
                rowBase_[static_cast<std::size_t>(y) + static_cast<std::size_t>(g.gridY) * z] = c.index(0, y / c.stride, z / c.stride);
    }
    // Input: a voxel id below the grid's voxel count.
    std::size_t operator()(std::size_t id) const {
        // When the voxel count fits 32 bits, so does each valid id, and the cheaper 32-bit
        // division gives the same row. Larger grids take the 64-bit path below.
        if (narrow_) {
            const std::uint32_t i = static_cast<std::uint32_t>(id), row = i / static_cast<std::uint32_t>(gx_);
            return rowBase_[row] + xCell_[i - row * static_cast<std::uint32_t>(gx_)];
        }
        const std::size_t row = id / gx_;
        return rowBase_[row] + xCell_[id - row * gx_];
    }
    // For callers that walk the grid row by row: with the row's first cell and xCell they need no
    // division per voxel.
    std::size_t rowBase(std::size_t row) const { return rowBase_[row]; }
    const std::vector<std::uint32_t>& xCell() const { return xCell_; }

private:
    std::size_t gx_;
    bool narrow_;
    std::vector<std::uint32_t> xCell_;
    std::vector<std::size_t> rowBase_;
};

// A coarse cell counts as occupied as soon as one of its voxels is not outside, so thin walls
// survive any stride. The part can look thicker by up to a cell, but it gets no holes from the
// merging.
std::vector<std::uint8_t> occupancy(const VoxelPart& part, const CoarseGrid& c) {
    const GridPlan& g = part.grid;
    const CellIndex cells(g, c);
    std::vector<std::uint8_t> occupied(static_cast<std::size_t>(c.nx) * c.ny * c.nz, 0);
    const std::size_t gx = static_cast<std::size_t>(g.gridX), rows = static_cast<std::size_t>(g.gridY) * g.gridZ;
    const std::uint32_t* xCell = cells.xCell().data();
    for (std::size_t row = 0; row < rows; ++row) {
        const unsigned char* v = &part.voxels[row * gx];
        std::uint8_t* base = &occupied[cells.rowBase(row)];
        for (std::size_t x = 0; x < gx; ++x)
            if (v[x] != kOutsideByte) base[xCell[x]] = 1;
    }
    return occupied;
}

// One bit per open side: 1 and 2 for -x and +x, 4 and 8 for y, 16 and 32 for z. Neighbours beyond
// the grid count as empty, so a part touching the border still gets its faces there. A cell
// standing alone yields 63, a buried one 0.
std::uint8_t exposedFaces(const std::vector<std::uint8_t>& occupied, const CoarseGrid& c, int x, int y, int z) {
    auto at = [&](int i, int j, int k) {
        return i >= 0 && j >= 0 && k >= 0 && i < c.nx && j < c.ny && k < c.nz && occupied[c.index(i, j, k)] != 0;
    };
    std::uint8_t mask = 0;
    if (!at(x - 1, y, z)) mask |= 1;
    if (!at(x + 1, y, z)) mask |= 2;
    if (!at(x, y - 1, z)) mask |= 4;
    if (!at(x, y + 1, z)) mask |= 8;
    if (!at(x, y, z - 1)) mask |= 16;
    if (!at(x, y, z + 1)) mask |= 32;
    return mask;
}

// Applies the same test as the numbering loop in buildViewScene, so the count equals the number of
// cells the scene will hold at this stride.
std::size_t surfaceCellCount(const std::vector<std::uint8_t>& occupied, const CoarseGrid& c) {
    std::size_t count = 0;
    for (int z = 0; z < c.nz; ++z)
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x)
                if (occupied[c.index(x, y, z)] && exposedFaces(occupied, c, x, y, z)) ++count;
    return count;
}

ViewLayer& addLayer(ViewScene& s, const std::string& name, const std::string& title, const std::string& unit) {
    // Callers keep references to earlier layers. Growing the vector would move the layers and
    // leave those references dangling, so a layer beyond the reserved room raises an exception
    // instead. Whoever adds a layer to buildViewScene must raise kLayerCount too.
    if (s.layers.size() == s.layers.capacity()) throw std::logic_error("view scene: more layers than reserved");
    s.layers.push_back({});
    ViewLayer& layer = s.layers.back();
    layer.name = name;
    layer.title = title;
    layer.unit = unit;
    // cells holds three coordinates per surface cell, so a third of its size is the cell count.
    // The cells must therefore be complete before the first layer is added.
    layer.values.assign(s.cells.size() / 3, kNone);
    return layer;
}

// Returns null for an unknown name. The pointer stays valid only as long as the layers are not
// moved.
ViewLayer* findLayer(ViewScene& s, const std::string& name) {
    for (ViewLayer& layer : s.layers)
        if (layer.name == name) return &layer;
    return nullptr;
}

// Colour range from the 2nd to the 98th percentile, so that a few extreme
// cells do not wash out the scale.
void setRange(ViewLayer& layer) {
    // Blank cells are left out, both because they carry no value and because NaN has no place in
    // the ordering that nth_element needs.
    std::vector<float> finite;
    for (const float v : layer.values)
        if (std::isfinite(v)) finite.push_back(v);
    if (finite.empty()) {
        layer.lo = 0.0;
        layer.hi = 1.0;
        return;
    }
    // With 200 painted cells, a is 4 and b is 196, so lo is the fifth smallest value and hi the
    // fourth largest. nth_element puts just the wanted element in its place, which is cheaper than
    // a full sort; the second call may reorder the list because lo has already been read.
    const std::size_t a = finite.size() * 2 / 100, b = (finite.size() * 98) / 100;
    std::nth_element(finite.begin(), finite.begin() + a, finite.end());
    layer.lo = finite[a];
    std::nth_element(finite.begin(), finite.begin() + std::min(b, finite.size() - 1), finite.end());
    layer.hi = finite[std::min(b, finite.size() - 1)];
    // A uniform layer, or one with a single painted cell, would have a range of width zero; it is
    // widened by 1 so that lo stays below hi.
    if (!(layer.hi > layer.lo)) layer.hi = layer.lo + 1.0;
}

}  // namespace

namespace {

// The surface cell nearest to coarse cell (cx, cy, cz), within three cells, or -1.
std::int32_t searchAround(const ViewScene& s, int cx, int cy, int cz) {
    constexpr int kReach = 3;
    // The cube grows from one cell to three in each direction, and the search ends at the first
    // size that contains a surface cell. Within that cube the smallest squared distance wins, and
    // on a tie the cell met first in z, y, x order.
    for (int r = 1; r <= kReach; ++r) {
        std::int32_t best = -1;
        int bestDistance = 0;
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int x = cx + dx, y = cy + dy, z = cz + dz;
                    if (x < 0 || y < 0 || z < 0 || x >= s.cellsX || y >= s.cellsY || z >= s.cellsZ) continue;
                    const std::int32_t c = s.cellOf[static_cast<std::size_t>(x) +
                                                    static_cast<std::size_t>(s.cellsX) *
                                                        (static_cast<std::size_t>(y) + static_cast<std::size_t>(s.cellsY) * z)];
                    const int d = dx * dx + dy * dy + dz * dz;
                    if (c >= 0 && (best < 0 || d < bestDistance)) {
                        best = c;
                        bestDistance = d;
                    }
                }
        if (best >= 0) return best;
    }
    return -1;
}

}  // namespace

// Findings inside the wall show on the surface cell nearest to them, so that
// a weld line or an undercut deep in a wall still has a trace to see.
std::int32_t nearestSurfaceCell(const ViewScene& s, const GridPlan& g, std::size_t id) {
    const std::int32_t own = s.cellOfVoxel(g, id);
    // A voxel in a surface cell keeps that cell. An id beyond the grid returns the -1 from
    // cellOfVoxel, because it has no coordinates to search from.
    if (own >= 0 || id >= g.voxelCount()) return own;
    const std::array<std::size_t, 3> at = g.coordinates(id);
    return searchAround(s, static_cast<int>(at[0]) / s.stride, static_cast<int>(at[1]) / s.stride,
                        static_cast<int>(at[2]) / s.stride);
}

namespace {

// nearestSurfaceCell for many voxels: the answer depends on the voxel's
// coarse cell alone, so each cell is searched around once.
class NearestCells {
public:
    // Keeps a reference to the scene, which must outlive this object and whose cellOf must not
    // change, or remembered answers go stale. Calls write to memo_, so each parallel task builds
    // its own instance.
    NearestCells(const ViewScene& s, const GridPlan& g)
        : s_(s), cells_(g, CoarseGrid{s.stride, s.cellsX, s.cellsY, s.cellsZ}), voxelCount_(g.voxelCount()),
          memo_(s.cellOf.size(), kUnknown) {}
    std::int32_t operator()(std::size_t id) {
        if (id >= voxelCount_) return -1;
        const std::size_t c = cells_(id);
        if (s_.cellOf[c] >= 0) return s_.cellOf[c];
        std::int32_t& known = memo_[c];
        if (known == kUnknown) {
            const std::size_t nx = static_cast<std::size_t>(s_.cellsX), ny = static_cast<std::size_t>(s_.cellsY);
            // Undoes the cell numbering: with 10 by 5 cells per layer, c = 73 gives x = 3, y = 7 %
            // 5 = 2 and z = 73 / 50 = 1.
            known = searchAround(s_, static_cast<int>(c % nx), static_cast<int>((c / nx) % ny), static_cast<int>(c / (nx * ny)));
        }
        return known;
    }

private:
    // Differs from -1, which is a real answer, "no surface cell in reach", and is remembered like
    // any other so that the failed search is not repeated.
    static constexpr std::int32_t kUnknown = -2;
    const ViewScene& s_;
    CellIndex cells_;
    std::size_t voxelCount_;
    std::vector<std::int32_t> memo_;
};

// Marks (value 1, or the most severe value) the cells of a voxel list.
void markVoxels(ViewLayer& layer, NearestCells& nearestCell, const std::vector<unsigned int>& ids, float value) {
    for (const unsigned int id : ids) {
        const std::int32_t c = nearestCell(id);
        // Only ever raises a value, so the order of the ids does not matter and duplicates change
        // nothing. A blank cell takes the value as well, since NaN >= value is false.
        if (c >= 0 && !(layer.values[c] >= value)) layer.values[c] = value;
    }
}

// The surface cell nearest to a point on the part's surface, within one cell.
std::int32_t cellNear(const ViewScene& s, const double p[3]) {
    int at[3];
    // floor rather than a plain cast, because a cast rounds towards zero: a point half a cell
    // below the origin would land in cell 0 instead of -1.
    for (int k = 0; k < 3; ++k) at[k] = static_cast<int>(std::floor((p[k] - s.origin[k]) / s.cellSize));
    // The point's own cell is tried first. The second pass covers the block around it, since a
    // point lying on the border between two cells can fall into one that is empty or buried.
    for (int r = 0; r <= 1; ++r)
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int x = at[0] + dx, y = at[1] + dy, z = at[2] + dz;
                    if (x < 0 || y < 0 || z < 0 || x >= s.cellsX || y >= s.cellsY || z >= s.cellsZ) continue;
                    const std::int32_t c = s.cellOf[static_cast<std::size_t>(x) +
                                                    static_cast<std::size_t>(s.cellsX) *
                                                        (static_cast<std::size_t>(y) + static_cast<std::size_t>(s.cellsY) * z)];
                    if (c >= 0) return c;
                }
    return -1;
}

// Low-draft faces are sampled about once per cell over their area, so that
// both large and tiny triangles mark the cells they cross.
void addDraftLayer(ViewScene& s, int axis) {
    ViewLayer& layer = addLayer(s, std::string("draft-") + "xyz"[axis],
                                std::string("Draft for pull ") + "xyz"[axis], "deg");
    layer.categorical = true;
    layer.categories = {"enough draft", "too little draft"};
}

// Lays a triangular lattice of points over each listed triangle and marks the cell found for each
// point. Only 1 is written here; the caller turns the cells left blank into 0 afterwards.
void markLowDraft(const ViewScene& s, ViewLayer& layer, const Results& r, int axis) {
    const std::vector<unsigned int>& triangles = r.draft.triangles[axis];
    const std::vector<int>& t = r.read.mesh.triangles;
    const std::vector<double>& v = r.read.mesh.coords;
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const std::size_t tri = triangles[k];
        // A triangle number whose three corner indices would run past the end of the list is
        // skipped.
        if (3 * tri + 2 >= t.size()) continue;
        const double* a = &v[3 * static_cast<std::size_t>(t[3 * tri])];
        const double* b = &v[3 * static_cast<std::size_t>(t[3 * tri + 1])];
        const double* c = &v[3 * static_cast<std::size_t>(t[3 * tri + 2])];
        double longest = 0.0;
        for (int e = 0; e < 3; ++e) {
            const double* p = e == 0 ? a : e == 1 ? b : a;
            const double* q = e == 0 ? b : e == 1 ? c : c;
            longest = std::max(longest, std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                                  (p[2] - q[2]) * (p[2] - q[2])));
        }
        // The longest edge sets the number of steps, so neighbouring points along an edge lie at
        // most one cell apart until the cap is reached. An edge of 5 mm on cells of 0.8 mm gives
        // ceil(6.25) = 7 steps and 8 * 9 / 2 = 36 points. The limits give a tiny triangle its
        // three corners and hold a huge one to 2145 points.
        const int n = std::clamp(static_cast<int>(std::ceil(longest / s.cellSize)), 1, 64);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                // u, w and o are the weights of b, c and a and add up to 1. The loop bound i + j
                // <= n keeps o from going negative, so the points stay on the triangle.
                const double u = static_cast<double>(i) / n, w = static_cast<double>(j) / n, o = 1.0 - u - w;
                const double p[3] = {o * a[0] + u * b[0] + w * c[0], o * a[1] + u * b[1] + w * c[1],
                                     o * a[2] + u * b[2] + w * c[2]};
                const std::int32_t cell = cellNear(s, p);
                if (cell >= 0) layer.values[cell] = 1.0f;
            }
    }
}

}  // namespace

std::int32_t ViewScene::cellOfVoxel(const GridPlan& grid, std::size_t id) const {
    // -1 stands for three cases alike: an id beyond the grid, a voxel in an empty cell and a voxel
    // in a buried cell.
    if (id >= grid.voxelCount()) return -1;
    if (id <= 0xffffffffu) {
        // 32-bit divisions: several times faster than the grid's 64-bit ones.
        const std::uint32_t i = static_cast<std::uint32_t>(id), gx = static_cast<std::uint32_t>(grid.gridX),
                            gy = static_cast<std::uint32_t>(grid.gridY), st = static_cast<std::uint32_t>(stride);
        const std::uint32_t row = i / gx, x = i - row * gx, z = row / gy, y = row - z * gy;
        return cellOf[x / st + static_cast<std::size_t>(cellsX) * (y / st + static_cast<std::size_t>(cellsY) * (z / st))];
    }
    const std::array<std::size_t, 3> at = grid.coordinates(id);
    const std::size_t st = static_cast<std::size_t>(stride);
    return cellOf[at[0] / st + static_cast<std::size_t>(cellsX) *
                                   (at[1] / st + static_cast<std::size_t>(cellsY) * (at[2] / st))];
}

ViewScene buildViewScene(const Results& r, std::size_t maxCells) {
    const VoxelPart& part = r.grid.part;
    const GridPlan& g = part.grid;
    ViewScene s;
    std::size_t surfaceVoxels = 0;
    for (const unsigned char v : part.voxels) surfaceVoxels += v == kSurfaceByte;
    // Surface cells shrink roughly with the square of the stride, so the root of the excess is a
    // good first guess: 4,000,000 surface voxels for 250,000 cells give sqrt(16) = 4. Rounding
    // down starts on the fine side, and the loop below coarsens as needed. The inner max avoids a
    // division by zero when maxCells is 0.
    int stride = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(surfaceVoxels) /
                                                                    static_cast<double>(std::max<std::size_t>(maxCells, 1))))));
    CoarseGrid c = coarse(g, stride);
    std::vector<std::uint8_t> occupied = occupancy(part, c);
    // Cell coordinates travel as uint16.
    while ((std::max({c.nx, c.ny, c.nz}) > 65535 || surfaceCellCount(occupied, c) > maxCells) &&
           stride < std::max({g.gridX, g.gridY, g.gridZ})) {
        // Grid and occupancy have to be renewed together, as the occupancy is indexed by the grid.
        // The loop ends at the latest when the stride reaches the longest side, where the whole
        // part is a single cell.
        c = coarse(g, ++stride);
        occupied = occupancy(part, c);
    }
    s.stride = stride;
    s.cellSize = g.voxelSize * stride;
    for (int k = 0; k < 3; ++k) s.origin[k] = g.origin[k];
    s.cellsX = c.nx;
    s.cellsY = c.ny;
    s.cellsZ = c.nz;
    // One entry per coarse cell, occupied or not. Empty and buried cells keep the -1.
    s.cellOf.assign(occupied.size(), -1);
    for (int z = 0; z < c.nz; ++z)
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x) {
                if (!occupied[c.index(x, y, z)]) continue;
                const std::uint8_t mask = exposedFaces(occupied, c, x, y, z);
                if (!mask) continue;
                // The number is taken before the push below, so cell n has its mask at faces[n],
                // its coordinates at cells[3n] to cells[3n + 2] and its value at values[n] in
                // every layer. The three arrays must grow in step.
                s.cellOf[c.index(x, y, z)] = static_cast<std::int32_t>(s.faces.size());
                s.cells.insert(s.cells.end(), {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                               static_cast<std::uint16_t>(z)});
                s.faces.push_back(mask);
            }

    // Layers are held by reference while others are added: no reallocation.
    // All are added first, in their order; then filled side by side, each
    // task writing its own layers only.
    s.layers.reserve(kLayerCount);
    ViewLayer& thickness = addLayer(s, "thickness", "Wall thickness", "mm");
    ViewLayer& classes = addLayer(s, "thickness-class", "Wall thickness class", "");
    classes.categorical = true;
    classes.categories = {"within limits"};
    // Category 0 is "within limits", so class k becomes category k + 1. The limit of 7 matches the
    // severity table used when the layer is painted.
    for (std::size_t k = 0; k < r.thickness.classes.size() && k < 7; ++k) classes.categories.push_back(r.thickness.classes[k].name);
    ViewLayer* drafts[3];
    for (int axis = 0; axis < 3; ++axis) {
        addDraftLayer(s, axis);
        drafts[axis] = &s.layers.back();
    }
    ViewLayer* undercuts[3];
    for (int axis = 0; axis < 3; ++axis) {
        ViewLayer& layer = addLayer(s, std::string("undercut-") + "xyz"[axis],
                                    std::string("Undercuts for pull ") + "xyz"[axis], "");
        layer.categorical = true;
        layer.categories = {"free", "undercut"};
        undercuts[axis] = &layer;
    }
    ViewLayer& knives = addLayer(s, "knife-edges", "Knife edges", "");
    knives.categorical = true;
    knives.categories = {"no knife edge", "knife edge"};
    // No references are kept for the fill layers without categories, because updateFillLayers
    // looks them up by name. A name changed here has to be changed there too.
    addLayer(s, "fill-order", "Fill order (share of the volume filled)", "%");
    addLayer(s, "fill-cost", "Fill cost (path times flow resistance)", "voxel edges x resistance");
    addLayer(s, "weld-lines", "Raw weld voxels of the solver (score)", "score");
    addLayer(s, "pressure", "Injection pressure needed", "MPa");
    addLayer(s, "fill-time", "Fill time (the front's arrival at constant volume flow)", "s");
    addLayer(s, "fill-cost-mm", "Fill cost normalised (times the voxel edge)", "mm");
    ViewLayer& risk = addLayer(s, "fill-risk", "Short-shot risk", "");
    risk.categorical = true;
    risk.categories = {"fills", "short shot (above the machine's pressure)", "hesitation (a channel freezes first)"};

    const auto thicknessLayers = [&] {
        // Wall thickness: the thickest voxel of a cell, the wall it belongs to.
        const CellIndex cells(g, c);
        const std::size_t gx = static_cast<std::size_t>(g.gridX);
        // The thickness list may be shorter than the voxel list; voxels beyond the shorter one are
        // not painted.
        const std::size_t voxels = std::min(part.voxels.size(), r.thickness.values.size());
        for (std::size_t row = 0; row * gx < voxels; ++row) {
            const std::size_t first = row * gx, end = std::min(voxels, first + gx);
            const std::int32_t* cellOf = &s.cellOf[cells.rowBase(row)];
            for (std::size_t id = first; id < end; ++id) {
                if (part.voxels[id] == kOutsideByte) continue;
                // Reads the cell directly, without a search for a neighbour: thickness in buried
                // cells is dropped, whereas the class lists below are carried to the surface.
                const std::int32_t cell = cellOf[cells.xCell()[id - first]];
                const float t = r.thickness.values[id];
                if (cell >= 0 && !(thickness.values[cell] >= t)) thickness.values[cell] = t;
            }
        }
        setRange(thickness);
        // Classes by severity: band, too thin/thick, far too thin/thick, extreme.
        static const int severity[7] = {3, 2, 2, 3, 4, 4, 1};
        NearestCells nearestCell(s, g);
        // Severity decides which class a mixed cell shows; the value is the category.
        std::vector<int> cellSeverity(classes.values.size(), 0);
        // A cell holding voxels of classes 1 and 4 has severities 2 and 4, so it shows class 4,
        // stored as 5. The strict comparison keeps the first class met when severities are equal,
        // as with 0 and 3.
        for (std::size_t k = 0; k < r.thickness.classes.size() && k < 7; ++k)
            for (const unsigned int id : r.thickness.classes[k].ids) {
                const std::int32_t cell = nearestCell(id);
                if (cell >= 0 && severity[k] > cellSeverity[cell]) {
                    cellSeverity[cell] = severity[k];
                    classes.values[cell] = static_cast<float>(k + 1);
                }
            }
        // Runs last, since it needs both layers finished: a cell with a thickness but no class is
        // within limits, and one with neither stays blank. For this reason the two layers share
        // one task.
        for (std::size_t k = 0; k < classes.values.size(); ++k)
            if (!std::isfinite(classes.values[k]) && std::isfinite(thickness.values[k])) classes.values[k] = 0.0f;
    };
    const auto draftLayer = [&](int axis) {
        markLowDraft(s, *drafts[axis], r, axis);
        for (float& v : drafts[axis]->values)
            if (!std::isfinite(v)) v = 0.0f;
    };
    const auto findingLayers = [&] {
        NearestCells nearestCell(s, g);
        for (int axis = 0; axis < 3; ++axis) {
            // These layers start at 0 rather than blank, so a cell without a finding reads as
            // "free". The fill has to come before the marking, which it would otherwise erase.
            std::fill(undercuts[axis]->values.begin(), undercuts[axis]->values.end(), 0.0f);
            markVoxels(*undercuts[axis], nearestCell, r.undercuts.voxels[axis].ids, 1.0f);
        }
        std::fill(knives.values.begin(), knives.values.end(), 0.0f);
        markVoxels(knives, nearestCell, r.knives.edges.ids, 1.0f);
    };
    // Task 0 paints thickness and classes, 1 to 3 the draft of one axis each, 4 undercuts and
    // knife edges, 5 the fill layers. They share the cell tables read-only, so a new task must not
    // write to a layer another one owns, and kTasks must rise with it.
    constexpr int kTasks = 6;
    parallelSlices(availableCores(kTasks), kTasks, [&](long long t0, long long t1) {
        for (long long t = t0; t < t1; ++t) {
            if (t == 0) thicknessLayers();
            else if (t <= 3) draftLayer(static_cast<int>(t - 1));
            else if (t == 4) findingLayers();
            else updateFillLayers(s, r);
        }
    });
    return s;
}

namespace {

// The surface cell of every fill-order entry (-1 where none), found once for
// all the fill's layers: 32-bit divisions and per-axis tables, as the order
// visits the grid at random.
std::vector<std::int32_t> cellsOfOrder(const ViewScene& s, const GridPlan& g, const std::vector<unsigned int>& order) {
    std::vector<std::int32_t> cells(order.size(), -1);
    // Here the cell offsets and the voxel count might not fit 32 bits, so each entry goes through
    // the general lookup.
    if (g.voxelCount() > 0xFFFFFFFFull) {
        for (std::size_t k = 0; k < order.size(); ++k) cells[k] = s.cellOfVoxel(g, order[k]);
        return cells;
    }
    // The tables hold offsets already multiplied by the step of their axis, so a lookup is just
    // three additions. At stride 4 with 10 by 5 cells per layer, x 7, y 9 and z 6 give 1 + 20 + 50
    // = cell 71.
    const auto axis = [&](int n, std::size_t step) {
        std::vector<std::uint32_t> cell(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) cell[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>((i / s.stride) * step);
        return cell;
    };
    const std::vector<std::uint32_t> cx = axis(g.gridX, 1), cy = axis(g.gridY, static_cast<std::size_t>(s.cellsX)),
                                     cz = axis(g.gridZ, static_cast<std::size_t>(s.cellsX) * s.cellsY);
    const std::uint32_t gx = static_cast<std::uint32_t>(g.gridX), gy = static_cast<std::uint32_t>(g.gridY);
    const std::uint32_t count = static_cast<std::uint32_t>(g.voxelCount());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t id = order[k];
        // An id beyond the grid keeps its -1. The entry is not removed, as position k must go on
        // matching entry k of the fill's other lists.
        if (id >= count) continue;
        const std::uint32_t row = id / gx;
        cells[k] = s.cellOf[cx[id - row * gx] + cy[row % gy] + cz[row / gy]];
    }
    return cells;
}

// Fill order and cost: a cell is reached when the front reaches its first voxel.
void updateOrderAndCost(ViewScene& s, const Results& r, const std::vector<std::int32_t>& cells) {
    // The scene must contain both layers, as the pointers are used without a test.
    ViewLayer& order = *findLayer(s, "fill-order");
    ViewLayer& cost = *findLayer(s, "fill-cost");
    // Clearing is essential on a repaint: the loop takes a finite order value as "already
    // reached", so old values would block the new ones.
    std::fill(order.values.begin(), order.values.end(), kNone);
    std::fill(cost.values.begin(), cost.values.end(), kNone);
    const double total = static_cast<double>(std::max(r.grid.part.partVoxelCount, 1));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::int32_t cell = cells[k];
        if (cell < 0 || std::isfinite(order.values[cell])) continue;
        // Position k in the order serves as the share filled so far: entry 500 of a part with 2000
        // voxels gives 25 %. The range is therefore fixed at 0 to 100 below, while the cost, which
        // has no natural upper end, gets its range from its values.
        order.values[cell] = static_cast<float>(100.0 * static_cast<double>(k) / total);
        if (k < r.fill.cost.size()) cost.values[cell] = r.fill.cost[k];
    }
    order.lo = 0.0;
    order.hi = 100.0;
    setRange(cost);
}

}  // namespace

// Repaints order and cost alone. Weld lines, time, normalised cost, pressure and risk keep their
// previous contents until updateFillLayers runs.
void updateFillOrderLayers(ViewScene& s, const Results& r) {
    updateOrderAndCost(s, r, cellsOfOrder(s, r.grid.part.grid, r.fill.order));
}

// Finds the cells of the fill order once and reuses them for each layer indexed by that order.
// Only weld voxels, which come as their own list of ids, need a separate lookup.
void updateFillLayers(ViewScene& s, const Results& r) {
    const GridPlan& g = r.grid.part.grid;
    const std::vector<std::int32_t> cells = cellsOfOrder(s, g, r.fill.order);
    updateOrderAndCost(s, r, cells);
    ViewLayer& weld = *findLayer(s, "weld-lines");
    std::fill(weld.values.begin(), weld.values.end(), kNone);
    // Layers added after the fill's own (scenes of older callers may lack them).
    ViewLayer* time = findLayer(s, "fill-time");
    ViewLayer* costMm = findLayer(s, "fill-cost-mm");
    if (time != nullptr && costMm != nullptr) {
        std::fill(time->values.begin(), time->values.end(), kNone);
        std::fill(costMm->values.begin(), costMm->values.end(), kNone);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const std::int32_t cell = cells[k];
            // The time layer doubles as the "already reached" mark for both layers, so the first
            // voxel of a cell in fill order decides its time and its normalised cost.
            if (cell < 0 || std::isfinite(time->values[cell])) continue;
            time->values[cell] = static_cast<float>(fillTimeSeconds(r.fill, k, r.grid.part.partVoxelCount));
            if (k < r.fill.cost.size()) costMm->values[cell] = static_cast<float>(fillCostMm(r.fill.cost[k], g.voxelSize));
        }
        time->lo = 0.0;
        time->hi = r.fill.injectionTime;
        setRange(*costMm);
    }
    ViewLayer* pressure = findLayer(s, "pressure");
    ViewLayer* risk = findLayer(s, "fill-risk");
    if (pressure != nullptr && risk != nullptr) {
        std::fill(pressure->values.begin(), pressure->values.end(), kNone);
        std::fill(risk->values.begin(), risk->values.end(), kNone);
        // A cell shows the highest pressure and the gravest risk of its voxels.
        for (std::size_t k = 0; k < r.pressure.pressure.size() && k < cells.size(); ++k) {
            const std::int32_t cell = cells[k];
            if (cell < 0) continue;
            const float value = r.pressure.pressure[k];
            if (!(pressure->values[cell] >= value)) pressure->values[cell] = value;
            // The risk's number is used directly as the category index, and a larger number counts
            // as graver: in a cell mixing 1 and 2, 2 is shown. risk must be at least as long as
            // pressure, whose length bounds the loop.
            const float code = static_cast<float>(r.pressure.risk[k]);
            if (!(risk->values[cell] >= code)) risk->values[cell] = code;
        }
        setRange(*pressure);
    }
    // Weld voxels inside a wall are carried to a nearby surface cell. Of several in one cell the
    // highest score stays, and a voxel without a score counts as 1. Cells without a weld voxel
    // remain blank, not 0.
    NearestCells nearestCell(s, g);
    for (std::size_t k = 0; k < r.weld.ids.size(); ++k) {
        const std::int32_t cell = nearestCell(r.weld.ids[k]);
        const float score = k < r.weld.scores.size() ? r.weld.scores[k] : 1.0f;
        if (cell >= 0 && !(weld.values[cell] >= score)) weld.values[cell] = score;
    }
    setRange(weld);
}

// Describes the scene without its bulk data: cells, faces and layer values travel through the byte
// functions below. cellCount tells a reader how to split those arrays, and the layers are listed
// in the order of s.layers.
std::string sceneDescriptionJson(const ViewScene& s, const Results& r) {
    std::ostringstream out;
    JsonWriter json(out);
    json.beginObject();
    json.value("source", r.read.source);
    json.value("stride", s.stride);
    json.point("origin", s.origin);
    json.value("cellSize", s.cellSize);
    json.value("cellCount", static_cast<long long>(s.faces.size()));
    json.point("boxLo", r.read.lo);
    json.point("boxHi", r.read.hi);
    json.value("pullAxis", std::string(1, "xyz"[r.fill.pullAxis]));
    // The drawing stands in the analysis frame; the reports' positions in the file's.
    json.beginObject("frame");
    json.value("turned", r.read.frame.turned);
    json.point("pull", r.read.frame.pull.data());
    json.beginArray("rotation");
    for (const double v : r.read.frame.rotation) json.value(nullptr, v);
    json.endArray();
    json.endObject();
    json.value("material", r.fill.material);
    json.value("injectionTime", r.fill.injectionTime);
    json.value("maxPressureMPa", r.pressure.machinePressureMPa);
    json.beginArray("gates");
    double p[3];
    for (const auto& gate : r.fill.gateVoxels) {
        // Gates are stored as voxel coordinates; the drawing needs positions, so each becomes the
        // centre of its voxel.
        const std::size_t id = r.grid.part.grid.id(gate[0], gate[1], gate[2]);
        const std::array<double, 3> c = r.grid.part.grid.centre(id);
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        json.point(nullptr, p);
    }
    json.endArray();
    json.beginArray("layers");
    for (const ViewLayer& layer : s.layers) {
        json.beginObject();
        json.value("name", layer.name);
        json.value("title", layer.title);
        json.value("unit", layer.unit);
        json.value("categorical", layer.categorical);
        json.beginArray("categories");
        for (const std::string& c : layer.categories) json.value(nullptr, c);
        json.endArray();
        // Categorical layers never pass through setRange, so their lo and hi are the ones
        // ViewLayer starts with.
        json.value("lo", layer.lo);
        json.value("hi", layer.hi);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return out.str();
}

// Copies the floats bit by bit in the machine's own byte order, so blank cells arrive as NaN and a
// reader must expect them. The test for empty keeps memcpy from being handed a null pointer.
std::string layerBytes(const ViewLayer& layer) {
    std::string bytes(layer.values.size() * sizeof(float), '\0');
    if (!bytes.empty()) std::memcpy(&bytes[0], layer.values.data(), bytes.size());
    return bytes;
}

// Three 16-bit numbers per cell, x, y and z, in units of cells: 1000 cells make 6000 bytes. A
// position follows as origin plus coordinate times cellSize.
std::string cellBytes(const ViewScene& s) {
    std::string bytes(s.cells.size() * sizeof(std::uint16_t), '\0');
    if (!bytes.empty()) std::memcpy(&bytes[0], s.cells.data(), bytes.size());
    return bytes;
}

// One mask byte per cell, in the same order as the coordinates and the layer values.
std::string faceBytes(const ViewScene& s) { return std::string(s.faces.begin(), s.faces.end()); }

}  // namespace velidor::host
