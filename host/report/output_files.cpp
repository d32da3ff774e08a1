/*
 * Checks the places for a run's output and writes the files there through staging folders, so that
 * a file reaches its final path only once it is whole. stageOutputFiles makes the maps and VTK
 * files and leaves them staged in an OutputBatch; commit then moves them, so a failure while
 * making them leaves the final paths untouched. writeFileAtomically does the same for a single
 * file. The checks write nothing lasting and can run before any result exists.
 */
#include "report/output_files.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "base/worker_threads.h"
#include "report/png_maps.h"
#include "report/staging_folder.h"
#include "report/vtk_files.h"

namespace velidor::host {

namespace fs = std::filesystem;

namespace {

// A bare "report.json" has an empty parent, which stands for the current folder and becomes ".";
// "out/report.json" gives "out".
std::string parentOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The folder must take new files: one private folder is made there and removed.
void probeWritable(const std::string& folder, const std::string& place) { StagingFolder probe(folder, place); }

}  // namespace

// The filesystem calls are given an error code, so a path that cannot be examined counts as absent
// instead of throwing.
void checkOutputPlaces(const Options& options) {
    std::error_code error;
    if (!options.outDir.empty()) {
        const std::string& dir = options.outDir;
        if (fs::exists(dir, error)) {
            if (!fs::is_directory(dir, error))
                throw InputError(dir + ": cannot create the output folder (a file of that name exists)");
            probeWritable(dir, dir);
        } else {
            // The nearest existing folder above it must take the new folders.
            fs::path above = fs::absolute(dir, error).parent_path();
            // For /data/a/b with only /data present, the walk starts at /data/a and stops at
            // /data. The root is its own parent, which the last condition uses to end the loop.
            while (!above.empty() && !fs::exists(above, error) && above != above.parent_path())
                above = above.parent_path();
            if (!fs::is_directory(above, error))
                throw InputError(dir + ": cannot create the output folder (" + above.string() + " is not a folder)");
            probeWritable(above.string(), dir);
        }
    }
    if (options.jsonPath.empty()) return;
    // A report inside the output folder goes where the folder's check allowed.
    const auto normal = [&](const std::string& p) {
        // Adding a name and taking the parent again makes "out" and "out/" compare equal.
        return (fs::absolute(p, error) / "x").lexically_normal().parent_path();  // no trailing separator
    };
    // An output folder that does not exist yet would make checkWritable refuse the report for want
    // of a folder. Only a report directly in that folder is excused; one in a subfolder still goes
    // through the full check.
    const bool insideOut = !options.outDir.empty() && !fs::exists(options.outDir, error) &&
                           normal(parentOf(options.jsonPath)) == normal(options.outDir);
    if (insideOut) {
        if (fs::is_directory(options.jsonPath, error))
            throw InputError(options.jsonPath + ": cannot write the report there: it is a folder");
        return;
    }
    checkWritable(options.jsonPath);
}

void checkWritable(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) throw InputError(path + ": cannot write the report there: it is a folder");
    // The parent must be known to exist before the probe, which makes its private folder inside
    // it.
    if (!fs::is_directory(parentOf(path), error))
        throw InputError(path + ": cannot write there (no folder " + parentOf(path) + ")");
    probeWritable(parentOf(path), path);
}

void prepareOutputDirectory(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir))
        throw InputError(dir + ": cannot create the output folder (" +
                         (error ? error.message() : std::string("a file of that name exists")) + ")");
}

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
    // Staged beside the final file and so on the same file system, which a plain rename requires.
    const StagingFolder staging(parentOf(path), path);
    const std::string name = fs::path(path).filename().string();
    {
        // The inner block closes the stream before the file is moved. The flush brings out errors
        // still waiting in the buffer, so a full disk is noticed while the old file is still in
        // place.
        std::ofstream out(staging.file(name), std::ios::binary);
        if (!out) throw InputError(path + ": cannot write there");
        write(out);
        out.flush();
        if (!out) throw InputError(path + ": writing failed (disk full?)");
    }
    staging.moveInto(name, path);
}

// Holds one staging folder for each final folder, shared by the files that go there. The raw
// pointer in Staged borrows from folders, so an entry there must outlive the files staged in it.
struct OutputBatch::Impl {
    std::map<std::string, std::unique_ptr<StagingFolder>> folders;  // by final folder
    struct Staged {
        const StagingFolder* folder;
        std::string name, final;
    };
    std::vector<Staged> staged;
};

OutputBatch::OutputBatch() : impl_(std::make_unique<Impl>()) {}
OutputBatch::~OutputBatch() = default;

void OutputBatch::stage(const std::string& path, const std::function<void(const std::string& stagedPath)>& write) {
    const std::string folder = parentOf(path);
    std::unique_ptr<StagingFolder>& staging = impl_->folders[folder];
    // The lookup creates a null entry for a new folder. If making the staging folder throws, the
    // null stays and the next call tries again.
    if (!staging) staging = std::make_unique<StagingFolder>(folder, path);
    // Numbered, so two outputs of one name in different places never meet.
    const std::string name = std::to_string(impl_->staged.size()) + "-" + fs::path(path).filename().string();
    write(staging->file(name));
    // Recorded only after write has returned, so commit does not move a file whose writing threw.
    impl_->staged.push_back({staging.get(), name, path});
}

// Wraps the writer in a file stream and hands it to the overload above; errors name the final
// path, not the staged one.
void OutputBatch::stage(const std::string& path, const std::function<void(std::ostream&)>& write) {
    stage(path, [&](const std::string& staged) {
        std::ofstream out(staged, std::ios::binary);
        if (!out) throw InputError(path + ": cannot write there");
        write(out);
        out.flush();
        if (!out) throw InputError(path + ": writing failed (disk full?)");
    });
}

// Files are moved in the order in which they were staged. Clearing the list keeps a second commit
// from moving them again.
void OutputBatch::commit() {
    for (const Impl::Staged& file : impl_->staged) file.folder->moveInto(file.name, file.final);
    impl_->staged.clear();
}

std::vector<std::string> stageOutputFiles(OutputBatch& batch, const Options& options, const Results& results,
                                          Progress* progress) {
    prepareOutputDirectory(options.outDir);
    const fs::path dir(options.outDir);
    // Zero or a negative count means all available cores.
    const int threads = options.threads > 0 ? options.threads : availableCores();
    // The maps and the mesh files are made on a thread of their own while
    // the VTI file is compressed on the others; all are staged once both are done.
    std::vector<std::pair<std::string, std::string>> maps, meshFiles;  // name, bytes
    std::exception_ptr sideFailed;
    // Keeps its results in memory and leaves the batch alone, which has no lock and is in use by
    // the main thread meanwhile. An exception that left a thread's function would end the program,
    // so it is stored and rethrown after the join.
    auto sideWork = [&] {
        try {
            for (int axis = 0; axis < 3; ++axis) {
                if (!options.allAxes && axis != options.pullAxis) continue;
                for (auto& map : renderMaps(results, axis, threads)) maps.emplace_back(map.first, encodePng(map.second));
            }
            std::ostringstream polyData, partingLine;
            writePolyData(polyData, results, 1);
            meshFiles.emplace_back("part.vtp", polyData.str());
            writePartingLineData(partingLine, results, 1);
            meshFiles.emplace_back("parting_line.vtp", partingLine.str());
        } catch (...) {
            sideFailed = std::current_exception();
        }
    };
    std::thread sideThread;
    try {
        // With one thread, or when none can be started, sideThread stays unjoinable and the same
        // work is done after the image.
        if (threads > 1) sideThread = std::thread(sideWork);
    } catch (const std::system_error&) {
        // No thread to be had: made below on this one.
    }
    const std::string imagePath = (dir / "part.vti").string();
    std::exception_ptr imageFailed;
    // A failure is held back here because leaving the function with sideThread still joinable
    // would end the program.
    try {
        batch.stage(imagePath, std::function<void(std::ostream&)>(
                                   [&](std::ostream& out) {
                                       // The image file is most of the step's work.
                                       writeImageData(out, results, threads, [progress](int share) {
                                           // The image covers the first 80 percent of the step: a
                                           // share of 50 is reported as 40.
                                           if (progress != nullptr) progress->percent(share * 8 / 10);
                                       });
                                   }));
    } catch (...) {
        imageFailed = std::current_exception();
    }
    if (sideThread.joinable()) sideThread.join();
    else sideWork();
    if (progress != nullptr) progress->percent(90);
    // When both sides failed, the image's error is the one reported.
    if (imageFailed) std::rethrow_exception(imageFailed);
    if (sideFailed) {
        // InputError and bad_alloc pass unchanged, so they must be caught ahead of std::exception,
        // which takes in whatever else derives from it and turns it into an InputError naming the
        // folder.
        try {
            std::rethrow_exception(sideFailed);
        } catch (const InputError&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw InputError(options.outDir + ": drawing the maps failed (" + e.what() + ")");
        }
    }
    // In the list the maps come first, then the VTK files, as they always have.
    std::vector<std::string> paths;
    auto stageBytes = [&](const std::pair<std::string, std::string>& file) {
        paths.push_back((dir / file.first).string());
        // Capturing file by reference is sound because stage runs the writer before it returns.
        batch.stage(paths.back(), std::function<void(std::ostream&)>([&](std::ostream& out) {
                        out.write(file.second.data(), static_cast<std::streamsize>(file.second.size()));
                    }));
    };
    for (const auto& map : maps) stageBytes(map);
    // Already staged above; only its place in the list is settled here.
    paths.push_back(imagePath);
    for (const auto& file : meshFiles) stageBytes(file);
    return paths;
}

// Stages and commits in one go. If staging throws, commit is not reached and no file is moved.
std::vector<std::string> writeOutputFiles(const Options& options, const Results& results) {
    OutputBatch batch;
    std::vector<std::string> written = stageOutputFiles(batch, options, results);
    batch.commit();
    return written;
}

}  // namespace velidor::host
