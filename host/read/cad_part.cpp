/*
 * Writes a CadPart as JSON text and reads such text back. The two functions must agree on every
 * key and type, because the reader requires each key that the writer puts in.
 */
#include "read/cad_part.h"

#include <nlohmann/json.hpp>

namespace velidor::host {

// A new field has to be added here and in cadPartFromText; written only here, it would be lost on
// reading without an error.
std::string cadPartText(const CadPart& part) {
    nlohmann::json j;
    j["format"] = part.format;
    j["fileUnit"] = part.fileUnit;
    j["unit"] = part.unit;
    j["unitScale"] = part.unitScale;
    j["linearDeflection"] = part.linearDeflection;
    j["angularDeflectionDegrees"] = part.angularDeflectionDegrees;
    j["body"] = part.body;
    j["openShells"] = part.openShells;
    j["looseFaces"] = part.looseFaces;
    j["warnings"] = part.warnings;
    // Starts as an array so that a part without solids is written as [] and not null.
    nlohmann::json solids = nlohmann::json::array();
    for (const CadSolid& s : part.solids)
        solids.push_back({{"exactVolume", s.exactVolume},
                          {"meshVolume", s.meshVolume},
                          {"triangles", s.triangles},
                          {"sewn", s.sewn},
                          {"analysed", s.analysed},
                          {"lo", {s.lo[0], s.lo[1], s.lo[2]}},
                          {"hi", {s.hi[0], s.hi[1], s.hi[2]}}});
    j["solids"] = solids;
    return j.dump();
}

CadPart cadPartFromText(const std::string& text) {
    // parse throws on malformed text, at on a missing key and get on a wrong type. All three end
    // in the handler below as one runtime_error, and no half-filled part is returned. Unknown keys
    // are ignored.
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        CadPart part;
        part.format = j.at("format").get<std::string>();
        part.fileUnit = j.at("fileUnit").get<std::string>();
        part.unit = j.at("unit").get<std::string>();
        part.unitScale = j.at("unitScale").get<double>();
        part.linearDeflection = j.at("linearDeflection").get<double>();
        part.angularDeflectionDegrees = j.at("angularDeflectionDegrees").get<double>();
        part.body = j.at("body").get<int>();
        part.openShells = j.at("openShells").get<int>();
        part.looseFaces = j.at("looseFaces").get<int>();
        part.warnings = j.at("warnings").get<std::vector<std::string>>();
        for (const nlohmann::json& s : j.at("solids")) {
            CadSolid solid;
            solid.exactVolume = s.at("exactVolume").get<double>();
            solid.meshVolume = s.at("meshVolume").get<double>();
            solid.triangles = s.at("triangles").get<int>();
            solid.sewn = s.at("sewn").get<bool>();
            solid.analysed = s.at("analysed").get<bool>();
            // A corner with fewer than three numbers makes at(k) throw; further numbers are not
            // read.
            for (int k = 0; k < 3; ++k) {
                solid.lo[k] = s.at("lo").at(k).get<double>();
                solid.hi[k] = s.at("hi").at(k).get<double>();
            }
            part.solids.push_back(solid);
        }
        return part;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("not a CAD part record: ") + e.what());
    }
}

}  // namespace velidor::host
