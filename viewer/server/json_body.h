// A request body that must be a JSON document, read with the server's own
// one-line errors (the JSON library's would quote the client's bytes).
#ifndef VELIDOR_VIEWER_JSON_BODY_H
#define VELIDOR_VIEWER_JSON_BODY_H

#include <string>

#include <nlohmann/json.hpp>

namespace velidor::viewer {

// Input: body. Output: its JSON value. Throws std::invalid_argument "the body
// is not valid UTF-8" or "bad JSON at byte N".
nlohmann::json parseJsonBody(const std::string& body);

}  // namespace velidor::viewer

#endif
