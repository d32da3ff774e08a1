// velidor.analyse and velidor.Result: the host's whole analysis run of a part
// file, its report (the command line's JSON) and its arrays as numpy views.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings.h"
#include "numpy_arrays.h"
#include "fill/fill.h"
#include "inspect/inspect.h"
#include "read/read.h"
#include "report/report.h"
#include "run/run.h"

namespace velidor::python {

namespace {

using host::Results;

static_assert(sizeof(host::Segment) == 5 * sizeof(double), "a segment is five doubles");
static_assert(sizeof(std::array<unsigned int, 3>) == 3 * sizeof(unsigned int), "a gate is three ids");

// Optional keyword values, given as the command line would be.
struct OptionArgs {
    std::vector<std::string> args{"velidor", "analyse"};

    void add(const char* option, const std::string& value) {
        args.emplace_back(option);
        args.push_back(value);
    }
    // Numbers keep every digit: Python's repr of an int or a float reads back exactly.
    void number(const char* option, const py::object& value) {
        if (value.is_none()) return;
        const bool whole = py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value);
        add(option, py::repr(whole ? value : py::float_(value)).cast<std::string>());
    }
    void gates(const py::object& gates) {
        if (gates.is_none()) return;
        for (const py::handle gate : gates) {
            std::string text;
            for (const py::handle c : gate)
                text += (text.empty() ? "" : ",") +
                        py::repr(py::float_(py::reinterpret_borrow<py::object>(c))).cast<std::string>();
            add("--gate", text);
        }
    }
    void pull(const py::object& axis) {
        if (axis.is_none()) return;
        if (!py::isinstance<py::str>(axis) && py::isinstance<py::sequence>(axis)) {
            // A direction (x, y, z), as the command line's --pull X,Y,Z.
            std::string text;
            for (const py::handle c : axis)
                text += (text.empty() ? "" : ",") +
                        py::repr(py::float_(py::reinterpret_borrow<py::object>(c))).cast<std::string>();
            add("--pull", text);
        } else if (py::isinstance<py::int_>(axis)) {
            const long k = axis.cast<long>();
            add("--pull", k >= 0 && k <= 2 ? std::string(1, "xyz"[k]) : std::to_string(k));
        } else {
            add("--pull", py::str(axis).cast<std::string>());
        }
    }
    void text(const char* option, const py::object& value) {
        if (!value.is_none()) add(option, py::str(value).cast<std::string>());
    }

    // Output: the options, checked and refused exactly as on the command line.
    host::Options parse() const {
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        host::Options options;
        try {
            if (!host::parseOptions(static_cast<int>(argv.size()), argv.data(), options))
                throw OptionError("unexpected --help");
        } catch (const OptionError&) {
            throw;
        } catch (const std::invalid_argument& e) {
            throw OptionError(e.what());
        }
        return options;
    }
};

class Result {
public:
    Result(std::shared_ptr<Results> results, host::Options options)
        : results_(std::move(results)), options_(std::move(options)) {}

    // Output: the results as they are now, kept alive by the returned pointer.
    std::shared_ptr<const Results> snapshot() {
        auto lock = lockWithoutGil(mutex_);
        return results_;
    }

    // Runs the fill and weld lines again. Arrays handed out before keep the
    // previous run: the results are copied first while any of them is alive.
    void refill(const host::Options& changes, bool gates, bool pull, bool material, bool time) {
        auto lock = lockWithoutGil(mutex_);
        // The settings change only with a fill that ran; a refused one leaves both as they were.
        host::Options settings = options_;
        if (gates) settings.gates = changes.gates;
        if (pull) {
            // A turned part pulls along its grid's z; another direction needs the part voxelized anew.
            const bool turned = results_->read.frame.turned;
            if (changes.pullDirection != std::array<double, 3>{0.0, 0.0, 0.0} || (turned && changes.pullAxis != 2))
                throw OptionError("pull: a new pull direction needs a new analysis: velidor.analyse(..., pull=(x, y, z))");
            settings.pullAxis = changes.pullAxis;
        }
        if (material) settings.material = changes.material;
        if (time) settings.injectionTime = changes.injectionTime;
        py::gil_scoped_release release;
        std::shared_ptr<Results> next = results_.use_count() > 1 ? std::make_shared<Results>(*results_) : results_;
        host::Progress progress(true);
        host::runFillAndWeldLines(*next, settings, progress);
        options_ = std::move(settings);
        for (const auto& step : progress.steps()) {
            auto same = [&](const std::pair<std::string, double>& s) { return s.first == step.first; };
            next->steps.erase(std::remove_if(next->steps.begin(), next->steps.end(), same), next->steps.end());
            next->steps.push_back(step);
        }
        next->warnings.insert(next->warnings.end(), progress.warnings().begin(), progress.warnings().end());
        results_ = std::move(next);
    }

    // Output: the gate suggestion as the command line's suggest-gates --json
    // writes it. Runs on a copy, so this result keeps its own fill.
    std::string suggestGatesJson(const host::GateSuggestionSettings& settings) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        Results copy = *results_;
        host::Progress progress = host::Progress::silent();
        const host::GateSuggestion suggestion = host::suggestGates(copy, options_, settings, progress);
        std::ostringstream out;
        host::writeGateSuggestionJson(out, copy.read.source, suggestion);
        return out.str();
    }

    // Output: the pull search as the command line's find-pull --json writes it,
    // on the part in its file's frame.
    std::string findPullJson(const host::PullSearchSettings& settings) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        host::PartRead read = results_->read;
        host::turnMeshBack(read.mesh, read.frame);
        read.frame = host::PartFrame{};
        host::Progress progress = host::Progress::silent();
        const host::PullSearch search = host::searchPull(read, options_, settings, progress);
        std::ostringstream out;
        host::writePullSearchJson(out, read.source, search);
        return out.str();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Results> results_;
    host::Options options_;
};

py::object ownerOf(const std::shared_ptr<const Results>& results) {
    auto* held = new std::shared_ptr<const Results>(results);
    return py::capsule(held, [](void* p) { delete static_cast<std::shared_ptr<const Results>*>(p); });
}

template <typename T>
py::array_t<T> view(const std::shared_ptr<const Results>& r, const std::vector<T>& values) {
    return viewOf(values, {static_cast<py::ssize_t>(values.size())}, ownerOf(r));
}

template <typename T>
py::array_t<T> gridView(const std::shared_ptr<const Results>& r, const std::vector<T>& values) {
    const host::GridPlan& g = r->grid.part.grid;
    if (values.size() != g.voxelCount()) return view(r, values);
    return viewOf(values, {g.gridZ, g.gridY, g.gridX}, ownerOf(r));
}

template <typename T, typename Get>
py::tuple perAxis(const std::shared_ptr<const Results>& r, Get get) {
    return py::make_tuple(view<T>(r, get(*r, 0)), view<T>(r, get(*r, 1)), view<T>(r, get(*r, 2)));
}

std::string jsonReport(Result& result) {
    const std::shared_ptr<const Results> r = result.snapshot();
    std::ostringstream out;
    host::writeJson(out, *r);
    return out.str();
}

std::string pathText(const py::object& path) {
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

std::unique_ptr<Result> analyse(const py::object& path, const py::object& voxel, const py::object& budget,
                                const py::object& gates, const py::object& pull, const py::object& material,
                                const py::object& injectionTime, bool inch, const py::object& memory,
                                const py::object& threads, bool quiet, const py::object& body,
                                const py::object& tolerance, const py::object& materialFile,
                                const py::object& maxPressure) {
    OptionArgs a;
    a.number("--voxel", voxel);
    a.number("--budget", budget);
    a.gates(gates);
    a.pull(pull);
    a.text("--material", material);
    a.number("--time", injectionTime);
    a.number("--memory", memory);
    a.number("--threads", threads);
    a.text("--body", body);
    a.number("--tolerance", tolerance);
    a.number("--max-pressure", maxPressure);
    if (!materialFile.is_none()) a.add("--material-file", pathText(materialFile));
    if (inch) a.args.emplace_back("--inch");
    if (quiet) a.args.emplace_back("--quiet");
    host::Options options = a.parse();
    // Read once: refills go on with the material the file held at the start.
    if (!options.materialFile.empty()) options.materialText = host::readMaterialFileText(options.materialFile);
    // The path is set apart from the parsed words, so a name starting with '-' is still a file.
    options.input = path.is_none() ? std::string() : pathText(path);
    auto results = std::make_shared<Results>();
    {
        py::gil_scoped_release release;
        host::Progress progress(options.quiet);
        *results = host::analysePart(options, progress);
    }
    return std::make_unique<Result>(std::move(results), std::move(options));
}

Result& refill(Result& result, const py::object& gates, const py::object& pull, const py::object& material,
               const py::object& injectionTime) {
    OptionArgs a;
    a.gates(gates);
    a.pull(pull);
    a.text("--material", material);
    a.number("--time", injectionTime);
    result.refill(a.parse(), !gates.is_none(), !pull.is_none(), !material.is_none(), !injectionTime.is_none());
    return result;
}

py::object suggestGates(Result& result, long count, long candidates) {
    host::GateSuggestionSettings settings;
    try {
        settings.count = host::wholeNumber("count", std::to_string(count), 1, 100);
        settings.candidates = host::wholeNumber("candidates", std::to_string(candidates), 1, 1000);
    } catch (const std::invalid_argument& e) {
        throw OptionError(e.what());
    }
    return py::module_::import("json").attr("loads")(result.suggestGatesJson(settings));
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
    host::PartMesh mesh;
    {
        py::gil_scoped_release release;
        mesh = host::readPartSafely(file, unitScale, host::ReadLimits{});
    }
    const py::ssize_t vertices = mesh.vertexCount(), triangles = mesh.triangleCount();
    return py::make_tuple(arrayOf(std::move(mesh.coords)).reshape({vertices, py::ssize_t(3)}),
                          arrayOf(std::move(mesh.triangles)).reshape({triangles, py::ssize_t(3)}));
}

}  // namespace

void bindResult(py::module_& m) {
    m.def("read_part", &readPart, py::arg("path"), py::arg("unit_scale") = 1.0, R"doc(Reads a part file.

Inputs: path of an STL, OBJ, PLY, 3MF, STEP or IGES file; unit_scale from
the file's unit to mm (a STEP or IGES file's own unit comes first). Output: (coords float64 (n, 3) mm, triangles int32 (m, 3)), identical
vertices joined. Raises InputError with the command line's message.)doc");

    m.def("_analyse", &analyse, py::arg("path"), py::arg("voxel"), py::arg("budget"), py::arg("gates"), py::arg("pull"),
          py::arg("material"), py::arg("injection_time"), py::arg("inch"), py::arg("memory"), py::arg("threads"),
          py::arg("quiet"), py::arg("body"), py::arg("tolerance"), py::arg("material_file"),
          py::arg("max_pressure"));

    py::class_<Result>(m, "Result", R"doc(
One analysis of a part: the report and every array, as numpy views that share
the result's memory (read-only). fill() runs the fill again for new gates;
arrays taken before keep showing the run they came from.
)doc")
        .def("report_json", &jsonReport, "Output: the report as the command line's --json writes it.")
        .def_property_readonly(
            "report", [](Result& r) { return py::module_::import("json").attr("loads")(jsonReport(r)); },
            "The report as a dict, with the keys of the command line's JSON.")
        .def("fill", &refill, py::arg("gates") = py::none(), py::arg("pull") = py::none(),
             py::arg("material") = py::none(), py::arg("injection_time") = py::none(),
             py::return_value_policy::reference_internal, R"doc(Runs the fill and weld lines again.

Inputs (None keeps the current value): gates, a sequence of (x, y, z) mm ([]
for the solver's own start); pull 'x', 'y' or 'z' (a part analysed along a
direction keeps it); material name;
injection_time s. The part is not read or measured again. Output: self.)doc")
        .def("suggest_gates", &suggestGates, py::arg("count") = 3, py::arg("candidates") = 32,
             R"doc(Suggests gate positions as velidor suggest-gates does.

Inputs: count, gates listed (1..100); candidates, points screened (1..1000).
Output: a dict with the keys of the command line's suggest-gates JSON:
"gates" (best first, each with "position" mm, "score", "maxFillCost",
"weldRegions", "reason", ...), "screened", "screeningVoxelSize", "voxelSize".
This result's own fill is left as it is.)doc")
        .def("find_pull", &findPull, py::arg("count") = 3, R"doc(Ranks pull directions as velidor find-pull does.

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
                const unsigned int* first = s->fill.gateVoxels.empty() ? nullptr : s->fill.gateVoxels.front().data();
                return viewOf(first, {static_cast<py::ssize_t>(s->fill.gateVoxels.size()), 3}, ownerOf(s));
            },
            "uint32 (k, 3): the gates as handed to the solver, voxel coordinates x, y, z.")
        .def_property_readonly(
            "segments",
            [](Result& r) {
                const auto s = r.snapshot();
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
                const auto s = r.snapshot();
                return view(s, s->weld.scores);
            },
            "float32 score of each weld-line voxel.");
}

}  // namespace velidor::python
