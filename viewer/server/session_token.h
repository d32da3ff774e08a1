// The viewer's session token: what a request must carry to be served.
#ifndef VELIDOR_VIEWER_SESSION_TOKEN_H
#define VELIDOR_VIEWER_SESSION_TOKEN_H

#include <string>

namespace velidor::viewer {

// Output: 32 hex digits from /dev/urandom. Throws std::runtime_error when it
// cannot be read.
std::string newSessionToken();

}  // namespace velidor::viewer

#endif
