// A part sent from the page: written to a file in a private staging folder as
// it arrives, never held whole in memory, and removed with the last user.
#ifndef VELIDOR_VIEWER_PART_UPLOAD_H
#define VELIDOR_VIEWER_PART_UPLOAD_H

#include <cstdio>
#include <functional>
#include <string>

#include "report/report.h"
#include "run/run.h"

namespace velidor::viewer {

// Largest part file the page may send.
constexpr std::size_t kMaxUploadBytes = 256u << 20;

class UploadedPart {
public:
    // Input: name, the user's file name (its extension picks the format).
    // Creates the private folder and file under $TMPDIR. Throws
    // host::InputError "<name>: <reason>" for a name that is not a part file.
    explicit UploadedPart(const std::string& name);
    ~UploadedPart();
    UploadedPart(const UploadedPart&) = delete;
    UploadedPart& operator=(const UploadedPart&) = delete;

    // Output: false when the file would pass kMaxUploadBytes or cannot take the bytes.
    bool append(const char* data, std::size_t size);
    // Closes the file. Throws host::InputError when it was not written whole.
    void finish();

    // The name shown in errors and reports.
    const std::string& name() const { return shown_; }
    // Calls use with the file's path; an InputError from it names the upload, not the path.
    void use(const std::function<void(const std::string& path)>& use) const;

private:
    std::string shown_;
    host::StagingFolder folder_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
    bool failed_ = false;
};

// Inputs: part (finished), options (voxel size, budget, memory, fill
// settings). Output: the part analysed as the command line would. Throws
// host::InputError "<name>: <reason>" for a file that cannot be analysed.
host::Results analyseUploadedPart(const UploadedPart& part, const host::Options& options, host::Progress& progress);

}  // namespace velidor::viewer

#endif
