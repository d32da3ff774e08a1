/*
 * Turns Python arguments into numpy arrays that the bindings can pass to the library as bare
 * pointers. exactArray, indexArray and realArray follow one path: asarray, a test of the dtype, a
 * conversion where one is allowed, and a C-ordered result. gridShape, requireSize and tripletCount
 * then check the dimensions and counts of such a result. lockWithoutGil stands apart and takes a
 * handle's mutex for the binding classes.
 */
#include "numpy_arrays.h"

#include <cstdint>
#include <stdexcept>

namespace velidor::python {

namespace {

// Python caches imported modules, so repeated calls are cheap and no static object has to outlive
// the interpreter.
py::object numpy() { return py::module_::import("numpy"); }

// Input: obj. Output: it as a numpy array (no copy when it is one).
py::object asArray(const py::handle& obj) { return numpy().attr("asarray")(obj); }

std::string dtypeName(const py::object& array) { return py::str(array.attr("dtype")).cast<std::string>(); }

// 'i' is signed, 'u' unsigned and 'f' floating; bool is 'b'.
char kindOf(const py::object& array) { return array.attr("dtype").attr("kind").cast<std::string>().at(0); }

// Input: array of the wanted dtype. Output: it C-ordered; numpy raises MemoryError when the copy cannot be made.
template <typename T>
InArray<T> contiguous(const py::object& array) {
    // Copies only if the array is not yet C-ordered.
    py::object c = numpy().attr("ascontiguousarray")(array);
    return c.cast<InArray<T>>();
}

}  // namespace

// Converts no dtype: float64 is refused where float32 is wanted.
template <typename T>
InArray<T> exactArray(const py::handle& obj, const char* what) {
    const py::object array = asArray(obj);
    const py::object wanted = py::dtype::of<T>();
    if (!py::object(array.attr("dtype")).equal(wanted))
        throw py::type_error(std::string(what) + " must be a " + py::str(wanted).cast<std::string>() +
                             " array, got " + dtypeName(array));
    return contiguous<T>(array);
}

template <typename T>
InArray<T> indexArray(const py::handle& obj, const char* what, long long lo, long long hi) {
    const py::object array = asArray(obj);
    const char kind = kindOf(array);
    if (kind != 'i' && kind != 'u')
        throw py::type_error(std::string(what) + " must be an integer array, got " + dtypeName(array));
    // min() and max() raise on an empty array.
    if (array.attr("size").cast<py::ssize_t>() > 0) {
        // Checked before the conversion, which would wrap a value out of T's range into it.
        const py::object least = array.attr("min")(), most = array.attr("max")();
        // For lo = 0, [-1, 5] is refused; as uint32 the -1 would become 4294967295.
        const bool below = least.attr("__lt__")(py::int_(lo)).cast<bool>();
        const bool above = most.attr("__gt__")(py::int_(hi)).cast<bool>();
        if (below || above)
            throw py::value_error(std::string(what) + " holds " + py::str(below ? least : most).cast<std::string>() +
                                  ", outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    // copy=False avoids a copy when the dtype already fits.
    return contiguous<T>(array.attr("astype")(py::dtype::of<T>(), py::arg("copy") = false));
}

template <typename T>
InArray<T> realArray(const py::handle& obj, const char* what) {
    const py::object array = asArray(obj);
    const char kind = kindOf(array);
    // Integers are converted too; bool and complex arrays are refused.
    if (kind != 'f' && kind != 'i' && kind != 'u')
        throw py::type_error(std::string(what) + " must be an array of numbers, got " + dtypeName(array));
    return contiguous<T>(array.attr("astype")(py::dtype::of<T>(), py::arg("copy") = false));
}

// The templates are defined in this file, so another type needs its own line here to link.
template InArray<std::uint8_t> exactArray<std::uint8_t>(const py::handle&, const char*);
template InArray<float> exactArray<float>(const py::handle&, const char*);
template InArray<std::uint32_t> indexArray<std::uint32_t>(const py::handle&, const char*, long long, long long);
template InArray<std::int32_t> indexArray<std::int32_t>(const py::handle&, const char*, long long, long long);
template InArray<double> realArray<double>(const py::handle&, const char*);

void gridShape(const py::array& grid, const char* what, int size[3]) {
    if (grid.ndim() != 3)
        throw std::invalid_argument(std::string(what) + " must be a 3-D array of shape (gridZ, gridY, gridX)");
    for (int k = 0; k < 3; ++k) {
        if (grid.shape(2 - k) > 0x7fffffff) throw std::invalid_argument(std::string(what) + " is too large");
        size[k] = static_cast<int>(grid.shape(2 - k));
    }
    // Each axis can fit while the product does not: 2000 x 2000 x 2000 is 8000000000.
    if (grid.size() > 0x7fffffff)
        throw std::invalid_argument(std::string(what) + " holds " + std::to_string(grid.size()) +
                                    " voxels, more than the library's 2147483647");
}

void requireSize(const py::array& array, std::size_t count, const char* what) {
    if (static_cast<std::size_t>(array.size()) != count)
        throw std::invalid_argument(std::string(what) + " must hold " + std::to_string(count) + " values, got " +
                                    std::to_string(array.size()));
}

std::size_t tripletCount(const py::array& array, const char* what) {
    // Accepts rows of three or a flat list: 12 values give 4 triplets.
    const bool rows = array.ndim() == 2 && array.shape(1) == 3;
    const bool flat = array.ndim() == 1 && array.shape(0) % 3 == 0;
    if (!rows && !flat) throw std::invalid_argument(std::string(what) + " must have shape (k, 3)");
    return static_cast<std::size_t>(array.size()) / 3;
}

std::unique_lock<std::mutex> lockWithoutGil(std::mutex& mutex) {
    // Waiting with the GIL held could deadlock: the mutex's owner may need the GIL before it
    // unlocks. The GIL is back on return.
    py::gil_scoped_release release;
    return std::unique_lock<std::mutex>(mutex);
}

}  // namespace velidor::python
