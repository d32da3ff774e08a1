// Reading an untrusted part file within bounds of memory and time. Every face
// (the command line, the viewer's upload, the Python module) reads parts
// through this one function.
#ifndef VELIDOR_HOST_READ_PART_SAFELY_H
#define VELIDOR_HOST_READ_PART_SAFELY_H

#include <cstdint>
#include <string>

#include "read/cad_part.h"
#include "read/part_mesh.h"
#include "read/part_read.h"

namespace velidor::host {

struct ReadLimits {
    std::uint64_t memoryBytes = 8192ull << 20;  // address space of the reading process
    double seconds = 60.0;                      // wall-clock time, also CPU time
};

// Input: memoryMb (the run's --memory). Output: the limits a run reads with.
ReadLimits readLimitsFor(double memoryMb);

// Inputs:
//   path        the part file; only a regular file is read
//   unitScale   factor from the file's unit to mm (1 for mm, 25.4 for inch)
//   limits      memory and time the reading may take
// Output: as readPartInProcess: every triangle in mm, equal vertices joined.
// The file's counts are checked against its size first (checkPartFile); the
// mesh-reading library then runs in a child process under limits.memoryBytes
// of address space and limits.seconds of CPU and wall time, and sends the
// mesh back over a pipe, so a reader that hangs, aborts or allocates without
// bound costs a refusal, never the caller.
// Throws InputError "<path>: <reason>" for a file that is missing, not a
// regular file, empty, malformed, beyond the limits, or that crashed the reader.
PartMesh readPartSafely(const std::string& path, double unitScale, const ReadLimits& limits);

// As above, and a STEP or IGES file is read through the CAD reader (in the
// same bounded process) under request: its tessellation, --body and --unit.
// Output: the mesh, isCad and cad of a PartRead (the rest is the caller's).
// request.unitScale scales a mesh file, or a CAD file that names no unit.
// Also throws InputError for a request.body on a mesh file.
PartRead readPartSafely(const std::string& path, const CadRequest& request, const ReadLimits& limits);

}  // namespace velidor::host

#endif
