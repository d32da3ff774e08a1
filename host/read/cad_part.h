// What reading a STEP or IGES file yields beside its triangles: the file's
// unit, the tessellation's settings and each solid's exact volume.
#ifndef VELIDOR_HOST_CAD_PART_H
#define VELIDOR_HOST_CAD_PART_H

#include <functional>
#include <string>
#include <vector>

namespace velidor::host {

// How to tessellate a CAD part; set by the run, read in the reading process.
struct CadRequest {
    // Inputs: the bounding box (mm) of the solids to be analysed. Output: the
    // linear deflection, mm. The run knows the grid the box will get; the
    // reader only knows the box.
    std::function<double(const double lo[3], const double hi[3])> linearDeflection;
    int body = 0;              // 0 every solid, N the N-th (from 1), kLargestBody the largest
    double unitScale = 1.0;    // --unit's factor to mm, for a file that names no unit
    bool unitGiven = false;    // --unit or --inch was given
    std::string unit = "mm";   // --unit's name
};

constexpr int kLargestBody = -1;
// Fixed, so a curved wall is never faceted coarser than this however large its radius.
constexpr double kAngularDeflectionDegrees = 20.0;

struct CadSolid {
    double exactVolume = 0.0;   // from the B-rep, mm^3
    double meshVolume = 0.0;    // of its tessellation, mm^3
    int triangles = 0;
    bool sewn = false;          // its faces were sewn before it closed
    bool analysed = true;       // false when --body picked another solid
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // exact bounding box, mm
};

struct CadPart {
    std::string format;              // "STEP" or "IGES"
    std::string fileUnit;            // as the file names it ("MILLIMETRE", "INCH"); empty: it names none
    std::string unit = "mm";         // the unit the part was read in: the file's, else --unit's
    double unitScale = 1.0;          // that unit in mm
    double linearDeflection = 0.0;   // mm
    double angularDeflectionDegrees = kAngularDeflectionDegrees;
    int body = 0;                    // the solid analysed (from 1); 0 all of them
    std::vector<CadSolid> solids;    // every solid of the file, in file order
    int openShells = 0;              // shells and faces that close no volume, left out
    int looseFaces = 0;
    std::vector<std::string> warnings;
};

// The record as text, to cross from the reading process to its parent, and back.
std::string cadPartText(const CadPart& part);
// Throws std::runtime_error for text that is not such a record.
CadPart cadPartFromText(const std::string& text);

}  // namespace velidor::host

#endif
