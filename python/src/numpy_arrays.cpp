/*
 * Checks numpy shapes before raw pointers reach the library, and takes a handle's mutex without
 * holding the GIL.
 */
#include "numpy_arrays.h"

#include <stdexcept>

namespace velidor::python {

void gridShape(const py::array& grid, const char* what, int size[3]) {
    if (grid.ndim() != 3)
        throw std::invalid_argument(std::string(what) + " must be a 3-D array of shape (gridZ, gridY, gridX)");
    // Reverses the axes: shape (4, 5, 6) gives size {6, 5, 4}.
    for (int k = 0; k < 3; ++k) {
        if (grid.shape(2 - k) > 0x7fffffff) throw std::invalid_argument(std::string(what) + " is too large");
        size[k] = static_cast<int>(grid.shape(2 - k));
    }
}

void requireSize(const py::array& array, std::size_t count, const char* what) {
    if (static_cast<std::size_t>(array.size()) != count)
        throw std::invalid_argument(std::string(what) + " must hold " + std::to_string(count) + " values, got " +
                                    std::to_string(array.size()));
}

// Shape (4, 3) and a flat 12 both give 4; (3, 4) is refused, and an empty flat array gives 0.
std::size_t tripletCount(const py::array& array, const char* what) {
    const bool rows = array.ndim() == 2 && array.shape(1) == 3;
    const bool flat = array.ndim() == 1 && array.shape(0) % 3 == 0;
    if (!rows && !flat) throw std::invalid_argument(std::string(what) + " must have shape (k, 3)");
    return static_cast<std::size_t>(array.size()) / 3;
}

std::unique_lock<std::mutex> lockWithoutGil(std::mutex& mutex) {
    // The lock is built before this scope ends, so the GIL is taken back with the mutex already
    // held.
    py::gil_scoped_release release;
    return std::unique_lock<std::mutex>(mutex);
}

}  // namespace velidor::python
