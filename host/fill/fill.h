// The fill room: gates, materials, the library's fill and weld lines, and gate candidates' records.
#ifndef VELIDOR_HOST_FILL_FILL_H
#define VELIDOR_HOST_FILL_FILL_H

#include "fill/fill_result.h"
#include "fill/fill_run.h"
#include "fill/fill_units.h"
#include "fill/gate_candidates.h"
#include "fill/gate_reach.h"
#include "fill/gates.h"
#include "fill/material_file.h"
#include "fill/materials.h"
#include "fill/pressure.h"
#include "fill/pressure_result.h"
#include "fill/meeting_lines.h"
#include "fill/weld_regions.h"

#endif
