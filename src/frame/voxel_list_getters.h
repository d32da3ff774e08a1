// Defines the Count, Fill (triplets) and Copy getters of one voxel list field.
#ifndef VELIDOR_FRAME_VOXEL_LIST_GETTERS_H
#define VELIDOR_FRAME_VOXEL_LIST_GETTERS_H

#include "frame/result_shapes.h"

#define VELIDOR_VOXEL_LIST_GETTERS(CountName, FillName, CopyName, field)                  \
    int CountName(MouldingInspectors* inspectors) {                                       \
        return inspectors == nullptr ? 0 : velidor::countOf(inspectors->field);          \
    }                                                                                     \
    void FillName(MouldingInspectors* inspectors, unsigned int* xyz) {                    \
        if (inspectors != nullptr) velidor::fillTriplets(inspectors->field, *inspectors, xyz); \
    }                                                                                     \
    std::vector<unsigned int> CopyName(MouldingInspectors* inspectors) {                  \
        return inspectors == nullptr ? std::vector<unsigned int>() : velidor::copyIds(inspectors->field); \
    }

#endif  // VELIDOR_FRAME_VOXEL_LIST_GETTERS_H
