#include "report/staging_folder.h"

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

StagingFolder::StagingFolder(const std::string& parent, const std::string& nameForErrors) {
    std::string pattern = (fs::path(parent.empty() ? "." : parent) / ".velidor-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw InputError(nameForErrors + ": cannot write there (" + std::strerror(errno) + ")");
    path_ = name.data();
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string StagingFolder::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

void StagingFolder::moveInto(const std::string& name, const std::string& final) const {
    if (std::rename(file(name).c_str(), final.c_str()) != 0)
        throw InputError(final + ": cannot create the file (" + std::strerror(errno) + ")");
}

}  // namespace velidor::host
