/*
 * Turns a request body into a JSON value, checking its encoding first and replacing the parser's
 * exceptions with short std::invalid_argument texts that leave out its message.
 */
#include "json_body.h"

#include <stdexcept>

#include "request_head.h"

namespace velidor::viewer {

nlohmann::json parseJsonBody(const std::string& body) {
    if (!isUtf8(body)) throw std::invalid_argument("the body is not valid UTF-8");
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::invalid_argument("bad JSON at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument("bad JSON");
    }
}

}  // namespace velidor::viewer
