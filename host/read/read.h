// The read room: part files read safely in a bounded child process, their checks, the mesh and its topology.
#ifndef VELIDOR_HOST_READ_READ_H
#define VELIDOR_HOST_READ_READ_H

#include "read/cad_file_checks.h"
#include "read/cad_part.h"
#include "read/cad_reader.h"
#include "read/mesh_topology.h"
#include "read/part_file_checks.h"
#include "read/part_frame.h"
#include "read/part_mesh.h"
#include "read/part_read.h"
#include "read/read_part.h"
#include "read/read_part_safely.h"

#endif
