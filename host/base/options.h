// The settings of one run, as every step reads them.
#ifndef VELIDOR_TOOLS_VELIDOR_OPTIONS_H
#define VELIDOR_TOOLS_VELIDOR_OPTIONS_H

#include <array>
#include <string>
#include <vector>

#include "base/machine_memory.h"

namespace velidor::host {

constexpr int kLargestSolid = -1;  // --body largest

struct Options {
    std::string input;                           // part file; empty: the built-in sample housing
    double voxelSize = 0.0;                      // mm; 0 = from the voxel budget
    double unitScale = 1.0;                      // file unit to mm
    std::string unit = "mm";                     // the file's unit: mm, cm, m or inch
    bool unitGiven = false;                      // --unit or --inch given
    double toleranceMm = 0.0;                    // STEP/IGES tessellation deflection, mm; 0 = a quarter voxel
    int body = 0;                                // STEP/IGES solid to analyse (from 1); 0 all, kLargestSolid
    std::string thicknessMethod = "ray";         // "ray" across the wall along the inward normal, or "sphere"
    double draftDegrees = 1.0;                   // faces with less draft are reported
    double voxelBudget = 16.0e6;                 // grid voxels for the automatic voxel size
    double memoryMb = defaultMemoryBudgetMb();   // refuse grids that need more
    std::string material = "PP";                 // a built-in grade, or the material file's name (empty: the file's)
    std::string materialFile;                    // a material file, JSON; empty: none
    std::string materialText;                    // its text when already read (a Dask worker has no file)
    std::vector<std::array<double, 3>> gates;    // mm
    int pullAxis = 2;
    // A pull along a direction other than an axis, in the file's frame; zero for
    // an axis pull. The part is then turned so that it becomes the grid's z (pullAxis 2).
    std::array<double, 3> pullDirection{0.0, 0.0, 0.0};
    double knifeMm = 0.0;                        // knife-edge gap, mm; 0 = the default
    double injectionTime = 1.0;                  // s
    std::string jsonPath;
    std::string outDir;
    bool allAxes = false;                        // maps along x, y and z, not only the pull axis
    bool quiet = false;
    int threads = 0;                             // 0 = hardware threads, at most 8
    double cavityPressureMPa = 40.0;             // mean cavity pressure for the clamp force
    double ribFraction = 0.6;                    // largest sound rib thickness, share of its wall
    double maxPressureMPa = 150.0;               // the machine's injection pressure
};

}  // namespace velidor::host

#endif
