// The page's streamed fill answer: a sequence of frames, each a uint32
// little-endian length, a kind byte ('j' JSON text, 'b' binary) and that many
// bytes, so that the page draws the fill before the weld lines exist.
#ifndef VELIDOR_VIEWER_FILL_FRAMES_H
#define VELIDOR_VIEWER_FILL_FRAMES_H

#include <cstdint>
#include <string>

namespace velidor::viewer {

// Inputs: kind ('j' or 'b'), payload. Output: the frame's bytes.
inline std::string frame(char kind, const std::string& payload) {
    std::string out(5, '\0');
    const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
    for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((n >> (8 * k)) & 0xffu);
    out[4] = kind;
    return out + payload;
}

}  // namespace velidor::viewer

#endif
