#include "base/failure_exit.h"

#include <iostream>
#include <new>

#include "base/input_error.h"

namespace velidor::host {

int reportFailure(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        std::cerr << "velidor: out of memory; use a larger --voxel\n";
        return kRunFailure;
    }
    std::cerr << "velidor: " << failure.what() << "\n";
    return dynamic_cast<const InputError*>(&failure) != nullptr ? kInputFailure : kRunFailure;
}

}  // namespace velidor::host
