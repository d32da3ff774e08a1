/*
 * Writes the mesh as an 80-byte header, a 4-byte triangle count and 50 bytes per triangle, so 12
 * triangles take 684 bytes. A part without a mesh gives a file of 84 bytes with count 0.
 */
#include <cstdint>
#include <cstring>
#include <fstream>

#include "sample_part.h"

namespace velidor::sample {

bool writeBinaryStl(const SamplePart& part, const std::string& path, const char* header) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    char head[80] = {};
    // Copies at most 79 characters; the rest stays zero from the initialiser.
    std::strncpy(head, header, sizeof head - 1);
    out.write(head, sizeof head);
    const std::uint32_t count = static_cast<std::uint32_t>(part.triangleCount());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (int t = 0; t < part.triangleCount(); ++t) {
        float record[12] = {0, 0, 0};  // the normal is left to the reader
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                record[3 + 3 * k + c] =
                    static_cast<float>(part.vertexCoords[3 * static_cast<std::size_t>(part.triangleVertexIds[3 * t + k]) + c]);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const std::uint16_t attributes = 0;
        // Written apart from the floats, so no struct padding can stretch the 50-byte record.
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    // Closing flushes the buffer, so a late write error still shows in the returned state.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace velidor::sample
