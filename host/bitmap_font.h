// A 5 x 7 pixel font for the maps' legends, built in so no font file is needed.
#ifndef VELIDOR_TOOLS_VELIDOR_BITMAP_FONT_H
#define VELIDOR_TOOLS_VELIDOR_BITMAP_FONT_H

namespace velidor::host {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Input: a character (letters are drawn as capitals). Output: seven rows of
// five bits, the leftmost pixel in bit 4; unknown characters draw as a box.
const unsigned char* glyphRows(char c);

}  // namespace velidor::host

#endif
