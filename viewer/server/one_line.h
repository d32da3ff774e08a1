// Error texts for HTTP answers: one line, bounded.
#ifndef VELIDOR_VIEWER_ONE_LINE_H
#define VELIDOR_VIEWER_ONE_LINE_H

#include <string>

namespace velidor::viewer {

// Input: text. Output: text with control characters as spaces, cut to 300 characters.
inline std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    if (text.size() > 300) text = text.substr(0, 297) + "...";
    return text;
}

}  // namespace velidor::viewer

#endif
