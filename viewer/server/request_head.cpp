/*
 * Turns the raw bytes at the start of an HTTP request into a checked method, path and body
 * framing. headLength finds where the head ends, and parseRequestHead relies on that end being
 * there: it walks the lines in order and stops at the first problem, leaving the reason in
 * refusal. Fields filled before the stop stay set, so refusal has to be looked at before the
 * others. isUtf8 stands apart and checks a text in one pass.
 */
#include "request_head.h"

#include <algorithm>
#include <cctype>

namespace velidor::viewer {

namespace {

// Space and colon are outside this set, so "Host : x" and a folded line starting with a space both
// fail as header names.
bool isTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Strips spaces and tabs only, so a stray carriage return stays in the value and meets the control
// character check.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::size_t headLength(const std::string& bytes) {
    // Lines may end in LF alone, as the request parser behind accepts.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n') return at + 2;
        // For "GET / HTTP/1.1\r\n\r\n" the first LF is at 15, CR and LF follow at 16 and 17, and
        // the result is 18.
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') return at + 3;
    }
    return 0;
}

RequestHead parseRequestHead(const std::string& bytes) {
    RequestHead head;
    head.headBytes = headLength(bytes);
    std::size_t at = 0;
    auto nextLine = [&]() {
        // Needs an LF at or after at, which a complete head guarantees; without one, end would be
        // npos and at would wrap to 0.
        const std::size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    const std::string requestLine = nextLine();
    const std::size_t space1 = requestLine.find(' ');
    // Two spaces exactly: a missing first space carries npos into space2, and a third space is
    // refused too.
    const std::size_t space2 = space1 == std::string::npos ? space1 : requestLine.find(' ', space1 + 1);
    if (space2 == std::string::npos || requestLine.find(' ', space2 + 1) != std::string::npos) {
        head.refusal = "bad request line";
        return head;
    }
    head.method = requestLine.substr(0, space1);
    const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    const std::string version = requestLine.substr(space2 + 1);
    if (head.method.empty() || !std::all_of(head.method.begin(), head.method.end(),
                                             [](unsigned char c) { return isTokenChar(c); })) {
        head.refusal = "bad request method";
        return head;
    }
    // Must start with a slash, so "*" and absolute URLs are refused, as are bytes outside 33 to
    // 126.
    if (target.empty() || target[0] != '/' ||
        std::any_of(target.begin(), target.end(), [](unsigned char c) { return c <= 32 || c >= 127; })) {
        head.refusal = "bad request target";
        return head;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        head.refusal = "only HTTP/1.0 and HTTP/1.1 are served";
        return head;
    }
    // Without a '?' find gives npos and substr keeps the whole target; "/a?b=1" gives "/a".
    head.path = target.substr(0, target.find('?'));
    int hosts = 0, lengths = 0, encodings = 0;
    for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
        const std::size_t colon = line.find(':');
        const std::string name = colon == std::string::npos ? "" : line.substr(0, colon);
        // A line without a colon has an empty name and ends here, so colon + 1 below is never
        // computed from npos.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](unsigned char c) { return isTokenChar(c); })) {
            head.refusal = "bad header line";
            return head;
        }
        const std::string value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(),
                        [](unsigned char c) { return (c < 32 && c != '\t') || c == 127; })) {
            head.refusal = "control character in header " + name;
            return head;
        }
        const std::string key = lower(name);
        if (key == "host") {
            ++hosts;
        } else if (key == "content-length") {
            ++lengths;
            // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull
            // cannot overflow.
            if (value.empty() || value.size() > 19 ||
                !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
                head.refusal = "bad Content-Length";
                return head;
            }
            head.contentLength = std::stoull(value);
        } else if (key == "transfer-encoding") {
            ++encodings;
            if (lower(value) != "chunked") {
                head.refusal = "only the chunked Transfer-Encoding is accepted";
                return head;
            }
            head.chunked = true;
        }
    }
    // A repeated header has overwritten the earlier value by now; the counts are what reveals it.
    if (hosts > 1) head.refusal = "more than one Host header";
    else if (lengths > 1) head.refusal = "more than one Content-Length header";
    else if (encodings > 1) head.refusal = "more than one Transfer-Encoding header";
    else if (lengths && encodings) head.refusal = "both Content-Length and Transfer-Encoding";
    return head;
}

bool isUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t k = 0; k < n;) {
        const unsigned char c = s[k];
        if (c < 0x80) {
            ++k;
            continue;
        }
        std::size_t extra = 0;
        unsigned long code = 0, least = 0;
        // The lead byte gives the number of continuation bytes and the least value that needs that
        // length. E2 82 AC starts with code 2 and becomes 0x20AC, above 0x800; C0 AF gives 0x2F,
        // below 0x80, and is refused as overlong.
        if ((c & 0xE0) == 0xC0) extra = 1, code = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, code = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, code = c & 0x07, least = 0x10000;
        else return false;
        // Keeps the loop below inside the text when the last sequence is cut short.
        if (n - k <= extra) return false;
        for (std::size_t j = 1; j <= extra; ++j) {
            if ((s[k + j] & 0xC0) != 0x80) return false;
            code = (code << 6) | (s[k + j] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        k += extra + 1;
    }
    return true;
}

}  // namespace velidor::viewer
