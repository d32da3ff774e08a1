/*
 * Keeps half-written output in a folder of its own beside the final place, and clears up after
 * runs that were killed. The folder's name carries the host and process id, which the constructor
 * writes and ownerOf reads back, so the two must agree on its form. A file is written at the path
 * from file(), then renamed out by moveInto(); what is not moved goes with the destructor.
 */
#include "report/staging_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "read/part_mesh.h"

namespace velidor::host {

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = ".velidor-";

// A dash separates the parts of the folder name and a slash would split the path, so both become
// underscores: my-box gives my_box.
std::string hostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
    std::string text = name;
    for (char& c : text)
        if (c == '/' || c == '-') c = '_';
    return text;
}

// Output: the process id of a folder this host's runs named
// .velidor-<host>-<pid>-XXXXXX, or 0 for any other name.
long ownerOf(const std::string& name, const std::string& host) {
    const std::string start = kPrefix + host + "-";
    if (name.compare(0, start.size(), start) != 0) return 0;
    // The last dash and mkdtemp's six characters make the 7. For host my_box,
    // .velidor-my_box-4242-aB3xYz gives 4242. At most 9 digits are taken, so the number fits a
    // pid_t.
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash < start.size() || name.size() - dash != 7) return 0;
    const std::string digits = name.substr(start.size(), dash - start.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

void removeAbandonedStagingFolders(const std::string& parent) {
    const std::string host = hostName();
    std::error_code error;
    for (fs::directory_iterator it(parent.empty() ? "." : parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const long pid = ownerOf(name, host);
        if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
        // Alive, or another user's: left alone.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        // lstat does not follow a link, so a link with a matching name is left alone.
        if (lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

StagingFolder::StagingFolder(const std::string& parent, const std::string& nameForErrors) {
    removeAbandonedStagingFolders(parent);
    // Host and process id in the name tell a later run whether the writer is gone.
    std::string pattern = (fs::path(parent.empty() ? "." : parent) /
                           (kPrefix + hostName() + "-" + std::to_string(getpid()) + "-XXXXXX"))
                              .string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw InputError(nameForErrors + ": cannot write there (" + std::strerror(errno) + ")");
    path_ = name.data();
}

StagingFolder::~StagingFolder() {
    // Errors are dropped, as a destructor must not throw.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string StagingFolder::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

void StagingFolder::moveInto(const std::string& name, const std::string& final) const {
    if (std::rename(file(name).c_str(), final.c_str()) != 0)
        throw InputError(final + ": cannot create the file (" + std::strerror(errno) + ")");
}

}  // namespace velidor::host
