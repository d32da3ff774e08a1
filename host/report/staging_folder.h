// A private folder for files being written, created beside their final place
// under an unpredictable name and readable only by its owner, so no other
// user can plant a link at a name the writer opens. Files are renamed into
// place only when complete.
#ifndef VELIDOR_HOST_STAGING_FOLDER_H
#define VELIDOR_HOST_STAGING_FOLDER_H

#include <string>

namespace velidor::host {

// Input: parent, a folder. Removes the staging folders in it of runs on this
// host whose process is gone (killed while writing), if they are this user's.
void removeAbandonedStagingFolders(const std::string& parent);

class StagingFolder {
public:
    // Input: parent, an existing folder. Removes abandoned staging folders
    // there and creates parent/.velidor-<host>-<pid>-XXXXXX (mode 0700).
    // Throws InputError naming `nameForErrors` when it cannot.
    StagingFolder(const std::string& parent, const std::string& nameForErrors);
    // Removes the folder and whatever is left in it.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Input: name, a plain file name. Output: its path inside the folder.
    std::string file(const std::string& name) const;

    // Inputs: name (written with file(name)), final path (on the same file
    // system). Renames it into place; a link at `final` is replaced, never
    // followed. Throws InputError naming final.
    void moveInto(const std::string& name, const std::string& final) const;

private:
    std::string path_;
};

}  // namespace velidor::host

#endif
