/*
 * Sends a small hand-made run through the text summary and the JSON report and checks the figures
 * they show. Each test starts from smallRun, so expected values can be worked out from the few
 * voxels it lists. The text is searched for fragments, while the JSON is parsed and read by key.
 */
#include "report/summary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace velidor::host::test {
namespace {

using nlohmann::json;

// A hand-made run on a 6 x 6 x 6 grid of 0.5 mm voxels: four examined voxels,
// a nominal wall of 2 mm, knife edges in the given widths.
Results smallRun(const std::vector<float>& knifeWidths) {
    Results r;
    r.read.source = "part.stl";
    GridPlan& g = r.grid.part.grid;
    g.gridX = g.gridY = g.gridZ = 6;
    g.voxelSize = 0.5;
    r.grid.part.voxels.assign(g.voxelCount(), 0);
    r.thickness.values.assign(g.voxelCount(), 2.0f);
    r.thickness.nominal = 2.0f;
    // The divisor for the class shares, much smaller than the grid's 216 voxels. One voxel is 25 %
    // of these four, but would be only 0.46 % of the grid.
    r.thickness.examinedVoxels = 4;
    r.thickness.limits = {1.0f, 1.6f, 2.6f, 4.0f, 0.6f, 6.0f, 0.2f};
    const char* names[7] = {"far too thin", "too thin", "far too thick", "too thick", "extremely thin",
                            "extremely thick", "outside the nominal band"};
    for (int k = 0; k < 7; ++k) r.thickness.classes.push_back(VoxelList{names[k], {}, Extent{}});
    r.thickness.classes[1].ids = {40};      // 1 of 4: 25 %
    r.thickness.classes[6].ids = {40, 41, 42};  // 3 of 4: 75 %
    for (std::size_t k = 0; k < knifeWidths.size(); ++k) {
        // Ids and widths run in parallel: width k belongs to voxel 43 + k, so twelve widths use
        // voxels 43 to 54.
        r.knives.edges.ids.push_back(static_cast<unsigned int>(k + 43));
        r.knives.widths.push_back(knifeWidths[k]);
    }
    r.fill.built = true;
    r.fill.order = {43, 44, 45, 46, 47, 48, 49};
    r.fill.cost = {1, 2, 3, 4, 5, 6, 7};
    r.fill.segments.resize(2);
    // Nine voxels with seven reached. The two numbers differ, so the JSON test notices if they are
    // swapped.
    r.fill.bodies.push_back(Body{9, 7, Extent{}});
    return r;
}

std::string text(const Results& r) {
    std::ostringstream out;
    printSummary(out, r);
    return out.str();
}

json report(const Results& r) {
    std::ostringstream out;
    writeJson(out, r);
    // Parsing throws on malformed text, so a report that is not valid JSON fails the test too.
    return json::parse(out.str());
}

TEST(Summary, ClassSharesArePercentOfTheExaminedVoxels) {
    const Results r = smallRun({});
    const json j = report(r);
    EXPECT_DOUBLE_EQ(j["thickness"]["classes"][1]["percent"].get<double>(), 25.0);
    EXPECT_DOUBLE_EQ(j["thickness"]["classes"][6]["percent"].get<double>(), 75.0);
    // A class without voxels still has its entry, with a share of zero.
    EXPECT_DOUBLE_EQ(j["thickness"]["classes"][0]["percent"].get<double>(), 0.0);
    const std::string t = text(r);
    EXPECT_NE(t.find("25.00 %"), std::string::npos) << t;
    EXPECT_NE(t.find("75.00 %"), std::string::npos) << t;
}

TEST(Summary, ThickestWallSaysTwoPercentOfThePartIsThicker) {
    const std::string t = text(smallRun({}));
    EXPECT_NE(t.find("(2 % of the part is thicker;"), std::string::npos) << t;
    EXPECT_NE(t.find("(2 % of the part is thinner;"), std::string::npos) << t;
}

TEST(Summary, KnifeEdgesListTheTenNarrowestFirst) {
    struct Case {
        std::vector<float> widths;
        std::vector<float> listed;
    } cases[] = {
        {{0.3f, 0.1f, 0.2f}, {0.1f, 0.2f, 0.3f}},
        // Twelve, two of them tied: the ten narrowest, a tie in list order.
        {{0.9f, 0.4f, 1.2f, 0.1f, 0.8f, 0.3f, 1.1f, 0.5f, 0.7f, 0.2f, 0.6f, 0.4f},
         {0.1f, 0.2f, 0.3f, 0.4f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}},
    };
    for (const Case& c : cases) {
        const Results r = smallRun(c.widths);
        const json narrowest = report(r)["knifeEdges"]["narrowest"];
        // Three widths give three entries and twelve give ten. The size must match before the
        // entries are indexed.
        ASSERT_EQ(narrowest.size(), c.listed.size());
        for (std::size_t k = 0; k < c.listed.size(); ++k)
            EXPECT_NEAR(narrowest[k]["width"].get<double>(), c.listed[k], 1e-6) << k;
        // The tie keeps list order: the first 0.4 (voxel 44) before the second (voxel 54).
        if (c.widths.size() == 12) {
            // Voxel 44 has x index 2, so its centre is at 2.5 x 0.5 = 1.25 mm. Voxel 54 has x
            // index 0 and lies at 0.25 mm, which tells the two equal widths apart.
            EXPECT_EQ(narrowest[3]["at"][0].get<double>(), (44 % 6 + 0.5) * 0.5);
            EXPECT_EQ(narrowest[4]["at"][0].get<double>(), (54 % 6 + 0.5) * 0.5);
        }
        const std::string t = text(r);
        std::size_t lines = 0, at = 0;
        std::vector<double> shown;
        // The marker is 8 characters long, so at + 8 is where the number starts. Moving on by the
        // same amount keeps the search from finding the same line again.
        while ((at = t.find("  width ", at)) != std::string::npos) {
            shown.push_back(std::stod(t.substr(at + 8)));
            ++lines;
            at += 8;
        }
        ASSERT_EQ(lines, c.listed.size()) << t;
        for (std::size_t k = 0; k < c.listed.size(); ++k) EXPECT_NEAR(shown[k], c.listed[k], 1e-6) << k;
    }
}

TEST(Summary, JsonCountsTheVoxelsReached) {
    const json j = report(smallRun({}));
    // Seven is the length of the fill order, the same number the single body gives as reached.
    EXPECT_EQ(j["fill"]["voxelsReached"].get<long long>(), 7);
    EXPECT_EQ(j["fill"]["segments"].get<long long>(), 2);
    EXPECT_EQ(j["fill"]["bodies"][0]["voxelsReached"].get<long long>(), 7);
    EXPECT_EQ(j["fill"]["bodies"][0]["voxels"].get<long long>(), 9);
}

}  // namespace
}  // namespace velidor::host::test
