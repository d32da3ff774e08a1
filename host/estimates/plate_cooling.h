// The cooling time of a plate cooled from both faces.
#ifndef VELIDOR_HOST_ESTIMATES_PLATE_COOLING_H
#define VELIDOR_HOST_ESTIMATES_PLATE_COOLING_H

namespace velidor::host {

// Inputs: the wall s (mm), the diffusivity a (mm^2/s), melt, mould and
// ejection temperatures (degrees C). Output: the time, s, for the middle of a
// plate of thickness s cooled from both faces to fall from the melt to the
// ejection temperature: s^2 / (pi^2 a) * ln((4 / pi) * (Tmelt - Tmould) /
// (Teject - Tmould)); 0 when the temperatures are not in that order.
double plateCoolingSeconds(double wallMm, double diffusivityMm2PerS, double meltC, double mouldC, double ejectC);

}  // namespace velidor::host

#endif
