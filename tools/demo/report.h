// Pieces of the demo host's report, one per analysis.
#ifndef VELIDOR_TOOLS_DEMO_REPORT_H
#define VELIDOR_TOOLS_DEMO_REPORT_H

#include <ostream>

#include "VelidorInteractiveSolver.h"
#include "sample_part.h"

namespace velidor::demo {

// Runs the wall-thickness inspection on the sample part with limits around
// its nominal wall and prints the share of part voxels in each class.
void reportThickness(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                     velidor::sample::SamplePart& part, float nominalWall);

// Gates the sample part on its floor, runs the fill solver with a demo material
// and prints the segment count, total strip length, the range of fill costs and
// the freeze-off temperature.
void reportFill(std::ostream& out, velidor::sample::SamplePart& part, float nominalWall);

}  // namespace velidor::demo

#endif
