#include "part_upload.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace velidor::viewer {

namespace {

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The part reading every face uses; one place to change it.
host::Results analyseFile(const std::string& path, const host::Options& options, host::Progress& progress) {
    host::Options run = options;
    run.input = path;
    return host::analysePart(run, progress);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A private folder and its file, removed however the reading ends.
class TemporaryPart {
public:
    explicit TemporaryPart(const std::string& ext) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velidor-upload-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) throw host::InputError("cannot create a folder for the uploaded part");
        dir_ = buffer.data();
        path_ = dir_ + "/part." + ext;
    }
    ~TemporaryPart() {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    TemporaryPart(const TemporaryPart&) = delete;
    TemporaryPart& operator=(const TemporaryPart&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

}  // namespace

void withUploadedPart(const std::string& name, const std::string& bytes,
                      const std::function<void(const std::string& path)>& use) {
    const std::string shown = name.empty() ? "upload" : name;
    const std::string ext = extensionOf(name);
    static const char* kRead[] = {"stl", "obj", "ply", "3mf", "step", "stp", "iges", "igs"};
    if (std::find(std::begin(kRead), std::end(kRead), ext) == std::end(kRead))
        throw host::InputError(shown + ": not a part file (STL, OBJ, PLY, 3MF, STEP or IGES)");
    if (bytes.size() > kMaxUploadBytes) throw host::InputError(shown + ": larger than the upload limit");
    TemporaryPart file(ext);
    {
        std::ofstream out(file.path(), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw host::InputError(shown + ": cannot be stored for reading");
    }
    try {
        use(file.path());
    } catch (const host::InputError& e) {
        throw host::InputError(replaceAll(e.what(), file.path(), shown));
    }
}

host::Results analyseUploadedPart(const std::string& name, const std::string& bytes, const host::Options& options,
                                  host::Progress& progress) {
    host::Results results;
    withUploadedPart(name, bytes, [&](const std::string& path) { results = analyseFile(path, options, progress); });
    results.read.source = name.empty() ? "upload" : name;
    return results;
}

}  // namespace velidor::viewer
