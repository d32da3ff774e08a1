/*
 * Reads the settings of a gate suggestion from a request body, starting from the defaults and
 * overwriting the fields that are present. A blank body returns before the JSON parser sees it; a
 * bad field throws, so no partly filled settings reach the caller.
 */
#include "suggest_request.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "json_body.h"
#include "one_line.h"

namespace velidor::viewer {

namespace {

// The same ranges as the command line's --count and --candidates.
int wholeNumberIn(const nlohmann::json& value, const std::string& what, int lo, int hi) {
    const std::string range = what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    // A JSON 3.0 is stored as floating point and refused here, although its value is whole.
    if (!value.is_number_integer()) throw std::invalid_argument(range);
    // Compared as unsigned before narrowing: 18446744073709551615 read as a signed number would
    // turn into -1. The casts of the bounds need lo and hi not to be negative.
    if (value.is_number_unsigned()) {
        const auto v = value.get<unsigned long long>();
        if (v < static_cast<unsigned long long>(lo) || v > static_cast<unsigned long long>(hi))
            throw std::invalid_argument(range);
        return static_cast<int>(v);
    }
    const auto v = value.get<long long>();
    if (v < lo || v > hi) throw std::invalid_argument(range);
    return static_cast<int>(v);
}

}  // namespace

host::GateSuggestionSettings parseSuggestRequest(const std::string& body) {
    host::GateSuggestionSettings settings;
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return settings;
    const nlohmann::json request = parseJsonBody(body);
    if (!request.is_object()) throw std::invalid_argument("the body must be a JSON object");
    for (const auto& [key, value] : request.items()) {
        if (key == "count") settings.count = wholeNumberIn(value, "count", 1, 100);
        else if (key == "candidates") settings.candidates = wholeNumberIn(value, "candidates", 1, 1000);
        else throw std::invalid_argument(oneLine("unknown field '" + key + "'"));
    }
    return settings;
}

}  // namespace velidor::viewer
