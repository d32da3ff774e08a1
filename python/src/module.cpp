// The extension module velidor._core: exceptions and the registration of its parts.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "read/read.h"

PYBIND11_MODULE(_core, m) {
    namespace py = pybind11;
    m.doc() = "The Velidor moulding solver and its host library on numpy arrays.";
    m.attr("__version__") = VELIDOR_VERSION;
    // A part or an option the command line would refuse, with its one-line message.
    auto& inputError = py::register_exception<velidor::host::InputError>(m, "InputError", PyExc_ValueError);
    // A value out of range, in Python's terms; the command line's wording stays with the command line.
    py::register_exception<velidor::python::OptionError>(m, "OptionError", inputError.ptr());
    velidor::python::bindInspectors(m);
    velidor::python::bindFill(m);
    velidor::python::bindResult(m);
}
