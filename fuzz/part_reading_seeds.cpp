// Writes the part-reading harness's seed corpus: one small closed box in each
// format the host reads (binary and upper-case ASCII STL, OBJ, ASCII and
// binary PLY, 3MF), each behind the byte that picks its extension.
// Usage: fuzz_part_reading_seeds <corpus folder>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The unit box: corner k has x = bit 0, y = bit 1, z = bit 2; outward triangles.
const int kTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                               {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

// Shifts the wanted bit of the corner number down and masks it, so the value is exactly 0 or 1.
// Corner 5 is binary 101: axis 0 gives 1, axis 1 gives 0, axis 2 gives 1.
float coordinate(int corner, int axis) { return static_cast<float>((corner >> axis) & 1); }

// Layout is fixed by size, not by separators: 80 header bytes, a 4-byte count, then 50 bytes per
// triangle (12 for the normal, 36 for three corners, 2 for the attribute count), 684 bytes in all.
// The header is blank so that it does not begin with "solid", the word an ASCII file opens with.
// Numbers are copied in the machine's own byte order, which matches the format on a little-endian
// host.
std::string binaryStl() {
    std::string out(80, ' ');
    const std::uint32_t count = 12;
    out.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : kTriangles) {
        out.append(12, '\0');
        for (const int corner : t)
            for (int axis = 0; axis < 3; ++axis) {
                const float v = coordinate(corner, axis);
                out.append(reinterpret_cast<const char*>(&v), 4);
            }
        out.append(2, '\0');
    }
    return out;
}

std::string asciiStl() {
    std::string out = "SOLID BOX\n";
    for (const auto& t : kTriangles) {
        out += "FACET NORMAL 0 0 0\nOUTER LOOP\n";
        for (const int corner : t)
            out += "VERTEX " + std::to_string(coordinate(corner, 0)) + " " + std::to_string(coordinate(corner, 1)) +
                   " " + std::to_string(coordinate(corner, 2)) + "\n";
        out += "ENDLOOP\nENDFACET\n";
    }
    return out + "ENDSOLID BOX\n";
}

// Lists the eight corners in index order, one per line, for both obj() and asciiPly(). The order
// matters because kTriangles refers to corners by position. The shift binds tighter than the mask,
// so c >> 1 & 1 is bit 1 of c: with "v " and a space, corner 6 gives "v 0 1 1".
std::string corners(const char* before, const char* separator) {
    std::string out;
    for (int c = 0; c < 8; ++c)
        out += before + std::to_string(c & 1) + separator + std::to_string(c >> 1 & 1) + separator +
               std::to_string(c >> 2 & 1) + "\n";
    return out;
}

// OBJ counts vertices from 1, hence the + 1 on each index: triangle {0, 2, 1} is written "f 1 3
// 2".
std::string obj() {
    std::string out = "o box\n" + corners("v ", " ");
    for (const auto& t : kTriangles)
        out += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " + std::to_string(t[2] + 1) + "\n";
    return out;
}

// Follows the format line in both PLY variants. The counts 8 and 12 must match what the two
// functions write, and the property types fix the binary layout: floats for the corners, then a
// one-byte list length and four-byte indices for each face.
const char* const kPlyHeader = "element vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                               "element face 12\nproperty list uchar int vertex_indices\nend_header\n";

std::string asciiPly() {
    std::string out = std::string("ply\nformat ascii 1.0\n") + kPlyHeader + corners("", " ");
    for (const auto& t : kTriangles)
        out += "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
    return out;
}

// The body has no separators, so each field must have the width the header declares: 8 corners of
// 12 bytes, then 12 faces of 1 + 3 * 4 = 13 bytes, 252 bytes together. The header promises
// little-endian data, while the values are copied in the host's order, so this holds on
// little-endian machines.
std::string binaryPly() {
    std::string out = std::string("ply\nformat binary_little_endian 1.0\n") + kPlyHeader;
    for (int c = 0; c < 8; ++c)
        for (int axis = 0; axis < 3; ++axis) {
            const float v = coordinate(c, axis);
            out.append(reinterpret_cast<const char*>(&v), 4);
        }
    for (const auto& t : kTriangles) {
        out.push_back(3);
        for (const int corner : t) out.append(reinterpret_cast<const char*>(&corner), 4);
    }
    return out;
}

// The zip library writes to a path, but a seed needs the format byte ahead of the archive. So the
// archive is built at path, read back onto the end of bytes, and deleted, leaving save() to write
// the final file.
bool threeMf(const std::string& path, std::string& bytes) {
    std::string model =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><model unit=\"millimeter\" xmlns=\"http://schemas.microsoft.com/"
        "3dmanufacturing/core/2015/02\"><resources><object id=\"1\" type=\"model\"><mesh><vertices>";
    for (int c = 0; c < 8; ++c)
        model += "<vertex x=\"" + std::to_string(c & 1) + "\" y=\"" + std::to_string(c >> 1 & 1) + "\" z=\"" +
                 std::to_string(c >> 2 & 1) + "\"/>";
    model += "</vertices><triangles>";
    for (const auto& t : kTriangles)
        model += "<triangle v1=\"" + std::to_string(t[0]) + "\" v2=\"" + std::to_string(t[1]) + "\" v3=\"" +
                 std::to_string(t[2]) + "\"/>";
    model += "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>";
    // The relationship's Target must name the third entry, since that is how a reader finds the
    // model inside the package.
    const std::pair<const char*, std::string> entries[] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
         "relationships+xml\"/><Default Extension=\"model\" ContentType=\"application/vnd.ms-package."
         "3dmanufacturing-3dmodel+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/relationships\"><Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" Type=\"http://"
         "schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>"},
        {"3D/3dmodel.model", model}};
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return false;
    for (const auto& [name, text] : entries) {
        // Zeroed info puts no clock time into the entry, so the archive does not change from run
        // to run for that reason.
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) != ZIP_OK ||
            zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            return false;
    }
    // Closing writes the zip's central directory; reading the file back before this would give an
    // incomplete archive.
    if (zipClose(zip, nullptr) != ZIP_OK) return false;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    std::fclose(in);
    std::remove(path.c_str());
    return true;
}

// Puts the format byte first, where the harness takes it as data[0] and writes the rest out as the
// part file. The file is closed even after a short write, and a failing close also counts as
// failure because buffered bytes may be lost there.
bool save(const std::string& path, char format, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fputc(format, out) != EOF && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_part_reading_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Filled by threeMf() and used by the save after it; the && chain runs left to right, so that
    // order holds, and it stops at the first failure. The folder must already exist, as fopen does
    // not create one.
    std::string zipped;
    // Format bytes index the harness's extensions: .stl .obj .ply .3mf.
    const bool ok = save(dir + "/binary.stl", 0, binaryStl()) && save(dir + "/upper_case_ascii.stl", 0, asciiStl()) &&
                    save(dir + "/box.obj", 1, obj()) && save(dir + "/ascii.ply", 2, asciiPly()) &&
                    save(dir + "/binary.ply", 2, binaryPly()) && threeMf(dir + "/box.zip", zipped) &&
                    save(dir + "/box.3mf", 3, zipped);
    if (!ok) std::fprintf(stderr, "fuzz_part_reading_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
