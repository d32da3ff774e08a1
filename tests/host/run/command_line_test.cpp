/*
 * Checks how a list of command-line words becomes an Options value. Each test passes its words to
 * parse, which puts a program name in front and hands them to parseOptions. The tests expect one
 * of three outcomes: true with the options filled in, false when help was asked for, or a
 * std::invalid_argument whose text gives the reason. The help text itself is checked against a
 * list of option names.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "run/command_line.h"

namespace velidor::host::test {
namespace {

// Takes the list by value, so the insert below changes a copy and the caller's words stay as they
// were. An exception from parseOptions passes straight through, which the test of malformed values
// relies on.
bool parse(std::vector<const char*> args, Options& options) {
    args.insert(args.begin(), "velidor");
    return parseOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(Options, ReadsTheDocumentedCommand) {
    Options o;
    ASSERT_TRUE(parse({"analyse", "part.stl", "--voxel", "0.25", "--material", "ABS", "--gate", "12.5,40,0", "--gate",
                       "-1,2e1,3.5", "--pull", "y", "--time", "2.5", "--json", "r.json", "--out", "results/", "--inch",
                       "--quiet", "--all-axes", "--threads", "3", "--knife", "0.8"},
                      o));
    EXPECT_EQ(o.input, "part.stl");
    EXPECT_EQ(o.voxelSize, 0.25);
    EXPECT_EQ(o.material, "ABS");
    ASSERT_EQ(o.gates.size(), 2u);
    EXPECT_EQ(o.gates[0][0], 12.5);
    // The second gate was given as -1,2e1,3.5: exponent notation is read, so 2e1 is 20.
    EXPECT_EQ(o.gates[1][1], 20.0);
    EXPECT_EQ(o.gates[1][2], 3.5);
    // Axes count from 0, so y is 1.
    EXPECT_EQ(o.pullAxis, 1);
    EXPECT_EQ(o.injectionTime, 2.5);
    EXPECT_EQ(o.jsonPath, "r.json");
    EXPECT_EQ(o.outDir, "results/");
    // --inch takes no value; it sets the scale to the 25.4 mm in an inch.
    EXPECT_EQ(o.unitScale, 25.4);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.allAxes);
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.knifeMm, 0.8);
}

// A direction along an axis is that axis's pull; any other is kept normalised
// and pulls along the turned grid's z; the last --pull given counts.
TEST(Options, PullTakesAnAxisOrADirection) {
    // The expected pullAxis and pullDirection. The direction is all zeros when the pull lies along
    // an axis.
    struct Case {
        std::vector<const char*> args;
        int axis;
        std::array<double, 3> direction;
    };
    // 3,0,4 has length 5, so it is kept as 3/5, 0, 4/5. In the last case the later x must also
    // bring the direction back to zeros, or the earlier one would still be there beside axis 0.
    const Case cases[] = {
        {{"--pull", "0,-2,0"}, 1, {0, 0, 0}},
        {{"--pull", "0,0,5"}, 2, {0, 0, 0}},
        {{"--pull", "3,0,4"}, 2, {0.6, 0, 0.8}},
        {{"--pull", "3,0,4", "--pull", "x"}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh Options for each case, so that nothing set by the case before can pass for this
        // one's result.
        Options o;
        std::vector<const char*> args = c.args;
        ASSERT_TRUE(parse(args, o)) << c.args[1];
        EXPECT_EQ(o.pullAxis, c.axis) << c.args[1];
        // The tolerance leaves room for rounding in the normalisation.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(o.pullDirection[k], c.direction[k], 1e-15) << c.args[1];
    }
}

TEST(Options, NoFileMeansTheBuiltInPartAndHelpIsNotAnError) {
    // One Options goes through all four parses, so the defaults are checked right after the first,
    // before a later one can write to it.
    Options o;
    ASSERT_TRUE(parse({"analyse"}, o));
    EXPECT_TRUE(o.input.empty());
    EXPECT_EQ(o.pullAxis, 2);
    EXPECT_EQ(o.knifeMm, 0.0);  // the default threshold
    EXPECT_FALSE(parse({"--help"}, o));
    EXPECT_FALSE(parse({"analyse", "part.stl", "-h"}, o));
    // The command word is optional; options may come before the file; last value counts.
    ASSERT_TRUE(parse({"--voxel", "1", "part.stl", "--voxel", ".5", "--gate", "1,2,3"}, o));
    EXPECT_EQ(o.input, "part.stl");
    // The second --voxel replaces the 1, and .5 is read without a leading zero.
    EXPECT_EQ(o.voxelSize, 0.5);
    EXPECT_EQ(o.gates.size(), 1u);
}

TEST(Options, HelpListsEveryOption) {
    const std::string help = usageText();
    // This list is kept by hand: an option missing from it is not checked. The search is for a
    // substring, so it shows that the name occurs, not that its description is right.
    for (const char* option : {"PART", "--inch", "--voxel", "--budget", "--memory", "--material", "--gate", "--pull",
                               "--time", "--json", "--out", "--all-axes", "--threads", "--quiet", "--knife"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Options, MalformedValuesAreRefusedWithTheirReason) {
    // Each reason is a part of the expected message, so some stop before the quoted value. The
    // number cases hold --voxel to finite, plain decimal values with nothing left over: 1e999
    // overflows a double, and 0x10, inf and nan are refused although strtod would read them. The
    // last case shows that a complete --gate does not excuse a later one without a value.
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{"--voxel"}, "--voxel needs a value"},
        {{"--voxel", "abc"}, "--voxel needs a number, got 'abc'"},
        {{"--voxel", "0"}, "--voxel must be positive"},
        {{"--voxel", "-0.1"}, "--voxel must be positive"},
        {{"--voxel", "nan"}, "--voxel needs a number"},
        {{"--voxel", "1e999"}, "--voxel needs a number"},
        {{"--voxel", "0x10"}, "--voxel needs a number, got '0x10'"},
        {{"--voxel", "1e"}, "--voxel needs a number, got '1e'"},
        {{"--voxel", "inf"}, "--voxel needs a number"},
        {{"--voxel", "2mm"}, "--voxel needs a number"},
        {{"--budget", " 5"}, "--budget needs a number"},
        {{"--gate", "1,2"}, "--gate needs X,Y,Z in mm, got '1,2'"},
        {{"--gate", "1,2,3,4"}, "--gate needs X,Y,Z in mm"},
        {{"--gate", "1,,3"}, "--gate needs a number, got ''"},
        {{"--pull", "w"}, "--pull needs x, y, z or a direction X,Y,Z, got 'w'"},
        {{"--pull", "1,2"}, "--pull needs x, y, z or a direction X,Y,Z, got '1,2'"},
        {{"--pull", "0,0,0"}, "--pull needs a direction of non-zero length"},
        {{"--knife", "0"}, "--knife must be positive"},
        {{"--threads", "2.5"}, "--threads needs a whole number"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"a.stl", "b.stl"}, "only one part file may be given, got 'b.stl'"},
        {{"--gate", "1,2,3", "--gate"}, "--gate needs a value"},
    };
    for (const auto& c : cases) {
        Options o;
        try {
            parse(c.args, o);
            // Reached when nothing was thrown. ADD_FAILURE records this and lets the loop go on,
            // where FAIL would leave the test and skip the remaining cases.
            ADD_FAILURE() << c.reason << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
