/*
 * Reads 16 random bytes from the system and writes each as two hex digits, high half first, so
 * 0x3f becomes "3f"; a short read throws rather than yielding a partly filled token.
 */
#include "session_token.h"

#include <fstream>
#include <stdexcept>

namespace velidor::viewer {

std::string newSessionToken() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16];
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        throw std::runtime_error("cannot read /dev/urandom for the session token");
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

}  // namespace velidor::viewer
