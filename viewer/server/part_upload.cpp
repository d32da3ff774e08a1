/*
 * Stores an uploaded part in a temporary file and runs the analysis on it. The name is checked in
 * the constructor, append() adds the bytes as they come, and finish() has to close the file before
 * use() hands its path to a reader. Input errors and results carry the user's file name instead of
 * the temporary path.
 */
#include "part_upload.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "request_head.h"

namespace velidor::viewer {

namespace {

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains from is not
    // replaced again without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Checked before anything is created: the name ends up in answers and reports.
std::string checkedName(const std::string& name) {
    if (!isUtf8(name)) throw host::InputError("upload: the file name is not valid UTF-8");
    if (name.find('\0') != std::string::npos) throw host::InputError("upload: the file name holds a NUL byte");
    const std::string shown = name.empty() ? "upload" : name;
    const std::string ext = extensionOf(name);
    static const char* kRead[] = {"stl", "obj", "ply", "3mf", "step", "stp", "iges", "igs"};
    if (std::find(std::begin(kRead), std::end(kRead), ext) == std::end(kRead))
        throw host::InputError(shown + ": not a part file (STL, OBJ, PLY, 3MF, STEP or IGES)");
    return shown;
}

std::string temporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

}  // namespace

// shown_ is declared before folder_, so the name is checked before the folder is created. The file
// itself is called part plus the checked extension, which keeps the rest of the user's name out of
// the path.
UploadedPart::UploadedPart(const std::string& name)
    : shown_(checkedName(name)), folder_(temporaryFolder(), shown_ + ": cannot be stored for reading") {
    path_ = folder_.file("part." + extensionOf(name));
    // The x makes the open fail if the file already exists.
    file_ = std::fopen(path_.c_str(), "wbx");
    if (file_ == nullptr) throw host::InputError(shown_ + ": cannot be stored for reading");
}

UploadedPart::~UploadedPart() {
    if (file_ != nullptr) std::fclose(file_);
}

bool UploadedPart::append(const char* data, std::size_t size) {
    // A failure sticks: later calls return false too, and finish() throws.
    if (failed_ || file_ == nullptr || size > kMaxUploadBytes - size_) return failed_ = true, false;
    if (std::fwrite(data, 1, size, file_) != size) return failed_ = true, false;
    size_ += size;
    return true;
}

void UploadedPart::finish() {
    // fclose writes out what is still buffered, so a full disk may show only here. The file is
    // closed even after a failed append.
    const bool closed = file_ != nullptr && std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) throw host::InputError(shown_ + ": cannot be stored for reading");
}

void UploadedPart::use(const std::function<void(const std::string& path)>& use) const {
    try {
        use(path_);
    } catch (const host::InputError& e) {
        throw host::InputError(replaceAll(e.what(), path_, shown_));
    }
}

host::Results analyseUploadedPart(const UploadedPart& part, const host::Options& options, host::Progress& progress) {
    host::Results results;
    part.use([&](const std::string& path) {
        host::Options run = options;
        run.input = path;
        results = host::analysePart(run, progress);
    });
    results.read.source = part.name();
    return results;
}

}  // namespace velidor::viewer
