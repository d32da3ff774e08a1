// The inspect room: the library's thickness classes, draft, undercuts and knife edges on the part.
#ifndef VELIDOR_HOST_INSPECT_INSPECT_H
#define VELIDOR_HOST_INSPECT_INSPECT_H

#include "inspect/inspection_results.h"
#include "inspect/inspectors_handle.h"
#include "inspect/knife_edges.h"
#include "inspect/mesh_knife_edges.h"
#include "inspect/moulding_inspections.h"
#include "inspect/parting_line.h"
#include "inspect/pull_search.h"

#endif
