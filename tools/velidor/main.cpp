// velidor: analyses a part file for injection moulding from the command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>

#include "base/base.h"
#include "fill/fill.h"
#include "inspect/inspect.h"
#include "report/report.h"
#include "report_html.h"
#include "run/run.h"
#include "run_viewer.h"

namespace {

using namespace velidor::host;


// Carries one analysis from the options to its files and summary. results is filled in stages:
// analysePart gives the findings, staging adds the file names, and the progress figures are copied
// in last, before the JSON report is staged.
int analyse(const Options& options) {
    Progress progress(options.quiet);
    // Output places are checked first, so a long run does not end in a
    // refusal; they are created only when the run has succeeded.
    checkOutputPlaces(options);
    Results results = analysePart(options, progress);
    // Every file of the run is complete before the first is put in place.
    OutputBatch batch;
    if (!options.outDir.empty()) {
        progress.begin("writing files");
        results.writtenFiles = stageOutputFiles(batch, options, results, &progress);
        // The HTML report is staged from results as they stand here, before the steps, peak memory
        // and solver time below are copied in.
        results.writtenFiles.push_back(velidor::viewer::stageReportHtml(batch, options.outDir, results));
        progress.end();
        // Copied after the writing step has ended and before the JSON report is staged, so that
        // report gets these values. Without an output directory they stay as analysePart left
        // them.
        results.steps = progress.steps();
        results.peakMemory = progress.peakMemory();
        results.solverSeconds = progress.solverSteps();
    }
    if (!options.jsonPath.empty()) {
        // The path joins the list first, so the results handed to writeJson already name the JSON
        // file itself. The lambda holds results by reference, which must therefore outlive the
        // commit.
        results.writtenFiles.push_back(options.jsonPath);
        batch.stage(options.jsonPath, std::function<void(std::ostream&)>([&](std::ostream& out) { writeJson(out, results); }));
    }
    batch.commit();
    // Flushes C stdio before std::cout is used, so text printed through stdio stays ahead of the
    // summary.
    std::fflush(stdout);
    printSummary(std::cout, results);
    return 0;
}

// Analyses the part once, then hands those results to suggestGates. The analysis works on a copy
// of the options with both output places cleared, so the one file written here is the suggestion
// JSON, at the path in the original options.
int suggest(const Options& options, const GateSuggestionSettings& settings) {
    Progress progress(options.quiet);
    if (!options.jsonPath.empty()) checkWritable(options.jsonPath);
    Options run = options;
    run.jsonPath.clear();
    run.outDir.clear();
    Results results = analysePart(run, progress);
    const GateSuggestion suggestion = suggestGates(results, run, settings, progress);
    if (!options.jsonPath.empty())
        writeFileAtomically(options.jsonPath,
                            [&](std::ostream& out) { writeGateSuggestionJson(out, results.read.source, suggestion); });
    std::fflush(stdout);
    printGateSuggestion(std::cout, results.read.source, suggestion);
    return 0;
}

// Needs just the part as read, not a full analysis: readPart feeds searchPull directly, and both
// outputs take the source from that same read.
int findPull(const Options& options, const PullSearchSettings& settings) {
    Progress progress(options.quiet);
    if (!options.jsonPath.empty()) checkWritable(options.jsonPath);
    const PartRead read = readPart(options, progress);
    const PullSearch search = searchPull(read, options, settings, progress);
    if (!options.jsonPath.empty())
        writeFileAtomically(options.jsonPath,
                            [&](std::ostream& out) { writePullSearchJson(out, read.source, search); });
    std::fflush(stdout);
    printPullSearch(std::cout, read.source, search);
    return 0;
}

// The built-in grades, and a material file's when one is given (checked as a run checks it).
int listMaterials(const std::string& materialFile) {
    std::vector<Resin> resins = resinTable();
    if (!materialFile.empty()) {
        Options o;
        o.materialFile = materialFile;
        // Clears any name a default Options carries, so resolveResin gets the file without a grade
        // name beside it. If it throws, nothing has been printed yet.
        o.material.clear();
        resins.push_back(resolveResin(o));
    }
    printMaterials(std::cout, resins);
    return 0;
}

}  // namespace

// Binds options, settings and materialFile by reference, so they must live until parsing and the
// chosen command are done. The four part commands share one options object, which works because a
// run takes exactly one subcommand.
int main(int argc, char** argv) {
    Options options;
    GateSuggestionSettings gates;
    CLI::App app{"velidor: judges a plastic part for injection moulding.\n"
                 "velidor PART [options] is short for velidor analyse PART [options].",
                 "velidor"};
    app.set_help_flag();  // --help is answered before parsing
    app.require_subcommand(1);
    CLI::App* analyseCommand = app.add_subcommand("analyse", "analyse a part file (the default command)");
    analyseCommand->set_help_flag();
    addAnalyseOptions(*analyseCommand, options);
    CLI::App* suggestCommand =
        app.add_subcommand("suggest-gates", "suggest gate positions, each scored by a real fill run");
    suggestCommand->set_help_flag();
    addAnalyseOptions(*suggestCommand, options);
    // The handler runs during parsing, with 1 and 100 passed as the bounds: --count 5 sets
    // gates.count to 5. Without the option the settings keep their default.
    suggestCommand->add_option_function<std::string>(
        "--count", [&gates](const std::string& v) { gates.count = wholeNumber("--count", v, 1, 100); },
        "gates listed (default 3)")->type_name("N");
    suggestCommand->add_option_function<std::string>(
        "--candidates",
        [&gates](const std::string& v) { gates.candidates = wholeNumber("--candidates", v, 1, 1000); },
        "candidate points screened (default 32)")->type_name("M");
    PullSearchSettings pulls;
    CLI::App* pullCommand =
        app.add_subcommand("find-pull", "rank pull directions by their undercuts and faces short of draft");
    pullCommand->set_help_flag();
    addAnalyseOptions(*pullCommand, options);
    pullCommand->add_option_function<std::string>(
        "--count", [&pulls](const std::string& v) { pulls.count = wholeNumber("--count", v, 1, 100); },
        "pulls listed and re-run on the part's grid (default 3)")->type_name("N");
    velidor::viewer::ViewerOptions viewer;
    CLI::App* viewCommand =
        app.add_subcommand("view", "show the part's layers in the browser; a click on the part moves the gate");
    viewCommand->set_help_flag();
    addAnalyseOptions(*viewCommand, options);
    velidor::viewer::addViewerOptions(*viewCommand, viewer);
    std::string materialFile;
    // Does not call addAnalyseOptions, so this command takes none of the shared part options and
    // keeps its file name in a variable of its own.
    CLI::App* materialsCommand =
        app.add_subcommand("materials", "list the built-in materials with their data and sources");
    materialsCommand->set_help_flag();
    materialsCommand->add_option("--material-file", materialFile, "also check and list a material file")
        ->type_name("FILE.json");
    try {
        // The last argument names the command used when none is typed. A false return means there
        // is nothing to run: the help goes to stdout and the exit status is 0.
        if (!parseCommandLine(app, argc, argv, "analyse")) {
            std::cout << helpText(app);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "velidor: " << e.what() << "\nsee velidor --help\n";
        return kInputFailure;
    }
    try {
        if (materialsCommand->parsed()) return listMaterials(materialFile);
        if (suggestCommand->parsed()) return suggest(options, gates);
        if (pullCommand->parsed()) return findPull(options, pulls);
        if (viewCommand->parsed()) return velidor::viewer::runViewer(options, viewer);
        // No test is needed: one subcommand is required, so when none of the four above was parsed
        // it was analyse.
        return analyse(options);
    } catch (const std::exception& e) {
        // Failures of the run itself are kept apart from command line errors: reportFailure picks
        // the exit status, and the hint to see --help is not added here.
        return reportFailure(e);
    }
}
