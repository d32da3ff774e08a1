// A moulder's own material: a JSON file of the Cross-WLF coefficients, the
// thermal data and the processing temperatures, checked field by field.
#ifndef VELIDOR_HOST_FILL_MATERIAL_FILE_H
#define VELIDOR_HOST_FILL_MATERIAL_FILE_H

#include <string>
#include <utility>
#include <vector>

namespace velidor::host {

struct Resin;

// The largest material file read, bytes.
constexpr std::size_t kMaterialFileLimit = 64 * 1024;

// The file's fields with their units, in the order the README lists them.
const std::vector<std::pair<std::string, std::string>>& materialFileFields();

// Input: path. Output: the file's text. Throws InputError (one line naming the
// file) for a file that is not a regular file, cannot be read or is larger
// than kMaterialFileLimit.
std::string readMaterialFileText(const std::string& path);

// Inputs: a material file's text, origin (its name in messages). Output: the
// material. Throws InputError with one line naming origin and the first field
// that is missing, not a number, out of range, or not known.
Resin parseMaterialFile(const std::string& text, const std::string& origin);

}  // namespace velidor::host

#endif
