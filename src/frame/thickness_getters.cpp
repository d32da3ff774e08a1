// Exported getters of the seven wall-thickness lists.
#include "VelidorInteractiveSolver.h"
#include "frame/voxel_list_getters.h"

namespace VelidorInteractiveSolver {

// Gives the host each of the seven wall-thickness lists in three forms: a count, x, y, z triplets
// and a vector of raw ids. Every getter only names a member of the inspector; countVoxels,
// fillVoxels and copyVoxels do the null check and the work. The count must be read before the
// triplet fill, because the host allocates that buffer.
int GetTooThinVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::tooThinVoxels);
}
// The buffer needs three entries per voxel. In a grid with gridX 10 and gridXY 200, id 1234 is
// written as 4, 3, 6: 1234 % 10, then (1234 % 200) / 10, then 1234 / 200.
void GetTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::tooThinVoxels, xyz);
}
// The copy needs no earlier count and stays valid after the handle is released; a null handle
// gives an empty vector.
std::vector<unsigned int> GetTooThinVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::tooThinVoxels);
}

// All the lists share one type, so naming the wrong member here would compile without complaint.
// Keep the three getters of a group on the same member.
int GetTooThickVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::tooThickVoxels);
}
void GetTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::tooThickVoxels, xyz);
}
std::vector<unsigned int> GetTooThickVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::tooThickVoxels);
}

int GetFarTooThinVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::farTooThinVoxels);
}
void GetFarTooThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::farTooThinVoxels, xyz);
}
std::vector<unsigned int> GetFarTooThinVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::farTooThinVoxels);
}

int GetFarTooThickVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::farTooThickVoxels);
}
void GetFarTooThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::farTooThickVoxels, xyz);
}
std::vector<unsigned int> GetFarTooThickVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::farTooThickVoxels);
}

// The exported spelling differs from the member name extremeThinVoxels; hosts bind to the exported
// one, so renaming it would break them.
int GetExtermeThinVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::extremeThinVoxels);
}
void GetExtermeThinVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::extremeThinVoxels, xyz);
}
std::vector<unsigned int> GetExtermeThinVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::extremeThinVoxels);
}

int GetExtremeThickVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::extremeThickVoxels);
}
void GetExtremeThickVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::extremeThickVoxels, xyz);
}
std::vector<unsigned int> GetExtremeThickVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::extremeThickVoxels);
}

// Another thickness run can change the list, so read the count again before filling a buffer
// allocated earlier.
int GetLargeWallVariationVoxelsCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::largeWallVariationVoxels);
}
void GetLargeWallVariationVoxels(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::largeWallVariationVoxels, xyz);
}
// Unlike the count and the triplet fill, the copy is not cut at INT_MAX and holds the whole list.
std::vector<unsigned int> GetLargeWallVariationVoxelsIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::largeWallVariationVoxels);
}

}  // namespace VelidorInteractiveSolver
