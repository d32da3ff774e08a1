// Pieces of the demo host's report, one per analysis.
#ifndef VELIDOR_TOOLS_DEMO_REPORT_H
#define VELIDOR_TOOLS_DEMO_REPORT_H

#include <ostream>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace velidor::demo {

// Runs the wall-thickness inspection on the sample part with limits around
// its nominal wall and prints the share of part voxels in each class.
void reportThickness(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                     velidor::sample::SamplePart& part, float nominalWall);

// Runs the knife-edge inspection at a gap of two voxel edges and prints the
// number of knife-edge voxels, how many there are per gap width, and where the
// narrowest gaps lie.
void reportKnifeEdges(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                      const velidor::sample::SamplePart& part);

// Runs the draft-angle inspection at the threshold (degrees) and prints the
// count and surface share of low-draft triangles per pull axis.
void reportDraftAngle(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                      double thresholdDegrees);

// Runs the undercut inspection and prints count and percentage per pull axis.
void reportUndercuts(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors);

// Fills the part from two gates at its ends (when the fill solver builds a
// strip) and prints the weld-line voxels found in that fill.
void reportWeldLines(std::ostream& out, velidor::sample::SamplePart& part, double referenceWall);

// Gates the sample part on its floor, runs the fill solver with a demo material
// and prints the segment count, total strip length, the range of fill costs and
// the freeze-off temperature.
void reportFill(std::ostream& out, velidor::sample::SamplePart& part, float nominalWall);

}  // namespace velidor::demo

#endif
