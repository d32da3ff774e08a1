// The parts of the Python module, each registered on the module by its own file.
#ifndef VELIDOR_PYTHON_BINDINGS_H
#define VELIDOR_PYTHON_BINDINGS_H

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace velidor::python {

// An option the command line would refuse (bad number, axis, gate); raised in
// Python as velidor.OptionError, a kind of velidor.InputError.
class OptionError : public std::invalid_argument {
public:
    explicit OptionError(const std::string& message) : std::invalid_argument(message) {}
};

// The inspector handle: thickness classes, draft, undercuts, knife edges.
void bindInspectors(pybind11::module_& m);
// The fill solver's strip, the weld lines and the host's resin table.
void bindFill(pybind11::module_& m);
// Part reading and the host's whole analysis run with its result object.
void bindResult(pybind11::module_& m);

}  // namespace velidor::python

#endif
