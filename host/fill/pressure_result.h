// What the fill's pressure hands on: the pressure the melt needs at the gate
// and at every voxel, where the part risks a short shot, and the clamp force
// the pressures call for.
#ifndef VELIDOR_HOST_FILL_PRESSURE_RESULT_H
#define VELIDOR_HOST_FILL_PRESSURE_RESULT_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

// Per-voxel risk codes of FillPressure::risk.
constexpr std::uint8_t kNoFillRisk = 0;
constexpr std::uint8_t kShortShotRisk = 1;   // needs more than the machine's pressure
constexpr std::uint8_t kHesitationRisk = 2;  // an open channel on its path closes before the front arrives

// A connected group of voxels of one risk.
struct FillRiskRegion {
    std::string kind;                  // "short shot" or "hesitation"
    int voxels = 0;
    double share = 0.0;                // of the part's voxels, 0..1
    double maxPressureMPa = 0.0;       // the highest pressure needed in it
    std::array<double, 3> position{};  // centre of its last voxel filled, mm
    Extent extent;
};

struct FillPressure {
    bool computed = false;
    double machinePressureMPa = 150.0;  // --max-pressure
    double flowRateCm3PerS = 0.0;       // the part's volume over the injection time
    double gatePressureMPa = 0.0;       // needed at the gate to reach every voxel the front reaches
    double meltViscosityPaS[2] = {0.0, 0.0};  // lowest and highest over the voxels
    double highestShearRate = 0.0;            // 1/s
    double freezeOffC = 0.0;
    double skinAtEndMm = 0.0;           // frozen on each face where the melt flowed the whole injection time
    int shortShotVoxels = 0, hesitationVoxels = 0;
    double shortShotShare = 0.0, hesitationShare = 0.0;  // of the part's voxels, 0..1
    std::vector<FillRiskRegion> regions;                 // largest first, at most kListedFillRisks
    double clampForceKN = 0.0;          // end-of-fill cavity pressures over the projected area along the pull
    std::vector<float> pressure;        // MPa needed at each voxel of the fill order (parallel to FillResult::order)
    std::vector<std::uint8_t> risk;     // parallel to pressure: kNoFillRisk, kShortShotRisk or kHesitationRisk
};

constexpr std::size_t kListedFillRisks = 10;

}  // namespace velidor::host

#endif
