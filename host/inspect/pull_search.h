// Which way the part comes out of the mould: candidate pull directions, each
// screened on a coarse grid by its undercuts and low-draft faces, the best
// re-run on the part's own grid.
#ifndef VELIDOR_HOST_INSPECT_PULL_SEARCH_H
#define VELIDOR_HOST_INSPECT_PULL_SEARCH_H

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/progress.h"
#include "read/part_read.h"

namespace velidor::host {

// A pull's score: (kUndercutWeight * undercut % + kLowDraftWeight * low-draft %
// + kSteppedWeight * stepped %) / (the weights' sum), 0 to 100, lower is
// better. Undercuts weigh double: each needs a side action or a lifter in the
// mould, where a face short of draft is mended by drafting it. The stepped
// share is the height of the longest parting-line loop along the pull over the
// part's: halves that meet on a plane (0 %) are cheaper and truer than halves
// stepped over the part's whole height (100 %), which a part pulled askew
// needs even where every face has draft; it weighs as much as undercuts.
constexpr double kUndercutWeight = 2.0;
constexpr double kLowDraftWeight = 1.0;
constexpr double kSteppedWeight = 2.0;
// Voxels of the screening grid; the best few are re-run on the part's own grid.
constexpr double kPullScreeningVoxels = 250000.0;
// Candidates closer than this to one already listed (either sense) are the same pull.
constexpr double kSamePullDegrees = 2.0;

struct PullScreen {
    double undercutPercent = 0.0;  // share of rows along the pull leaving the part more than once
    double lowDraftPercent = 0.0;  // share of the surface area drafted below the threshold
    double steppedPercent = 0.0;   // the longest parting-line loop's height along the pull over the part's
    double score = 0.0;
    double voxelMm = 0.0;          // of the grid it was measured on
};

struct PullCandidate {
    std::array<double, 3> direction{0.0, 0.0, 1.0};  // unit, file's frame; the sense with the last non-zero part positive
    std::string source;                               // "axis", "principal axis", "face group" or "sphere"
    PullScreen screening;                             // on the coarse grid
    bool rerun = false;                               // measured again on the part's own grid
    PullScreen final;                                 // the part's grid when rerun, else the screening
    std::string reason;
};

struct PullSearchSettings {
    int count = 3;           // pulls listed and re-run on the part's own grid
    int spherePoints = 64;   // even spread over the half sphere
    // Asked between candidates, from several threads at once; true stops the search.
    std::function<bool()> cancelled;
};

struct PullSearch {
    std::vector<PullCandidate> pulls;  // best first, at most settings.count
    int screened = 0;                  // candidates screened
    double screeningVoxelMm = 0.0;
    double voxelMm = 0.0;
    bool cancelled = false;
};

// Input: a unit direction. Output: the same pull in its listed sense (the
// last non-zero component positive).
std::array<double, 3> canonicalPull(const std::array<double, 3>& direction);

// Inputs: read (the part's mesh in the file's frame, wound outward), settings.
// Output: the candidate directions: the three axes, the mesh's principal axes,
// the normals of its six largest planar face groups and settings.spherePoints
// points spread evenly over the half sphere, without repeats.
std::vector<PullCandidate> pullCandidates(const PartRead& read, const PullSearchSettings& settings);

// Inputs: read (file's frame), options (draftDegrees, voxelSize, voxelBudget,
// memoryMb, threads), settings. Output: the pulls best first: every candidate
// screened on a grid of about kPullScreeningVoxels, the best settings.count
// re-run on the part's own grid and ranked by that.
PullSearch searchPull(const PartRead& read, const Options& options, const PullSearchSettings& settings,
                      Progress& progress);

}  // namespace velidor::host

#endif
