// VTK XML files of the results for ParaView and VTK's own readers.
#ifndef VELIDOR_TOOLS_VELIDOR_VTK_FILES_H
#define VELIDOR_TOOLS_VELIDOR_VTK_FILES_H

#include <functional>
#include <ostream>
#include <vector>

#include "report/results.h"

namespace velidor::host {

// Per-voxel thickness class: -3 extremely thin, -2 far too thin, -1 too thin,
// 0 in band (or outside the part), 1 too thick, 2 far too thick, 3 extremely thick.
std::vector<signed char> thicknessClassPerVoxel(const Results& results);

// Input: results. Output on out: VTK ImageData (appended binary, zlib-compressed), one cell
// per voxel, origin and spacing in mm, with the cell arrays voxel,
// thickness, thicknessClass, fillOrderRank (-1 not reached), fillCost and
// flowResistance (-1 not reached), weldScore, undercutX/Y/Z and
// knifeEdgeWidth (0 where none). threads: the compressor's workers (0: all
// cores, at most 8).
void writeImageData(std::ostream& out, const Results& results, int threads = 0,
                    const std::function<void(int)>& packed = {});

// Input: results. Output on out: VTK PolyData of the mesh (mm, zlib-compressed) with the cell
// arrays draftX/Y/Z: the draft measure of the triangles the draft inspection
// lists for that pull axis, -1 for the others.
void writePolyData(std::ostream& out, const Results& results, int threads = 0);

// Input: results. Output: the parting line's loops as a VTK XML PolyData file
// (polylines in the file's frame, mm, a closed loop ending at its first point;
// cell data "length", mm) on out.
void writePartingLineData(std::ostream& out, const Results& results, int threads = 0);

}  // namespace velidor::host

#endif
