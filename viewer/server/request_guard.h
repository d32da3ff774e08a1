// Which requests the viewer serves: those with the session token and a Host
// header naming the address it listens on (so that a page from elsewhere,
// even through a name that resolves here, gets nothing).
#ifndef VELIDOR_VIEWER_REQUEST_GUARD_H
#define VELIDOR_VIEWER_REQUEST_GUARD_H

#include <string>
#include <vector>

namespace velidor::viewer {

class RequestGuard {
public:
    // Inputs: token, the listening address and port.
    RequestGuard(std::string token, const std::string& host, int port);

    // Inputs: the request's token (query or header, empty when none) and Host
    // header. Output: empty when allowed, else the reason for the 403.
    std::string refusal(const std::string& token, const std::string& hostHeader) const;

    const std::vector<std::string>& allowedHosts() const { return hosts_; }

private:
    std::string token_;
    std::vector<std::string> hosts_;
};

}  // namespace velidor::viewer

#endif
