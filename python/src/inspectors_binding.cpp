// velidor.Inspectors: the library's inspector handle over numpy arrays.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "bindings.h"
#include "numpy_arrays.h"

namespace velidor::python {

namespace api = VelidorInteractiveSolver;

namespace {

using Ids = std::vector<unsigned int> (*)(api::MouldingInspectors*);
// Pairs a dict key with the library getter for that list. The getters share one signature, which
// lets thicknessClasses() call them in a loop.
struct ThicknessClass {
    const char* key;
    Ids ids;
};
// The library's seven lists in its own order.
const ThicknessClass kThicknessClasses[7] = {{"far_too_thin", api::GetFarTooThinVoxelsIDs},
                                             {"too_thin", api::GetTooThinVoxelsIDs},
                                             {"too_thick", api::GetTooThickVoxelsIDs},
                                             {"far_too_thick", api::GetFarTooThickVoxelsIDs},
                                             {"extremely_thin", api::GetExtermeThinVoxelsIDs},
                                             {"extremely_thick", api::GetExtremeThickVoxelsIDs},
                                             {"outside_nominal_band", api::GetLargeWallVariationVoxelsIDs}};

// Called by lowDraft() and undercuts() before they lock, so a bad axis does not reach the library.
void requireAxis(int axis) {
    if (axis < 0 || axis > 2) throw std::invalid_argument("axis must be 0 (x), 1 (y) or 2 (z)");
}

// Owns one library handle that keeps state between calls: an inspect method leaves its lists there
// and the matching getter copies them out. The getters start no inspection themselves, so the
// inspection has to be run first.
class Inspectors {
public:
    // Checks and converts the inputs while holding the GIL, then builds the handle without it.
    Inspectors(const py::object& voxelsIn, const py::object& originIn, double voxelSize, const py::object& trianglesIn,
               const py::object& coordsIn) {
        const InArray<std::uint8_t> voxels = exactArray<std::uint8_t>(voxelsIn, "voxels");
        const InArray<double> origin = realArray<double>(originIn, "origin");
        // Any integer dtype is accepted, and a negative vertex id is refused here. Ids are not
        // compared with the number of vertices; the error for a null handle hints at that case.
        const InArray<std::int32_t> triangles = indexArray<std::int32_t>(trianglesIn, "triangles", 0, 0x7fffffff);
        const InArray<double> coords = realArray<double>(coordsIn, "coords");
        if (!(voxelSize > 0.0 && voxelSize < 1e300)) throw std::invalid_argument("voxel_size must be a positive number of mm");
        // Stores the sizes in x, y, z order, as the library call below takes them.
        gridShape(voxels, "voxels", gridSize_);
        requireSize(origin, 3, "origin");
        const std::size_t triangleCount = tripletCount(triangles, "triangles");
        const std::size_t vertexCount = tripletCount(coords, "coords");
        // Keeps three times each count within an int: the limit is 715827882, and three times that
        // is 2147483646.
        if (triangleCount > 0x7fffffff / 3 || vertexCount > 0x7fffffff / 3)
            throw std::invalid_argument("the mesh is too large for the library");
        // Kept because inspectThickness() needs it to check its array later.
        voxelCount_ = static_cast<std::size_t>(voxels.size());
        // The library call takes the grid as a std::vector, so the bytes are copied out of the
        // numpy array.
        std::vector<unsigned char> grid(voxels.data(), voxels.data() + voxels.size());
        // Reading three elements relies on the requireSize check above.
        double gridOrigin[3] = {origin.data()[0], origin.data()[1], origin.data()[2]};
        {
            // Only C++ data and raw buffers are used while the GIL is released; the local arrays
            // keep those buffers alive.
            py::gil_scoped_release release;
            // The library copies the mesh; it never writes through these pointers.
            handle_ = api::InitMouldingInspectors(
                gridSize_, grid, gridOrigin, voxelSize, static_cast<int>(triangleCount), static_cast<int>(vertexCount),
                const_cast<int*>(triangles.data()), const_cast<double*>(coords.data()));
        }
        // The constructor throws on a null handle, so the other methods can use handle_ without a
        // test.
        if (handle_ == nullptr)
            throw std::invalid_argument("the library refused the grid or the mesh (a vertex index out of range?)");
    }
    // Two copies would release the same handle twice.
    Inspectors(const Inspectors&) = delete;
    Inspectors& operator=(const Inspectors&) = delete;
    ~Inspectors() { api::ReleaseMouldingInspectors(handle_); }

    // skip240 is the argument Python knows as skip_surface.
    void inspectThickness(const py::object& thicknessIn, float farTooThin, float tooThin, float tooThick,
                          float farTooThick, float extremeThin, float extremeThick, float nominal, float tolerance,
                          bool skip240) {
        const InArray<float> thickness = exactArray<float>(thicknessIn, "thickness");
        // The library gets a bare pointer without a length, so a shorter array would be read past
        // its end.
        requireSize(thickness, voxelCount_, "thickness");
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        // The limits are all floats, so the compiler would not notice two of them swapped: this
        // call lists farTooThick before tooThick, unlike the method's own parameters.
        api::InspectThickness(handle_, const_cast<float*>(thickness.data()), farTooThin, tooThin, farTooThick, tooThick,
                              extremeThin, extremeThick, nominal, tolerance, skip240);
    }

    // Reads the seven lists under one lock, so another thread's inspection cannot fall between two
    // of them.
    py::dict thicknessClasses() {
        std::array<std::vector<unsigned int>, 7> lists;
        {
            auto lock = lockWithoutGil(mutex_);
            py::gil_scoped_release release;
            for (int k = 0; k < 7; ++k) lists[k] = kThicknessClasses[k].ids(handle_);
        }
        py::dict classes;
        // Runs with the GIL held again. A dict keeps insertion order, so the keys come out in
        // table order.
        for (int k = 0; k < 7; ++k) classes[kThicknessClasses[k].key] = arrayOf(std::move(lists[k]));
        return classes;
    }

    // Works on the whole handle; the axis is chosen later, in lowDraft().
    void inspectDraft(double thresholdDegrees) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        api::InspectDraftAngle(handle_, thresholdDegrees);
    }

    // Asks for the count, sizes the buffers and fills them under a single lock, because an
    // inspection in between could change the count and overrun them.
    py::tuple lowDraft(int axis) {
        requireAxis(axis);
        std::vector<unsigned int> triangles;
        std::vector<float> measures;
        double percent = 0.0;
        {
            auto lock = lockWithoutGil(mutex_);
            py::gil_scoped_release release;
            // A negative count becomes 0; passed to resize() it would turn into a huge unsigned
            // size.
            const int count = std::max(api::GetLowDraftAngleCount(handle_, axis), 0);
            triangles.resize(count);
            measures.resize(count);
            // With no triangles the buffers are empty and their data() may be null, so the fills
            // are skipped. The percentage is read either way.
            if (count > 0) {
                api::GetLowDraftAngleTriIds(handle_, axis, triangles.data());
                api::GetLowDraftAngleAngles(handle_, axis, measures.data());
            }
            percent = api::GetLowDraftAnglePrecentage(handle_, axis);
        }
        return py::make_tuple(arrayOf(std::move(triangles)), arrayOf(std::move(measures)), percent);
    }

    // Covers all axes in one run; undercuts() and undercutPercentages() read what it leaves in the
    // handle.
    void inspectUndercuts() {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        api::InspectUndercuts(handle_);
    }

    py::array_t<unsigned int> undercuts(int axis) {
        requireAxis(axis);
        std::vector<unsigned int> ids;
        {
            auto lock = lockWithoutGil(mutex_);
            py::gil_scoped_release release;
            // This getter returns a vector by value, so no count has to be asked for first.
            ids = api::GetUndercutVoxelIDs(handle_, axis);
        }
        return arrayOf(std::move(ids));
    }

    py::array_t<double> undercutPercentages() {
        // One entry per axis, starting at 0; the library writes into this buffer.
        std::vector<double> percentages(3, 0.0);
        {
            // This lock ends with the block, before the array is made. The GIL stays held during
            // the call.
            auto lock = lockWithoutGil(mutex_);
            api::GetUndercutPrecentage(handle_, percentages.data());
        }
        return arrayOf(std::move(percentages));
    }

    void inspectKnifeEdges(double threshold) {
        auto lock = lockWithoutGil(mutex_);
        py::gil_scoped_release release;
        api::InspectKnifeEdges(handle_, threshold);
    }

    // The ids arrive as a vector, but the widths need a buffer sized by a separate count, so both
    // are fetched under the same lock.
    py::tuple knifeEdges() {
        std::vector<unsigned int> ids;
        std::vector<float> widths;
        {
            auto lock = lockWithoutGil(mutex_);
            py::gil_scoped_release release;
            ids = api::GetKnifeEdgeIDs(handle_);
            // Clamps a negative count to 0 and fills the buffer with zeros; an empty one is not
            // passed on.
            widths.assign(std::max(api::GetKnifeEdgesCount(handle_), 0), 0.0f);
            if (!widths.empty()) api::GetKnifeEdgeValues(handle_, widths.data());
        }
        return py::make_tuple(arrayOf(std::move(ids)), arrayOf(std::move(widths)));
    }

private:
    std::mutex mutex_;  // one call on a handle at a time
    // Set once by the constructor and not null in a finished object.
    api::MouldingInspectors* handle_ = nullptr;
    int gridSize_[3] = {0, 0, 0};
    // Number of voxels in the grid, which is also the length a thickness array must have.
    std::size_t voxelCount_ = 0;
};

}  // namespace

// The py::arg names are matched to the method's parameters by position, so reordering the
// parameters of inspectThickness without the names would silently mix up the limits.
void bindInspectors(py::module_& m) {
    py::class_<Inspectors>(m, "Inspectors", R"doc(
The library's moulding inspectors over one voxel grid and its surface mesh.

Inputs: voxels uint8 (gridZ, gridY, gridX) (240..255 part material, 240 the
surface layer; id = x + gridX * (y + gridY * z)), origin (3,) mm of the grid's
minimum corner, voxel_size mm, triangles int32 (n, 3) vertex ids, coords
float64 (m, 3) mm. The grid and mesh are copied; each inspection stores its
lists in the handle and the getters return them as new numpy arrays. Calls
release the GIL; one handle runs one call at a time.
)doc")
        .def(py::init<const py::object&, const py::object&, double, const py::object&, const py::object&>(),
             py::arg("voxels"), py::arg("origin"), py::arg("voxel_size"), py::arg("triangles"), py::arg("coords"))
        .def("inspect_thickness", &Inspectors::inspectThickness, py::arg("thickness"), py::arg("far_too_thin"),
             py::arg("too_thin"), py::arg("too_thick"), py::arg("far_too_thick"), py::arg("extremely_thin"),
             py::arg("extremely_thick"), py::arg("nominal"), py::arg("tolerance"), py::kw_only(), py::arg("skip_surface") = false,
             R"doc(Sorts the part voxels into the seven thickness classes.

Inputs: thickness float32, one value per voxel (mm), the class limits (mm), the
nominal thickness (mm) and the tolerance of the nominal band (fraction);
skip_surface leaves out voxels of byte 240. Appends to the lists.)doc")
        .def("thickness_classes", &Inspectors::thicknessClasses,
             "Output: dict of the seven class names to uint32 voxel ids, in the library's order.")
        .def("inspect_draft", &Inspectors::inspectDraft, py::arg("threshold_degrees") = 1.0,
             "Lists the triangles drafted below threshold_degrees for each pull axis.")
        .def("low_draft", &Inspectors::lowDraft, py::arg("axis"),
             "Input: axis 0..2. Output: (triangle ids uint32, draft measure float32 (sine of the draft angle), "
             "percent of the surface area).")
        .def("inspect_undercuts", &Inspectors::inspectUndercuts, "Lists the undercut voxels for each pull axis.")
        .def("undercuts", &Inspectors::undercuts, py::arg("axis"), "Input: axis 0..2. Output: uint32 voxel ids.")
        .def("undercut_percentages", &Inspectors::undercutPercentages,
             "Output: float64 (3,), the share of rows leaving the part more than once per axis, percent.")
        .def("inspect_knife_edges", &Inspectors::inspectKnifeEdges, py::arg("threshold"),
             "Lists the voxels where the gap in front of a face closes within threshold mm.")
        .def("knife_edges", &Inspectors::knifeEdges, "Output: (voxel ids uint32, gap widths float32 mm).");
}

}  // namespace velidor::python
