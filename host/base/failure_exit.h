// How a face (the command line, the viewer) ends on a failure: one line on
// stderr and the exit status.
#ifndef VELIDOR_HOST_FAILURE_EXIT_H
#define VELIDOR_HOST_FAILURE_EXIT_H

#include <exception>

namespace velidor::host {

// Exit statuses: 2 for anything about the input or the command line, 1 for
// failures of the machine (memory, a library fault).
constexpr int kInputFailure = 2;
constexpr int kRunFailure = 1;

// Input: what a face caught. Output: "velidor: <reason>" on stderr (out of
// memory with the advice of a larger voxel); returns kInputFailure for an
// InputError and kRunFailure for anything else.
int reportFailure(const std::exception& failure);

}  // namespace velidor::host

#endif
