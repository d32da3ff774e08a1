// Speed of the run's "writing files" step on the built-in sample housing
// (about 16 million grid voxels): the maps, the VTK files and the report page
// staged and put in place, as `velidor analyse --out` writes them, and each
// part alone. The argument is the worker threads (0: all cores, at most 8).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "report/output_files.h"
#include "report/png_maps.h"
#include "report/view_scene.h"
#include "report/vtk_files.h"
#include "report_html.h"
#include "run/analyse.h"
#include "sample_results.h"

namespace {

using namespace velidor::host;

const Results& sample() { return sampleResults(); }

// The process id keeps two benchmark processes running at once out of each other's directory, and
// the static gives every call in one process the same path.
std::string outDir() {
    static const std::string dir = "/tmp/velidor_bench_out_" + std::to_string(getpid());
    return dir;
}

// Reads the benchmark's first argument as the thread count, so only benchmarks registered with Arg
// may call it.
Options outOptions(const benchmark::State& state) {
    Options options;
    options.quiet = true;
    options.outDir = outDir();
    options.threads = static_cast<int>(state.range(0));
    return options;
}

void BM_WriteOutputFiles(benchmark::State& state) {
    const Results& r = sample();
    const Options options = outOptions(state);
    for (auto _ : state) {
        // Each iteration fills a new batch. The report page is staged into the same batch as the
        // other files, so the single commit puts them all in place. The directory is not emptied
        // in between: the second and third iterations commit into one that already holds the first
        // one's files.
        OutputBatch batch;
        std::vector<std::string> files = stageOutputFiles(batch, options, r);
        files.push_back(velidor::viewer::stageReportHtml(batch, options.outDir, r));
        batch.commit();
        benchmark::DoNotOptimize(files.data());
    }
    // Runs after the loop, so it is untimed, and must come before remove_all deletes what it
    // measures. It adds up the directory's direct entries without descending; 25,000,000 bytes
    // show as 25 MB.
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(options.outDir)) bytes += entry.file_size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    std::filesystem::remove_all(options.outDir);
}

void BM_RenderMaps(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) benchmark::DoNotOptimize(renderMaps(r, r.fill.pullAxis, static_cast<int>(state.range(0))));
}

void BM_ImageData(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        // Writing to a fresh string stream leaves the disk out of the figure, though the growth of
        // the buffer counts. The stream's position after writing is the size produced.
        std::ostringstream out;
        writeImageData(out, r, static_cast<int>(state.range(0)));
        state.counters["MB"] = static_cast<double>(out.tellp()) / 1e6;
    }
}

void BM_PolyData(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        std::ostringstream out;
        writePolyData(out, r, static_cast<int>(state.range(0)));
        state.counters["MB"] = static_cast<double>(out.tellp()) / 1e6;
    }
}

void BM_ReportHtml(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) benchmark::DoNotOptimize(velidor::viewer::reportHtml(r).size());
}

void BM_ViewScene(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) benchmark::DoNotOptimize(buildViewScene(r).cells.size());
}

// Times are compared between 2 and 8 threads by the wall-clock column: by default the library's
// CPU column counts only the thread that runs the loop, not workers.
BENCHMARK(BM_WriteOutputFiles)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderMaps)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageData)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolyData)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
