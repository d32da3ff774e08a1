// Writes the generated sample housing as a binary STL, for runs of the host on
// a big real file without committing one. Usage: velidor_make_sample OUT.stl [scale]
// scale 1 gives the demo's housing; 2 doubles the grid along each axis.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "sample_part.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: velidor_make_sample OUT.stl [scale]\n";
        return 2;
    }
    const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
    if (scale < 1 || scale > 8) {
        std::cerr << "velidor_make_sample: scale must be 1 to 8\n";
        return 2;
    }
    const double voxelSize = 0.25 / scale;
    const velidor::sample::SamplePart part = velidor::sample::makeHousing(200 * scale, 160 * scale, 120 * scale, voxelSize);
    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::cerr << "velidor_make_sample: cannot write " << argv[1] << "\n";
        return 2;
    }
    char header[80] = "velidor sample housing";
    out.write(header, sizeof header);
    const std::uint32_t count = static_cast<std::uint32_t>(part.triangleCount());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (int t = 0; t < part.triangleCount(); ++t) {
        float record[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                record[3 + 3 * k + c] = static_cast<float>(part.vertexCoords[3 * part.triangleVertexIds[3 * t + k] + c]);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const std::uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    std::cout << argv[1] << ": " << count << " triangles\n";
    return out ? 0 : 1;
}
