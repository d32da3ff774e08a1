/*
 * Turns a fill request into a full set of options: it copies the current ones, then checks and
 * replaces field by field. Anything unexpected throws, and since the work is done on a copy, a
 * rejected request leaves the caller's options as they were. Gates, pressure and time share one
 * number check.
 */
#include "fill_request.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "json_body.h"
#include "one_line.h"

namespace velidor::viewer {

namespace {

using nlohmann::json;

// Refuses non-numbers, strings such as "5" included, and infinite values; what names the field in
// the message.
double finiteNumber(const json& value, const std::string& what) {
    if (!value.is_number()) throw std::invalid_argument(what + " must be a number");
    const double v = value.get<double>();
    if (!std::isfinite(v)) throw std::invalid_argument(what + " must be finite");
    return v;
}

}  // namespace

host::Options applyFillRequest(const std::string& body, const host::Options& current, FillFlags* flags) {
    FillFlags given;
    const nlohmann::json request = parseJsonBody(body);
    if (!request.is_object()) throw std::invalid_argument("the body must be a JSON object");
    host::Options options = current;
    for (const auto& [key, value] : request.items()) {
        if (key == "gates") {
            if (!value.is_array()) throw std::invalid_argument("gates must be a list of [x, y, z] in mm");
            if (value.size() > kMaxGates)
                throw std::invalid_argument("at most " + std::to_string(kMaxGates) + " gates");
            // A given list replaces the current gates and does not add to them; an empty list
            // leaves none.
            options.gates.clear();
            for (const json& gate : value) {
                if (!gate.is_array() || gate.size() != 3)
                    throw std::invalid_argument("each gate must be [x, y, z] in mm");
                options.gates.push_back({finiteNumber(gate[0], "a gate coordinate"),
                                         finiteNumber(gate[1], "a gate coordinate"),
                                         finiteNumber(gate[2], "a gate coordinate")});
            }
        } else if (key == "pull") {
            const std::string axis = value.is_string() ? value.get<std::string>() : "";
            if (axis != "x" && axis != "y" && axis != "z") throw std::invalid_argument("pull must be \"x\", \"y\" or \"z\"");
            // Maps the letter to an axis index: "x" gives 0, "y" 1 and "z" 2.
            options.pullAxis = axis[0] - 'x';
        } else if (key == "material") {
            // Only type and length, in bytes, are checked here, not whether such a material
            // exists.
            if (!value.is_string() || value.get<std::string>().size() > 64)
                throw std::invalid_argument("material must be a material name");
            options.material = value.get<std::string>();
        } else if (key == "maxPressure") {
            const double p = finiteNumber(value, "maxPressure");
            // 0 is refused and 10000 accepted.
            if (!(p > 0.0) || p > 1.0e4) throw std::invalid_argument("maxPressure must be between 0 and 10000 MPa");
            options.maxPressureMPa = p;
        } else if (key == "injectionTime") {
            const double t = finiteNumber(value, "injectionTime");
            if (!(t > 0.0) || t > 1.0e4) throw std::invalid_argument("injectionTime must be between 0 and 10000 s");
            options.injectionTime = t;
        } else if (key == "snap") {
            if (!value.is_boolean()) throw std::invalid_argument("snap must be true or false");
            given.snap = value.get<bool>();
        } else if (key == "answer") {
            const std::string kind = value.is_string() ? value.get<std::string>() : "";
            if (kind != "page" && kind != "stream" && kind != "report")
                throw std::invalid_argument("answer must be \"page\", \"stream\" or \"report\"");
            // "stream" sets both flags, "page" just this one, "report" neither.
            given.pageAnswer = kind != "report";
            given.stream = kind == "stream";
        } else {
            throw std::invalid_argument(oneLine("unknown field '" + key + "'"));
        }
    }
    // Written last, so a request that throws leaves *flags untouched.
    if (flags) *flags = given;
    return options;
}

}  // namespace velidor::viewer
