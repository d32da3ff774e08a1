// Weld-line voxels grouped into connected regions for the report.
#ifndef VELIDOR_HOST_WELD_REGIONS_H
#define VELIDOR_HOST_WELD_REGIONS_H

#include "analyse.h"

namespace velidor::host {

// Input/Output: results with weldIds and weldScores; weldRegions becomes the
// 26-connected regions of those voxels, largest first.
void findWeldRegions(Results& r);

}  // namespace velidor::host

#endif
