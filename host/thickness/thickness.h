// The thickness room: wall thickness per voxel by rays or spheres, its figures and class limits.
#ifndef VELIDOR_HOST_THICKNESS_THICKNESS_H
#define VELIDOR_HOST_THICKNESS_THICKNESS_H

#include "thickness/ray_thickness.h"
#include "thickness/ribs.h"
#include "thickness/sphere_thickness.h"
#include "thickness/thickness_figures.h"
#include "thickness/thickness_limits.h"
#include "thickness/thickness_result.h"

#endif
