// Where to put the gate: candidate points on the part's surface, each scored
// by a real fill run, screened on a coarser grid and the best re-run on the
// part's own grid.
#ifndef VELIDOR_HOST_GATE_SUGGESTION_H
#define VELIDOR_HOST_GATE_SUGGESTION_H

#include "fill/gate_candidates.h"
#include "run/analyse.h"

namespace velidor::host {

// Inputs:
//   results   a whole run on the part's own grid (analysePart)
//   options   the run's options (part file, grid, material, pull, time)
//   settings  how many gates to list and candidates to screen (both at least 1)
// Output: the suggestion. The fill of results is left as the best gate's (when
// cancelled: as the last fill run left it).
GateSuggestion suggestGates(Results& results, const Options& options, const GateSuggestionSettings& settings,
                            Progress& progress);

// The suggestion in its stages, so that the candidates' fills may run
// elsewhere (on other machines); suggestGates is prepare, screen every
// candidate, finish.
struct GateScreening {
    Options options;                        // of the screening grid
    bool coarse = false;                    // the screening grid is coarser than the part's own
    bool rereads = false;                   // read from the part file again (a CAD part, a turned mesh)
    Results grid;                           // the screening grid's whole run, its mesh dropped
    std::vector<GateCandidate> candidates;  // position and thickSection of each, not yet measured
};

// Inputs: results, options as for suggestGates; candidates, points to screen (at least 1).
GateScreening prepareGateScreening(const Results& results, const Options& options, int candidates);

// Inputs: results of the part's own grid (with its mesh), the screening
// options (with the part file) and whether they are coarser. Output: the
// screening grid's run, as prepareGateScreening builds it: from the mesh as
// read, or for a CAD part or one turned to a pull direction from its file, so
// another process given the same mesh (or file) and options builds the same
// one. Throws InputError for a turned part read from no file.
Results screeningGrid(const Results& results, const Options& screeningOptions, bool coarse);

// Inputs: run, a copy of the screening grid's results (its fill is replaced);
// the screening options; a candidate. Output: the candidate measured, unscored.
GateCandidate screenGateCandidate(Results& run, const Options& screeningOptions, const GateCandidate& candidate);

// Inputs: results and options as for suggestGates, the plan, every candidate
// of plan measured (in plan's order). Output: the suggestion; the fill of
// results is left as the best gate's.
GateSuggestion finishGateSuggestion(Results& results, const Options& options, const GateScreening& plan,
                                    std::vector<GateCandidate> screened, const GateSuggestionSettings& settings,
                                    Progress& progress);

}  // namespace velidor::host

#endif
