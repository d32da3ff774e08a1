// libFuzzer harness of the part-reading path: the bytes become a part file
// (the first byte picks STL, OBJ, PLY, 3MF, STEP or IGES), which is read the
// way every face reads it and voxelized on a small grid. A refusal is a
// result; a crash, a hang or a sanitizer report of this process is a finding.
// The reader runs in a child whose faults end as refusals, so the STEP and
// IGES structure checks, which the reader runs first, also run here, where
// the sanitizers see them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/progress.h"
#include "read/cad_file_checks.h"
#include "grid/voxelize.h"
#include "read/mesh_topology.h"
#include "read/read_part_safely.h"

namespace {

const char* const kExtensions[] = {".stl", ".obj", ".ply", ".3mf", ".step", ".iges"};
constexpr std::size_t kFormats = sizeof kExtensions / sizeof kExtensions[0];

// Outlives every static destructor, so the exit handler can still name it.
char gScratchFolder[] = "/tmp/velidor-part-fuzz-XXXXXX";

const char* scratchFolder() {
    static const bool made = [] {
        if (mkdtemp(gScratchFolder) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gScratchFolder, ignored);
        });
        return true;
    }();
    (void)made;
    return gScratchFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velidor::host;
    if (size < 1) return 0;
    const std::size_t format = data[0] % kFormats;
    const std::string path = std::string(scratchFolder()) + "/part" + kExtensions[format];
    if (format >= 4) {
        const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
        try {
            if (format == 4) checkStepText(path, text);
            else checkIgesText(path, text);
        } catch (const InputError&) {
        }
    }
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) std::abort();
        if (size > 1 && std::fwrite(data + 1, 1, size - 1, file) != size - 1) std::abort();
        std::fclose(file);
    }
    ReadLimits limits;
    limits.memoryBytes = 256ull << 20;
    limits.seconds = 2.0;
    try {
        PartMesh mesh = readPartSafely(path, 1.0, limits);
        const MeshTopology topology = inspectTopology(mesh);
        if (topology.signedVolume < 0.0) reverseWinding(mesh);
        double lo[3], hi[3];
        meshBounds(mesh, lo, hi);
        // A grid of at most 4096 voxels keeps one input fast whatever its extent.
        const GridPlan plan = planGrid(path, lo, hi, 0.0, 4096.0, 64.0 * 1024 * 1024);
        Progress progress = Progress::silent();
        const VoxelPart part = voxelize(mesh, plan, topology.closed(), progress);
        if (part.voxels.size() != static_cast<std::size_t>(plan.gridX) * plan.gridY * plan.gridZ) std::abort();
    } catch (const InputError&) {
    }
    return 0;
}
