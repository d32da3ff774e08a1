/*
 * Fills the base part of a strip at construction: the clock starts at the full injection time,
 * then the material is converted once and the diffusivity is derived from the converted model.
 */
#include "strip/mesh_to_strip.h"

MeshToStrip::MeshToStrip(int axis, double time, const Material& material, std::ostream& out)
    : projectionAxis(axis), remainingTime(time), injectionTime(time) {
    segments.reserve(192);
    velidor::loadMaterial(*this, material, out);
}

namespace velidor {

void loadMaterial(MeshToStrip& strip, const Material& material, std::ostream& out) {
    strip.materialModel = materialModelFrom(material);
    strip.meltTemperature = material.meltTemperature;
    strip.mouldTemperature = material.mouldTemperature;
    strip.diffusivity = strip.materialModel.conductivity /
                        (strip.materialModel.specificHeat * strip.materialModel.density);
    // The search reads the converted model, so materialModel must be assigned before this call.
    const double freezeOff = freezeOffSearch(strip.materialModel, 2.0);
    printFreezeOffLine(out, freezeOff);
    strip.freezeOffTemperature = freezeOff;
}

}  // namespace velidor
