// The thickness range each of the library's seven thickness classes covers.
#ifndef VELIDOR_HOST_THICKNESS_LIMITS_H
#define VELIDOR_HOST_THICKNESS_LIMITS_H

#include <array>
#include <string>

namespace velidor::host {

// A class holds the voxels with thickness t (mm) such that
//   from <= t < below  (a bound absent: that side is open), or
//   above < t <= upTo;
// the nominal band's outside holds t < below or t > above.
struct ThicknessRange {
    bool hasFrom = false, hasBelow = false, hasAbove = false, hasUpTo = false;
    double from = 0.0, below = 0.0, above = 0.0, upTo = 0.0;
};

// Inputs: limits as handed to the library (far too thin, too thin, too
// thick, far too thick, extremely thin, extremely thick, tolerance), nominal
// (mm), k the class in the library's order (far too thin, too thin, too thick,
// far too thick, extremely thin, extremely thick, outside the nominal band).
// Output: the range of class k.
ThicknessRange thicknessRange(const std::array<float, 7>& limits, float nominal, int k);

// Input: range. Output: its text, "below 1.5 mm", "1.5 to 2.4 mm", "below 2.25 or above 3.75 mm".
std::string thicknessRangeText(const ThicknessRange& range);

}  // namespace velidor::host

#endif
