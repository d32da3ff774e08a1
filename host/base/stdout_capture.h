// What a call prints on the process's standard output, kept out of it.
#ifndef VELIDOR_HOST_STDOUT_CAPTURE_H
#define VELIDOR_HOST_STDOUT_CAPTURE_H

#include <cstddef>
#include <functional>
#include <string>

namespace velidor::host {

// Inputs: call, limit (bytes kept). Output: the first `limit` bytes written
// to file descriptor 1 (C stdio and std::cout included) while `call` ran;
// they reach no one else. Descriptor 1 points at one temporary file while any
// capture runs, so captures on several threads at once share it and each
// returns all that was printed since the first of them began. When no
// temporary file can be made, the call runs uncaptured and "" is returned. An
// exception from `call` passes through after standard output is restored.
std::string captureStdout(const std::function<void()>& call, std::size_t limit = 65536);

}  // namespace velidor::host

#endif
