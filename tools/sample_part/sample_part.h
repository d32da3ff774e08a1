// A realistic moulded part generated in memory: a ribbed, open box-shaped
// housing with a hollow boss on its floor and a round hole through one side
// wall. Used by the demo host, the benchmarks and the tests as a part whose
// geometry is known.
#ifndef VELIDOR_TOOLS_SAMPLE_PART_H
#define VELIDOR_TOOLS_SAMPLE_PART_H

#include <string>
#include <vector>

#include "VelidorInteractiveSolver.h"

namespace velidor::sample {

// Voxel bytes of the generated grid.
constexpr unsigned char kOutside = 0;
constexpr unsigned char kSurface = 240;   // part voxel with a face neighbour outside the part
constexpr unsigned char kInterior = 255;

struct SamplePart {
    int gridX = 0, gridY = 0, gridZ = 0;
    double voxelSize = 1.0;
    double origin[3] = {0.0, 0.0, 0.0};
    std::vector<unsigned char> voxels;     // id = x + gridX * y + gridX * gridY * z
    std::vector<float> thickness;          // per voxel, model units; 0 outside the part
    std::vector<int> triangleVertexIds;    // 3 per triangle, wound outward
    std::vector<double> vertexCoords;      // x, y, z per vertex, model units
    int partVoxelCount = 0;
    double wallThickness = 0.0;            // nominal wall of the housing, model units

    int triangleCount() const { return static_cast<int>(triangleVertexIds.size() / 3); }
    int vertexCount() const { return static_cast<int>(vertexCoords.size() / 3); }
};

// Inputs:
//   gridX, gridY, gridZ  grid size in voxels (each at least 16)
//   voxelSize            edge length of a voxel in model units (mm)
//   withMesh             false skips the surface mesh (large grids for benchmarks)
//   wallVoxels           wall thickness in voxels; 0 takes about a sixteenth of
//                        the smallest grid size, so that about a quarter of the
//                        grid is material
// Output: the part, with an empty margin of at least two voxels on every side.
SamplePart makeHousing(int gridX, int gridY, int gridZ, double voxelSize, bool withMesh = true,
                       int wallVoxels = 0);

// A polypropylene-like melt in millimetres, kilograms and seconds, for filling
// the sample part.
Material sampleMelt();

// Inputs: voxels (bytes as above) of a gridX * gridY * gridZ grid, voxelSize.
// Output: per voxel, the shortest of the three axis-aligned chords through it
// that stay inside the part, times voxelSize; 0 for voxels outside the part.
std::vector<float> chordThickness(const std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ,
                                  double voxelSize);

// Inputs: voxels with part voxels non-zero. Output (in place): part voxels that
// have a face neighbour outside the part (or on the grid border) become 240,
// the other part voxels 255.
void markSurface(std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ);

// Inputs: voxels as above. Outputs: a closed triangle mesh of the part's voxel
// boundary (two triangles per exposed voxel face, wound outward, shared vertices
// joined) in model units with the grid's minimum corner at origin.
void voxelSurfaceMesh(const std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ, double voxelSize,
                      const double origin[3], std::vector<int>& triangleVertexIds,
                      std::vector<double>& vertexCoords);

// Inputs: a part with its mesh, a file path, an 80-byte header text.
// Output: the mesh written as a binary STL. Returns false when the file cannot
// be written.
bool writeBinaryStl(const SamplePart& part, const std::string& path, const char* header);

}  // namespace velidor::sample

#endif
