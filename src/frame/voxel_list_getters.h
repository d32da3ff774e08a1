// The Count, Fill (triplets) and Copy shapes of one voxel list of the
// inspector, each behind the inspector's entry discipline.
#ifndef VELIDOR_FRAME_VOXEL_LIST_GETTERS_H
#define VELIDOR_FRAME_VOXEL_LIST_GETTERS_H

#include <cstdint>
#include <vector>

#include "frame/entry_discipline.h"
#include "frame/result_shapes.h"

namespace velidor {

using VelidorInteractiveSolver::MouldingInspectors;
using VoxelListField = std::vector<std::uint32_t> MouldingInspectors::*;

inline int countVoxels(MouldingInspectors* inspectors, VoxelListField list) {
    return InspectorEntry::call(inspectors, 0, [list](MouldingInspectors& m) { return countOf(m.*list); });
}

inline void fillVoxels(MouldingInspectors* inspectors, VoxelListField list, unsigned int* xyz) {
    InspectorEntry::call(inspectors, [list, xyz](MouldingInspectors& m) { fillTriplets(m.*list, m, xyz); });
}

inline std::vector<unsigned int> copyVoxels(MouldingInspectors* inspectors, VoxelListField list) {
    return InspectorEntry::call(inspectors, std::vector<unsigned int>(),
                                [list](MouldingInspectors& m) { return copyIds(m.*list); });
}

}  // namespace velidor

#endif  // VELIDOR_FRAME_VOXEL_LIST_GETTERS_H
