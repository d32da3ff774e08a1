/*
 * Decides from the session token and the Host header whether a request may be served. The
 * constructor builds the list of accepted Host values from the address and port, and refusal
 * checks the token first, then looks for an exact match in that list.
 */
#include "request_guard.h"

namespace velidor::viewer {

namespace {

// Same time for every token of the right length, so the token cannot be
// guessed digit by digit.
bool sameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t k = 0; k < a.size(); ++k) difference |= static_cast<unsigned char>(a[k] ^ b[k]);
    return difference == 0;
}

}  // namespace

RequestGuard::RequestGuard(std::string token, const std::string& host, int port) : token_(std::move(token)) {
    const std::string suffix = ":" + std::to_string(port);
    const bool v6 = host.find(':') != std::string::npos;
    // An IPv6 address stands in brackets in a Host header: ::1 on port 8080 gives "[::1]:8080",
    // and further down "localhost:8080" as well.
    hosts_.push_back((v6 ? "[" + host + "]" : host) + suffix);
    if (host == "127.0.0.1") hosts_.push_back("localhost" + suffix);
    if (host == "::1") hosts_.push_back("localhost" + suffix);
}

std::string RequestGuard::refusal(const std::string& token, const std::string& hostHeader) const {
    if (token.empty()) return "the session token is missing";
    if (!sameToken(token, token_)) return "wrong session token";
    for (const std::string& h : hosts_)
        if (hostHeader == h) return "";
    return "the Host header does not name this server";
}

}  // namespace velidor::viewer
