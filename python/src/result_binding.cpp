// velidor.analyse and velidor.Result: the host's whole analysis run of a part
// file, its report (the command line's JSON) and its arrays as numpy views.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings.h"
#include "fill/fill.h"
#include "inspect/inspect.h"
#include "numpy_arrays.h"
#include "fill/fill.h"
#include "read/read.h"
#include "report/report.h"
#include "run/run.h"

namespace velidor::python {

namespace {

using host::Results;

// The segments getter hands numpy a pointer to the first segment's thickness and calls the memory
// an (s, 5) array of doubles. A sixth member or padding would shift every row after the first, so
// the build stops here instead.
static_assert(sizeof(host::Segment) == 5 * sizeof(double), "a segment is five doubles");
// The gate_voxels getter relies on this in the same way: with three ids and no padding per gate,
// two gates are six consecutive ids and read as a (2, 3) array.
static_assert(sizeof(std::array<unsigned int, 3>) == 3 * sizeof(unsigned int), "a gate is three ids");

// Options as the command line's words, parsed and checked as it does.
struct OptionArgs {
    // The first two words stand where the program name and the subcommand stand in a shell call.
    // The caller's words are appended after them, so parseOptions sees the same layout as on the
    // command line.
    std::vector<std::string> args{"velidor", "analyse"};

    // Output: the options, checked and refused exactly as on the command line.
    host::Options parse() const {
        // The pointers borrow from the strings in args, so args must not change until parseOptions
        // has returned.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        host::Options options;
        try {
            if (!host::parseOptions(static_cast<int>(argv.size()), argv.data(), options))
                throw OptionError("unexpected --help");
        } catch (const OptionError&) {
            // An OptionError passes through with its own message. This handler stands before the
            // one for std::invalid_argument, because handlers are tried in order.
            throw;
        } catch (const std::invalid_argument& e) {
            // Other refusals keep their text but take the OptionError type, so callers have one
            // type to catch for a bad option.
            throw OptionError(e.what());
        }
        return options;
    }
};

// Holds one analysis behind a shared_ptr. Each array given to Python owns a share of the run it
// shows, and refill looks at the number of owners to decide whether it may reuse the memory or has
// to copy. The methods that do long work under mutex_ take the lock first and release the GIL
// second, so on the way out the GIL is back before the lock is let go.
class Result {
public:
    // Inputs: results, their options, fillWarnings (where the warnings of the fill begin in results.warnings).
    Result(std::shared_ptr<Results> results, host::Options options, std::size_t fillWarnings)
        : results_(std::move(results)), options_(std::move(options)) {
        // Reads results_, since the parameter has already been moved from. With five warnings and
        // fillWarnings = 3 the first three are kept; the min keeps the end of the range inside the
        // vector when fillWarnings is larger than the list.
        analysisWarnings_.assign(results_->warnings.begin(),
                                 results_->warnings.begin() + std::min(fillWarnings, results_->warnings.size()));
    }

    // Output: the results as they are now, kept alive by the returned pointer.
    std::shared_ptr<const Results> snapshot() {
        // The owner count goes up while the lock is held. refill depends on that: once it has read
        // the count, no new reader can join the run it is about to overwrite. The price is that a
        // getter waits until a running refill has ended.
        auto lock = lockWithoutGil(mutex_);
        return results_;
    }

    // Runs the fill and weld lines again. Arrays handed out before keep the
    // previous run: the results are copied first while any of them is alive.
    void refill(const host::Options& changes, bool gates, bool pull, bool material, bool time) {
        // Held to the end of the method, so two refills run one after the other and the second
        // starts from the settings and results of the first.
        auto lock = lockWithoutGil(mutex_);
        // The settings change only with a fill that ran; a refused one leaves both as they were.
        host::Options settings = options_;
        // The flags say which options the caller really gave. changes comes from a full parse and
        // holds defaults for the rest, so copying it whole would, for example, reset the material
        // when only new gates were asked for.
        if (gates) settings.gates = changes.gates;
        if (pull) {
            // A turned part pulls along its grid's z; another direction needs the part voxelized anew.
            const bool turned = results_->read.frame.turned;
            // The zero vector means that no direction was given. On a turned part axis 2 is
            // accepted and axis 0 refused; on a part that was not turned, axis 0 passes as well,
            // because its grid still follows the file's axes.
            if (changes.pullDirection != std::array<double, 3>{0.0, 0.0, 0.0} || (turned && changes.pullAxis != 2))
                throw OptionError("pull: a new pull direction needs a new analysis: velidor.analyse(..., pull=(x, y, z))");
            settings.pullAxis = changes.pullAxis;
        }
        if (material) settings.material = changes.material;
        if (time) settings.injectionTime = changes.injectionTime;
        // No Python object may be touched from here on. The GIL is taken back when this guard is
        // destroyed, also when an exception leaves the method, so the binding layer can turn the
        // error into a Python one.
        py::gil_scoped_release release;
        // results_ itself is one owner. A count of 1 means no array is alive and the run can be
        // overwritten in place; two live arrays make it 3, and the fill then works on a full copy,
        // which for that time needs the memory of both runs.
        std::shared_ptr<Results> next = results_.use_count() > 1 ? std::make_shared<Results>(*results_) : results_;
        host::Progress progress(true);
        host::runFillAndWeldLines(*next, settings, progress);
        options_ = std::move(settings);
        for (const auto& step : progress.steps()) {
            auto same = [&](const std::pair<std::string, double>& s) { return s.first == step.first; };
            // A step that ran again replaces its old entry and moves to the end of the list, so
            // repeated refills don't make the list grow. Steps that did not run keep their
            // entries.
            next->steps.erase(std::remove_if(next->steps.begin(), next->steps.end(), same), next->steps.end());
            next->steps.push_back(step);
        }
        // The previous fill's warnings go with it: the result reads as a run with these settings would.
        next->warnings = analysisWarnings_;
        // Because the list was reset to the warnings from before the fill, they don't pile up.
        // With three of those, a refill that adds two gives five, and a later one that adds one
        // gives four.
        next->warnings.insert(next->warnings.end(), progress.warnings().begin(), progress.warnings().end());
        // Snapshots taken earlier still point at the old run; the getters see the new one from
        // their next call.
        results_ = std::move(next);
    }

    // Output: the gate suggestion as the command line's suggest-gates --json
    // writes it. Runs on a copy, so this result keeps its own fill.
    std::string suggestGatesJson(const host::GateSuggestionSettings& settings) {
        // Held for the whole search, so that options_ and results_ belong to the same run and no
        // refill can change them halfway.
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        Results copy = *results_;
        host::Progress progress = host::Progress::silent();
        const host::GateSuggestion suggestion = host::suggestGates(copy, options_, settings, progress);
        std::ostringstream out;
        host::writeGateSuggestionJson(out, copy.read.source, suggestion);
        // Only text leaves this method. The callers turn it into a dict afterwards, when the GIL
        // is held again.
        return out.str();
    }

    // Output: the pull search as the command line's find-pull --json writes it,
    // on the part in its file's frame.
    std::string findPullJson(const host::PullSearchSettings& settings) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        // Only the part as read is copied, not the grid or the fill. The copy is needed because
        // the mesh is turned in place below, while arrays over the original coordinates may be in
        // use.
        host::PartRead read = results_->read;
        host::turnMeshBack(read.mesh, read.frame);
        // Must follow turnMeshBack, which needs the old frame. Left as it was, the frame would
        // still describe a turn that the mesh no longer has.
        read.frame = host::PartFrame{};
        host::Progress progress = host::Progress::silent();
        const host::PullSearch search = host::searchPull(read, options_, settings, progress);
        std::ostringstream out;
        host::writePullSearchJson(out, read.source, search);
        return out.str();
    }

    // Output: the part file the result was read from ("" for a mesh or the built-in sample).
    std::string partFile() {
        // analyse sets input only when it reads from a path, so for a mesh given as arrays it
        // keeps the value the parse left.
        auto lock = lockWithoutGil(mutex_);
        return options_.input;
    }

    // Output: the suggestion's screening grid and candidates, for screening elsewhere.
    std::shared_ptr<host::GateScreening> gatePlan(int candidates) {
        const std::shared_ptr<const Results> r = snapshot();
        py::gil_scoped_release release;
        return std::make_shared<host::GateScreening>(host::prepareGateScreening(*r, options_, candidates));
    }

    // Inputs: the plan and its candidates measured elsewhere, in its order. Output: as suggestGatesJson.
    std::string finishGatesJson(const host::GateScreening& plan, std::vector<host::GateCandidate> measured,
                                const host::GateSuggestionSettings& settings) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        Results copy = *results_;
        host::Progress progress = host::Progress::silent();
        // The measures are matched to the plan by position. finishGates has checked that there is
        // one per candidate before this is reached.
        const host::GateSuggestion suggestion =
            host::finishGateSuggestion(copy, options_, plan, std::move(measured), settings, progress);
        std::ostringstream out;
        host::writeGateSuggestionJson(out, copy.read.source, suggestion);
        return out.str();
    }

private:
    // Taken through lockWithoutGil. Waiting for it with the GIL held could deadlock: the thread
    // that owns it needs the GIL back before it can unlock.
    std::mutex mutex_;
    std::shared_ptr<Results> results_;
    // The settings of the current fill, not just of the first analysis: refill replaces them once
    // a new fill has run, and later gate and pull searches use them.
    host::Options options_;
    // Set once in the constructor and never changed after it; each refill starts its list of
    // warnings from this one.
    std::vector<std::string> analysisWarnings_;  // those of the steps before the fill
};

// Makes the object numpy keeps as an array's base. The capsule owns a heap copy of the shared_ptr,
// so the run lives until the last array over it is gone, even if the Result itself went first.
// Each call adds one owner, which is what refill counts.
py::object ownerOf(const std::shared_ptr<const Results>& results) {
    auto* held = new std::shared_ptr<const Results>(results);
    return py::capsule(held, [](void* p) { delete static_cast<std::shared_ptr<const Results>*>(p); });
}

// A flat array over the whole vector. The values must be a member of *r: the owner keeps that run
// alive and nothing else.
template <typename T>
py::array_t<T> view(const std::shared_ptr<const Results>& r, const std::vector<T>& values) {
    return viewOf(values, {static_cast<py::ssize_t>(values.size())}, ownerOf(r));
}

// Values that don't cover the grid, such as an empty list, come back flat, since a 3-D shape would
// claim more memory than there is. Slowest axis first matches the voxel ids: with gridX 4, gridY 3
// and gridZ 2, element [1, 2, 3] is value 3 + 4 * (2 + 3 * 1) = 23.
template <typename T>
py::array_t<T> gridView(const std::shared_ptr<const Results>& r, const std::vector<T>& values) {
    const host::GridPlan& g = r->grid.part.grid;
    if (values.size() != g.voxelCount()) return view(r, values);
    return viewOf(values, {g.gridZ, g.gridY, g.gridX}, ownerOf(r));
}

// get has to return a reference into the results. If it returned a vector by value, the array
// would point into a temporary that is destroyed as soon as the tuple is built.
template <typename T, typename Get>
py::tuple perAxis(const std::shared_ptr<const Results>& r, Get get) {
    return py::make_tuple(view<T>(r, get(*r, 0)), view<T>(r, get(*r, 1)), view<T>(r, get(*r, 2)));
}

// Writes from a snapshot without holding the lock. A refill that starts meanwhile sees the extra
// owner and works on a copy, so the report describes one run from start to end.
std::string jsonReport(Result& result) {
    const std::shared_ptr<const Results> r = result.snapshot();
    std::ostringstream out;
    host::writeJson(out, *r);
    return out.str();
}

// Input: text a caller gave. Throws ValueError when it holds a NUL, which would end it early in the C library.
void requireNoNul(const std::string& text, const char* what) {
    if (text.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string(what) + " holds a NUL character");
}

// os.fsdecode takes str, bytes and path objects and raises TypeError for others, so all kinds of
// path are handled alike. The result must be free of NUL characters, because a C file call would
// stop at the first one.
std::string pathText(const py::object& path) {
    std::string text = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
    requireNoNul(text, "path");
    return text;
}

// Inputs: words, the command line's options (already checked in Python's terms;
// a refusal here still names the option as the command line does).
host::Options parseWords(const std::vector<std::string>& words) {
    // The words are checked one by one because parse passes them on as C strings: a word with a
    // NUL in the middle would be cut there and read as a different option.
    OptionArgs a;
    for (const std::string& w : words) {
        requireNoNul(w, "an option");
        a.args.push_back(w);
    }
    return a.parse();
}

// Input: coords (n, 3) mm, triangles (m, 3) vertex ids. Output: the mesh, checked as a file's would be.
host::PartMesh meshOf(const py::object& coordsIn, const py::object& trianglesIn) {
    const InArray<double> coords = realArray<double>(coordsIn, "mesh vertices");
    // Counted before the faces are converted, since the largest vertex id allowed depends on it.
    const std::size_t vertices = tripletCount(coords, "mesh vertices");
    if (vertices == 0) throw std::invalid_argument("the mesh has no vertices");
    // 0x7fffffff / 3 is 715827882, and three times that is 2147483646, which still fits a signed
    // 32-bit int. The flat coordinate count therefore stays within int range.
    if (vertices > 0x7fffffff / 3) throw std::invalid_argument("the mesh has too many vertices for the library");
    // Ids outside 0 to vertices - 1 are refused here, before the library uses them as indexes.
    // With 8 vertices, id 7 passes and id 8 raises ValueError. The zero check above keeps the
    // upper bound from becoming -1.
    const InArray<std::int32_t> triangles =
        indexArray<std::int32_t>(trianglesIn, "mesh faces", 0, static_cast<long long>(vertices) - 1);
    const std::size_t faces = tripletCount(triangles, "mesh faces");
    if (faces == 0) throw std::invalid_argument("the mesh has no faces");
    if (faces > 0x7fffffff / 3) throw std::invalid_argument("the mesh has too many faces for the library");
    host::PartMesh mesh;
    // The values are copied, so the mesh doesn't depend on the caller's arrays and can be used
    // after the GIL has been released.
    mesh.coords.assign(coords.data(), coords.data() + 3 * vertices);
    mesh.triangles.assign(triangles.data(), triangles.data() + 3 * faces);
    for (const double c : mesh.coords)
        if (!std::isfinite(c)) throw std::invalid_argument("mesh vertices must be finite, got " + std::to_string(c));
    return mesh;
}

// Called between the steps of a run, on the thread that started it: a pending
// Ctrl-C (or any signal handler that raised) ends the run there.
void checkSignals(const std::string&) {
    // The run works with the GIL released, so it has to be taken before any call into Python.
    py::gil_scoped_acquire acquire;
    // A nonzero result means a Python exception is already set. error_already_set picks it up and
    // carries it through the analysis as a C++ exception, so the caller gets the original
    // KeyboardInterrupt.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Runs the full analysis on a mesh when coords is given, otherwise on the part file at path.
// Everything that needs Python objects is done first; the run itself then works on plain C++
// values without the GIL.
std::unique_ptr<Result> analyse(const py::object& path, const py::object& coords, const py::object& triangles,
                                const std::vector<std::string>& words, const std::string& source) {
    // Parsed before anything is read or converted, so a wrong option fails at once and not after
    // the work on a large mesh.
    host::Options options = parseWords(words);
    // Read once: refills go on with the material the file held at the start.
    if (!options.materialFile.empty()) options.materialText = host::readMaterialFileText(options.materialFile);
    const bool fromMesh = !coords.is_none();
    host::PartMesh mesh;
    if (fromMesh) {
        mesh = meshOf(coords, triangles);
        // The caller's numbers are in the caller's unit; unitScale brings them to mm.
        for (double& c : mesh.coords) c *= options.unitScale;
    } else {
        // The path is set apart from the parsed words, so a name starting with '-' is still a file.
        options.input = path.is_none() ? std::string() : pathText(path);
    }
    requireNoNul(source, "name");
    auto results = std::make_shared<Results>();
    std::size_t fillWarnings = 0;
    {
        py::gil_scoped_release release;
        host::Progress progress(options.quiet);
        // Both captured variables are declared outside the run and outlive it. The callback holds
        // progress by reference because it has to see the warnings gathered up to that moment.
        progress.onStep([&progress, &fillWarnings](const std::string& step) {
            // Marks where the fill's warnings begin: those already listed when this step is
            // reported belong to the earlier steps and survive a refill.
            if (step == "fill") fillWarnings = progress.warnings().size();
            checkSignals(step);
        });
        if (fromMesh) {
            // Checked here so that an unknown material is refused before the mesh is analysed.
            if (host::findResin(options.material) == nullptr)
                throw host::InputError(host::unknownMaterialMessage(options.material));
            progress.begin("reading");
            *results = host::analyseMesh(options, std::move(mesh), source, progress);
        } else {
            *results = host::analysePart(options, progress, source);
        }
    }
    // The options move in together with the material text read above, so a later refill does not
    // depend on the file still being there.
    return std::make_unique<Result>(std::move(results), std::move(options), fillWarnings);
}

// Returns the same object, so Python gets back the _Result it called and can chain calls. The
// words are parsed before the lock is taken, so a bad option is refused without waiting for a
// running fill.
Result& refill(Result& result, const std::vector<std::string>& words, bool gates, bool pull, bool material,
               bool time) {
    result.refill(parseWords(words), gates, pull, material, time);
    return result;
}

py::object suggestGates(Result& result, long count, long candidates) {
    host::GateSuggestionSettings settings;
    try {
        // The number goes through the text form because wholeNumber parses and checks text; 0 or
        // 101 is refused with the option's name in the message.
        settings.count = host::wholeNumber("count", std::to_string(count), 1, 100);
        settings.candidates = host::wholeNumber("candidates", std::to_string(candidates), 1, 1000);
    } catch (const std::invalid_argument& e) {
        throw OptionError(e.what());
    }
    return py::module_::import("json").attr("loads")(result.suggestGatesJson(settings));
}

// The options a screening grid is built and filled with, as plain values that travel to other processes.
py::tuple optionsTuple(const host::Options& o) {
    // The order is a contract with optionsFrom, which reads the values back by index. A new field
    // has to be added in both functions, and the length checked there has to change too.
    return py::make_tuple(o.voxelSize, o.unit, o.thicknessMethod, o.draftDegrees, o.voxelBudget, o.memoryMb, o.material,
                          o.pullAxis, o.knifeMm, o.injectionTime, o.threads, o.cavityPressureMPa, o.ribFraction,
                          o.unitScale, o.unitGiven, o.toleranceMm, o.body);
}

host::Options optionsFrom(const py::tuple& t) {
    // Only the length is checked here. A value of the wrong type fails in its cast below.
    if (t.size() != 17) throw std::invalid_argument("not the options of a gate screening");
    host::Options o;
    o.voxelSize = t[0].cast<double>(), o.unit = t[1].cast<std::string>(), o.thicknessMethod = t[2].cast<std::string>();
    o.draftDegrees = t[3].cast<double>(), o.voxelBudget = t[4].cast<double>(), o.memoryMb = t[5].cast<double>();
    o.material = t[6].cast<std::string>(), o.pullAxis = t[7].cast<int>(), o.knifeMm = t[8].cast<double>();
    o.injectionTime = t[9].cast<double>(), o.threads = t[10].cast<int>(), o.cavityPressureMPa = t[11].cast<double>();
    o.ribFraction = t[12].cast<double>(), o.unitScale = t[13].cast<double>(), o.unitGiven = t[14].cast<bool>();
    o.toleranceMm = t[15].cast<double>(), o.body = t[16].cast<int>();
    o.quiet = true;
    return o;
}

// A measured candidate as plain values, and back.
py::tuple candidateTuple(const host::GateCandidate& c) {
    // Eleven values, the first four being position and thickSection. candidateFrom reads them in
    // this order.
    return py::make_tuple(c.position[0], c.position[1], c.position[2], c.thickSection, c.maxFillCost, c.weldRegions,
                          c.weldVoxels, c.thinWallWeldVoxels, c.weldLengthMm, c.gateWallMm, c.reachedShare);
}

host::GateCandidate candidateFrom(const py::handle& h) {
    const py::tuple t = py::reinterpret_borrow<py::tuple>(h);
    // Two forms are taken: four values for a candidate that has not been measured, as _GatePlan
    // lists them, and eleven for one that has, as measure returns them.
    if (t.size() != 11 && t.size() != 4) throw std::invalid_argument("not a gate candidate");
    host::GateCandidate c;
    c.position = {t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>()};
    c.thickSection = t[3].cast<bool>();
    // The measured fields keep their default values.
    if (t.size() == 4) return c;
    c.maxFillCost = t[4].cast<double>(), c.weldRegions = t[5].cast<int>(), c.weldVoxels = t[6].cast<int>();
    c.thinWallWeldVoxels = t[7].cast<int>(), c.weldLengthMm = t[8].cast<double>(), c.gateWallMm = t[9].cast<double>();
    c.reachedShare = t[10].cast<double>();
    return c;
}

// A screening grid built from a part's mesh where the candidates are measured (a dask worker).
class GateScreen {
public:
    // Inputs: the mesh as read (or, file given, None and the path of a copy of
    // the part file, read again as a CAD part's screening grid is), the
    // screening options, the part's name.
    GateScreen(const py::object& coords, const py::object& triangles, const py::tuple& options,
               const std::string& source, const py::object& file)
        : options_(optionsFrom(options)) {
        // Built while the GIL is held, since meshOf reads Python arrays. With a file given it
        // stays empty.
        host::PartMesh mesh;
        if (file.is_none()) mesh = meshOf(coords, triangles);
        else options_.input = pathText(file);
        py::gil_scoped_release release;
        host::Progress quiet = host::Progress::silent();
        grid_ = file.is_none() ? host::analyseMesh(options_, std::move(mesh), source, quiet)
                               : host::analysePart(options_, quiet, source);
        // measure copies the whole grid on each call, so dropping the mesh makes those copies
        // smaller.
        grid_.read.mesh = host::PartMesh{};
    }

    // Converts the candidates to C++ values, screens them without the GIL and converts them back.
    // The output keeps the input's order, which finishGates relies on when it pairs measures with
    // the plan.
    py::list measure(const py::list& candidates) {
        std::vector<host::GateCandidate> in;
        for (const py::handle c : candidates) in.push_back(candidateFrom(c));
        std::vector<host::GateCandidate> out;
        {
            py::gil_scoped_release release;
            // One copy serves all candidates of the call. grid_ stays as it was built, so each
            // call starts from the same state.
            Results run = grid_;
            for (const host::GateCandidate& c : in) out.push_back(host::screenGateCandidate(run, options_, c));
        }
        py::list measured;
        for (const host::GateCandidate& c : out) measured.append(candidateTuple(c));
        return measured;
    }

private:
    host::Options options_;
    Results grid_;
};

py::object finishGates(Result& result, const host::GateScreening& plan, const py::list& measured, int count) {
    std::vector<host::GateCandidate> screened;
    for (const py::handle c : measured) screened.push_back(candidateFrom(c));
    // A list gathered from several workers may be short if one of them failed; pairing by position
    // would then give candidates the wrong measures.
    if (screened.size() != plan.candidates.size()) throw std::invalid_argument("one measure per candidate is needed");
    host::GateSuggestionSettings settings;
    settings.count = count;
    settings.candidates = static_cast<int>(screened.size());
    return py::module_::import("json").attr("loads")(result.finishGatesJson(plan, std::move(screened), settings));
}

py::object findPull(Result& result, long count) {
    host::PullSearchSettings settings;
    try {
        settings.count = host::wholeNumber("count", std::to_string(count), 1, 20);
    } catch (const std::invalid_argument& e) {
        throw OptionError(e.what());
    }
    return py::module_::import("json").attr("loads")(result.findPullJson(settings));
}

py::tuple readPart(const py::object& path, double unitScale) {
    const std::string file = pathText(path);
    // Written as a negated range so that NaN is refused too: all comparisons with NaN are false,
    // and the negation makes that an error. The upper bound also shuts out infinity.
    if (!(unitScale > 0.0 && unitScale < 1e300)) throw std::invalid_argument("unit_scale must be a positive number");
    host::PartMesh mesh;
    {
        py::gil_scoped_release release;
        mesh = host::readPartSafely(file, unitScale, host::ReadLimits{});
    }
    // Taken before the vectors are moved into the arrays, because the mesh no longer holds its
    // data afterwards.
    const py::ssize_t vertices = mesh.vertexCount(), triangles = mesh.triangleCount();
    // The arrays take over the mesh's memory without a copy. Eight vertices are 24 doubles,
    // reshaped to (8, 3).
    return py::make_tuple(arrayOf(std::move(mesh.coords)).reshape({vertices, py::ssize_t(3)}),
                          arrayOf(std::move(mesh.triangles)).reshape({triangles, py::ssize_t(3)}));
}

}  // namespace

// Registers the module's functions and classes. The array getters share one pattern: take a
// snapshot, build a view of one of its members, and make that same snapshot the owner. Using two
// snapshots could mix two runs, or leave the array without its memory once a refill has come
// between.
void bindResult(py::module_& m) {
    m.def("read_part", &readPart, py::arg("path"), py::kw_only(), py::arg("unit_scale") = 1.0, R"doc(Reads a part file.

Inputs: path of an STL, OBJ, PLY, 3MF, STEP or IGES file; unit_scale from
the file's unit to mm (a STEP or IGES file's own unit comes first). Output: (coords float64 (n, 3) mm, triangles int32 (m, 3)), identical
vertices joined. Raises InputError with the command line's message.)doc");

    m.def("_analyse", &analyse, py::arg("path"), py::arg("coords"), py::arg("triangles"), py::arg("words"),
          py::arg("source"));

    // The holder type has to be shared_ptr, because gatePlan returns one.
    py::class_<host::GateScreening, std::shared_ptr<host::GateScreening>>(m, "_GatePlan")
        .def_property_readonly("options", [](const host::GateScreening& p) { return optionsTuple(p.options); })
        .def_property_readonly("rereads", [](const host::GateScreening& p) { return p.rereads; })
        .def_property_readonly("candidates", [](const host::GateScreening& p) {
            // Four values per candidate, the short form that candidateFrom accepts, so the list
            // can be passed to measure as it is.
            py::list list;
            for (const host::GateCandidate& c : p.candidates)
                list.append(py::make_tuple(c.position[0], c.position[1], c.position[2], c.thickSection));
            return list;
        });
    py::class_<GateScreen>(m, "_GateScreen")
        .def(py::init<const py::object&, const py::object&, const py::tuple&, const std::string&, const py::object&>(),
             py::arg("coords"), py::arg("triangles"), py::arg("options"), py::arg("source"), py::arg("file") = py::none())
        .def("measure", &GateScreen::measure, py::arg("candidates"));

    py::class_<Result>(m, "_Result", R"doc(
One analysis of a part: the report and every array, as numpy views that share
the result's memory (read-only). fill() runs the fill again for new gates;
arrays taken before keep showing the run they came from.
)doc")
        .def("report_json", &jsonReport, "Output: the report as the command line's --json writes it.")
        .def_property_readonly(
            "report", [](Result& r) { return py::module_::import("json").attr("loads")(jsonReport(r)); },
            "The report as a dict, with the keys of the command line's JSON.")
        .def("_fill", &refill, py::arg("words"), py::arg("gates"), py::arg("pull"), py::arg("material"),
             py::arg("injection_time"), py::return_value_policy::reference_internal)
        .def("suggest_gates", &suggestGates, py::kw_only(), py::arg("count") = 3, py::arg("candidates") = 32,
             R"doc(Suggests gate positions as velidor suggest-gates does.

Inputs: count, gates listed (1..100); candidates, points screened (1..1000).
Output: a dict with the keys of the command line's suggest-gates JSON:
"gates" (best first, each with "position" mm, "score", "maxFillCost",
"weldRegions", "reason", ...), "screened", "screeningVoxelSize", "voxelSize".
This result's own fill is left as it is.)doc")
        .def("_gate_plan", &Result::gatePlan, py::arg("candidates"))
        .def_property_readonly("_part_file", &Result::partFile)
        .def("_finish_gates", &finishGates, py::arg("plan"), py::arg("measured"), py::arg("count"))
        .def("find_pull", &findPull, py::kw_only(), py::arg("count") = 3, R"doc(Ranks pull directions as velidor find-pull does.

Inputs: count, pulls listed and measured again on the part's grid (1..20).
Output: a dict with the keys of the command line's find-pull JSON: "pulls"
(best first, each with "direction" (x, y, z) in the file's frame, "score",
"undercutPercent", "lowDraftPercent", "steppedPercent", "reason", ...),
"weights", "screened", "screeningVoxelSize", "voxelSize".)doc")
        .def_property_readonly("source", [](Result& r) { return r.snapshot()->read.source; })
        .def_property_readonly("warnings", [](Result& r) { return r.snapshot()->warnings; })
        .def_property_readonly(
            "voxel_size", [](Result& r) { return r.snapshot()->grid.part.grid.voxelSize; }, "mm")
        .def_property_readonly(
            "origin",
            [](Result& r) {
                // One snapshot for all three numbers, so they come from the same run.
                const auto s = r.snapshot();
                return py::make_tuple(s->grid.part.grid.origin[0], s->grid.part.grid.origin[1], s->grid.part.grid.origin[2]);
            },
            "Minimum corner of voxel (0, 0, 0), mm.")
        .def_property_readonly(
            "coords",
            [](Result& r) {
                const auto s = r.snapshot();
                return viewOf(s->read.mesh.coords, {s->read.mesh.vertexCount(), 3}, ownerOf(s));
            },
            "float64 (n, 3): the mesh's vertices, mm, wound outward.")
        .def_property_readonly(
            "triangles",
            [](Result& r) {
                const auto s = r.snapshot();
                return viewOf(s->read.mesh.triangles, {s->read.mesh.triangleCount(), 3}, ownerOf(s));
            },
            "int32 (m, 3): vertex ids per triangle.")
        .def_property_readonly(
            "voxels",
            [](Result& r) {
                const auto s = r.snapshot();
                return gridView(s, s->grid.part.voxels);
            },
            "uint8 (gridZ, gridY, gridX): 0 outside, 240 surface, 255 interior; id = x + gridX * (y + gridY * z).")
        .def_property_readonly(
            "thickness",
            [](Result& r) {
                const auto s = r.snapshot();
                return gridView(s, s->thickness.values);
            },
            "float32 (gridZ, gridY, gridX): wall thickness per voxel, mm; 0 outside.")
        .def_property_readonly(
            "nominal_thickness", [](Result& r) { return static_cast<double>(r.snapshot()->thickness.nominal); }, "mm")
        .def_property_readonly(
            "thickness_classes",
            [](Result& r) {
                const auto s = r.snapshot();
                py::dict classes;
                for (const host::VoxelList& list : s->thickness.classes) {
                    // The key is changed in a copy, since the snapshot is const. A class named
                    // "far too thin" becomes far_too_thin.
                    std::string key = list.name;
                    std::replace(key.begin(), key.end(), ' ', '_');
                    classes[py::str(key)] = view(s, list.ids);
                }
                return classes;
            },
            "dict of the seven thickness classes (far_too_thin ... outside_nominal_band) to uint32 voxel ids.")
        .def_property_readonly(
            "low_draft_triangles",
            [](Result& r) {
                // The return type is spelled out because a lambda returns by value by default, and
                // perAxis needs a reference to the stored vector.
                return perAxis<unsigned int>(
                    r.snapshot(), [](const Results& s, int k) -> const auto& { return s.draft.triangles[k]; });
            },
            "(x, y, z) uint32 arrays: the faces drafted below the threshold per pull axis.")
        .def_property_readonly(
            "low_draft_measures",
            [](Result& r) {
                return perAxis<float>(
                    r.snapshot(), [](const Results& s, int k) -> const auto& { return s.draft.measures[k]; });
            },
            "(x, y, z) float32 arrays: the draft of each of those faces (sine of its draft angle).")
        .def_property_readonly(
            "undercuts",
            [](Result& r) {
                // An id leads back to its voxel by division. In a grid with gridX 10 and gridY 5,
                // id 73 is x = 73 % 10 = 3, y = 73 / 10 % 5 = 2 and z = 73 / 50 = 1.
                return perAxis<unsigned int>(
                    r.snapshot(), [](const Results& s, int k) -> const auto& { return s.undercuts.voxels[k].ids; });
            },
            "(x, y, z) uint32 arrays: undercut voxel ids per pull axis.")
        .def_property_readonly(
            "knife_edges",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->knives.edges.ids);
            },
            "uint32 voxel ids of the knife edges.")
        .def_property_readonly(
            "knife_widths",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->knives.widths);
            },
            "float32 gap width per knife-edge voxel, mm.")
        .def_property_readonly(
            "gate_voxels",
            [](Result& r) {
                const auto s = r.snapshot();
                // front() may not be called on an empty vector, so the empty case passes null and
                // viewOf makes a (0, 3) array instead.
                const unsigned int* first = s->fill.gateVoxels.empty() ? nullptr : s->fill.gateVoxels.front().data();
                return viewOf(first, {static_cast<py::ssize_t>(s->fill.gateVoxels.size()), 3}, ownerOf(s));
            },
            "uint32 (k, 3): the gates as handed to the solver, voxel coordinates x, y, z.")
        .def_property_readonly(
            "segments",
            [](Result& r) {
                const auto s = r.snapshot();
                // Points at the first member of the first segment, from where the doubles of all
                // segments follow each other. With no segments the result is a (0, 5) array.
                const double* first = s->fill.segments.empty() ? nullptr : &s->fill.segments.front().thickness;
                return viewOf(first, {static_cast<py::ssize_t>(s->fill.segments.size()), 5}, ownerOf(s));
            },
            "float64 (s, 5): the strip's segments, columns thickness, length, width, area, cost.")
        .def_property_readonly(
            "fill_order",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->fill.order);
            },
            "uint32 voxel ids in the order the melt front reaches them.")
        .def_property_readonly(
            "fill_cost",
            [](Result& r) {
                // Entry i belongs to the voxel in fill_order[i]. Arrays read before and after a
                // refill come from different runs and must not be paired.
                const auto s = r.snapshot();
                return view(s, s->fill.cost);
            },
            "float32 fill cost of each voxel of fill_order.")
        .def_property_readonly(
            "flow_resistance",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->fill.flowResistance);
            },
            "float32 flow resistance of each voxel of fill_order.")
        .def_property_readonly(
            "pressure",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->pressure.pressure);
            },
            "float32 injection pressure needed at each voxel of fill_order, MPa.")
        .def_property_readonly(
            "fill_risk",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->pressure.risk);
            },
            "uint8 risk of each voxel of fill_order: 0 fills, 1 short shot (above max_pressure), 2 hesitation.")
        .def_property_readonly(
            "weld_ids",
            [](Result& r) {
                const auto s = r.snapshot();
                return view(s, s->weld.ids);
            },
            "uint32 voxel ids on weld lines.")
        .def_property_readonly(
            "weld_scores",
            [](Result& r) {
                // Scores and weld_ids are matched by index in the same way, so both should be
                // taken from the same run.
                const auto s = r.snapshot();
                return view(s, s->weld.scores);
            },
            "float32 score of each weld-line voxel.");
}

}  // namespace velidor::python
