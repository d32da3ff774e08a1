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

}  // namespace velidor::host

#endif
