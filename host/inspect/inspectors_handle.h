// The library's moulding inspectors held so that they are released however an inspection ends.
#ifndef VELIDOR_HOST_INSPECT_INSPECTORS_HANDLE_H
#define VELIDOR_HOST_INSPECT_INSPECTORS_HANDLE_H

#include <memory>

#include "VelidorInteractiveSolver.h"

namespace velidor::host {

struct ReleaseInspectors {
    void operator()(VelidorInteractiveSolver::MouldingInspectors* inspectors) const {
        VelidorInteractiveSolver::ReleaseMouldingInspectors(inspectors);
    }
};

using InspectorsHandle = std::unique_ptr<VelidorInteractiveSolver::MouldingInspectors, ReleaseInspectors>;

}  // namespace velidor::host

#endif
