// Public interface of the Velidor interactive moulding solver.
//
// A host hands the library a plastic part as a triangle mesh and a voxel grid
// (one byte per voxel, id = x + gridX * y + gridX * gridY * z) and gets back
// moulding inspections, a fill solver and weld lines. Everything enters and
// leaves through the 48 functions below; the library keeps no state outside the
// three handle types, starts no thread and reads or writes no file.
//
// Result lists of an inspector are read in three shapes:
//   Count  int  F(handle[, axis])               number of entries
//   Fill   void F(handle[, axis], T* out)       caller-sized array, list order;
//          voxel lists write x, y, z per entry (3 * Count values)
//   Copy   std::vector<unsigned int> F(handle[, axis])   the raw voxel ids
//
// Handles that are null make every call harmless: Counts return 0, Fills write
// nothing, Copies return an empty vector, bool getters return false. An axis
// outside 0..2 behaves like a null handle, and so does a null output array.
//
// Exceptions: std::bad_alloc reaches the host from InitMouldingInspectors, the
// four inspections and the Copy getters (the handle stays valid); BuildStrip
// passes std::bad_alloc on and returns null for anything else; CreateWeldLines
// returns null for any failure; SetStripMaterial swallows everything. All other
// functions raise nothing.
#ifndef VELIDOR_INTERACTIVE_SOLVER_H
#define VELIDOR_INTERACTIVE_SOLVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VelidorInteractiveSolverVersion.h"

#if defined(_WIN32)
#  if defined(VELIDOR_BUILDING_LIBRARY)
#    define VELIDOR_API __declspec(dllexport)
#  else
#    define VELIDOR_API __declspec(dllimport)
#  endif
#else
#  define VELIDOR_API __attribute__((visibility("default")))
#endif

// The host's material record: 24 consecutive eight-byte slots. Temperatures in
// kelvin. The library reads it during BuildStrip / SetStripMaterial only.
struct Material {
    const char* name;               // slot 0: not used by any computation
    double mouldTemperature;        // slot 1
    double reserved2;
    double reserved3;
    double meltTemperature;         // slot 4
    double reserved5;
    double reserved6;
    std::uint64_t reserved7;        // slot 7: any eight bytes, never read
    double freezeSearchFloor;       // slot 8: lower bracket of the freeze-off search
    double reserved9;
    double reserved10;
    double reserved11;
    double density;                 // slot 12
    double reserved13;
    double conductivity;            // slot 14
    double reserved15;
    double specificHeat;            // slot 16
    double crossN;                  // slots 17..23: Cross-WLF coefficients
    double crossTauStar;
    double crossD1;
    double crossD2;
    double crossD3;                 // kept, unused: the law has no pressure term
    double crossA1;
    double crossA2;
};

static_assert(sizeof(Material) == 192, "Material is 24 eight-byte slots");
static_assert(offsetof(Material, name) == 0 * 8, "Material slot 0");
static_assert(offsetof(Material, mouldTemperature) == 1 * 8, "Material slot 1");
static_assert(offsetof(Material, meltTemperature) == 4 * 8, "Material slot 4");
static_assert(offsetof(Material, reserved7) == 7 * 8, "Material slot 7");
static_assert(offsetof(Material, freezeSearchFloor) == 8 * 8, "Material slot 8");
static_assert(offsetof(Material, density) == 12 * 8, "Material slot 12");
static_assert(offsetof(Material, conductivity) == 14 * 8, "Material slot 14");
static_assert(offsetof(Material, specificHeat) == 16 * 8, "Material slot 16");
static_assert(offsetof(Material, crossN) == 17 * 8, "Material slot 17");
static_assert(offsetof(Material, crossTauStar) == 18 * 8, "Material slot 18");
static_assert(offsetof(Material, crossD1) == 19 * 8, "Material slot 19");
static_assert(offsetof(Material, crossD2) == 20 * 8, "Material slot 20");
static_assert(offsetof(Material, crossD3) == 21 * 8, "Material slot 21");
static_assert(offsetof(Material, crossA1) == 22 * 8, "Material slot 22");
static_assert(offsetof(Material, crossA2) == 23 * 8, "Material slot 23");

// Opaque handles: created and released only through the functions below.
class MeshToStrip;
class VoxelMeshStrip;
class VoxelMeshWeldLines;

namespace VelidorInteractiveSolver {

class MouldingInspectors;

// ---------------------------------------------------------------------------
// Inspector lifecycle
// ---------------------------------------------------------------------------

/// Creates an inspector holding copies of the grid and the mesh, with a unit
/// normal and an area value (twice the area) per triangle.
/// gridSize: gridX, gridY, gridZ. voxels: gridX*gridY*gridZ bytes in id order.
/// gridOrigin: the grid's minimum corner. triangleVertexIds: 3 per triangle.
/// vertexCoords: x, y, z per vertex.
/// Returns null (nothing leaked) when gridSize or gridOrigin is null, a size or
/// count is negative, the grid or 3 * a count does not fit a signed 32-bit int,
/// voxels.size() differs from the grid, a mesh array is null while its count is
/// not 0, or a vertex index lies outside 0..vertexCount-1.
/// Throws std::bad_alloc when memory runs out, after freeing what it built.
VELIDOR_API MouldingInspectors* InitMouldingInspectors(int* const gridSize, std::vector<unsigned char>& voxels,
                                                       double* const gridOrigin, double voxelSize,
                                                       int triangleCount, int vertexCount,
                                                       int* triangleVertexIds, double* vertexCoords);

/// Destroys the inspector and everything it holds. Null does nothing.
VELIDOR_API void ReleaseMouldingInspectors(MouldingInspectors* inspectors);

// ---------------------------------------------------------------------------
// Inspections: each stores its lists in the handle.
// ---------------------------------------------------------------------------

/// Sorts the examined part voxels (not in the first or last z layer; byte above
/// 240, or exactly 240 unless skipCode240) into the wall-thickness classes by
/// their thickness value. Appends to the seven lists: results of earlier runs
/// stay in front. A null thickness array does nothing.
VELIDOR_API void InspectThickness(MouldingInspectors* inspectors, float* thickness, float farTooThinLimit,
                                  float tooThinLimit, float farTooThickLimit, float tooThickLimit,
                                  float extremeThinLimit, float extremeThickLimit, float nominalThickness,
                                  float variationTolerance, bool skipCode240);

/// Lists, for each pull axis, the triangles whose draft is below the threshold
/// (degrees), with their draft measure and their share of the surface area.
/// A triangle is listed when |its normal's component along the axis| is below
/// sin(thresholdDegrees * 3.1415926 / 180 * 0.99), so a face drafted at exactly
/// the threshold is not; the limit is not clamped above 90 degrees. A mesh with
/// no area gives NaN percentages. Replaces the previous run's results.
VELIDOR_API void InspectDraftAngle(MouldingInspectors* inspectors, double thresholdDegrees);

/// Lists, for each pull axis, the voxels that form undercuts, and the share of
/// rows that leave the part more than once. Replaces the previous results.
/// Material (bytes 240 and more) beyond a row's first exit is a candidate; a
/// candidate of 248 or more touching empty space sideways with no candidate
/// beside it is dropped with the rest of its run. Lists follow the rows: along
/// x in id order, along y layer by layer with x outer, along z column by column
/// (y outer, then x). Rows in the layer 0 of a cross coordinate are not scanned,
/// nor the layer y = 0 (axis 1) or z = 0 (axis 2); neighbours beyond the grid
/// count as empty.
VELIDOR_API void InspectUndercuts(MouldingInspectors* inspectors);

/// Lists the knife-edge voxels, where the empty space in front of a face closes
/// within `threshold` (model units), each once with its gap width. Points spread
/// over every triangle march along its normal in steps below one voxel edge;
/// bytes 0 and 1 count as gap, 240 (and 251 once a gap was passed) ends the
/// march, and the voxel of the starting point is listed when the gap found is
/// no wider than 1.01 * threshold. Replaces the previous results once every
/// triangle has been probed; a voxelSize not above 0, or a threshold whose
/// step count (threshold / voxelSize + 1) does not fit an int, leaves the
/// lists empty. Throws std::bad_alloc, keeping the previous results (or, if
/// memory runs out while they are replaced, leaving both lists empty).
VELIDOR_API void InspectKnifeEdges(MouldingInspectors* inspectors, double threshold);

// ---------------------------------------------------------------------------
// Wall-thickness results
// ---------------------------------------------------------------------------

/// Number of voxels in the list.
VELIDOR_API int GetTooThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetTooThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetFarTooThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetFarTooThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetExtermeThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetExtremeThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetLargeWallVariationVoxelsCount(MouldingInspectors* inspectors);

/// Writes x, y, z of every voxel of the list to xyz (3 * Count values).
VELIDOR_API void GetTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetFarTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetFarTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetExtermeThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetExtremeThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetLargeWallVariationVoxels(MouldingInspectors* inspectors, unsigned int* xyz);

/// A copy of the list's voxel ids, in list order. Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetTooThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetTooThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetFarTooThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetFarTooThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetExtermeThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetExtremeThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetLargeWallVariationVoxelsIDs(MouldingInspectors* inspectors);

// ---------------------------------------------------------------------------
// Undercut results, per pull axis (0 = x, 1 = y, 2 = z)
// ---------------------------------------------------------------------------

/// Number of undercut voxels for the axis.
VELIDOR_API int GetUndercutsCount(MouldingInspectors* inspectors, int axis);
/// Writes x, y, z of every undercut voxel for the axis (3 * Count values).
VELIDOR_API void GetUndercuts(MouldingInspectors* inspectors, int axis, unsigned int* xyz);
/// A copy of the undercut voxel ids for the axis. Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetUndercutVoxelIDs(MouldingInspectors* inspectors, int axis);
/// Writes the three undercut percentages (axes 0, 1, 2) to percentages[0..2].
VELIDOR_API void GetUndercutPrecentage(MouldingInspectors* inspectors, double* percentages);

// ---------------------------------------------------------------------------
// Knife-edge results
// ---------------------------------------------------------------------------

/// Number of knife-edge voxels.
VELIDOR_API int GetKnifeEdgesCount(MouldingInspectors* inspectors);
/// Writes x, y, z of every knife-edge voxel (3 * Count values).
VELIDOR_API void GetKnifeEdges(MouldingInspectors* inspectors, unsigned int* xyz);
/// A copy of the knife-edge voxel ids. Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetKnifeEdgeIDs(MouldingInspectors* inspectors);
/// Writes the gap width of every knife-edge voxel as a float (Count values).
VELIDOR_API void GetKnifeEdgeValues(MouldingInspectors* inspectors, float* values);

// ---------------------------------------------------------------------------
// Draft-angle results, per pull axis (0 = x, 1 = y, 2 = z)
// ---------------------------------------------------------------------------

/// Number of low-draft triangles for the axis.
VELIDOR_API int GetLowDraftAngleCount(MouldingInspectors* inspectors, int axis);
/// Writes the low-draft triangle indices for the axis (Count values).
VELIDOR_API void GetLowDraftAngleTriIds(MouldingInspectors* inspectors, int axis, unsigned int* ids);
/// Writes the draft measure (|normal component|, the sine of the draft angle)
/// of each low-draft triangle for the axis, as floats (Count values).
VELIDOR_API void GetLowDraftAngleAngles(MouldingInspectors* inspectors, int axis, float* values);
/// Percentage of the surface area covered by the low-draft triangles of the axis.
VELIDOR_API double GetLowDraftAnglePrecentage(MouldingInspectors* inspectors, int axis);

// ---------------------------------------------------------------------------
// Fill solver
// A melt front runs from the gate voxels over the part voxels (bytes 240..255)
// in order of fill cost; the flow path is unrolled into strip segments. When no
// gate names a part voxel, the front starts on a line along projectionAxis
// through the middle of the grid. BuildStrip and SetStripMaterial print
// "Freez off temperature: <deg C>" on standard output, once per material load.
// BuildStrip returns null, printing nothing, for a null voxels, thickness or
// material, a projectionAxis outside 0..2, a negative grid size or
// partVoxelCount, or a grid whose voxel count does not fit an int. Ids outside
// the grid count as outside the part, so a part may touch the grid faces.
// ---------------------------------------------------------------------------

/// Creates a strip over the host's grid, thickness and material, runs the whole
/// fill from the gates ((x, y, z) triplets, gateValueCount values), sets
/// segmentCount and returns the handle. The arrays are read only during the call.
VELIDOR_API VoxelMeshStrip* BuildStrip(unsigned char* voxels, double referenceThickness, double voxelSize,
                                       int gridX, int gridY, int gridZ, float* thickness, int partVoxelCount,
                                       Material* material, double injectionTime, int projectionAxis,
                                       int& segmentCount, unsigned int* const gates, int gateValueCount);

/// Stores a new injection time; the built strip is not recomputed.
VELIDOR_API void SetStripInjTime(VoxelMeshStrip* strip, double injectionTime);

/// Loads a new material (prints the freeze-off line); nothing is recomputed.
/// A null strip or material does nothing.
VELIDOR_API void SetStripMaterial(VoxelMeshStrip* strip, Material* material);

/// Writes five values per segment (segmentCount entries each), then the fill
/// order and the fill cost of each voxel in it (partVoxelCount entries each;
/// positions the fill did not reach hold voxel 0). Null arrays are skipped.
/// Returns false, writing nothing, when the strip is null or has no segment.
VELIDOR_API bool GetStrip(VoxelMeshStrip* strip, double* segmentThickness, double* segmentLength,
                          double* segmentWidth, double* segmentArea, double* segmentCost,
                          unsigned int* fillOrder, float* fillCost);

/// Writes the flow resistance of each voxel of the fill order (partVoxelCount
/// values; nothing for a null array). False only for a null strip.
VELIDOR_API bool GetDebugVoxelResults(VoxelMeshStrip* strip, float* voxelResistance);

/// Destroys the strip. Null does nothing.
VELIDOR_API void ReleseStrip(VoxelMeshStrip* strip);

// ---------------------------------------------------------------------------
// Weld lines
// ---------------------------------------------------------------------------

/// Finds the examined voxels whose fill value exceeds that of most of their part
/// neighbours; sets weldCount and returns the handle, or null on any failure
/// (weldCount untouched). The arrays are read only during the call.
/// fillValues[valueIndex[v]] is voxel v's value (with the fill order as
/// examinedIds and its costs as fillValues, valueIndex is the order's inverse).
/// A voxel above 240 with at least 16 part neighbours (240 and more) among its
/// 26 (addressed as id + offset; ids outside the grid count as outside) is
/// listed, with its score, when more than 11/16 of its part neighbours and of
/// its neighbours above 240 have a strictly lower value. The list follows
/// examinedIds (a repeated id is listed again); ids outside the grid are
/// skipped. Returns null when examinedCount > 0 and an array is null, or when
/// the grid sizes are negative or their product does not fit an int.
VELIDOR_API VoxelMeshWeldLines* CreateWeldLines(unsigned char* voxels, int gridX, int gridY, int gridZ,
                                                int examinedCount, unsigned int* examinedIds,
                                                float* fillValues, unsigned int* valueIndex,
                                                unsigned int& weldCount);

/// Writes the id and score of each weld-line voxel (weldCount entries each).
/// Returns false, writing nothing, when there is none.
VELIDOR_API bool GetVoxelsOnWeldLines(VoxelMeshWeldLines* weldLines, unsigned int* ids, float* values);

/// Destroys the weld-line handle. Null does nothing.
VELIDOR_API void ReleseWeldLines(VoxelMeshWeldLines* weldLines);

}  // namespace VelidorInteractiveSolver

#endif  // VELIDOR_INTERACTIVE_SOLVER_H
