// A part sent from the page: kept in a private folder only while it is read.
#ifndef VELIDOR_VIEWER_PART_UPLOAD_H
#define VELIDOR_VIEWER_PART_UPLOAD_H

#include <functional>
#include <string>

#include "run/run.h"

namespace velidor::viewer {

// Largest part file the page may send.
constexpr std::size_t kMaxUploadBytes = 256u << 20;

// Inputs: name (the user's file name; its extension picks the format),
// bytes, use. Calls use with the path of a private copy of the file, removed
// afterwards. Throws host::InputError "<name>: <reason>" for a name that is
// not a part file, and rethrows use's InputError with the path as the name.
void withUploadedPart(const std::string& name, const std::string& bytes,
                      const std::function<void(const std::string& path)>& use);

// Inputs: name (the user's file name; its extension picks the format),
// bytes, options (voxel size, budget, memory, fill settings). Output: the
// part analysed as the command line would. Throws host::InputError
// "<name>: <reason>" for a file that cannot be analysed.
host::Results analyseUploadedPart(const std::string& name, const std::string& bytes, const host::Options& options,
                                  host::Progress& progress);

}  // namespace velidor::viewer

#endif
