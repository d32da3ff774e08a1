// The estimates room: shot, clamp force, cooling, air traps and sink-mark risks from a filled part.
#ifndef VELIDOR_HOST_ESTIMATES_ESTIMATES_H
#define VELIDOR_HOST_ESTIMATES_ESTIMATES_H

#include "estimates/compute_estimates.h"
#include "estimates/cooling_wall.h"
#include "estimates/estimate_records.h"
#include "estimates/plate_cooling.h"
#include "estimates/sink_marks.h"

#endif
