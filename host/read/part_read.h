// What reading hands on: the part's mesh in mm, its topology and its box.
#ifndef VELIDOR_HOST_READ_PART_READ_H
#define VELIDOR_HOST_READ_PART_READ_H

#include <string>

#include "read/cad_part.h"
#include "read/mesh_topology.h"
#include "read/part_frame.h"
#include "read/part_mesh.h"

namespace velidor::host {

struct PartRead {
    std::string source;       // the file's path, or the built-in sample's name
    std::string unit = "mm";  // the file's unit, scaled to mm on reading
    PartMesh mesh;            // wound outward, in the analysis frame
    PartFrame frame;          // the analysis frame: the file's, or turned so a pull direction is z
    MeshTopology topology;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the mesh's bounding box in the analysis frame, mm
    double fileLo[3] = {0, 0, 0}, fileHi[3] = {0, 0, 0};  // and in the file's frame
    bool isCad = false;       // read from STEP or IGES: cad tells its unit, tessellation and solids
    CadPart cad;
};

}  // namespace velidor::host

#endif
