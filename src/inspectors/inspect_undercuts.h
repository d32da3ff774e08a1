// Undercut inspection: undercut voxels and multi-exit row share per pull axis.
#ifndef VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H
#define VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: inspectors (voxel grid; bytes of 240 and more are material).
// Outputs: for each pull axis, the material voxels that lie beyond the first
// exit of their row and survive the lateral and run filter, in the row order
// of that axis (x: z, y, x; y: z, x, y; z: y, x, z; the layer 0 of each cross
// coordinate and, along y and z, of the axis itself is not scanned), and the
// percentage of exiting rows that exit twice or more. A filter neighbour whose
// id lies outside the grid counts as empty. Replaces all three axes' results.
// Throws std::bad_alloc; the axes finished before it keep their new results,
// the others are left empty with percentage 0.
void inspectUndercuts(VelidorInteractiveSolver::MouldingInspectors& inspectors);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H
