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

// Conventions of the blocks below: "n x T" is an array of n values of type T,
// read (Inputs) or written (Outputs) in id or list order; voxelCount is
// gridX * gridY * gridZ; lengths are in the host's model unit unless a block
// says voxel edges (multiples of voxelSize).

// ---------------------------------------------------------------------------
// Inspector lifecycle
// ---------------------------------------------------------------------------

/// Creates an inspector holding copies of the grid and the mesh, with a unit
/// normal and an area value (twice the area) per triangle.
/// Inputs:
///   gridSize           3 x int: gridX, gridY, gridZ (voxels along x, y, z)
///   voxels             voxelCount bytes in id order (240..255 part material)
///   gridOrigin         3 x double: model coordinates of the grid's minimum corner
///   voxelSize          edge length of a (cubic) voxel, model units
///   triangleVertexIds  3 * triangleCount x int: corner vertex indices, 0..vertexCount-1
///   vertexCoords       3 * vertexCount x double: x, y, z per vertex, model units
/// Returns the handle, or null (nothing leaked) when gridSize or gridOrigin is
/// null, a size or count is negative, the grid or 3 * a count does not fit a
/// signed 32-bit int, voxels.size() differs from the grid, a mesh array is null
/// while its count is not 0, or a vertex index is out of range.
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

/// Sorts the examined voxels (not in the first or last z layer; byte above 240,
/// or exactly 240 unless skipCode240) into the wall-thickness classes. Appends
/// to the seven lists: results of earlier runs stay in front.
/// Inputs:
///   thickness          voxelCount x float by voxel id, any unit shared with the
///                      limits (only examined entries are read); null does nothing
///   farTooThinLimit .. extremeThickLimit, nominalThickness   floats, that unit
///   variationTolerance ratio: 0.25 accepts 75 % to 125 % of nominalThickness
/// Classes, for a value v: farTooThin (v < farTooThinLimit), else tooThin
/// (v < tooThinLimit), else farTooThick (v > farTooThickLimit), else tooThick
/// (v > tooThickLimit): one at most; independently extremeThin (v <
/// extremeThinLimit), else extremeThick (v > extremeThickLimit); and
/// independently largeWallVariation (v outside the tolerance band).
VELIDOR_API void InspectThickness(MouldingInspectors* inspectors, float* thickness, float farTooThinLimit,
                                  float tooThinLimit, float farTooThickLimit, float tooThickLimit,
                                  float extremeThinLimit, float extremeThickLimit, float nominalThickness,
                                  float variationTolerance, bool skipCode240);

/// Lists, for each pull axis, the triangles whose draft is below the threshold,
/// with their draft measure and their share of the surface area. Replaces the
/// previous run's results.
/// Inputs:
///   thresholdDegrees   draft angle in degrees; a triangle is listed when |its
///                      normal's component along the axis| is below
///                      sin(thresholdDegrees * 3.1415926 / 180 * 0.99), not clamped
/// A mesh with no area gives NaN percentages.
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
/// within the threshold, each once with its gap width. Points spread over every
/// triangle march along its normal in steps below one voxel edge; bytes 0 and 1
/// count as gap, 240 (and 251 once a gap was passed) ends the march, and the
/// voxel of the starting point is listed when the gap found is no wider than
/// 1.01 * threshold.
/// Inputs:
///   threshold          largest gap width listed, model units
/// Replaces the previous results once every triangle has been probed; a
/// voxelSize not above 0, or a step count (threshold / voxelSize + 1) that does
/// not fit an int, leaves the lists empty. Throws std::bad_alloc, keeping the
/// previous results (or, if memory runs out while they are replaced, leaving
/// both lists empty).
VELIDOR_API void InspectKnifeEdges(MouldingInspectors* inspectors, double threshold);

// ---------------------------------------------------------------------------
// Wall-thickness results (lists of InspectThickness)
// ---------------------------------------------------------------------------

/// Returns the number of voxels in the list (Count); 0 for a null handle.
VELIDOR_API int GetTooThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetTooThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetFarTooThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetFarTooThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetExtermeThinVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetExtremeThickVoxelsCount(MouldingInspectors* inspectors);
VELIDOR_API int GetLargeWallVariationVoxelsCount(MouldingInspectors* inspectors);

/// Outputs:
///   xyz                3 * Count x unsigned int: x, y, z of each voxel in list order
VELIDOR_API void GetTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetFarTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetFarTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetExtermeThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetExtremeThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz);
VELIDOR_API void GetLargeWallVariationVoxels(MouldingInspectors* inspectors, unsigned int* xyz);

/// Returns Count voxel ids in list order, as a vector of the caller's.
/// Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetTooThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetTooThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetFarTooThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetFarTooThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetExtermeThinVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetExtremeThickVoxelsIDs(MouldingInspectors* inspectors);
VELIDOR_API std::vector<unsigned int> GetLargeWallVariationVoxelsIDs(MouldingInspectors* inspectors);

// ---------------------------------------------------------------------------
// Undercut results, per pull axis (axis: 0 = x, 1 = y, 2 = z)
// ---------------------------------------------------------------------------

/// Returns the number of undercut voxels for the axis (Count).
VELIDOR_API int GetUndercutsCount(MouldingInspectors* inspectors, int axis);
/// Outputs:
///   xyz                3 * Count x unsigned int: x, y, z of each undercut voxel
VELIDOR_API void GetUndercuts(MouldingInspectors* inspectors, int axis, unsigned int* xyz);
/// Returns Count undercut voxel ids for the axis. Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetUndercutVoxelIDs(MouldingInspectors* inspectors, int axis);
/// Outputs:
///   percentages        3 x double, axes 0, 1, 2: percent (0..100) of the rows
///                      leaving the part that leave it more than once
VELIDOR_API void GetUndercutPrecentage(MouldingInspectors* inspectors, double* percentages);

// ---------------------------------------------------------------------------
// Knife-edge results
// ---------------------------------------------------------------------------

/// Returns the number of knife-edge voxels (Count).
VELIDOR_API int GetKnifeEdgesCount(MouldingInspectors* inspectors);
/// Outputs:
///   xyz                3 * Count x unsigned int: x, y, z of each knife-edge voxel
VELIDOR_API void GetKnifeEdges(MouldingInspectors* inspectors, unsigned int* xyz);
/// Returns Count knife-edge voxel ids. Throws std::bad_alloc.
VELIDOR_API std::vector<unsigned int> GetKnifeEdgeIDs(MouldingInspectors* inspectors);
/// Outputs:
///   values             Count x float: gap width of each knife-edge voxel, model units
VELIDOR_API void GetKnifeEdgeValues(MouldingInspectors* inspectors, float* values);

// ---------------------------------------------------------------------------
// Draft-angle results, per pull axis (axis: 0 = x, 1 = y, 2 = z)
// ---------------------------------------------------------------------------

/// Returns the number of low-draft triangles for the axis (Count).
VELIDOR_API int GetLowDraftAngleCount(MouldingInspectors* inspectors, int axis);
/// Outputs:
///   ids                Count x unsigned int: triangle indices (0..triangleCount-1)
VELIDOR_API void GetLowDraftAngleTriIds(MouldingInspectors* inspectors, int axis, unsigned int* ids);
/// Outputs:
///   values             Count x float: |normal component along the axis|, the
///                      sine of each low-draft triangle's draft angle (no unit)
VELIDOR_API void GetLowDraftAngleAngles(MouldingInspectors* inspectors, int axis, float* values);
/// Returns the percent (0..100) of the surface area that the axis's low-draft
/// triangles cover; 0.0 for a null handle or an axis outside 0..2.
VELIDOR_API double GetLowDraftAnglePrecentage(MouldingInspectors* inspectors, int axis);

// ---------------------------------------------------------------------------
// Fill solver
// A melt front runs from the gate voxels over the part voxels (bytes 240..255)
// in order of fill cost; the flow path is unrolled into strip segments. When no
// gate names a part voxel, the front starts on a line along projectionAxis
// through the middle of the grid. BuildStrip and SetStripMaterial print
// "Freez off temperature: <deg C>" on standard output, once per material load.
// Ids outside the grid count as outside the part, so a part may touch the grid
// faces. Fill costs are path lengths in voxel edges weighted by the local flow
// resistance (no unit of their own).
// ---------------------------------------------------------------------------

/// Creates a strip over the host's grid, thickness and material, runs the whole
/// fill from the gates and returns the handle. Arrays are read during the call only.
/// Inputs:
///   voxels             voxelCount bytes in id order (240..255 part)
///   referenceThickness the part's reference wall thickness in voxel edges
///                      (model thickness / voxelSize; need not be whole)
///   voxelSize          edge length of a voxel, model units
///   gridX, gridY, gridZ  voxels along x, y, z
///   thickness          voxelCount x float by voxel id: wall thickness, model units
///   partVoxelCount     number of part voxels: length of the fill order
///   material           read, not kept
///   injectionTime      time in which the part fills, in the time unit of the
///                      material's thermal constants (seconds for SI values)
///   projectionAxis     0 = x, 1 = y, 2 = z: the axis of the projected areas
///   gates              gateValueCount x unsigned int: x, y, z voxel coordinates
///                      per gate; a trailing partial triplet is ignored
/// Outputs:
///   segmentCount       number of strip segments
/// Returns null, printing nothing, for a null voxels, thickness or material, a
/// projectionAxis outside 0..2, a negative grid size or partVoxelCount, or a
/// grid whose voxel count does not fit an int. Throws std::bad_alloc.
VELIDOR_API VoxelMeshStrip* BuildStrip(unsigned char* voxels, double referenceThickness, double voxelSize,
                                       int gridX, int gridY, int gridZ, float* thickness, int partVoxelCount,
                                       Material* material, double injectionTime, int projectionAxis,
                                       int& segmentCount, unsigned int* const gates, int gateValueCount);

/// Stores a new injection time (BuildStrip's unit); nothing is recomputed.
VELIDOR_API void SetStripInjTime(VoxelMeshStrip* strip, double injectionTime);

/// Loads a new material (prints the freeze-off line); nothing is recomputed.
/// A null strip or material does nothing; every exception is swallowed.
VELIDOR_API void SetStripMaterial(VoxelMeshStrip* strip, Material* material);

/// Hands out the strip and the fill order. Null arrays are skipped. Returns
/// false, writing nothing, when the strip is null or has no segment.
/// Outputs:
///   segmentThickness, segmentLength, segmentWidth   segmentCount x double, model units
///   segmentArea        segmentCount x double: projected area first covered, model units squared
///   segmentCost        segmentCount x double: fill cost of the voxel that closed the segment
///   fillOrder          partVoxelCount x unsigned int: voxel ids in fill order
///                      (positions the fill did not reach hold voxel 0)
///   fillCost           partVoxelCount x float: fill cost of each voxel of fillOrder
VELIDOR_API bool GetStrip(VoxelMeshStrip* strip, double* segmentThickness, double* segmentLength,
                          double* segmentWidth, double* segmentArea, double* segmentCost,
                          unsigned int* fillOrder, float* fillCost);

/// Outputs:
///   voxelResistance    partVoxelCount x float: flow resistance (no unit) of each
///                      voxel of the fill order; a null array writes nothing
/// Returns false only for a null strip.
VELIDOR_API bool GetDebugVoxelResults(VoxelMeshStrip* strip, float* voxelResistance);

/// Destroys the strip. Null does nothing.
VELIDOR_API void ReleseStrip(VoxelMeshStrip* strip);

// ---------------------------------------------------------------------------
// Weld lines
// ---------------------------------------------------------------------------

/// Finds the examined voxels whose fill value exceeds that of most of their part
/// neighbours and returns the handle. Arrays are read during the call only.
/// A voxel above 240 with at least 16 part neighbours (240 and more) among its
/// 26 (addressed as id + offset; ids outside the grid count as outside) is
/// listed, with its score, when more than 11/16 of its part neighbours and of
/// its neighbours above 240 have a strictly lower value.
/// Inputs:
///   voxels             voxelCount bytes in id order
///   gridX, gridY, gridZ  voxels along x, y, z
///   examinedIds        examinedCount x unsigned int: voxel ids to examine, in the
///                      list's order (repeats are listed again; ids outside the grid skipped)
///   fillValues         float per value position: the fill measure (e.g. GetStrip's fillCost)
///   valueIndex         voxelCount x unsigned int by voxel id: position of the
///                      voxel's value in fillValues (the fill order's inverse)
/// Outputs:
///   weldCount          number of weld-line voxels; untouched on failure
/// Returns null for any failure: examinedCount > 0 with a null array, a negative
/// grid size, or a voxel count that does not fit an int.
VELIDOR_API VoxelMeshWeldLines* CreateWeldLines(unsigned char* voxels, int gridX, int gridY, int gridZ,
                                                int examinedCount, unsigned int* examinedIds,
                                                float* fillValues, unsigned int* valueIndex,
                                                unsigned int& weldCount);

/// Outputs:
///   ids                weldCount x unsigned int: weld-line voxel ids, in examinedIds order
///   values             weldCount x float: each voxel's score (above 1, no unit)
/// Null arrays are skipped. Returns false, writing nothing, when there is none.
VELIDOR_API bool GetVoxelsOnWeldLines(VoxelMeshWeldLines* weldLines, unsigned int* ids, float* values);

/// Destroys the weld-line handle. Null does nothing.
VELIDOR_API void ReleseWeldLines(VoxelMeshWeldLines* weldLines);

}  // namespace VelidorInteractiveSolver

#endif  // VELIDOR_INTERACTIVE_SOLVER_H
