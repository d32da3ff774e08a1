// velidor.Strip, velidor.weld_lines and the resin table: the fill solver and
// the weld-line finder over numpy arrays, the material as a dict.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "base/base.h"
#include "bindings.h"
#include "fill/fill.h"
#include "numpy_arrays.h"
#include "read/read.h"

namespace velidor::python {

namespace api = VelidorInteractiveSolver;

namespace {

// The dict keys of the library's material record; the reserved slots stay 0.
struct MaterialSlot {
    // Key in the Python dict, matched by exact spelling.
    const char* key;
    // A pointer to member, so one loop can read or write each field without naming it.
    double Material::*field;
};
// Drives both materialDict and materialRecord, so a dict made by one is accepted by the other. A
// new row also makes its key mandatory in the dicts callers pass in.
const MaterialSlot kMaterialSlots[] = {{"mould_temperature", &Material::mouldTemperature},
                                       {"melt_temperature", &Material::meltTemperature},
                                       {"freeze_search_floor", &Material::freezeSearchFloor},
                                       {"density", &Material::density},
                                       {"conductivity", &Material::conductivity},
                                       {"specific_heat", &Material::specificHeat},
                                       {"cross_n", &Material::crossN},
                                       {"cross_tau_star", &Material::crossTauStar},
                                       {"cross_d1", &Material::crossD1},
                                       {"cross_d2", &Material::crossD2},
                                       {"cross_d3", &Material::crossD3},
                                       {"cross_a1", &Material::crossA1},
                                       {"cross_a2", &Material::crossA2}};

// Copies the record into Python objects, so the dict stays valid after the record and its name are
// gone.
py::dict materialDict(const Material& material) {
    py::dict d;
    // Building a std::string from a null pointer is undefined, so a null name becomes an empty
    // one.
    d["name"] = material.name == nullptr ? std::string() : std::string(material.name);
    for (const MaterialSlot& slot : kMaterialSlots) d[slot.key] = material.*slot.field;
    return d;
}

// The record points at `name`, which must outlive it.
Material materialRecord(const py::dict& d, std::string& name) {
    // The empty braces initialise the members that no table row sets; without them those could
    // hold leftover memory.
    Material material{};
    // The name is optional and goes through str(), so a number such as 12 becomes "12".
    name = d.contains("name") ? py::str(d["name"]).cast<std::string>() : std::string();
    // Taken only once name has its final value, since a later assignment could move its buffer.
    material.name = name.c_str();
    for (const MaterialSlot& slot : kMaterialSlots) {
        // The first missing key in table order is reported: without density and cross_n the
        // message names 'density'. Extra keys are ignored. pybind11 raises this exception as
        // ValueError.
        if (!d.contains(slot.key)) throw std::invalid_argument(std::string("material needs '") + slot.key + "'");
        material.*slot.field = d[slot.key].cast<double>();
    }
    return material;
}

// Looks the resin up by name and turns the null result of a failed lookup into InputError.
py::dict resinMaterial(const std::string& name) {
    const host::Resin* resin = host::findResin(name);
    if (resin == nullptr) throw host::InputError(host::unknownMaterialMessage(name));
    return materialDict(host::toMaterial(*resin));
}

py::dict materialFromFile(const py::object& path) {
    // os.fsdecode accepts str, bytes and path-like objects, so a pathlib.Path works here too.
    const std::string file = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
    host::Resin resin = host::parseMaterialFile(host::readMaterialFileText(file), file);
    // The same conversion as for a table resin, so both sources give the same keys. The name is
    // copied while resin is still alive.
    return materialDict(host::toMaterial(resin));
}

// Returns copies of the names, in the order of the table.
std::vector<std::string> resinNames() {
    std::vector<std::string> names;
    for (const host::Resin& resin : host::resinTable()) names.emplace_back(resin.name);
    return names;
}

// Owns one solver handle from construction to destruction. The constructor runs the solver; the
// other methods read its results or change its settings under mutex_, so Python threads can share
// one object.
class Strip {
public:
    // The arguments are checked before the solver is called, so a bad one throws while there is
    // still no handle to release.
    Strip(const py::object& voxelsIn, const py::object& thicknessIn, double voxelSize, const py::dict& material,
          double referenceThickness, double injectionTime, int pullAxis, const py::object& gates,
          py::object partVoxelCount) {
        // These locals hold references to the arrays, which keeps the buffers alive while the
        // solver runs without the GIL.
        const InArray<std::uint8_t> voxels = exactArray<std::uint8_t>(voxelsIn, "voxels");
        const InArray<float> thickness = exactArray<float>(thicknessIn, "thickness");
        // Written as a negated range so that NaN is refused: every comparison with NaN is false,
        // and the negation makes it throw. The upper bound refuses infinity. The next two checks
        // work the same way.
        if (!(voxelSize > 0.0 && voxelSize < 1e300)) throw std::invalid_argument("voxel_size must be a positive number of mm");
        if (!(referenceThickness > 0.0 && referenceThickness < 1e300))
            throw std::invalid_argument("reference_thickness must be a positive number of voxels");
        if (!(injectionTime > 0.0 && injectionTime < 1e300))
            throw std::invalid_argument("injection_time must be a positive number of seconds");
        if (pullAxis < 0 || pullAxis > 2) throw std::invalid_argument("pull_axis must be 0 (x), 1 (y) or 2 (z)");
        int size[3];
        // Fills size in x, y, z order, the reverse of the numpy shape: (40, 30, 20) gives {20, 30,
        // 40}.
        gridShape(voxels, "voxels", size);
        // Only the number of values is compared, so a flat thickness array passes as well.
        requireSize(thickness, static_cast<std::size_t>(voxels.size()), "thickness");
        // Declared before record and in the same scope, because record.name points into it during
        // the build.
        std::string name;
        Material record = materialRecord(material, name);
        std::vector<unsigned int> gateValues;
        if (!gates.is_none()) {
            InArray<std::uint32_t> g = indexArray<std::uint32_t>(gates, "gates", 0, 0x7fffffff);
            const std::size_t count = tripletCount(g, "gates");
            // Copies three numbers per gate: shape (2, 3) gives count 2 and six values.
            gateValues.assign(g.data(), g.data() + 3 * count);
        }
        // The size is passed on as an int, and it counts numbers, not gates.
        if (gateValues.size() > 0x7fffffff) throw std::invalid_argument("too many gates");
        long long partVoxels = 0;
        if (partVoxelCount.is_none()) {
            const std::uint8_t* v = voxels.data();
            // Bytes 0, 239, 240 and 255 add up to 2 part voxels.
            for (py::ssize_t k = 0; k < voxels.size(); ++k) partVoxels += v[k] >= 240;
        } else {
            // In Python bool is a subclass of int, so True would pass the first test alone.
            if (!py::isinstance<py::int_>(partVoxelCount) || py::isinstance<py::bool_>(partVoxelCount))
                throw py::type_error("part_voxel_count must be a whole number");
            partVoxels = partVoxelCount.cast<long long>();
        }
        // Tested before the conversion to std::size_t, where -1 would turn into a huge array
        // length in result().
        if (partVoxels < 0 || partVoxels > 0x7fffffff) throw std::invalid_argument("part_voxel_count out of range");
        partVoxelCount_ = static_cast<std::size_t>(partVoxels);
        int segmentCount = 0;
        {
            // No Python object may be created, copied or dropped in this block, because the GIL is
            // not held.
            py::gil_scoped_release release;
            // The solver only reads the grid and the thickness during the call; its freeze-off line is kept.
            solverOutput_ = host::captureStdout([&] { handle_ = api::BuildStrip(
                const_cast<std::uint8_t*>(voxels.data()), referenceThickness, voxelSize, size[0], size[1], size[2],
                const_cast<float*>(thickness.data()), static_cast<int>(partVoxels), &record, injectionTime, pullAxis,
                segmentCount, gateValues.empty() ? nullptr : gateValues.data(), static_cast<int>(gateValues.size())); });
        }
        // Throwing here means no Strip exists with a null handle, which is why the other methods
        // do not test handle_.
        if (handle_ == nullptr) throw std::invalid_argument("the fill solver refused the grid, thickness or axis");
        // A negative count would become enormous as an unsigned number, so it is clamped to 0.
        segmentCount_ = static_cast<std::size_t>(std::max(segmentCount, 0));
    }
    // A copy would hold the same handle and release it a second time.
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;
    ~Strip() { api::ReleseStrip(handle_); }

    // Allocates the arrays while the GIL is held, then lets the solver write straight into their
    // buffers without it.
    py::tuple result() {
        const py::ssize_t s = static_cast<py::ssize_t>(segmentCount_), n = static_cast<py::ssize_t>(partVoxelCount_);
        // GetStrip receives bare pointers without lengths, so the sizes must be those of the
        // build: one entry per segment here, one per part voxel in the two arrays below.
        py::array_t<double> thickness(s), length(s), width(s), area(s), cost(s);
        py::array_t<unsigned int> order(n);
        py::array_t<float> fillCost(n);
        bool built = false;
        {
            // The lock is declared first and so destroyed last: the GIL is taken back before the
            // mutex is freed. That cannot deadlock, as waiters on the mutex do not hold the GIL.
            auto lock = lockWithoutGil(mutex_);
            py::gil_scoped_release release;
            std::string printed = host::captureStdout([&] { built =
                api::GetStrip(handle_, thickness.mutable_data(), length.mutable_data(), width.mutable_data(),
                              area.mutable_data(), cost.mutable_data(), order.mutable_data(), fillCost.mutable_data()); });
            // Appended, so the text of the build is kept and each further call adds its own.
            solverOutput_ += printed;
        }
        py::dict segments;
        // New arrays are not zeroed, so they are handed out only when GetStrip reports success.
        if (built) {
            segments["thickness"] = thickness, segments["length"] = length, segments["width"] = width;
            segments["area"] = area, segments["cost"] = cost;
        }
        return py::make_tuple(segments, built ? py::object(order) : py::none(),
                              built ? py::object(fillCost) : py::none());
    }

    // One value per part voxel. The GIL is dropped only while waiting for the lock; the library
    // call itself holds it.
    py::array_t<float> resistance() {
        py::array_t<float> values(static_cast<py::ssize_t>(partVoxelCount_));
        auto lock = lockWithoutGil(mutex_);
        api::GetDebugVoxelResults(handle_, values.mutable_data());
        return values;
    }

    // Takes the lock so that the time cannot change under a result() running in another thread.
    void setInjectionTime(double seconds) {
        auto lock = lockWithoutGil(mutex_);
        api::SetStripInjTime(handle_, seconds);
    }

    void setMaterial(const py::dict& material) {
        std::string name;
        // The dict is read before the lock is taken and while the GIL is held; a missing key
        // throws with the handle untouched.
        Material record = materialRecord(material, name);
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        solverOutput_ += host::captureStdout([&] { api::SetStripMaterial(handle_, &record); });
    }

    // Needs no lock, as the count is set in the constructor and does not change afterwards.
    std::size_t segmentCount() const { return segmentCount_; }
    std::string solverOutput() {
        // result() and setMaterial() append to this string without the GIL, so the copy has to be
        // made under the lock.
        auto lock = lockWithoutGil(mutex_);
        return solverOutput_;
    }

private:
    // Guards the handle and solverOutput_.
    std::mutex mutex_;
    VoxelMeshStrip* handle_ = nullptr;
    // Fixed by the constructor; they give the lengths of the arrays the getters allocate.
    std::size_t segmentCount_ = 0, partVoxelCount_ = 0;
    std::string solverOutput_;  // what the solver printed (its freeze-off line), kept off standard output
};

// Creates, reads and releases the finder within one call, so no handle is shared and no mutex is
// needed.
py::tuple weldLines(const py::object& voxelsIn, const py::object& examinedIn, const py::object& valuesIn,
                    const py::object& indexIn) {
    const InArray<std::uint8_t> voxels = exactArray<std::uint8_t>(voxelsIn, "voxels");
    const InArray<float> fillValues = exactArray<float>(valuesIn, "fill_values");
    // The highest id allowed: 999 for a 10 x 10 x 10 grid. For an empty grid it is -1, so any
    // examined id is refused.
    const long long lastVoxel = static_cast<long long>(voxels.size()) - 1;
    const InArray<std::uint32_t> examinedIds = indexArray<std::uint32_t>(examinedIn, "examined_ids", 0, lastVoxel);
    // The whole uint32 range is let through here; the real limit, the length of fill_values, is
    // tested below.
    const InArray<std::uint32_t> valueIndex = indexArray<std::uint32_t>(indexIn, "value_index", 0, 0xffffffffLL);
    int size[3];
    gridShape(voxels, "voxels", size);
    requireSize(valueIndex, static_cast<std::size_t>(voxels.size()), "value_index");
    if (examinedIds.size() > 0x7fffffff) throw std::invalid_argument("too many examined voxels");
    // The finder reads fill_values[value_index[v]] for any part voxel v.
    const std::uint32_t* index = valueIndex.data();
    // max_element on an empty range returns its end, which must not be read.
    const std::uint32_t largest = valueIndex.size() == 0 ? 0 : *std::max_element(index, index + valueIndex.size());
    // Covers the entries of all voxels, not just part voxels, so the others need a valid index
    // too, such as 0. With 500 fill values 499 passes and 500 is refused.
    if (valueIndex.size() > 0 && static_cast<py::ssize_t>(largest) >= fillValues.size())
        throw std::invalid_argument("value_index points past the end of fill_values");
    unsigned int count = 0;
    std::vector<unsigned int> ids;
    std::vector<float> scores;
    {
        py::gil_scoped_release release;
        VoxelMeshWeldLines* weld =
            api::CreateWeldLines(const_cast<std::uint8_t*>(voxels.data()), size[0], size[1], size[2],
                                 static_cast<int>(examinedIds.size()), const_cast<std::uint32_t*>(examinedIds.data()),
                                 const_cast<float*>(fillValues.data()), const_cast<std::uint32_t*>(index), count);
        // Without a finder both vectors stay empty, and Python gets two empty arrays instead of an
        // exception.
        if (weld != nullptr) {
            ids.resize(count);
            scores.resize(count);
            // On failure the zero-filled vectors are emptied, so that zeros are not taken for
            // results.
            if (!api::GetVoxelsOnWeldLines(weld, ids.data(), scores.data())) ids.clear(), scores.clear();
            api::ReleseWeldLines(weld);
        }
    }
    // The arrays are made after the block above, since creating them needs the GIL.
    return py::make_tuple(arrayOf(std::move(ids)), arrayOf(std::move(scores)));
}

}  // namespace

// The types in py::init follow the constructor's parameters, and the py::arg names are matched to
// them by position, so a reordering has to change both. Arguments after py::kw_only() must be
// passed by name.
void bindFill(py::module_& m) {
    m.def("material", &resinMaterial, py::arg("name"),
          "Input: a resin name of the host's table (case-insensitive). Output: its material record as a dict "
          "in the host's units (mm, s, K). Raises InputError for an unknown name.");
    m.def("material_file", &materialFromFile, py::arg("path"),
          "Input: a material file (JSON, its fields in the README). Output: its material record as a dict in the "
          "host's units (mm, s, K). Raises InputError naming the first bad field.");
    m.def("material_names", &resinNames, "Output: the names of the host's resins.");
    py::class_<Strip>(m, "Strip", R"doc(
The fill solver's strip: runs the whole fill when constructed.

Inputs: voxels uint8 (gridZ, gridY, gridX), thickness float32 per voxel (mm),
voxel_size mm, material dict (see material()), reference_thickness in voxels,
injection_time s, pull_axis 0..2, gates uint32 (k, 3) voxel coordinates or
None (the solver's own start), part_voxel_count (None: voxels of byte 240 and
more). The GIL is released while the solver runs.
)doc")
        .def(py::init<const py::object&, const py::object&, double, const py::dict&, double, double, int,
                      const py::object&, py::object>(),
             py::arg("voxels"), py::arg("thickness"), py::arg("voxel_size"), py::arg("material"), py::kw_only(),
             py::arg("reference_thickness"), py::arg("injection_time") = 1.0, py::arg("pull_axis") = 2,
             py::arg("gates") = py::none(), py::arg("part_voxel_count") = py::none())
        .def_property_readonly("segment_count", &Strip::segmentCount)
        .def_property_readonly("solver_output", &Strip::solverOutput,
                               "What the solver printed (its freeze-off line), kept off standard output.")
        .def("result", &Strip::result,
             "Output: (segments: dict of float64 arrays thickness, length, width, area, cost; fill order uint32 "
             "(part voxels; unreached positions hold 0); fill cost float32), or ({}, None, None) without segments.")
        .def("resistance", &Strip::resistance, "Output: float32 flow resistance along the fill order.")
        .def("set_injection_time", &Strip::setInjectionTime, py::arg("seconds"),
             "Stores a new injection time; nothing is recomputed.")
        .def("set_material", &Strip::setMaterial, py::arg("material"), "Loads a new material; nothing is recomputed.");
    // The arrays are bound as plain objects, so a wrong dtype reaches weldLines and gets the
    // message of its own checks.
    m.def("weld_lines", &weldLines, py::arg("voxels"), py::arg("examined_ids"), py::arg("fill_values"),
          py::arg("value_index"), R"doc(Finds the weld-line voxels.

Inputs: voxels uint8 (gridZ, gridY, gridX); examined_ids uint32 (usually the fill
order); fill_values float32; value_index uint32 per grid voxel, so that voxel
v's value is fill_values[value_index[v]]. Output: (ids uint32, scores float32).
The GIL is released while the finder runs.)doc");
}

}  // namespace velidor::python
