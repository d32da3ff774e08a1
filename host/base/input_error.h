// The one error a face shows its user as it stands: bad input, named.
#ifndef VELIDOR_HOST_BASE_INPUT_ERROR_H
#define VELIDOR_HOST_BASE_INPUT_ERROR_H

#include <stdexcept>
#include <string>

namespace velidor::host {

// A part file or setting that cannot be analysed; the message names the file
// or setting and the reason. A face prints it on one line and exits with status 2.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velidor::host

#endif
