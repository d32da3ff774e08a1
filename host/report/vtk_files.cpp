#include "report/vtk_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    template <typename T>
    void add(const char* name, const char* type, std::vector<T> data, int components = 1) {
        char header[256];
        std::snprintf(header, sizeof header,
                      "        <DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%d\" format=\"appended\" "
                      "offset=\"%llu\"/>\n",
                      type, name, components, static_cast<unsigned long long>(offset_));
        headers_ += header;
        Block block;
        block.bytes = compressVtkBlocks(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T), threads());
        offset_ += block.bytes.size();
        blocks_.push_back(std::move(block));
    }

    const std::string& headers() const { return headers_; }

    void writeData(std::ostream& out) const {
        out << "  <AppendedData encoding=\"raw\">\n   _";
        for (const Block& block : blocks_) out.write(block.bytes.data(), static_cast<std::streamsize>(block.bytes.size()));
        out << "\n  </AppendedData>\n";
    }

private:
    static int threads() { return availableCores(); }
    struct Block {
        std::vector<char> bytes;
    };
    std::string headers_;
    std::vector<Block> blocks_;
    std::uint64_t offset_ = 0;
};

}  // namespace

std::vector<signed char> thicknessClassPerVoxel(const Results& r) {
    std::vector<signed char> cls(r.grid.part.voxels.size(), 0);
    // Library order: far too thin, too thin, too thick, far too thick, extremely thin, extremely thick.
    const signed char codes[6] = {-2, -1, 1, 2, -3, 3};
    // Milder classes first so that the stronger ones overwrite them.
    const int order[6] = {1, 2, 0, 3, 4, 5};
    for (const int k : order) {
        if (k >= static_cast<int>(r.thickness.classes.size())) continue;
        for (const unsigned int id : r.thickness.classes[k].ids)
            if (id < cls.size()) cls[id] = codes[k];
    }
    return cls;
}

void writeImageData(std::ostream& out, const Results& r) {
    const GridPlan& g = r.grid.part.grid;
    const std::size_t n = g.voxelCount();
    AppendedArrays arrays;
    arrays.add("voxel", "UInt8", r.grid.part.voxels);
    arrays.add("thickness", "Float32", r.thickness.values);
    arrays.add("thicknessClass", "Int8", thicknessClassPerVoxel(r));
    {
        std::vector<std::int32_t> rank(n, -1);
        std::vector<float> cost(n, -1.0f), resistance(n, -1.0f), time(n, -1.0f);
        for (std::size_t k = 0; k < r.fill.order.size(); ++k) {
            const unsigned int id = r.fill.order[k];
            if (id >= n) continue;
            rank[id] = static_cast<std::int32_t>(k);
            cost[id] = r.fill.cost[k];
            if (k < r.fill.flowResistance.size()) resistance[id] = r.fill.flowResistance[k];
            time[id] = static_cast<float>(fillTimeSeconds(r.fill, k, r.grid.part.partVoxelCount));
        }
        arrays.add("fillOrderRank", "Int32", std::move(rank));
        arrays.add("fillCost", "Float32", std::move(cost));
        arrays.add("flowResistance", "Float32", std::move(resistance));
        arrays.add("fillTime", "Float32", std::move(time));
    }
    {
        std::vector<float> weld(n, 0.0f);
        for (std::size_t k = 0; k < r.weld.ids.size(); ++k)
            if (r.weld.ids[k] < n) weld[r.weld.ids[k]] = r.weld.scores[k];
        arrays.add("weldScore", "Float32", std::move(weld));
    }
    const char* undercutNames[3] = {"undercutX", "undercutY", "undercutZ"};
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<unsigned char> flag(n, 0);
        for (const unsigned int id : r.undercuts.voxels[axis].ids)
            if (id < n) flag[id] = 1;
        arrays.add(undercutNames[axis], "UInt8", std::move(flag));
    }
    {
        std::vector<float> width(n, 0.0f);
        for (std::size_t k = 0; k < r.knives.edges.ids.size(); ++k)
            if (r.knives.edges.ids[k] < n) width[r.knives.edges.ids[k]] = r.knives.widths[k];
        arrays.add("knifeEdgeWidth", "Float32", std::move(width));
    }
    {
        std::vector<float> pressure(n, -1.0f);
        std::vector<std::int8_t> risk(n, -1);
        for (std::size_t k = 0; k < r.pressure.pressure.size() && k < r.fill.order.size(); ++k) {
            const unsigned int id = r.fill.order[k];
            if (id >= n) continue;
            pressure[id] = r.pressure.pressure[k];
            risk[id] = static_cast<std::int8_t>(r.pressure.risk[k]);
        }
        arrays.add("pressure", "Float32", std::move(pressure));
        arrays.add("fillRisk", "Int8", std::move(risk));
    }

    // A turned grid stands in the file's frame through its direction matrix.
    const std::array<double, 3> origin = g.frame.toFile(g.origin);
    std::string direction;
    if (g.frame.turned) {
        const std::array<double, 9>& m = g.frame.rotation;
        char text[256];
        std::snprintf(text, sizeof text, " Direction=\"%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\"", m[0], m[3],
                      m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
        direction = text;
    }
    char head[768];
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

void writePolyData(std::ostream& out, const Results& r) {
    const std::size_t triangles = r.read.mesh.triangles.size() / 3;
    const char* names[3] = {"draftX", "draftY", "draftZ"};
    // The three groups share one appended block; later groups' offsets are shifted by what precedes them.
    AppendedArrays all;
    std::string pointHeaders, cellHeaders, draftHeaders;
    {
        std::vector<double> points = r.read.mesh.coords;
        if (r.read.frame.turned)
            for (std::size_t v = 0; v + 2 < points.size(); v += 3) {
                const std::array<double, 3> p = r.read.frame.toFile(&points[v]);
                std::copy(p.begin(), p.end(), points.begin() + static_cast<std::ptrdiff_t>(v));
            }
        all.add("Points", "Float64", std::move(points), 3);
        pointHeaders = all.headers();
        std::vector<std::int64_t> connectivity(r.read.mesh.triangles.begin(), r.read.mesh.triangles.end());
        std::vector<std::int64_t> offsets(triangles);
        for (std::size_t t = 0; t < triangles; ++t) offsets[t] = static_cast<std::int64_t>(3 * (t + 1));
        all.add("connectivity", "Int64", std::move(connectivity));
        all.add("offsets", "Int64", std::move(offsets));
        cellHeaders = all.headers().substr(pointHeaders.size());
        for (int axis = 0; axis < 3; ++axis) {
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

void writePartingLineData(std::ostream& out, const Results& r) {
    std::vector<double> points;
    std::vector<std::int64_t> connectivity, offsets;
    std::vector<double> length;
    for (const PartingLoop& loop : r.partingLine.loops) {
        const std::int64_t first = static_cast<std::int64_t>(points.size() / 3);
        for (const int v : loop.vertices) {
            const std::array<double, 3> p = r.read.frame.toFile(&r.read.mesh.coords[3 * static_cast<std::size_t>(v)]);
            points.insert(points.end(), p.begin(), p.end());
        }
        for (std::size_t k = 0; k < loop.vertices.size(); ++k) connectivity.push_back(first + static_cast<std::int64_t>(k));
        if (loop.closed && !loop.vertices.empty()) connectivity.push_back(first);
        offsets.push_back(static_cast<std::int64_t>(connectivity.size()));
        length.push_back(loop.length);
    }
    const std::size_t pointCount = points.size() / 3, lineCount = offsets.size();
    AppendedArrays all;
    all.add("Points", "Float64", std::move(points), 3);
    const std::string pointHeaders = all.headers();
    all.add("connectivity", "Int64", std::move(connectivity));
    all.add("offsets", "Int64", std::move(offsets));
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
