// Moving data between numpy arrays and the library's buffers: views without a
// copy where the layout allows, and checks of shapes before the library reads.
#ifndef VELIDOR_PYTHON_NUMPY_ARRAYS_H
#define VELIDOR_PYTHON_NUMPY_ARRAYS_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace velidor::python {

namespace py = pybind11;

// Input arrays: C order, converted (copied) only when the caller's dtype or layout differs.
template <typename T>
using InArray = py::array_t<T, py::array::c_style | py::array::forcecast>;

// Inputs: first value (null when there is none), shape, owner keeping the
// values alive. Output: a read-only array over them, no copy.
template <typename T>
py::array_t<T> viewOf(const T* first, std::vector<py::ssize_t> shape, py::object owner) {
    py::array_t<T> array = first == nullptr ? py::array_t<T>(shape) : py::array_t<T>(shape, first, owner);
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

// Inputs: values, shape (product = values.size()), owner. Output: as above.
template <typename T>
py::array_t<T> viewOf(const std::vector<T>& values, std::vector<py::ssize_t> shape, py::object owner) {
    return viewOf(values.empty() ? nullptr : values.data(), std::move(shape), std::move(owner));
}

// Input: values, moved. Output: a 1-D array owning them, no copy.
template <typename T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
    auto* held = new std::vector<T>(std::move(values));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>({static_cast<py::ssize_t>(held->size())}, held->data(), owner);
}

// Input: obj, an array (or anything numpy makes one of) whose dtype must be T's
// exactly; what, its name in errors. Output: it as a C-ordered array, copied
// only when its layout is not C order. Throws TypeError for another dtype (a
// bool or float grid is not a voxel grid), MemoryError when the copy cannot
// be allocated.
template <typename T>
InArray<T> exactArray(const py::handle& obj, const char* what);

// As exactArray, but any integer dtype is taken whose values all lie within
// [lo, hi] (ValueError otherwise, naming the value), converted to T.
template <typename T>
InArray<T> indexArray(const py::handle& obj, const char* what, long long lo, long long hi);

// As exactArray, but any real or integer dtype is taken and converted to T.
template <typename T>
InArray<T> realArray(const py::handle& obj, const char* what);

// Input: grid, a C-ordered (gridZ, gridY, gridX) array. Output: gridX, gridY, gridZ.
// Throws std::invalid_argument naming `what` when it is not 3-D.
void gridShape(const py::array& grid, const char* what, int size[3]);

// Inputs: array, the element count it must have. Throws std::invalid_argument naming `what`.
void requireSize(const py::array& array, std::size_t count, const char* what);

// Input: a (k, 3) or flat array of 3 k values. Output: k. Throws std::invalid_argument naming `what`.
std::size_t tripletCount(const py::array& array, const char* what);

// The lock of a handle, taken with the GIL released so that a thread waiting
// for it never stalls the other Python threads.
std::unique_lock<std::mutex> lockWithoutGil(std::mutex& mutex);

}  // namespace velidor::python

#endif
