/*
 * Writes output under a temporary name in the target's own folder and renames it once complete, so
 * a half-written file does not appear under the final name. writeFileAtomically does this for one
 * file, writeOutputFiles for a whole set, staging all of it before the first rename.
 * prepareOutputDirectory and checkWritable try the location out by creating and deleting a probe
 * file.
 */
#include "output_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "png_maps.h"
#include "vtk_files.h"

namespace velidor::host {

namespace fs = std::filesystem;

namespace {

std::string temporaryBeside(const std::string& path) {
    // Staying in the same folder keeps the later rename within one file system: "out/a.json" gives
    // "out/.a.json.part".
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".part")).string();
}

}  // namespace

void prepareOutputDirectory(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // An existing folder is not an error to create_directories; the second test catches a path
    // that is still no folder though no error came back.
    if (error || !fs::is_directory(dir))
        throw InputError(dir + ": cannot create the output folder (" +
                         (error ? error.message() : std::string("a file of that name exists")) + ")");
    checkWritable((fs::path(dir) / ".velidor-write-test").string());
}

void checkWritable(const std::string& path) {
    // Probing the temporary name leaves a file already at path unopened and untruncated.
    const std::string probe = temporaryBeside(path);
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out) throw InputError(path + ": cannot write there");
    }
    // The block above has closed the stream by now; Windows does not delete a file that is open.
    std::remove(probe.c_str());
}

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
    const std::string temporary = temporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary);
        if (!out) throw InputError(path + ": cannot write there");
        write(out);
        // Forces buffered bytes out so that a full disk shows in the stream's state here; an error
        // met in the destructor would go unnoticed.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            throw InputError(path + ": writing failed (disk full?)");
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw InputError(path + ": cannot replace the file (" + error.message() + ")");
    }
}

std::vector<std::string> writeOutputFiles(const Options& options, const Results& results) {
    const fs::path dir(options.outDir);
    std::vector<std::string> written;
    // All files go to temporary names first and are renamed only when every one
    // is complete, so a failure leaves the folder as it was.
    std::vector<std::pair<std::string, std::string>> staged;  // temporary, final
    auto stage = [&](const std::string& name, const std::function<void(const std::string&)>& write) {
        const std::string final = (dir / name).string();
        const std::string temporary = temporaryBeside(final);
        // Recorded before writing, so the catch block also removes a file whose writing failed
        // halfway.
        staged.emplace_back(temporary, final);
        write(temporary);
    };
    try {
        for (int axis = 0; axis < 3; ++axis) {
            if (!options.allAxes && axis != options.pullAxis) continue;
            for (auto& [name, image] : renderMaps(results, axis))
                stage(name, [&](const std::string& path) { writePng(path, image); });
        }
        auto streamTo = [&](void (*write)(std::ostream&, const Results&)) {
            // write is captured by value because the returned lambda outlives this call's
            // parameter; results belongs to the enclosing function and can stay a reference.
            return [&, write](const std::string& path) {
                std::ofstream out(path, std::ios::binary);
                if (!out) throw InputError(path + ": cannot write there");
                write(out, results);
                out.flush();
                if (!out) throw InputError(path + ": writing failed (disk full?)");
            };
        };
        stage("part.vti", streamTo(writeImageData));
        stage("part.vtp", streamTo(writePolyData));
    } catch (...) {
        // Unwinding has already closed the stream that failed, so its file can be removed.
        for (const auto& s : staged) std::remove(s.first.c_str());
        throw;
    }
    // Runs in staging order, so the returned paths list the maps by axis, then part.vti and
    // part.vtp.
    for (const auto& s : staged) {
        std::error_code error;
        fs::rename(s.first, s.second, error);
        if (error) {
            for (const auto& t : staged) std::remove(t.first.c_str());
            throw InputError(s.second + ": cannot create the file (" + error.message() + ")");
        }
        written.push_back(s.second);
    }
    return written;
}

}  // namespace velidor::host
