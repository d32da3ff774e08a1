/*
 * Puts the figures of a CAD part's solids into the text report and into the JSON report. Both
 * writers return at once for a mesh file; otherwise they walk the solids in stored order and set
 * each exact volume beside the volumes of its mesh and its voxels. The voxel figure rests on
 * solidOfBody, which assigns a filled body to a solid by comparing boxes, and on solidVoxels,
 * which adds up the bodies of one solid. Solids are numbered from 1, so that 0 can mean that no
 * solid holds the body.
 */
#include "report/cad_report.h"

#include <cstdio>
#include <string>

namespace velidor::host {

namespace {

// The attribute has the compiler check the pattern alone, since the arguments are no variadic
// list. Every conversion in a pattern must therefore take a double: counts are printed with %.0f,
// not %d.
std::string text(const char* pattern, double a, double b = 0, double c = 0, double d = 0)
    __attribute__((format(printf, 1, 0)));
std::string text(const char* pattern, double a, double b, double c, double d) {
    char out[256];
    std::snprintf(out, sizeof out, pattern, a, b, c, d);
    return out;
}

// Voxels of the bodies that lie in a solid's box.
long long solidVoxels(const Results& r, int solid) {
    long long voxels = 0;
    for (const Body& b : r.fill.bodies)
        if (solidOfBody(r, b) == solid) voxels += b.voxels;
    return voxels;
}

int triangleTotal(const CadPart& cad) {
    int total = 0;
    for (const CadSolid& s : cad.solids) total += s.analysed ? s.triangles : 0;
    return total;
}

}  // namespace

// The first solid that fits wins, so a body lying in two overlapping boxes counts once, for the
// lower number. Solids that were not analysed are passed over but keep their place in the
// numbering.
int solidOfBody(const Results& r, const Body& b) {
    if (!r.read.isCad || b.extent.empty) return 0;
    // A box made of voxels can stand out from the exact surface, so one voxel edge is allowed on
    // each side: at 0.5 mm, a solid from 0 to 10 takes a body from -0.5 to 10.5.
    const double slack = r.grid.part.grid.voxelSize;
    for (std::size_t k = 0; k < r.read.cad.solids.size(); ++k) {
        const CadSolid& s = r.read.cad.solids[k];
        if (!s.analysed) continue;
        bool inside = true;
        if (r.grid.part.grid.frame.turned) {
            // A turned body's box grows when turned back: its centre must lie in the solid's box.
            const Extent e = fileExtent(r.grid.part.grid, b.extent);
            for (int a = 0; a < 3; ++a) {
                // A grown box from -2 to 12 has its centre at 5, which passes for a solid from 0
                // to 10 although both ends lie outside it.
                const double centre = 0.5 * (e.lo[a] + e.hi[a]);
                inside = inside && centre >= s.lo[a] - slack && centre <= s.hi[a] + slack;
            }
        } else {
            for (int a = 0; a < 3; ++a)
                inside = inside && b.extent.lo[a] >= s.lo[a] - slack && b.extent.hi[a] <= s.hi[a] + slack;
        }
        if (inside) return static_cast<int>(k) + 1;
    }
    return 0;
}

void printCadSummary(std::ostream& out, const Results& r) {
    if (!r.read.isCad) return;
    const CadPart& c = r.read.cad;
    out << "  " << c.format << ", unit " << c.unit
        << (c.fileUnit.empty() ? std::string(" (the file names none)") : " (" + c.fileUnit + ", from the file)")
        << text(", tessellated within %g mm and %g degrees: %.0f triangles\n", c.linearDeflection,
                c.angularDeflectionDegrees, triangleTotal(c));
    // Volume of one voxel in mm^3: an edge of 0.5 mm gives 0.125, so 8000 voxels make 1000 mm^3.
    const double voxel3 = r.grid.part.grid.voxelSize * r.grid.part.grid.voxelSize * r.grid.part.grid.voxelSize;
    for (std::size_t k = 0; k < c.solids.size(); ++k) {
        const CadSolid& s = c.solids[k];
        out << "  solid " << k + 1 << " of " << c.solids.size() << ": exact volume "
            << text("%.6g mm^3", s.exactVolume);
        if (s.analysed)
            out << text(", tessellated %.6g mm^3 (%.0f triangles), voxels %.6g mm^3", s.meshVolume, s.triangles,
                        static_cast<double>(solidVoxels(r, static_cast<int>(k) + 1)) * voxel3)
                << (s.sewn ? ", faces sewn" : "");
        else
            out << ", not analysed (--body " << c.body << ")";
        out << "\n";
    }
}

void writeCadJson(JsonWriter& json, const Results& r) {
    if (!r.read.isCad) return;
    const CadPart& c = r.read.cad;
    const double voxel3 = r.grid.part.grid.voxelSize * r.grid.part.grid.voxelSize * r.grid.part.grid.voxelSize;
    json.beginObject("cad");
    json.value("format", c.format);
    json.value("fileUnit", c.fileUnit);
    json.value("unitFromFile", !c.fileUnit.empty());
    json.value("linearDeflection", c.linearDeflection);
    json.value("angularDeflectionDegrees", c.angularDeflectionDegrees);
    json.value("triangles", triangleTotal(c));
    json.value("body", c.body);
    json.value("openShellsLeftOut", c.openShells);
    json.value("looseFacesLeftOut", c.looseFaces);
    // Sums the analysed solids only, as triangleTotal does, so the two totals speak of the same
    // solids.
    double exact = 0.0;
    for (const CadSolid& s : c.solids) exact += s.analysed ? s.exactVolume : 0.0;
    json.value("exactVolume", exact);
    json.beginArray("solids");
    for (std::size_t k = 0; k < c.solids.size(); ++k) {
        const CadSolid& s = c.solids[k];
        json.beginObject();
        json.value("index", static_cast<int>(k) + 1);
        json.value("analysed", s.analysed);
        json.value("exactVolume", s.exactVolume);
        json.value("meshVolume", s.meshVolume);
        // This is 0 for a solid that was not analysed, because solidOfBody gives no body to it.
        json.value("voxelVolume", static_cast<double>(solidVoxels(r, static_cast<int>(k) + 1)) * voxel3);
        json.value("triangles", s.triangles);
        json.value("sewn", s.sewn);
        json.point("min", s.lo);
        json.point("max", s.hi);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace velidor::host
