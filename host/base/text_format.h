// printf-style formatting of up to three numbers into a std::string.
#ifndef VELIDOR_HOST_TEXT_FORMAT_H
#define VELIDOR_HOST_TEXT_FORMAT_H

#include <string>

namespace velidor::host {

// Inputs: a printf pattern with up to four double conversions, the numbers.
// Output: the formatted text (at most 255 characters).
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0);

}  // namespace velidor::host

#endif
