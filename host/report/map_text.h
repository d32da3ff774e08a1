// Text on the result maps, set by cairo in DejaVu Sans.
#ifndef VELIDOR_HOST_MAP_TEXT_H
#define VELIDOR_HOST_MAP_TEXT_H

#include <array>
#include <string>
#include <vector>

#include "report/png_maps.h"

namespace velidor::host {

struct MapText {
    double x = 0, y = 0;           // pixels: left end of the baseline (right end when alignRight)
    std::string text;              // UTF-8
    double size = 11;              // pixels
    bool bold = false;
    bool alignRight = false;
    std::array<unsigned char, 3> colour = {0, 0, 0};
};

// Inputs: size (pixels), text. Output: the width cairo gives the text, pixels.
double mapTextWidth(const std::string& text, double size, bool bold = false);

// Input/Output: image with the texts drawn onto it, anti-aliased. Throws
// std::bad_alloc when cairo cannot make its surface.
void drawMapText(Image& image, const std::vector<MapText>& texts);

}  // namespace velidor::host

#endif
