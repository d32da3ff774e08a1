/*
 * Checks which triangles the draft-angle inspection lists for each axis, the measures it reports
 * and the share of the area they make up. Most tests fill a record through recordOf, run
 * InspectDraftAngle and read the lists back with idsOf and measuresOf. A triangle is listed when
 * the absolute component of its normal along the axis is strictly below a sine limit derived from
 * the threshold. Two tests use an inspector built from real inputs, one with a cube and one
 * without triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "inspectors/inspect_draft_angle.h"
#include "fixtures/inspector_fixture.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

const double kDegree = 3.14159265358979323846 / 180;

// An inspector record whose normals and areas are set directly, so that a
// measure can sit exactly on the limit.
api::MouldingInspectors recordOf(const std::vector<Vec3>& normals, const std::vector<double>& areas) {
    api::MouldingInspectors m;
    m.triangleCount = static_cast<int>(normals.size());
    m.triangleNormals = normals;
    m.triangleAreas = areas;
    // totalArea has to be the sum of the areas, because the percentages are divided by it.
    for (double a : areas) m.totalArea += a;
    return m;
}

std::vector<unsigned int> idsOf(api::MouldingInspectors& m, int axis) {
    std::vector<unsigned int> ids(static_cast<std::size_t>(api::GetLowDraftAngleCount(&m, axis)));
    api::GetLowDraftAngleTriIds(&m, axis, ids.data());
    return ids;
}

std::vector<float> measuresOf(api::MouldingInspectors& m, int axis) {
    std::vector<float> values(static_cast<std::size_t>(api::GetLowDraftAngleCount(&m, axis)));
    api::GetLowDraftAngleAngles(&m, axis, values.data());
    return values;
}

// A unit normal drafted by `degrees` from the z axis' side walls: its z
// component is sin(degrees).
Vec3 drafted(double degrees) { return Vec3{std::cos(degrees * kDegree), 0.0, std::sin(degrees * kDegree)}; }

TEST(InspectDraftAngle, ListsFacesBelowTheNarrowedSineLimitPerAxis) {
    // Normals: up, along x, along y, and drafted 4.9 / 5 / 40 degrees off the z walls.
    const std::vector<Vec3> normals = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, drafted(4.9), drafted(5.0), drafted(40)};
    // The areas add up to 21, the divisor in the percentage check below. For the z axis at
    // threshold 5, triangles 1, 2 and 3 give (2 + 3 + 4) * 100 / 21.
    const std::vector<double> areas = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        double threshold;
        // The expected ids for x, y and z. Threshold 5 becomes a limit of sin(4.95), which lies
        // between the faces drafted by 4.9 and 5 degrees. A threshold of 0, -10 or -180 gives a
        // limit of 0 or less, and no absolute value is below that.
        std::vector<unsigned int> ids[3];
    } cases[] = {
        {"0 lists nothing", 0, {{}, {}, {}}},
        {"-10 lists nothing", -10, {{}, {}, {}}},
        {"-180 lists nothing", -180, {{}, {}, {}}},
        {"face drafted at exactly 5 is not listed", 5, {{0, 2}, {0, 1, 3, 4, 5}, {1, 2, 3}}},
        {"90 lists all but faces square to the axis", 90, {{0, 2, 3, 4, 5}, {0, 1, 3, 4, 5}, {1, 2, 3, 4, 5}}},
        {"150 falls back to sin(148.5): 40 degrees is too much", 150, {{0, 2}, {0, 1, 3, 4, 5}, {1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        api::MouldingInspectors m = recordOf(normals, areas);
        api::InspectDraftAngle(&m, c.threshold);
        // The threshold is stored as passed in, even when it is negative and nothing is listed.
        EXPECT_EQ(m.draftThresholdDegrees, c.threshold);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(idsOf(m, axis), c.ids[axis]) << c.what << ", axis " << axis;
            double sum = 0;
            for (unsigned int j : c.ids[axis]) sum += areas[j];
            EXPECT_EQ(api::GetLowDraftAnglePrecentage(&m, axis), sum * 100 / 21) << c.what << ", axis " << axis;
        }
    }
}

TEST(InspectDraftAngle, TheLimitUsesTheTruncatedPiAndIsStrict) {
    for (double t : {1.0, 5.0, 31.8, 90.0, 150.0}) {
        // The limit is compared bit for bit further down, so the short pi, the factor 0.99 and the
        // order of the operations must all match the inspection.
        const double limit = std::sin(t * 3.1415926 / 180 * 0.99);
        // On the limit: not listed; one step below: listed, whatever pi the limit was built with.
        api::MouldingInspectors m =
            recordOf({{limit, 0, 0}, {std::nextafter(limit, 0.0), 0, 0}, {0, 0, 1}}, {1, 1, 1});
        api::InspectDraftAngle(&m, t);
        EXPECT_EQ(m.draftSineLimit, limit) << t;
        // nextafter gives the largest double below the limit, so triangles 0 and 1 differ by the
        // smallest possible step. Triangle 2 has no x component and is listed in any case.
        EXPECT_EQ(idsOf(m, 0), (std::vector<unsigned int>{1, 2})) << t;
    }
    api::MouldingInspectors m = recordOf({{0, 0, 1}}, {1});
    api::InspectDraftAngle(&m, 150);
    // 150 * 0.99 is 148.5 degrees, and its sine equals that of 31.5 degrees. Past 90 degrees a
    // larger threshold therefore lowers the limit.
    EXPECT_NEAR(m.draftSineLimit, 0.5225, 1e-4);
}

TEST(InspectDraftAngle, MeasuresAreAbsoluteComponentsHandedOutAsFloats) {
    api::MouldingInspectors m = recordOf({{-0.1, 0.3, -0.9486832980505138}, {0, 0, 0}}, {2, 0});
    api::InspectDraftAngle(&m, 30);
    // The limit is sin(29.7), about 0.495. The x component -0.1 is listed by its absolute value,
    // while the z component of about -0.95 is not.
    EXPECT_EQ(idsOf(m, 0), (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(measuresOf(m, 0), (std::vector<float>{0.1f, 0.0f}));
    // The degenerate face is on every axis with measure 0 and no area.
    EXPECT_EQ(idsOf(m, 2), (std::vector<unsigned int>{1}));
    EXPECT_EQ(measuresOf(m, 2), (std::vector<float>{0.0f}));
    EXPECT_EQ(api::GetLowDraftAnglePrecentage(&m, 2), 0.0);
    // The listed triangles hold the whole area of 2, since the degenerate one adds nothing.
    EXPECT_EQ(api::GetLowDraftAnglePrecentage(&m, 0), 100.0);
    // The record keeps doubles; the narrowing to float happens only when the values are read out.
    EXPECT_EQ(m.lowDraftAngles[0], (std::vector<double>{0.1, 0.0}));
}

TEST(InspectDraftAngle, PercentageMultipliesBeforeDividing) {
    // 1 * 100 / 3 and 1 / 3 * 100 differ in the last bit.
    api::MouldingInspectors m = recordOf({{1, 0, 0}, {0, 0, 1}}, {1, 2});
    api::InspectDraftAngle(&m, 10);
    EXPECT_EQ(api::GetLowDraftAnglePrecentage(&m, 2), 1.0 * 100 / 3);
    // Guards the test itself: if both orders gave the same double, the check above could not tell
    // them apart.
    EXPECT_NE(1.0 * 100 / 3, 1.0 / 3 * 100);
}

TEST(InspectDraftAngle, SecondRunReplacesTheFirst) {
    api::MouldingInspectors m = recordOf({drafted(3), drafted(20), {0, 0, 1}}, {1, 1, 1});
    api::InspectDraftAngle(&m, 30);
    ASSERT_EQ(idsOf(m, 2), (std::vector<unsigned int>{0, 1}));
    api::InspectDraftAngle(&m, 5);
    EXPECT_EQ(idsOf(m, 2), (std::vector<unsigned int>{0}));
    EXPECT_EQ(measuresOf(m, 2), (std::vector<float>{static_cast<float>(std::sin(3 * kDegree))}));
    // One entry means the lists were cleared before the second run; appending would have left
    // three.
    EXPECT_EQ(m.lowDraftAngles[2].size(), 1u);
    EXPECT_EQ(api::GetLowDraftAnglePrecentage(&m, 2), 100.0 / 3);
    EXPECT_EQ(m.draftThresholdDegrees, 5.0);
}

TEST(InspectDraftAngle, WorksOnTheMeshTheInspectorBuilt) {
    // A unit cube's faces: every axis lists the eight triangles of the four walls along it.
    const std::vector<double> coords = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const std::vector<int> tris = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                   2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 3, 0, 4, 3, 4, 7};
    // The draft inspection looks only at the mesh, so a grid of one voxel is enough.
    auto m = test::makeInspector(1, 1, 1, {0}, tris, coords);
    ASSERT_NE(m, nullptr);
    api::InspectDraftAngle(m.get(), 1.0);
    // The triangles come in pairs per face: 0 to 3 face along z, 4 to 7 along y and 8 to 11 along
    // x. Each axis leaves out its own four, so 8 of 12 equal areas remain, two thirds.
    const std::vector<unsigned int> walls[3] = {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 8, 9, 10, 11},
                                                {4, 5, 6, 7, 8, 9, 10, 11}};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(idsOf(*m, axis), walls[axis]) << axis;
        EXPECT_DOUBLE_EQ(api::GetLowDraftAnglePrecentage(m.get(), axis), 100.0 * 2 / 3) << axis;
    }
}

TEST(InspectDraftAngle, EmptyMeshGivesNaNPercentages) {
    auto m = test::makeGridInspector(2, 2, 2, std::vector<unsigned char>(8, 255));
    ASSERT_NE(m, nullptr);
    api::InspectDraftAngle(m.get(), 5.0);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(api::GetLowDraftAngleCount(m.get(), axis), 0);
        // With no triangles the total area is 0, and 0 * 100 / 0 is NaN.
        EXPECT_TRUE(std::isnan(api::GetLowDraftAnglePrecentage(m.get(), axis)));
    }
    // An axis outside 0 to 2 is answered with 0 even on this mesh, where the valid axes give NaN,
    // so the axis is checked before any percentage is read.
    EXPECT_EQ(api::GetLowDraftAngleCount(m.get(), 3), 0);
    EXPECT_EQ(api::GetLowDraftAnglePrecentage(m.get(), -1), 0.0);
}

}  // namespace
}  // namespace velidor
