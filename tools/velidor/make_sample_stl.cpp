// Writes the generated sample housing as a binary STL, for runs of the host on
// a big real file without committing one. Usage: velidor_make_sample OUT.stl [scale]
// scale 1 gives the demo's housing; 2 doubles the grid along each axis.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "fixtures/sample_part.h"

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
    if (!velidor::sample::writeBinaryStl(part, argv[1], "velidor sample housing")) {
        std::cerr << "velidor_make_sample: cannot write " << argv[1] << "\n";
        return 2;
    }
    std::cout << argv[1] << ": " << part.triangleCount() << " triangles\n";
    return 0;
}
