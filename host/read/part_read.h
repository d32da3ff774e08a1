// What reading hands on: the part's mesh in mm, its topology and its box.
#ifndef VELIDOR_HOST_READ_PART_READ_H
#define VELIDOR_HOST_READ_PART_READ_H

#include <string>

#include "read/cad_part.h"
#include "read/mesh_topology.h"
#include "read/part_mesh.h"

namespace velidor::host {

struct PartRead {
    std::string source;       // the file's path, or the built-in sample's name
    std::string unit = "mm";  // the file's unit, scaled to mm on reading
    PartMesh mesh;            // wound outward
    MeshTopology topology;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the mesh's bounding box, mm
    bool isCad = false;       // read from STEP or IGES: cad tells its unit, tessellation and solids
    CadPart cad;
};

}  // namespace velidor::host

#endif
