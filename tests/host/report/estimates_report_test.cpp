/*
 * Writes hand-filled Estimates as JSON, parses the text back and checks which source the shot
 * volume names and how the sink limit follows from the rib fraction.
 */
#include "report/estimates_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace velidor::host::test {
namespace {

using nlohmann::json;

// The "estimates" member of a run with a nominal wall of 2 mm.
json estimatesOf(const Estimates& e) {
    Results r;
    r.thickness.nominal = 2.0f;
    r.estimates = e;
    std::ostringstream out;
    {
        // The inner block ends the writer's lifetime before the text is read. The enclosing object
        // is needed because the estimates are written as a member of it.
        JsonWriter writer(out);
        writer.beginObject();
        writeEstimatesJson(writer, r);
        writer.endObject();
    }
    return json::parse(out.str())["estimates"];
}

TEST(EstimatesReport, ShotNamesTheVolumeItComesFrom) {
    for (const bool fromMesh : {true, false}) {
        Estimates e;
        e.computed = true;
        e.volumeFromMesh = fromMesh;
        e.volumeCm3 = 1.5;
        const json j = estimatesOf(e);
        EXPECT_EQ(j["shot"]["volumeFrom"].get<std::string>(), fromMesh ? "mesh" : "voxels");
        EXPECT_DOUBLE_EQ(j["shot"]["volumeCm3"].get<double>(), 1.5);
    }
}

TEST(EstimatesReport, SinkLimitIsTheWallARibOfTheFractionReaches) {
    for (const double f : {0.6, 1.0}) {
        Estimates e;
        e.computed = true;
        e.settings.ribFraction = f;
        const json j = estimatesOf(e);
        // With the 2 mm wall, 0.6 gives 2.18 mm and 1.0 gives 2.5 mm. This is the diameter of the
        // largest circle that fits where a rib of width f times the wall meets it at a sharp
        // corner.
        EXPECT_DOUBLE_EQ(j["sinkRisk"]["limitMm"].get<double>(), 2.0 * (1.0 + f * f / 4.0)) << f;
        EXPECT_DOUBLE_EQ(j["sinkRisk"]["ribFraction"].get<double>(), f);
    }
}

}  // namespace
}  // namespace velidor::host::test
