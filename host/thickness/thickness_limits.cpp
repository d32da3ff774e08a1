/*
 * Turns a class index and the limits into the interval of thicknesses that class covers, and words
 * an interval by which of its bounds are set.
 */
#include "thickness/thickness_limits.h"

#include "base/text_format.h"

namespace velidor::host {

ThicknessRange thicknessRange(const std::array<float, 7>& limits, float nominal, int k) {
    ThicknessRange r;
    auto below = [&r](float v) { r.hasBelow = true, r.below = v; };
    auto above = [&r](float v) { r.hasAbove = true, r.above = v; };
    switch (k) {
        case 0: below(limits[0]); break;
        case 1: r.hasFrom = true, r.from = limits[0], below(limits[1]); break;
        case 2: above(limits[2]), r.hasUpTo = true, r.upTo = limits[3]; break;
        case 3: above(limits[3]); break;
        case 4: below(limits[4]); break;
        case 5: above(limits[5]); break;
        // Any k outside 0..5 lands here, negative ones included.
        default: {
            // The band as the library forms it: float products of floats.
            const float tolerance = limits[6];
            // Tolerance 0.25 and nominal 3 give below 2.25 and above 3.75.
            below((1.0f - tolerance) * nominal);
            above((1.0f + tolerance) * nominal);
        }
    }
    return r;
}

std::string thicknessRangeText(const ThicknessRange& r) {
    // Closed ranges must be tested first, since they also set hasBelow or hasAbove: 1.5 to 2.4
    // would otherwise read "below 2.4 mm".
    if (r.hasFrom) return format("%.3g to %.3g mm", r.from, r.below);
    if (r.hasUpTo) return format("%.3g to %.3g mm", r.above, r.upTo);
    if (r.hasBelow && r.hasAbove) return format("below %.3g or above %.3g mm", r.below, r.above);
    if (r.hasBelow) return format("below %.3g mm", r.below);
    return format("above %.3g mm", r.above);
}

}  // namespace velidor::host
