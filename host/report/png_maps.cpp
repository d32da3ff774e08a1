/*
 * Turns a run's results into six map images per axis and encodes images as PNG. Rendering first
 * projects the part onto a frame along the axis and draws two 3D views of the voxel surface, then
 * replaces the voxel ids in both by compact slots and gathers the values per slot. The voxel maps
 * share these slots; the draft map works from the mesh triangles. Each map paints projection,
 * views and legend on a canvas and sets its queued text last. Encoding works in memory, and a file
 * is opened only once the bytes are complete.
 */
#include "report/png_maps.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/worker_threads.h"
#include "fill/fill_units.h"
#include "report/map_text.h"
#include "report/part_views.h"
#include "report/vtk_files.h"

namespace velidor::host {

using Colour = std::array<unsigned char, 3>;

std::array<unsigned char, 3> Image::at(int x, int y) const {
    const std::size_t p = 3 * (static_cast<std::size_t>(y) * width + x);
    return {rgb[p], rgb[p + 1], rgb[p + 2]};
}

namespace {

constexpr int kMargin = 8;
constexpr int kTitleBand = 38;  // the title and, under it, each panel's caption
constexpr int kLegendBand = 72;
constexpr int kMinViewSide = 300;
constexpr int kMaxViewSide = 480;
constexpr double kTextSize = 11.0;
constexpr int kMinMapSide = 256;
constexpr int kMinWidth = 360;
constexpr unsigned int kNone = std::numeric_limits<unsigned int>::max();
constexpr Colour kText = {0, 0, 0};

// Viridis, sampled at nine even stops (matplotlib's table, CC0).
constexpr Colour kViridis[9] = {{68, 1, 84},    {71, 44, 122},  {59, 81, 139},  {44, 113, 142}, {33, 144, 141},
                                {39, 173, 129}, {92, 200, 99},  {170, 220, 50}, {253, 231, 37}};

// Interpolates between neighbouring stops. t is clamped to 0..1 and anything not finite counts as
// 0; 0.5 becomes 4.0 and hits stop 4 exactly, while 1 becomes 8.0, where the cap at interval 7
// gives f = 1 and so the last stop without reading past the table.
Colour viridis(double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * 8.0;
    const int i = std::min(static_cast<int>(t), 7);
    const double f = t - i;
    Colour c;
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<unsigned char>(std::lround(kViridis[i][k] + f * (kViridis[i + 1][k] - kViridis[i][k])));
    return c;
}

// Pixels outside the image are dropped, so markers and bars may run over its edge.
void setPixel(Image& img, int x, int y, const Colour& c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    const std::size_t p = 3 * (static_cast<std::size_t>(y) * img.width + x);
    img.rgb[p] = c[0];
    img.rgb[p + 1] = c[1];
    img.rgb[p + 2] = c[2];
}

void fillRect(Image& img, int x0, int y0, int w, int h, const Colour& c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) setPixel(img, x, y, c);
}

// A map being drawn: its pixels and the text that cairo sets on them at the end.
struct Canvas {
    Image img;
    std::vector<MapText> texts;
};

// Text whose top is at y (pixels).
void drawText(Canvas& canvas, int x, int y, const std::string& text, double size = kTextSize, bool bold = false) {
    MapText t;
    t.x = x;
    t.y = y + 0.8 * size;
    t.text = text;
    t.size = size;
    t.bold = bold;
    canvas.texts.push_back(t);
}

// Both values are always passed and printf ignores those the pattern does not use. The pattern may
// hold only floating-point conversions, which is why counts are cast to double and printed with
// %.0f; output over 127 characters is cut.
std::string text(const char* pattern, double a, double b = 0.0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// A horizontal colour bar with its end values below.
template <typename ColourOf>
void colourBar(Canvas& c, int x, int y, int w, ColourOf colourOf, const std::string& low, const std::string& high) {
    // Dividing by w - 1 gives the last column exactly 1, so both end labels match the colours
    // above them; the lower bound of 1 covers a bar one pixel wide.
    for (int i = 0; i < w; ++i) fillRect(c.img, x + i, y, 1, 10, colourOf(static_cast<double>(i) / std::max(w - 1, 1)));
    drawText(c, x, y + 13, low);
    MapText t;
    t.x = x + w;
    t.y = y + 13 + 0.8 * kTextSize;
    t.text = high;
    t.alignRight = true;
    c.texts.push_back(t);
}

void swatch(Canvas& c, int& x, int y, const Colour& colour, const std::string& label) {
    fillRect(c.img, x, y, 10, 10, kText);
    fillRect(c.img, x + 1, y + 1, 8, 8, colour);
    drawText(c, x + 14, y - 1, label);
    // Moves x past the box, its gap and the label, so that successive calls with the same x lay
    // out one row.
    x += 14 + static_cast<int>(std::ceil(mapTextWidth(label, kTextSize))) + 12;
}

// A bar of a round length in mm, at most maxPixels long, with its length above.
void scaleBar(Canvas& c, int x, int y, double pixelsPerMm, int maxPixels) {
    if (!(pixelsPerMm > 0.0)) return;
    const double most = maxPixels / pixelsPerMm;
    // Picks 1, 2 or 5 times a power of ten. With 100 pixels at 4 pixels per mm, 25 mm fit: the
    // power is 10, 50 is too long, 20 fits, and the bar is 80 pixels.
    double length = std::pow(10.0, std::floor(std::log10(most)));
    if (5.0 * length <= most) length *= 5.0;
    else if (2.0 * length <= most) length *= 2.0;
    const int pixels = std::max(1, static_cast<int>(std::lround(length * pixelsPerMm)));
    fillRect(c.img, x, y, pixels, 3, kText);
    fillRect(c.img, x, y - 4, 1, 7, kText);
    fillRect(c.img, x + pixels - 1, y - 4, 1, 7, kText);
    drawText(c, x, y - 17, text("%g mm", length));
}

// The voxels the maps colour: each cell's front voxel and those the 3D views
// show. Their colours' inputs are held per slot (the voxel's rank among them
// in id order, from a bitmap's running counts), so no map holds an array the
// size of the grid.
class MapVoxels {
public:
    // Usage has an order: add every id, then seal once, and only then ask for count or slot. The
    // bitmap rounds up to whole 64-bit words.
    explicit MapVoxels(std::size_t voxelCount) : voxelCount_(voxelCount), bits_((voxelCount + 63) / 64, 0) {}
    // The id must be below voxelCount_, as nothing is checked here; adding one twice changes
    // nothing.
    void add(std::size_t id) { bits_[id >> 6] |= std::uint64_t{1} << (id & 63); }
    void seal() {
        before_.resize(bits_.size());
        std::uint32_t n = 0;
        for (std::size_t w = 0; w < bits_.size(); ++w) {
            // Each word records how many ids lie in the words before it, so a slot needs one
            // lookup and one bit count instead of a scan.
            before_[w] = n;
            n += static_cast<std::uint32_t>(__builtin_popcountll(bits_[w]));
        }
        count_ = n;
    }
    std::size_t count() const { return count_; }
    // An id past the grid counts as not shown, so callers may pass result ids and neighbours
    // without a check of their own.
    bool has(std::size_t id) const { return id < voxelCount_ && ((bits_[id >> 6] >> (id & 63)) & 1u) != 0; }
    // Input: an id that has().
    std::uint32_t slot(std::size_t id) const {
        // Counts the marked ids below this one. With 3, 64 and 70 added, id 70 is bit 6 of word 1:
        // one id lies in word 0 and one lower in word 1, so its slot is 2.
        const std::uint64_t below = bits_[id >> 6] & ((std::uint64_t{1} << (id & 63)) - 1);
        return before_[id >> 6] + static_cast<std::uint32_t>(__builtin_popcountll(below));
    }

private:
    std::size_t voxelCount_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> before_;
    std::size_t count_ = 0;
};

// What the maps colour their voxels by, per slot of MapVoxels.
struct VoxelValues {
    // Signed code from -3 to 3: negative for thin, positive for thick, 0 for neither.
    std::vector<signed char> thicknessClass;  // as thicknessClassPerVoxel
    std::vector<float> rank;                  // fill order share, -1 not reached
    std::vector<unsigned char> onWeldLine;    // within a voxel of a weld or meld line
    std::vector<float> pressureShare;         // of the gate's, -1 none
    std::vector<unsigned char> risk;
    std::vector<unsigned char> undercut;      // along the map's axis
    std::vector<float> knifeWidth;            // -1 none
};

// The projection every map starts from: per cell, the part voxel nearest to
// the viewer (largest coordinate along the axis), or kNone. Once the views
// are drawn, front and the views' voxels hold slots of `voxels` instead of ids.
struct Projection {
    MapFrame frame;
    std::vector<unsigned int> front;
    std::array<VoxelRaster, 2> views;  // the two 3D views' faces, drawn once for every map
    VoxelValues values;
    // r counts cells to the right and u counts them up from the bottom, unlike image rows.
    unsigned int& cell(int r, int u) { return front[r + static_cast<std::size_t>(frame.cellsRight) * u]; }
};

// Ids run along x first, then y, then z. With gx = 10 and gy = 5, id 127 is x 7, y 12 % 5 = 2 and
// z 127 / 50 = 2.
int coordinate(const GridPlan& g, unsigned int id, int k) {
    const std::size_t gx = g.gridX, gy = g.gridY;
    return static_cast<int>(k == 0 ? id % gx : k == 1 ? (id / gx) % gy : id / (gx * gy));
}

// Row by row, so no voxel's coordinates are divided out of its id.
Projection project(const Results& r, int axis) {
    Projection p;
    p.frame = mapFrame(r.grid.part.grid, axis);
    p.front.assign(static_cast<std::size_t>(p.frame.cellsRight) * p.frame.cellsUp, kNone);
    const GridPlan& g = r.grid.part.grid;
    std::vector<int> depthOf(p.front.size(), -1);  // the front voxel's coordinate along the axis
    const std::size_t gx = static_cast<std::size_t>(g.gridX);
    for (int z = 0; z < g.gridZ; ++z)
        for (int y = 0; y < g.gridY; ++y) {
            const std::size_t row = g.id(0, static_cast<std::size_t>(y), static_cast<std::size_t>(z));
            // A row that starts beyond the voxel array is skipped, so an empty array leaves every
            // cell at kNone.
            if (row >= r.grid.part.voxels.size()) continue;
            const unsigned char* v = &r.grid.part.voxels[row];
            for (std::size_t x = 0; x < gx; ++x) {
                if (v[x] == kOutsideByte) continue;
                const int c[3] = {static_cast<int>(x), y, z};
                const std::size_t at = c[p.frame.right] + static_cast<std::size_t>(p.frame.cellsRight) * c[p.frame.up];
                if (p.front[at] == kNone || depthOf[at] < c[axis]) {
                    p.front[at] = static_cast<unsigned int>(row + x);
                    depthOf[at] = c[axis];
                }
            }
        }
    return p;
}

// Inputs: results, p with its front and views drawn. Collects the voxels they
// show, turns their ids into slots and gathers each slot's values.
void gatherValues(const Results& r, Projection& p) {
    // May run only once per projection: ids are overwritten by slots in place, and a second pass
    // would read slots as ids. All ids have to be added and sealed first, since a slot depends on
    // every smaller id.
    const GridPlan& g = r.grid.part.grid;
    const std::size_t voxelCount = r.grid.part.voxels.size();
    MapVoxels voxels(voxelCount);
    for (const unsigned int id : p.front)
        if (id != kNone) voxels.add(id);
    for (const VoxelRaster& view : p.views)
        for (std::size_t pixel = 0; pixel < view.face.size(); ++pixel)
            if (view.face[pixel] != VoxelRaster::kNoFace) voxels.add(view.voxel[pixel]);
    voxels.seal();
    for (unsigned int& id : p.front)
        if (id != kNone) id = voxels.slot(id);
    for (VoxelRaster& view : p.views)
        for (std::size_t pixel = 0; pixel < view.face.size(); ++pixel)
            if (view.face[pixel] != VoxelRaster::kNoFace) view.voxel[pixel] = voxels.slot(view.voxel[pixel]);

    VoxelValues& v = p.values;
    const std::size_t count = voxels.count();
    // Milder classes first so that the stronger ones overwrite them, as thicknessClassPerVoxel.
    v.thicknessClass.assign(count, 0);
    // Class list k gets codes[k]. Lists 1 and 2 are written first, then 0 and 3, then 4 and 5, so
    // a voxel found in lists 1, 0 and 4 goes from -1 to -2 and ends at -3.
    const signed char codes[6] = {-2, -1, 1, 2, -3, 3};
    const int order[6] = {1, 2, 0, 3, 4, 5};
    for (const int k : order) {
        if (k >= static_cast<int>(r.thickness.classes.size())) continue;
        for (const unsigned int id : r.thickness.classes[k].ids)
            if (voxels.has(id)) v.thicknessClass[voxels.slot(id)] = codes[k];
    }
    const std::size_t n = r.fill.order.size();
    v.rank.assign(count, -1.0f);
    v.pressureShare.assign(count, -1.0f);
    v.risk.assign(count, kNoFillRisk);
    const FillPressure& pressure = r.pressure;
    const double top = pressure.gatePressureMPa > 0.0 ? pressure.gatePressureMPa : 1.0;
    // Pressure and risk are indexed by position in the fill order, not by voxel id. Where the
    // pressure list is shorter, the remaining voxels keep share -1 and no risk.
    const std::size_t pressured = std::min(pressure.pressure.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned int id = r.fill.order[k];
        if (!voxels.has(id)) continue;
        const std::uint32_t slot = voxels.slot(id);
        // Position over last position: with five voxels the third gets 2 / 4 = 0.5. A single voxel
        // gets 0 instead of 0 / 0.
        v.rank[slot] = n > 1 ? static_cast<float>(k) / (n - 1) : 0.0f;
        if (k < pressured) {
            v.pressureShare[slot] = static_cast<float>(std::clamp(pressure.pressure[k] / top, 0.0, 1.0));
            v.risk[slot] = pressure.risk[k];
        }
    }
    // On the 3D views the weld and meld lines show on the surface voxels over them.
    v.onWeldLine.assign(count, 0);
    for (const WeldLine& line : r.weld.lines)
        for (const unsigned int id : line.ids) {
            if (id >= voxelCount) continue;
            const std::array<std::size_t, 3> at = g.coordinates(id);
            // Marks the 3 x 3 x 3 block around each line voxel, diagonals included, so a line
            // running just under the surface shows as well; has() passes over neighbours the maps
            // do not show.
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const std::size_t near = g.id(at[0] + dx, at[1] + dy, at[2] + dz);
                        if (voxels.has(near)) v.onWeldLine[voxels.slot(near)] = 1;
                    }
        }
    v.undercut.assign(count, 0);
    for (const unsigned int id : r.undercuts.voxels[p.frame.axis].ids)
        if (voxels.has(id)) v.undercut[voxels.slot(id)] = 1;
    v.knifeWidth.assign(count, -1.0f);
    for (std::size_t k = 0; k < r.knives.edges.ids.size(); ++k)
        if (voxels.has(r.knives.edges.ids[k])) v.knifeWidth[voxels.slot(r.knives.edges.ids[k])] = r.knives.widths[k];
}

int viewSide(const MapFrame& f) { return std::clamp(f.cellsUp * f.scale, kMinViewSide, kMaxViewSide); }
// With a projection 256 wide and views of 300, view 0 starts at 8 + 256 + 8 = 272 and view 1 at
// 580. k = 2 gives 888, the position after the last view, which serves as the image width.
int viewLeft(const MapFrame& f, int k) { return f.left + f.cellsRight * f.scale + kMargin + k * (viewSide(f) + kMargin); }

// Directions from the part to the viewer of the two 3D views: from the front
// right above, and from the back left below.
constexpr std::array<double, 3> kViewFrom[2] = {{{1.0, -1.4, 1.1}}, {{-1.0, 1.4, -1.1}}};
// Index k pairs each name with its direction in kViewFrom, so both arrays must keep the same
// order. The two directions are opposite, so an axis-aligned face turned away from one view is
// turned towards the other.
const char* const kViewName[2] = {"3D, from front right above (-y, +x, +z)", "3D, from back left below (+y, -x, -z)"};

Canvas blankImage(const MapFrame& f, const std::string& title) {
    Canvas c;
    const int side = viewSide(f);
    c.img.width = std::max(viewLeft(f, 2), kMinWidth);
    c.img.height = f.top + std::max(f.cellsUp * f.scale, side) + kLegendBand;
    c.img.rgb.assign(3 * static_cast<std::size_t>(c.img.width) * c.img.height, 255);
    drawText(c, kMargin, 4, title, 13.0, true);
    const char letters[] = "xyz";
    drawText(c, f.left, f.top - 16,
             std::string("seen from +") + letters[f.axis] + " (" + letters[f.right] + " right, " + letters[f.up] + " up)");
    for (int k = 0; k < 2; ++k) drawText(c, viewLeft(f, k), f.top - 16, kViewName[k]);
    return c;
}

// Places a 3D view in its panel, with a scale bar; returns the view for markers.
PartView placeView(Canvas& c, const MapFrame& f, int k, PartView view) {
    // Copies the view's pixels, then draws the grey frame over its outermost ones and the scale
    // bar over its lower left corner. Pixel positions the returned view gives are relative to the
    // panel, not to the canvas.
    const int x0 = viewLeft(f, k), y0 = f.top;
    for (int y = 0; y < view.image.height; ++y)
        for (int x = 0; x < view.image.width; ++x) setPixel(c.img, x0 + x, y0 + y, view.image.at(x, y));
    const int side = view.image.width;
    for (int d = 0; d < side; ++d) {
        setPixel(c.img, x0 + d, y0, {210, 210, 210});
        setPixel(c.img, x0 + d, y0 + side - 1, {210, 210, 210});
        setPixel(c.img, x0, y0 + d, {210, 210, 210});
        setPixel(c.img, x0 + side - 1, y0 + d, {210, 210, 210});
    }
    scaleBar(c, x0 + 8, y0 + side - 10, view.pixelsPerMm, side / 3);
    return view;
}

// The two 3D views of the voxel surface, coloured per voxel.
template <typename ColourOfVoxel>
std::array<PartView, 2> voxelViews(Canvas& c, const Projection& p, ColourOfVoxel colourOf) {
    std::array<PartView, 2> views;
    // colourOf receives slots here, since gatherValues has replaced the ids in the rasters.
    for (int k = 0; k < 2; ++k) views[k] = placeView(c, p.frame, k, colourRaster(p.views[k], colourOf));
    return views;
}

// The projection's scale, at the right end of the legend band.
void projectionScaleBar(Canvas& c, const MapFrame& f, const GridPlan& g) {
    const int x = c.img.width - kMargin - 110;
    drawText(c, x, c.img.height - kLegendBand + 6, "projection scale");
    scaleBar(c, x, c.img.height - 14, f.scale / g.voxelSize, 100);
}

Image finish(Canvas& c) {
    // Text goes on after all pixels, so nothing painted covers it; the image is then moved out and
    // the canvas is spent.
    drawMapText(c.img, c.texts);
    return std::move(c.img);
}

// Asks colourOf for each cell, which sets paint to say whether the cell is drawn; with false the
// white canvas shows.
template <typename ColourOfCell>
void paintCells(Image& img, const MapFrame& f, ColourOfCell colourOf) {
    for (int u = 0; u < f.cellsUp; ++u)
        for (int rr = 0; rr < f.cellsRight; ++rr) {
            bool paint = false;
            const Colour c = colourOf(rr, u, paint);
            // u counts from the bottom and image rows from the top, hence the flip: of 10 cells, u
            // = 0 lands in row 9.
            if (paint) fillRect(img, f.left + rr * f.scale, f.top + (f.cellsUp - 1 - u) * f.scale, f.scale, f.scale, c);
        }
}

// Marks every cell whose column holds one of the ids.
std::vector<unsigned char> columnMarks(const Results& r, const MapFrame& f, const std::vector<unsigned int>& ids) {
    // Takes grid ids, not slots, and looks at the whole column: a voxel hidden behind others still
    // marks its cell.
    std::vector<unsigned char> marks(static_cast<std::size_t>(f.cellsRight) * f.cellsUp, 0);
    for (const unsigned int id : ids) {
        if (id >= r.grid.part.voxels.size()) continue;
        marks[coordinate(r.grid.part.grid, id, f.right) +
              static_cast<std::size_t>(f.cellsRight) * coordinate(r.grid.part.grid, id, f.up)] = 1;
    }
    return marks;
}

Image thicknessMap(const Results& r, Projection& p) {
    const MapFrame& f = p.frame;
    Canvas c = blankImage(f, "Wall thickness");
    const std::vector<signed char>& cls = p.values.thicknessClass;
    static const Colour classColours[7] = {{40, 40, 160},  {70, 110, 230}, {150, 190, 250}, kNeutralPart,
                                           {250, 180, 80}, {230, 90, 40},  {150, 20, 20}};
    // The cell holds a slot by now, and the class code -3..3 plus 3 gives the colour index 0..6.
    paintCells(c.img, f, [&](int rr, int u, bool& paint) {
        const unsigned int id = p.cell(rr, u);
        paint = id != kNone;
        return paint ? classColours[cls[id] + 3] : kBackground;
    });
    voxelViews(c, p, [&](unsigned int id) { return classColours[cls[id] + 3]; });
    const int y = c.img.height - kLegendBand + 8;
    int x = kMargin;
    const float t = r.thickness.nominal;
    drawText(c, x, y, text("Nominal wall %.3g mm (median); classes by wall thickness in mm:", t));
    const char* labels[7] = {"< ", "< ", "< ", "nominal band", "> ", "> ", "> "};
    // The limits are stored in the order of the class lists, so they are picked as 4, 0, 1, 2, 3,
    // 5 to run from thinnest to thickest beside the colours; the middle 0 is a filler that is not
    // printed.
    const float values[7] = {r.thickness.limits[4], r.thickness.limits[0], r.thickness.limits[1], 0, r.thickness.limits[2], r.thickness.limits[3], r.thickness.limits[5]};
    for (int k = 0; k < 7; ++k) {
        const std::string label = k == 3 ? std::string(labels[k]) : std::string(labels[k]) + text("%.2g", values[k]);
        swatch(c, x, y + 20, classColours[k], label);
    }
    projectionScaleBar(c, f, r.grid.part.grid);
    return finish(c);
}

// Draws a black cross three pixels wide first and a thinner coloured one inside it, so the marker
// stays readable on light and dark colours alike. The arms reach 7 pixels in black and 5 in
// colour.
void gateMarker(Image& img, int gx, int gy) {
    for (int d = -6; d <= 6; ++d) {
        fillRect(img, gx + d - 1, gy - 1, 3, 3, kText);
        fillRect(img, gx - 1, gy + d - 1, 3, 3, kText);
    }
    for (int d = -5; d <= 5; ++d) {
        setPixel(img, gx + d, gy, kGateColour);
        setPixel(img, gx, gy + d, kGateColour);
    }
}

Image fillMap(const Results& r, Projection& p) {
    const MapFrame& f = p.frame;
    Canvas c = blankImage(f, "Fill time");
    const GridPlan& g = r.grid.part.grid;
    const std::size_t n = r.fill.order.size();
    const std::vector<float>& rank = p.values.rank;
    std::vector<unsigned int> lineIds;
    for (const WeldLine& line : r.weld.lines) lineIds.insert(lineIds.end(), line.ids.begin(), line.ids.end());
    // In the projection a line shows from any depth of the column, whereas the 3D views mark just
    // the voxels near a line.
    const std::vector<unsigned char> weld = columnMarks(r, f, lineIds);
    paintCells(c.img, f, [&](int rr, int u, bool& paint) {
        const unsigned int id = p.cell(rr, u);
        paint = id != kNone;
        if (!paint) return kBackground;
        if (weld[rr + static_cast<std::size_t>(f.cellsRight) * u]) return kWeldColour;
        return rank[id] < 0.0f ? Colour{90, 90, 90} : viridis(rank[id]);
    });
    const std::vector<unsigned char>& onLine = p.values.onWeldLine;
    const std::array<PartView, 2> views = voxelViews(c, p, [&](unsigned int id) {
        if (onLine[id]) return kWeldColour;
        return rank[id] < 0.0f ? Colour{90, 90, 90} : viridis(rank[id]);
    });
    // Each gate is marked in the projection even when other voxels lie in front of it, but in a 3D
    // view only where it can be seen.
    for (const auto& gate : r.fill.gateVoxels) {
        gateMarker(c.img, f.pixelX(static_cast<int>(gate[f.right])), f.pixelY(static_cast<int>(gate[f.up])));
        const std::array<double, 3> at = g.centre(g.id(gate[0], gate[1], gate[2]));
        for (int k = 0; k < 2; ++k) {
            // A voxel's centre lies beneath its drawn faces, so the test allows two voxels of
            // depth before it calls the gate hidden.
            if (!views[k].visible(at, 2.0 * g.voxelSize)) continue;
            const std::array<double, 2> px = views[k].pixel(at);
            gateMarker(c.img, viewLeft(f, k) + static_cast<int>(std::lround(px[0])),
                       f.top + static_cast<int>(std::lround(px[1])));
        }
    }
    const int y = c.img.height - kLegendBand + 8;
    // Must come before the legend: with n = 0 the index n - 1 would wrap around to a huge number.
    if (n == 0) {
        drawText(c, kMargin, y, "No fill result: the solver returned none");
        return finish(c);
    }
    char last[32];
    std::snprintf(last, sizeof last, "%.2f s", fillTimeSeconds(r.fill, n - 1, r.grid.part.partVoxelCount));
    colourBar(c, kMargin, y, 200, viridis, "0 s", last);
    drawText(c, kMargin + 210, y - 1, "when the melt reaches each voxel (s, at constant volume flow)");
    int x = kMargin;
    swatch(c, x, y + 34, kWeldColour, "weld and meld lines (raw weld voxels: part.vti)");
    swatch(c, x, y + 34, kGateColour, r.fill.gateChosenBySolver ? "gate (+), chosen by the solver" : "gate (+)");
    projectionScaleBar(c, f, g);
    return finish(c);
}

// The pressure needed at each voxel, over the gate's; short-shot and hesitation risks in their own colours.
Image pressureMap(const Results& r, Projection& p) {
    const MapFrame& f = p.frame;
    Canvas c = blankImage(f, "Injection pressure");
    const GridPlan& g = r.grid.part.grid;
    const FillPressure& pressure = r.pressure;
    const Colour shortShot{220, 30, 30}, hesitation{250, 150, 20};
    const std::vector<float>& share = p.values.pressureShare;
    const std::vector<unsigned char>& risk = p.values.risk;
    // Risk goes before pressure: a voxel at risk shows its risk colour whatever its share, and a
    // share of -1 shows grey.
    auto colour = [&](unsigned int id) {
        if (risk[id] == kShortShotRisk) return shortShot;
        if (risk[id] == kHesitationRisk) return hesitation;
        return share[id] < 0.0f ? Colour{90, 90, 90} : viridis(share[id]);
    };
    paintCells(c.img, f, [&](int rr, int u, bool& paint) {
        const unsigned int id = p.cell(rr, u);
        paint = id != kNone;
        return paint ? colour(id) : kBackground;
    });
    voxelViews(c, p, colour);
    for (const auto& gate : r.fill.gateVoxels)
        gateMarker(c.img, f.pixelX(static_cast<int>(gate[f.right])), f.pixelY(static_cast<int>(gate[f.up])));
    const int y = c.img.height - kLegendBand + 8;
    if (!pressure.computed) {
        drawText(c, kMargin, y, "No pressure: the fill gave no result");
        return finish(c);
    }
    char high[64];
    std::snprintf(high, sizeof high, "%.1f MPa", pressure.gatePressureMPa);
    colourBar(c, kMargin, y, 200, viridis, "0 MPa", high);
    drawText(c, kMargin + 210, y - 1, "pressure the melt needs to reach each voxel, at the gate");
    int x = kMargin;
    char label[96];
    std::snprintf(label, sizeof label, "short-shot risk (above %.0f MPa)", pressure.machinePressureMPa);
    swatch(c, x, y + 34, shortShot, label);
    swatch(c, x, y + 34, hesitation, "hesitation (a channel freezes first)");
    swatch(c, x, y + 34, kGateColour, "gate (+)");
    projectionScaleBar(c, f, g);
    return finish(c);
}

Image undercutMap(const Results& r, Projection& p) {
    const MapFrame& f = p.frame;
    Canvas c = blankImage(f, std::string("Undercuts, pulled along ") + "xyz"[f.axis]);
    const std::vector<unsigned char> marks = columnMarks(r, f, r.undercuts.voxels[f.axis].ids);
    paintCells(c.img, f, [&](int rr, int u, bool& paint) {
        paint = p.cell(rr, u) != kNone;
        if (!paint) return kBackground;
        return marks[rr + static_cast<std::size_t>(f.cellsRight) * u] ? kUndercutColour : kNeutralPart;
    });
    const std::vector<unsigned char>& undercut = p.values.undercut;
    voxelViews(c, p, [&](unsigned int id) { return undercut[id] ? kUndercutColour : kNeutralPart; });
    int x = kMargin;
    const int y = c.img.height - kLegendBand + 8;
    swatch(c, x, y, kUndercutColour,
           text("undercut (%.0f voxels, %.2f %% of rows)", static_cast<double>(r.undercuts.voxels[f.axis].ids.size()),
                r.undercuts.percent[f.axis]));
    swatch(c, x, y, kNeutralPart, "part, free to pull");
    projectionScaleBar(c, f, r.grid.part.grid);
    return finish(c);
}

Image knifeMap(const Results& r, Projection& p) {
    const MapFrame& f = p.frame;
    Canvas c = blankImage(f, "Knife edges");
    // Serves as divisor for the colours, so a zero threshold is lifted to a tiny positive value.
    const double top = std::max(r.knives.threshold, 1e-9);
    std::vector<float> width(static_cast<std::size_t>(f.cellsRight) * f.cellsUp, -1.0f);
    const std::vector<float>& voxelWidth = p.values.knifeWidth;
    for (std::size_t k = 0; k < r.knives.edges.ids.size(); ++k) {
        const unsigned int id = r.knives.edges.ids[k];
        if (id >= r.grid.part.voxels.size()) continue;
        float& w = width[coordinate(r.grid.part.grid, id, f.right) +
                         static_cast<std::size_t>(f.cellsRight) * coordinate(r.grid.part.grid, id, f.up)];
        // The narrowest gap in the column wins: widths 0.4 and 0.2 give 0.2, while -1 stands for
        // none yet.
        if (w < 0.0f || r.knives.widths[k] < w) w = r.knives.widths[k];
    }
    // Runs from dark red (200, 20, 20) at gap 0 to yellow (255, 200, 20) at the threshold. t must
    // stay within 0 to 1, as red has no room above 255.
    auto scale = [](double t) {
        return Colour{static_cast<unsigned char>(std::lround(200 + 55 * t)),
                      static_cast<unsigned char>(std::lround(20 + 180 * t)), 20};
    };
    paintCells(c.img, f, [&](int rr, int u, bool& paint) {
        paint = p.cell(rr, u) != kNone;
        if (!paint) return kBackground;
        const float w = width[rr + static_cast<std::size_t>(f.cellsRight) * u];
        return w < 0.0f ? kNeutralPart : scale(w / top);
    });
    voxelViews(c, p, [&](unsigned int id) { return voxelWidth[id] < 0.0f ? kNeutralPart : scale(voxelWidth[id] / top); });
    const int y = c.img.height - kLegendBand + 8;
    colourBar(c, kMargin, y, 200, scale, "0 mm", text("%.3g mm", top));
    drawText(c, kMargin + 210, y - 1,
             text("gap between facing faces, up to %.3g mm (%.0f voxels)", top, static_cast<double>(r.knives.edges.ids.size())));
    int x = kMargin;
    swatch(c, x, y + 34, kNeutralPart, "no knife edge");
    projectionScaleBar(c, f, r.grid.part.grid);
    return finish(c);
}

// Draws mesh triangles instead of voxels, hence the frame as input and no Projection; the
// projection panel gets its own depth buffer, and the parting line is laid over it without a depth
// test.
Image draftMap(const Results& r, const MapFrame& f, int threads) {
    Canvas c = blankImage(f, std::string("Draft, pulled along ") + "xyz"[f.axis]);
    Image& img = c.img;
    const int axis = f.axis;
    const GridPlan& g = r.grid.part.grid;
    // The measures are compared on a sine scale: for a threshold of 1 degree the limit is about
    // 0.01745, and a measure of half that gets the middle colour.
    const double limit = std::sin(r.draft.thresholdDegrees * 3.14159265358979323846 / 180.0);
    // -1 stays for triangles not listed for this axis, which are drawn in the neutral colour.
    std::vector<float> measure(r.read.mesh.triangleCount(), -1.0f);
    for (std::size_t k = 0; k < r.draft.triangles[axis].size(); ++k)
        if (r.draft.triangles[axis][k] < measure.size()) measure[r.draft.triangles[axis][k]] = r.draft.measures[axis][k];
    auto scale = [](double t) {
        return Colour{static_cast<unsigned char>(std::lround(230 - 30 * t)),
                      static_cast<unsigned char>(std::lround(40 + 140 * t)), static_cast<unsigned char>(std::lround(40 + 40 * t))};
    };
    const int mw = f.cellsRight * f.scale, mh = f.cellsUp * f.scale;
    std::vector<double> depth(static_cast<std::size_t>(mw) * mh, -std::numeric_limits<double>::infinity());
    // Pixel (px, py) of the map looks at the plane point with these coordinates in mm.
    auto planeRight = [&](double px) { return g.origin[f.right] + (px + 0.5) / f.scale * g.voxelSize; };
    // mh minus the row turns the count round, since up grows against the image rows; the halves
    // aim at pixel centres.
    auto planeUp = [&](double py) { return g.origin[f.up] + (mh - py - 0.5) / f.scale * g.voxelSize; };
    for (int t = 0; t < r.read.mesh.triangleCount(); ++t) {
        const double* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &r.read.mesh.coords[3 * static_cast<std::size_t>(r.read.mesh.triangles[3 * t + k])];
        // Twice the signed area in the map's plane. Triangles seen edge-on have none and are
        // skipped; either winding is drawn, and depth settles which one shows.
        const double area = (v[1][f.right] - v[0][f.right]) * (v[2][f.up] - v[0][f.up]) -
                            (v[1][f.up] - v[0][f.up]) * (v[2][f.right] - v[0][f.right]);
        if (area == 0.0) continue;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (int k = 0; k < 3; ++k) {
            lo[0] = std::min(lo[0], v[k][f.right]), hi[0] = std::max(hi[0], v[k][f.right]);
            lo[1] = std::min(lo[1], v[k][f.up]), hi[1] = std::max(hi[1], v[k][f.up]);
        }
        const double toPixel = f.scale / g.voxelSize;
        const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - g.origin[f.right]) * toPixel)));
        const int x1 = std::min(mw - 1, static_cast<int>(std::ceil((hi[0] - g.origin[f.right]) * toPixel)));
        const int y0 = std::max(0, static_cast<int>(std::floor(mh - (hi[1] - g.origin[f.up]) * toPixel)));
        const int y1 = std::min(mh - 1, static_cast<int>(std::ceil(mh - (lo[1] - g.origin[f.up]) * toPixel)));
        const Colour c = measure[t] < 0.0f ? kNeutralPart : scale(measure[t] / limit);
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double pr = planeRight(px), pu = planeUp(py);
                const double l0 = ((v[1][f.right] - pr) * (v[2][f.up] - pu) - (v[1][f.up] - pu) * (v[2][f.right] - pr)) / area;
                const double l1 = ((v[2][f.right] - pr) * (v[0][f.up] - pu) - (v[2][f.up] - pu) * (v[0][f.right] - pr)) / area;
                const double l2 = 1.0 - l0 - l1;
                if (l0 < 0.0 || l1 < 0.0 || l2 < 0.0) continue;
                const double d = l0 * v[0][axis] + l1 * v[1][axis] + l2 * v[2][axis];
                double& z = depth[px + static_cast<std::size_t>(mw) * py];
                // Larger is nearer here, and at equal depth the later triangle replaces the
                // earlier one.
                if (d < z) continue;
                z = d;
                setPixel(img, f.left + px, f.top + py, c);
            }
    }
    // The parting line for the run's pull, seen along it: where the mould's halves meet.
    const bool parting = axis == r.fill.pullAxis && !r.partingLine.loops.empty();
    if (parting) {
        const double toPixel = f.scale / g.voxelSize;
        auto pixel = [&](int vertex, int k) {
            const double* v = &r.read.mesh.coords[3 * static_cast<std::size_t>(vertex)];
            return k == 0 ? (v[f.right] - g.origin[f.right]) * toPixel : mh - (v[f.up] - g.origin[f.up]) * toPixel;
        };
        for (const PartingLoop& loop : r.partingLine.loops) {
            const std::size_t n = loop.vertices.size();
            // A closed loop of 4 vertices has 4 segments, the last joining back to the first
            // through the modulo; an open one has 3.
            for (std::size_t i = 0; i + (loop.closed ? 0 : 1) < n; ++i) {
                const int a = loop.vertices[i], b = loop.vertices[(i + 1) % n];
                const double x0 = pixel(a, 0), y0 = pixel(a, 1), x1 = pixel(b, 0), y1 = pixel(b, 1);
                // One step per pixel along the longer direction leaves no gaps; at least one step
                // avoids 0 / 0 for a segment without length.
                const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
                for (int s = 0; s <= steps; ++s) {
                    const double t = static_cast<double>(s) / steps;
                    const int px = static_cast<int>(std::floor(x0 + (x1 - x0) * t)),
                              py = static_cast<int>(std::floor(y0 + (y1 - y0) * t));
                    for (int d = 0; d < 2; ++d)  // two pixels wide, to be seen
                        if (px + d >= 0 && py >= 0 && px + d < mw && py < mh)
                            setPixel(img, f.left + px + d, f.top + py, kPartingLine);
                }
            }
        }
    }
    std::array<PartView, 2> views;
    // Each slice fills its own elements of views and only reads the shared results; the canvas is
    // touched afterwards, one view after the other.
    parallelSlices(std::max(1, std::min(threads, 2)), 2, [&](long long k0, long long k1) {
        for (long long k = k0; k < k1; ++k)
            views[k] = meshView(r, kViewFrom[k], viewSide(f),
                                [&](int t) { return measure[t] < 0.0f ? kNeutralPart : scale(measure[t] / limit); });
    });
    for (int k = 0; k < 2; ++k) placeView(c, f, k, std::move(views[k]));
    const int y = img.height - kLegendBand + 8;
    colourBar(c, kMargin, y, 200, scale, "0\u00b0", text("%g\u00b0", r.draft.thresholdDegrees));
    drawText(c, kMargin + 210, y - 1,
             text("draft angle of faces under %g\u00b0 (%.2f %% of the surface)", r.draft.thresholdDegrees,
                  r.draft.percent[axis]));
    int x = kMargin;
    swatch(c, x, y + 34, kNeutralPart, text("draft of %g\u00b0 or more", r.draft.thresholdDegrees));
    if (parting)
        swatch(c, x, y + 34, kPartingLine,
               text("parting line: %.0f loop(s), %.1f mm", static_cast<double>(r.partingLine.loops.size()),
                    r.partingLine.length));
    projectionScaleBar(c, f, g);
    return finish(c);
}

}  // namespace

MapFrame mapFrame(const GridPlan& g, int axis) {
    MapFrame f;
    f.axis = axis;
    // Seen from +z: x right, y up; from +x: y right, z up; from +y: x right, z up.
    f.right = axis == 0 ? 1 : 0;
    f.up = axis == 2 ? 1 : 2;
    const int dims[3] = {g.gridX, g.gridY, g.gridZ};
    f.cellsRight = dims[f.right];
    f.cellsUp = dims[f.up];
    const int longest = std::max(f.cellsRight, f.cellsUp);
    // Rounds up to whole pixels per voxel: 100 cells give 355 / 100 = 3, a side of 300 pixels;
    // from 256 cells on it is 1. The longer side must have at least one cell, or this divides by
    // zero.
    f.scale = std::max(1, (kMinMapSide + longest - 1) / longest);
    f.left = kMargin;
    f.top = kTitleBand;
    return f;
}

// The steps depend on each other: the projection supplies the frame for the views, both hold voxel
// ids until gatherValues turns them into slots, and the voxel maps read slots. axis must be 0, 1
// or 2, as it indexes the letters.
std::vector<std::pair<std::string, Image>> renderMaps(const Results& r, int axis, int threads) {
    const std::string suffix = std::string("_") + "xyz"[axis] + ".png";
    Projection p = project(r, axis);
    parallelSlices(std::max(1, std::min(threads, 2)), 2, [&](long long k0, long long k1) {
        for (long long k = k0; k < k1; ++k) p.views[k] = voxelRaster(r, kViewFrom[k], viewSide(p.frame));
    });
    gatherValues(r, p);
    std::vector<std::pair<std::string, Image>> maps;
    maps.emplace_back("thickness" + suffix, thicknessMap(r, p));
    maps.emplace_back("fill" + suffix, fillMap(r, p));
    maps.emplace_back("undercuts" + suffix, undercutMap(r, p));
    maps.emplace_back("knife_edges" + suffix, knifeMap(r, p));
    maps.emplace_back("draft" + suffix, draftMap(r, p.frame, threads));
    maps.emplace_back("pressure" + suffix, pressureMap(r, p));
    return maps;
}

namespace {

// libpng is C code, so no exception may pass through it; running out of memory becomes a libpng
// error instead.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        failed = true;
    }
    // png_error jumps away and never returns, so it is called after the catch block has ended and
    // its exception has been released.
    if (failed) png_error(png, "no memory for the PNG");
}

void flushNothing(png_structp) {}

}  // namespace

std::string encodePng(const Image& image) {
    // On the heap: the longjmp of a failure leaves locals changed since setjmp undefined.
    const auto bytes = std::make_unique<std::string>();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    // Built before setjmp, so the jump back does not skip its construction and it is freed
    // normally.
    std::vector<png_bytep> rows(image.height);
    // Returns 0 at first; an error inside libpng comes back here with another value, and the
    // structs are freed before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("encoding a PNG failed");
    }
    png_set_write_fn(png, bytes.get(), appendBytes, flushNothing);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The maps are flat colours: unfiltered rows at a low level pack them to
    // about 1.4 times the default's size in a sixth of its time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 2);
    // The rows point into the image, which must stay unchanged until png_write_png is done; the
    // cast is needed because libpng takes non-const rows, though writing just reads them.
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.rgb.data() + 3 * static_cast<std::size_t>(y) * image.width);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(*bytes);
}

void writePng(const std::string& path, const Image& image) {
    std::string bytes;
    // Encoding comes before fopen, so a failure here creates no file; a standard exception becomes
    // an InputError naming path.
    try {
        bytes = encodePng(image);
    } catch (const std::exception&) {
        throw InputError(path + ": writing the PNG failed");
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw InputError(path + ": cannot create the file");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; its own
    // result counts too, as buffered data may fail to be written only then.
    if (std::fclose(file) != 0 || !written) throw InputError(path + ": writing the PNG failed");
}

}  // namespace velidor::host
