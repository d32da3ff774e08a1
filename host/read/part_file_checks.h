// Checks of a part file's structure made before any mesh reader allocates:
// every count a header declares must fit in the file, every archive entry a
// package names must exist and inflate within the reading budget.
#ifndef VELIDOR_HOST_PART_FILE_CHECKS_H
#define VELIDOR_HOST_PART_FILE_CHECKS_H

#include <cstdint>
#include <string>

namespace velidor::host {

enum class PartFormat { Stl, AsciiStl, Obj, Ply, ThreeMf, Step, Iges };

// Inputs:
//   path          the part file (a regular file), named in every message
//   head          its first bytes (up to kPartFileHeadBytes, all of it when shorter)
//   fileBytes     its size in bytes
//   memoryBytes   what reading may use; a 3MF that inflates beyond it is refused
// Output: the file's format, from its extension and its first bytes.
// Throws InputError "<path>: <reason>" for a format that is not read, a STEP
// file that does not begin with ISO-10303-21, an IGES file whose first line is
// no start-section line, a binary STL cut short (naming the triangle where it ends), a
// PLY header without end_header or with counts its file cannot hold, a 3MF
// whose model is missing, that inflates beyond memoryBytes or looks like a
// zip bomb.
PartFormat checkPartFile(const std::string& path, const std::string& head, std::uint64_t fileBytes,
                         std::uint64_t memoryBytes);

// The bytes of a file's beginning that checkPartFile needs (a PLY header must
// end within them).
constexpr std::size_t kPartFileHeadBytes = 65536;

}  // namespace velidor::host

#endif
