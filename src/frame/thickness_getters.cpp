// Exported getters of the seven wall-thickness lists.
#include "VelidorInteractiveSolver.h"
#include "frame/voxel_list_getters.h"

namespace VelidorInteractiveSolver {

VELIDOR_VOXEL_LIST_GETTERS(GetTooThinVoxelsCount, GetTooThinVoxels, GetTooThinVoxelsIDs, tooThinVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetTooThickVoxelsCount, GetTooThickVoxels, GetTooThickVoxelsIDs, tooThickVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetFarTooThinVoxelsCount, GetFarTooThinVoxels, GetFarTooThinVoxelsIDs, farTooThinVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetFarTooThickVoxelsCount, GetFarTooThickVoxels, GetFarTooThickVoxelsIDs,
                           farTooThickVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetExtermeThinVoxelsCount, GetExtermeThinVoxels, GetExtermeThinVoxelsIDs,
                           extremeThinVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetExtremeThickVoxelsCount, GetExtremeThickVoxels, GetExtremeThickVoxelsIDs,
                           extremeThickVoxels)
VELIDOR_VOXEL_LIST_GETTERS(GetLargeWallVariationVoxelsCount, GetLargeWallVariationVoxels,
                           GetLargeWallVariationVoxelsIDs, largeWallVariationVoxels)

}  // namespace VelidorInteractiveSolver
