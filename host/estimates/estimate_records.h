// The first estimates a moulder asks for: shot volume and weight, clamp force,
// cooling time of the thickest wall, air traps and sink-mark risks.
#ifndef VELIDOR_HOST_ESTIMATES_ESTIMATE_RECORDS_H
#define VELIDOR_HOST_ESTIMATES_ESTIMATE_RECORDS_H

#include <array>
#include <string>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

// Settings of the estimates that are not material data.
struct EstimateSettings {
    double cavityPressureMPa = 40.0;  // mean cavity pressure the clamp must hold
    double ribFraction = 0.6;         // largest rib thickness, as a share of the wall it stands on
};

// A place the melt front reaches last, where fronts close around it: a vent goes there.
struct AirTrap {
    std::array<double, 3> position{};  // surface voxel centre, mm
    double fillCost = 0.0;             // the solver's fill cost there
    double fillShare = 0.0;            // fillCost over the part's highest fill cost, 0..1
    double fillCostMm = 0.0;           // fillCost times the voxel edge: the same on any grid
    double fillTimeSeconds = 0.0;      // when the front reaches it
    unsigned int voxel = 0;            // its voxel id
};

// A region thick enough to sink: a thick section, or the root of a rib too
// thick for the wall it stands on.
struct SinkRisk {
    std::string kind;                  // "thick section" or "rib root"
    int voxels = 0;
    double maxThicknessMm = 0.0;
    double wallMm = 0.0;               // the wall it is compared with (the nominal wall)
    double deepestBallMm = 0.0;        // diameter of the largest ball inside the part centred in it
    std::array<double, 3> ballAt{};    // that ball's centre, mm
    int wallsMeeting = 0;              // walls that meet there: 3 or more at a rib's root
    std::array<double, 3> position{};  // centre of its thickest voxel, mm
    Extent extent;
};

struct Estimates {
    bool computed = false;
    EstimateSettings settings;

    // Shot: the part's volume (the closed mesh's, else the voxels') and weight.
    double volumeCm3 = 0.0;
    bool volumeFromMesh = false;
    double solidDensityKgM3 = 0.0;
    double weightG = 0.0;

    // Clamp force: projected area along the pull axis times the cavity pressure.
    int pullAxis = 2;
    double projectedAreaMm2 = 0.0;
    double clampForceKN = 0.0;

    // Cooling of the thickest wall section, one-dimensional plate formula.
    double coolingSeconds = 0.0;
    double wallMm = 0.0;                  // the thickest wall section
    std::array<double, 3> wallAt{};       // where it is, mm
    double thickestVoxelMm = 0.0;         // the thickness figure's thickest wall (a junction's ball counts), for reference
    double diffusivityMm2PerS = 0.0;
    double meltC = 0.0, mouldC = 0.0, ejectC = 0.0;

    std::vector<AirTrap> airTraps;    // latest first, at most kListedEstimates
    std::vector<SinkRisk> sinkRisks;  // largest first, at most kListedEstimates
    int sinkCornersSkipped = 0;       // regions past the limit where only two walls meet: corners, no sink risk
};

// Air traps and sink risks listed at most.
constexpr std::size_t kListedEstimates = 10;

}  // namespace velidor::host

#endif
