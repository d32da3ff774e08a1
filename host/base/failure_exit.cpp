#include "base/failure_exit.h"

#include <iostream>
#include <new>
#include <system_error>

#include "base/input_error.h"

namespace velidor::host {

int reportFailure(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        std::cerr << "velidor: out of memory; use a larger --voxel\n";
        return kRunFailure;
    }
    // A thread's stack is memory too: a run at its memory limit may first fail to start one.
    const auto* system = dynamic_cast<const std::system_error*>(&failure);
    if (system != nullptr && system->code() == std::errc::resource_unavailable_try_again) {
        std::cerr << "velidor: out of memory starting a thread; use a larger --voxel or fewer --threads\n";
        return kRunFailure;
    }
    std::cerr << "velidor: " << failure.what() << "\n";
    return dynamic_cast<const InputError*>(&failure) != nullptr ? kInputFailure : kRunFailure;
}

}  // namespace velidor::host
