/*
 * Formats into a fixed 256-byte buffer; snprintf cuts longer text and still terminates it.
 */
#include "base/text_format.h"

#include <cstdio>

namespace velidor::host {

std::string format(const char* pattern, double a, double b, double c, double d) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

}  // namespace velidor::host
