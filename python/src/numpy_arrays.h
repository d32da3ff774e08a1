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
