// The request line and headers of one HTTP request, checked before any of its
// body is read: framing the server would read differently from a proxy or a
// client (two Hosts, two lengths, a length beside chunking) is refused.
#ifndef VELIDOR_VIEWER_REQUEST_HEAD_H
#define VELIDOR_VIEWER_REQUEST_HEAD_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace velidor::viewer {

struct RequestHead {
    std::string method;
    std::string path;            // the target before any '?'
    std::size_t headBytes = 0;   // up to and including the blank line
    bool chunked = false;
    std::uint64_t contentLength = 0;
    // Empty when the head is sound, else the one-line reason for a 400.
    std::string refusal;
};

// Input: bytes received so far. Output: the length of the head (through its
// blank line), or 0 while it is not complete.
std::size_t headLength(const std::string& bytes);

// Input: bytes, holding a complete head at its start. Output: the head, its
// refusal set when it is malformed.
RequestHead parseRequestHead(const std::string& bytes);

// Input: text. Output: whether it is well-formed UTF-8 (no overlong forms,
// surrogates or values past U+10FFFF).
bool isUtf8(const std::string& text);

}  // namespace velidor::viewer

#endif
