/*
 * Writes analysis results as VTK XML files: the voxel grid as image data, the mesh with its draft
 * measures as poly data, and the parting line as polylines. Each writer adds its arrays to a
 * collector, which compresses them at once and keeps XML headers and bytes apart. The headers then
 * go into the XML tree and the bytes into one appended section at the end. Because a header holds
 * its array's byte offset, headers may be sorted into different tags but the bytes must stay in
 * the order of adding. Sparse per-voxel arrays are generated block by block from id lists instead
 * of being built whole.
 */
#include "report/vtk_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/worker_threads.h"
#include "fill/fill_units.h"
#include "report/zlib_blocks.h"

namespace velidor::host {

namespace {

// Collects the arrays' headers first and their bytes after, as the appended
// format wants: every array is zlib-compressed in blocks behind a header of
// their sizes, which keeps the mostly empty per-voxel arrays small.
class AppendedArrays {
public:
    // Inputs: threads (0: all cores, at most 8), rowValues (values a grid row
    // holds, when the arrays are per voxel; 0 else).
    explicit AppendedArrays(int threads, std::size_t rowValues = 0)
        : threads_(threads > 0 ? threads : availableCores()), rowValues_(rowValues) {}

    // The type text must agree with T, since nothing here checks it: "Float32" for float, "Int64"
    // for std::int64_t. The data is compressed during the call, so the vector need not outlive it.
    template <typename T>
    void add(const char* name, const char* type, const std::vector<T>& data, int components = 1) {
        push(name, type, components,
             compressVtkBlocks(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T), threads_,
                               runDistances(sizeof(T))));
    }

    // An array of `count` values of T made block by block by make(first, count, out).
    template <typename T, typename Make>
    void addMade(const char* name, const char* type, std::size_t count, Make make) {
        push(name, type, 1,
             compressVtkBlocks(
                 count * sizeof(T), threads_,
                 [&](std::size_t begin, std::size_t length, unsigned char* out) {
                     // Byte positions become value positions: for 4-byte values, byte 8000 is
                     // value 2000. This needs blocks that begin and end on whole values.
                     make(begin / sizeof(T), length / sizeof(T), out);
                 },
                 runDistances(sizeof(T))));
    }

    const std::string& headers() const { return headers_; }

    // Offsets count from the byte after the underscore, so nothing may be written between it and
    // the first block, nor between blocks.
    void writeData(std::ostream& out) const {
        out << "  <AppendedData encoding=\"raw\">\n   _";
        for (const Block& block : blocks_) out.write(block.bytes.data(), static_cast<std::streamsize>(block.bytes.size()));
        out << "\n  </AppendedData>\n";
    }

private:
    // The header takes the offset before it grows by this array's size. If the first array packs
    // to 100 bytes, it gets offset 0 and the second gets 100.
    void push(const char* name, const char* type, int components, std::vector<char> bytes) {
        char header[256];
        std::snprintf(header, sizeof header,
                      "        <DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%d\" format=\"appended\" "
                      "offset=\"%llu\"/>\n",
                      type, name, components, static_cast<unsigned long long>(offset_));
        headers_ += header;
        Block block;
        block.bytes = std::move(bytes);
        offset_ += block.bytes.size();
        blocks_.push_back(std::move(block));
    }
    // A per-voxel array repeats along a row (outside the part, across a wall)
    // and from one row to the next.
    std::vector<unsigned> runDistances(std::size_t valueBytes) const {
        // Without rows there is no known repeat, so the compressor gets no distances to try.
        if (rowValues_ == 0) return {};
        std::vector<unsigned> distances = {static_cast<unsigned>(valueBytes)};
        // Deflate can refer back at most 32768 bytes, so a longer row distance is useless. A row
        // of 8192 floats just fits; one of 8193 leaves only the distance of a single value.
        if (rowValues_ * valueBytes <= 32768) distances.push_back(static_cast<unsigned>(rowValues_ * valueBytes));
        return distances;
    }
    int threads_;
    std::size_t rowValues_;
    struct Block {
        std::vector<char> bytes;
    };
    std::string headers_;
    std::vector<Block> blocks_;
    // Sum of the compressed sizes so far, which is where the next array begins.
    std::uint64_t offset_ = 0;
};

// Positions in a list of voxel ids, grouped by the chunk of voxels each id
// falls in (in list order within a chunk, so later entries still win): a
// block of a per-voxel array is made from its chunks' entries alone.
constexpr std::size_t kChunkVoxels = kVtkBlockBytes / 4;
struct ByChunk {
    std::vector<std::size_t> start;     // per chunk, its first entry in `at`; one more at the end
    std::vector<std::uint32_t> at;      // positions in the list
    // A counting sort by chunk; ids at or beyond n are dropped in both passes, which must agree.
    // Were a chunk 4 voxels, n 10 and the ids 9, 1, 2, `start` would have 10 / 4 + 2 = 4 entries
    // and end as 0, 2, 2, 3, with `at` holding 1, 2, 0.
    ByChunk(const std::vector<unsigned int>& ids, std::size_t n) : start(n / kChunkVoxels + 2, 0) {
        for (const unsigned int id : ids)
            if (id < n) ++start[id / kChunkVoxels + 1];
        // Counts were stored one place to the right, so the running sum turns each entry into its
        // chunk's first position and the last into the total.
        for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        at.resize(start.back());
        // Write cursors, one per chunk, kept apart so that `start` stays intact. Filling in list
        // order is what lets a later duplicate id win.
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (ids[k] < n) at[next[ids[k] / kChunkVoxels]++] = static_cast<std::uint32_t>(k);
    }
};

// A per-voxel array of T: `background` everywhere but at ids[k] (k from
// `chunks`, built on ids), which gets value(k) when keep(k).
template <typename T, typename Value, typename Keep>
void addScattered(AppendedArrays& arrays, const char* name, const char* type, std::size_t n, T background,
                  const std::vector<unsigned int>& ids, const ByChunk& chunks, Value value, Keep keep) {
    // Each block must cover whole chunks, because every entry of a visited chunk is written
    // relative to `first`. A block of 4-byte values is one chunk and a block of 1-byte values is
    // four. A T wider than 4 bytes would split a chunk between blocks and write outside `out`.
    arrays.addMade<T>(name, type, n, [&](std::size_t first, std::size_t count, unsigned char* out) {
        // `out` is raw bytes, so values go in through memcpy, which needs no alignment.
        for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * sizeof(T), &background, sizeof(T));
        // The end is rounded up so that a short last block still reaches its chunk: with chunks of
        // 4, first 8 and count 3 give c0 = 2 and c1 = 14 / 4 = 3.
        const std::size_t c0 = first / kChunkVoxels, c1 = (first + count + kChunkVoxels - 1) / kChunkVoxels;
        for (std::size_t c = c0; c < c1 && c + 1 < chunks.start.size(); ++c)
            for (std::size_t e = chunks.start[c]; e < chunks.start[c + 1]; ++e) {
                const std::uint32_t k = chunks.at[e];
                // Tested before value(k), so value may index a list that is shorter than ids.
                if (!keep(k)) continue;
                const T v = value(k);
                std::memcpy(out + (ids[k] - first) * sizeof(T), &v, sizeof(T));
            }
    });
}

// For a list used by one array only: builds its chunking on the spot and keeps every entry. Arrays
// sharing a list should build ByChunk once and use the form above.
template <typename T, typename Value>
void addScattered(AppendedArrays& arrays, const char* name, const char* type, std::size_t n, T background,
                  const std::vector<unsigned int>& ids, Value value) {
    addScattered<T>(arrays, name, type, n, background, ids, ByChunk(ids, n), value, [](std::uint32_t) { return true; });
}

}  // namespace

// Gives one code per voxel, negative for thin and positive for thick, with 0 for voxels in no
// class. A voxel listed in classes 1 and 0 first gets -1 and then -2; if class 4 lists it too, it
// ends at -3.
std::vector<signed char> thicknessClassPerVoxel(const Results& r) {
    std::vector<signed char> cls(r.grid.part.voxels.size(), 0);
    // Library order: far too thin, too thin, too thick, far too thick, extremely thin, extremely thick.
    const signed char codes[6] = {-2, -1, 1, 2, -3, 3};
    // Milder classes first so that the stronger ones overwrite them.
    const int order[6] = {1, 2, 0, 3, 4, 5};
    for (const int k : order) {
        // The results may hold fewer than six classes; the absent ones are skipped.
        if (k >= static_cast<int>(r.thickness.classes.size())) continue;
        for (const unsigned int id : r.thickness.classes[k].ids)
            if (id < cls.size()) cls[id] = codes[k];
    }
    return cls;
}

// Array values are cell data, one per voxel, so `voxels` and `thickness.values` must each hold
// voxelCount() entries like the generated arrays. `packed` may be empty; otherwise it gets a
// percentage between arrays, on the calling thread.
void writeImageData(std::ostream& out, const Results& r, int threads, const std::function<void(int)>& packed) {
    const GridPlan& g = r.grid.part.grid;
    const std::size_t n = g.voxelCount();
    AppendedArrays arrays(threads, static_cast<std::size_t>(g.gridX));
    // The arrays below, each packed where it is added: their count tells how far the file is.
    constexpr int kArrays = 14;
    int added = 0;
    const auto next = [&] {
        // The division is whole-numbered, so the first report is 100 / 14 = 7; the min keeps the
        // value at 100 or below.
        if (packed) packed(100 * std::min(++added, kArrays) / kArrays);
    };
    arrays.add("voxel", "UInt8", r.grid.part.voxels);
    next();
    arrays.add("thickness", "Float32", r.thickness.values);
    next();
    {
        // Milder classes first so that the stronger ones overwrite them (as thicknessClassPerVoxel).
        const signed char codes[6] = {-2, -1, 1, 2, -3, 3};
        const int order[6] = {1, 2, 0, 3, 4, 5};
        std::vector<unsigned int> ids;
        std::vector<signed char> code;
        for (const int k : order) {
            if (k >= static_cast<int>(r.thickness.classes.size())) continue;
            ids.insert(ids.end(), r.thickness.classes[k].ids.begin(), r.thickness.classes[k].ids.end());
            // Only the entries just appended get this class's code, which keeps `code` parallel to
            // `ids`. Three ids of class 1 give -1, -1, -1; two more of class 2 extend that by 1,
            // 1.
            code.resize(ids.size(), codes[k]);
        }
        // The overwriting relies on ByChunk keeping list order: a voxel listed twice takes the
        // code of its later, stronger entry.
        addScattered<std::int8_t>(arrays, "thicknessClass", "Int8", n, 0, ids,
                                  [&](std::uint32_t k) { return static_cast<std::int8_t>(code[k]); });
        next();
    }
    {
        // The fill's arrays, one chunking of its order for all.
        const std::vector<unsigned int>& order = r.fill.order;
        // Valid only for this list and this n. Every array below that passes it must have its
        // values indexed by position in the fill order, not by voxel id.
        const ByChunk byChunk(order, n);
        const auto all = [](std::uint32_t) { return true; };
        // The position in the order is itself the rank, counted from 0, and -1 marks voxels the
        // order does not hold.
        addScattered<std::int32_t>(arrays, "fillOrderRank", "Int32", n, -1, order, byChunk,
                                   [](std::uint32_t k) { return static_cast<std::int32_t>(k); }, all);
        next();
        // No length check here: `cost` needs an entry for every position of the order.
        addScattered<float>(arrays, "fillCost", "Float32", n, -1.0f, order, byChunk,
                            [&](std::uint32_t k) { return r.fill.cost[k]; }, all);
        next();
        // Positions beyond the end of `flowResistance` read as -1, the same as voxels outside the
        // order.
        addScattered<float>(arrays, "flowResistance", "Float32", n, -1.0f, order, byChunk,
                            [&](std::uint32_t k) { return k < r.fill.flowResistance.size() ? r.fill.flowResistance[k] : -1.0f; }, all);
        next();
        addScattered<float>(arrays, "fillTime", "Float32", n, -1.0f, order, byChunk,
                            [&](std::uint32_t k) {
                                return static_cast<float>(fillTimeSeconds(r.fill, k, r.grid.part.partVoxelCount));
        next();
                            }, all);
        // `scores` runs parallel to `weld.ids`, a list of its own, so this array gets its own
        // chunking.
        addScattered<float>(arrays, "weldScore", "Float32", n, 0.0f, r.weld.ids,
                            [&](std::uint32_t k) { return r.weld.scores[k]; });
        next();
        const char* undercutNames[3] = {"undercutX", "undercutY", "undercutZ"};
        for (int axis = 0; axis < 3; ++axis) {
            addScattered<std::uint8_t>(arrays, undercutNames[axis], "UInt8", n, 0, r.undercuts.voxels[axis].ids,
                                       [](std::uint32_t) { return std::uint8_t{1}; });
            next();
        }
        addScattered<float>(arrays, "knifeEdgeWidth", "Float32", n, 0.0f, r.knives.edges.ids,
                            [&](std::uint32_t k) { return r.knives.widths[k]; });
        next();
        // The pressure list may be shorter than the order, or empty; positions without a pressure
        // keep the background -1. The same limit serves the risk, so `risk` must be at least as
        // long as the part of `pressure` used.
        const std::size_t pressured = std::min(r.pressure.pressure.size(), order.size());
        const auto hasPressure = [pressured](std::uint32_t k) { return k < pressured; };
        addScattered<float>(arrays, "pressure", "Float32", n, -1.0f, order, byChunk,
                            [&](std::uint32_t k) { return r.pressure.pressure[k]; }, hasPressure);
        next();
        addScattered<std::int8_t>(arrays, "fillRisk", "Int8", n, -1, order, byChunk,
                                  [&](std::uint32_t k) { return static_cast<std::int8_t>(r.pressure.risk[k]); }, hasPressure);
        next();
    }

    // A turned grid stands in the file's frame through its direction matrix.
    const std::array<double, 3> origin = g.frame.toFile(g.origin);
    std::string direction;
    if (g.frame.turned) {
        const std::array<double, 9>& m = g.frame.rotation;
        char text[256];
        // The entries go out as 0, 3, 6, 1, 4, 7, 2, 5, 8, the transpose of their stored order. 17
        // significant digits bring a double back exactly, and nine numbers of at most 24
        // characters fit the buffer: 216 + 8 spaces + 13 for the attribute = 237.
        std::snprintf(text, sizeof text, " Direction=\"%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\"", m[0], m[3],
                      m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
        direction = text;
    }
    char head[768];
    // Extents count grid points, so "0 gridX" spans gridX cells, matching one value per voxel.
    std::snprintf(head, sizeof head,
                  "<?xml version=\"1.0\"?>\n"
                  "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\">\n"
                  "  <ImageData WholeExtent=\"0 %d 0 %d 0 %d\" Origin=\"%.17g %.17g %.17g\" Spacing=\"%.17g %.17g %.17g\"%s>\n"
                  "    <Piece Extent=\"0 %d 0 %d 0 %d\">\n"
                  "      <CellData Scalars=\"thickness\">\n",
                  g.gridX, g.gridY, g.gridZ, origin[0], origin[1], origin[2], g.voxelSize, g.voxelSize,
                  g.voxelSize, direction.c_str(), g.gridX, g.gridY, g.gridZ);
    out << head << arrays.headers()
        << "      </CellData>\n"
           "    </Piece>\n"
           "  </ImageData>\n";
    arrays.writeData(out);
    out << "</VTKFile>\n";
}

// Adds points, then connectivity and offsets, then the draft arrays, and cuts the growing header
// text after each group so that each lands in its own tag. The order of adding is therefore part
// of the logic.
void writePolyData(std::ostream& out, const Results& r, int threads) {
    const std::size_t triangles = r.read.mesh.triangles.size() / 3;
    const char* names[3] = {"draftX", "draftY", "draftZ"};
    // The three groups share one appended block; later groups' offsets are shifted by what precedes them.
    AppendedArrays all(threads);
    std::string pointHeaders, cellHeaders, draftHeaders;
    {
        // Works on a copy, because the results are const and their coordinates stay in the
        // analysis frame.
        std::vector<double> points = r.read.mesh.coords;
        if (r.read.frame.turned)
            for (std::size_t v = 0; v + 2 < points.size(); v += 3) {
                const std::array<double, 3> p = r.read.frame.toFile(&points[v]);
                std::copy(p.begin(), p.end(), points.begin() + static_cast<std::ptrdiff_t>(v));
            }
        all.add("Points", "Float64", std::move(points), 3);
        pointHeaders = all.headers();
        // Widened to 64 bits to match the declared Int64.
        std::vector<std::int64_t> connectivity(r.read.mesh.triangles.begin(), r.read.mesh.triangles.end());
        std::vector<std::int64_t> offsets(triangles);
        // VTK wants the end of each polygon in the connectivity, not its start: two triangles give
        // 3, 6.
        for (std::size_t t = 0; t < triangles; ++t) offsets[t] = static_cast<std::int64_t>(3 * (t + 1));
        all.add("connectivity", "Int64", std::move(connectivity));
        all.add("offsets", "Int64", std::move(offsets));
        // Header text only ever grows at the end, so what follows the earlier length is exactly
        // what was added since.
        cellHeaders = all.headers().substr(pointHeaders.size());
        for (int axis = 0; axis < 3; ++axis) {
            // Triangles without a draft measure on this axis keep -1; indices beyond the mesh are
            // ignored.
            std::vector<float> measure(triangles, -1.0f);
            for (std::size_t k = 0; k < r.draft.triangles[axis].size(); ++k)
                if (r.draft.triangles[axis][k] < triangles)
                    measure[r.draft.triangles[axis][k]] = r.draft.measures[axis][k];
            all.add(names[axis], "Float32", std::move(measure));
        }
        draftHeaders = all.headers().substr(pointHeaders.size() + cellHeaders.size());
    }
    out << "<?xml version=\"1.0\"?>\n"
           "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\">\n"
           "  <PolyData>\n"
        << "    <Piece NumberOfPoints=\"" << r.read.mesh.vertexCount() << "\" NumberOfVerts=\"0\" NumberOfLines=\"0\" "
        << "NumberOfStrips=\"0\" NumberOfPolys=\"" << triangles << "\">\n"
        << "      <Points>\n" << pointHeaders << "      </Points>\n"
        << "      <Polys>\n" << cellHeaders << "      </Polys>\n"
        << "      <CellData>\n" << draftHeaders << "      </CellData>\n"
        << "    </Piece>\n"
           "  </PolyData>\n";
    all.writeData(out);
    out << "</VTKFile>\n";
}

}  // namespace velidor::host

namespace velidor::host {

// Writes one polyline per loop, with the loop's length as its cell value. Points are copied per
// loop, so a mesh vertex used by two loops appears twice and each loop's points are consecutive.
void writePartingLineData(std::ostream& out, const Results& r, int threads) {
    std::vector<double> points;
    std::vector<std::int64_t> connectivity, offsets;
    std::vector<double> length;
    for (const PartingLoop& loop : r.partingLine.loops) {
        // Index of the loop's first point in the file, since loop vertices are mesh indices and
        // the file numbers its points afresh.
        const std::int64_t first = static_cast<std::int64_t>(points.size() / 3);
        for (const int v : loop.vertices) {
            const std::array<double, 3> p = r.read.frame.toFile(&r.read.mesh.coords[3 * static_cast<std::size_t>(v)]);
            points.insert(points.end(), p.begin(), p.end());
        }
        for (std::size_t k = 0; k < loop.vertices.size(); ++k) connectivity.push_back(first + static_cast<std::int64_t>(k));
        // A closed loop repeats its first point index rather than the point. Three vertices give
        // connectivity 0 1 2 0 and offset 4; an open loop of two vertices after it adds 3 4 and
        // offset 6.
        if (loop.closed && !loop.vertices.empty()) connectivity.push_back(first);
        // Pushed even for a loop without vertices, which repeats the previous offset, so offsets
        // and lengths stay one per loop.
        offsets.push_back(static_cast<std::int64_t>(connectivity.size()));
        length.push_back(loop.length);
    }
    const std::size_t pointCount = points.size() / 3, lineCount = offsets.size();
    AppendedArrays all(threads);
    all.add("Points", "Float64", std::move(points), 3);
    const std::string pointHeaders = all.headers();
    all.add("connectivity", "Int64", std::move(connectivity));
    all.add("offsets", "Int64", std::move(offsets));
    // Cut the same way as in writePolyData: the Lines tag gets connectivity and offsets, and the
    // length header is left for CellData.
    const std::string lineHeaders = all.headers().substr(pointHeaders.size());
    all.add("length", "Float64", std::move(length));
    const std::string cellHeaders = all.headers().substr(pointHeaders.size() + lineHeaders.size());
    out << "<?xml version=\"1.0\"?>\n"
           "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\">\n"
           "  <PolyData>\n"
        << "    <Piece NumberOfPoints=\"" << pointCount << "\" NumberOfVerts=\"0\" NumberOfLines=\"" << lineCount
        << "\" NumberOfStrips=\"0\" NumberOfPolys=\"0\">\n"
        << "      <Points>\n" << pointHeaders << "      </Points>\n"
        << "      <Lines>\n" << lineHeaders << "      </Lines>\n"
        << "      <CellData Scalars=\"length\">\n" << cellHeaders << "      </CellData>\n"
        << "    </Piece>\n"
           "  </PolyData>\n";
    all.writeData(out);
    out << "</VTKFile>\n";
}

}  // namespace velidor::host
