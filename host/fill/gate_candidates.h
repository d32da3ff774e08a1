// Candidate gates scored by real fill runs, and the list a suggestion hands on.
#ifndef VELIDOR_HOST_FILL_GATE_CANDIDATES_H
#define VELIDOR_HOST_FILL_GATE_CANDIDATES_H

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace velidor::host {

struct GateSuggestionSettings {
    int count = 3;        // gates listed
    int candidates = 32;  // candidate points screened
    // Asked between fill runs, from several threads at once; true stops the
    // suggestion early (a caller whose answer is no longer wanted).
    std::function<bool()> cancelled;
};

struct GateCandidate {
    std::array<double, 3> position{};  // centre of a surface voxel, mm
    double score = 0.0;                // 0..100, higher is better, comparable within one list
    double maxFillCost = 0.0;          // the fill cost of the part's last voxel
    double maxFillCostMm = 0.0;        // the same times the voxel edge: comparable between grids
    double balance = 0.0;              // the best candidate's maxFillCost over this one's, 0..1
    int weldRegions = 0;               // weld and meld lines reported
    int weldVoxels = 0;                // their voxels
    int thinWallWeldVoxels = 0;        // of those, on walls thinner than the "too thin" limit
    double weldLengthMm = 0.0;         // their lengths, meld lines at half, doubled on thin walls
    double gateWallMm = 0.0;           // wall thickness at the gate
    double reachedShare = 0.0;         // share of the part voxels the fill reached, 0..1
    double gatePressureMPa = 0.0;      // injection pressure needed at the gate
    int shortShotVoxels = 0;           // voxels needing more than the machine's pressure
    int hesitationVoxels = 0;          // voxels past a channel that freezes before the front arrives
    int riskRegions = 0;               // their regions (at most the ones listed)
    double riskShare = 0.0;            // both risks' share of the part voxels, 0..1; counts against the score
    bool thickSection = false;         // chosen as a candidate for its thick wall
    std::string reason;
};

struct GateSuggestion {
    std::vector<GateCandidate> gates;  // best first, at most settings.count
    int screened = 0;                  // candidates scored on the screening grid
    double screeningVoxelMm = 0.0;     // voxel of the screening grid
    double voxelMm = 0.0;              // voxel of the part's own grid
    bool cancelled = false;            // stopped early by settings.cancelled: gates incomplete
};

}  // namespace velidor::host

#endif
