// The exported getters of the eight single voxel lists (seven thickness
// classes and the knife edges), in one table so tests can sweep them all.
#ifndef VELIDOR_TESTS_SUPPORT_VOXEL_LIST_GETTERS_H
#define VELIDOR_TESTS_SUPPORT_VOXEL_LIST_GETTERS_H

#include <vector>

#include "VelidorInteractiveSolver.h"

namespace velidor::test {

// Bundles the getters of one list as plain function pointers, so that one loop can run the same
// checks on every list. fill takes a bare pointer without a length, so a caller has to size the
// array from count first; copy returns the ids in a vector of its own.
struct VoxelListGetters {
    const char* name;
    int (*count)(VelidorInteractiveSolver::MouldingInspectors*);
    void (*fill)(VelidorInteractiveSolver::MouldingInspectors*, unsigned int*);
    std::vector<unsigned int> (*copy)(VelidorInteractiveSolver::MouldingInspectors*);
};

// Entries match the members by position. Getters of one kind share a signature, so the compiler
// would accept a row that mixes two lists: keep all four entries of a row on the same one. The
// array takes its length from its rows, so a range-for picks up an added row.
inline const VoxelListGetters kVoxelListGetters[] = {
    {"too thin", VelidorInteractiveSolver::GetTooThinVoxelsCount, VelidorInteractiveSolver::GetTooThinVoxels,
     VelidorInteractiveSolver::GetTooThinVoxelsIDs},
    {"too thick", VelidorInteractiveSolver::GetTooThickVoxelsCount, VelidorInteractiveSolver::GetTooThickVoxels,
     VelidorInteractiveSolver::GetTooThickVoxelsIDs},
    {"far too thin", VelidorInteractiveSolver::GetFarTooThinVoxelsCount,
     VelidorInteractiveSolver::GetFarTooThinVoxels, VelidorInteractiveSolver::GetFarTooThinVoxelsIDs},
    {"far too thick", VelidorInteractiveSolver::GetFarTooThickVoxelsCount,
     VelidorInteractiveSolver::GetFarTooThickVoxels, VelidorInteractiveSolver::GetFarTooThickVoxelsIDs},
    {"extremely thin", VelidorInteractiveSolver::GetExtermeThinVoxelsCount,
     VelidorInteractiveSolver::GetExtermeThinVoxels, VelidorInteractiveSolver::GetExtermeThinVoxelsIDs},
    {"extremely thick", VelidorInteractiveSolver::GetExtremeThickVoxelsCount,
     VelidorInteractiveSolver::GetExtremeThickVoxels, VelidorInteractiveSolver::GetExtremeThickVoxelsIDs},
    {"wall variation", VelidorInteractiveSolver::GetLargeWallVariationVoxelsCount,
     VelidorInteractiveSolver::GetLargeWallVariationVoxels, VelidorInteractiveSolver::GetLargeWallVariationVoxelsIDs},
    {"knife edges", VelidorInteractiveSolver::GetKnifeEdgesCount, VelidorInteractiveSolver::GetKnifeEdges,
     VelidorInteractiveSolver::GetKnifeEdgeIDs},
};

}  // namespace velidor::test

#endif
