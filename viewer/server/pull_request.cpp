/*
 * Turns two small JSON bodies into settings, starting from the current options or from defaults.
 * Both parsers walk the object's fields and refuse an unknown one, so a misspelt name gets an
 * error rather than being ignored. Refusals are std::invalid_argument.
 */
#include "pull_request.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "json_body.h"
#include "one_line.h"

namespace velidor::viewer {

namespace {

nlohmann::json objectOf(const std::string& body) {
    // A blank body counts as {}: parseFindPullRequest then keeps its defaults, while
    // applyPullRequest still asks for a pull.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
    nlohmann::json request = parseJsonBody(body);
    if (!request.is_object()) throw std::invalid_argument("the body must be a JSON object");
    return request;
}

}  // namespace

host::Options applyPullRequest(const std::string& body, const host::Options& current) {
    host::Options options = current;
    const nlohmann::json request = objectOf(body);
    bool given = false;
    for (const auto& [key, value] : request.items()) {
        if (key != "pull") throw std::invalid_argument(oneLine("unknown field '" + key + "'"));
        given = true;
        const char* why = "pull must be \"x\", \"y\", \"z\" or a direction [x, y, z]";
        // Zeroed first, so a direction in the current options does not survive a change to an
        // axis.
        options.pullDirection = {0.0, 0.0, 0.0};
        if (value.is_string()) {
            const std::string axis = value.get<std::string>();
            if (axis != "x" && axis != "y" && axis != "z") throw std::invalid_argument(why);
            options.pullAxis = axis[0] - 'x';
            continue;
        }
        if (!value.is_array() || value.size() != 3) throw std::invalid_argument(why);
        std::array<double, 3> d{};
        for (std::size_t k = 0; k < 3; ++k) {
            if (!value[k].is_number()) throw std::invalid_argument(why);
            d[k] = value[k].get<double>();
            if (!std::isfinite(d[k])) throw std::invalid_argument(why);
        }
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(length > 0.0)) throw std::invalid_argument("pull needs a direction of non-zero length");
        options.pullAxis = 2;
        bool axis = false;
        // A direction whose other two components are zero becomes a plain axis: [0, 5, 0] stops at
        // a = 1.
        for (int a = 0; a < 3 && !axis; ++a)
            if (d[(a + 1) % 3] == 0.0 && d[(a + 2) % 3] == 0.0) {
                options.pullAxis = a;
                axis = true;
            }
        // An oblique direction is stored at unit length beside pullAxis 2: [3, 0, 4] has length 5
        // and gives {0.6, 0, 0.8}.
        if (!axis) options.pullDirection = {d[0] / length, d[1] / length, d[2] / length};
    }
    if (!given) throw std::invalid_argument("the body needs a pull");
    return options;
}

host::PullSearchSettings parseFindPullRequest(const std::string& body) {
    host::PullSearchSettings settings;
    const nlohmann::json request = objectOf(body);
    for (const auto& [key, value] : request.items()) {
        if (key != "count") throw std::invalid_argument(oneLine("unknown field '" + key + "'"));
        // The type test comes first, so 5.0 or "5" is refused before the range is read.
        if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 20)
            throw std::invalid_argument("count must be a whole number from 1 to 20");
        settings.count = static_cast<int>(value.get<long long>());
    }
    return settings;
}

}  // namespace velidor::viewer
