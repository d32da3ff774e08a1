/*
 * Checks that resin lookup ignores letter case but otherwise needs the whole name, and pins how
 * the unknown-material message begins.
 */
#include "fill/materials.h"

#include <gtest/gtest.h>

#include <string>

namespace velidor::host::test {
namespace {

TEST(Materials, NamesAreFoundWhateverTheirCase) {
    struct Case {
        const char* name;
        const char* resin;  // nullptr: unknown
    } cases[] = {
        {"PP", "PP"},     {"pp", "PP"},     {"Pp", "PP"}, {"pa66", "PA66"}, {"Abs", "ABS"},
        {"hdpe", "HDPE"}, {"PPX", nullptr}, {"", nullptr}, {" pp", nullptr},
    };
    for (const Case& c : cases) {
        const Resin* resin = findResin(c.name);
        if (c.resin == nullptr) {
            EXPECT_EQ(resin, nullptr) << c.name;
        } else {
            // Ends the test on null, because the next check reads through the pointer.
            ASSERT_NE(resin, nullptr) << c.name;
            EXPECT_EQ(std::string(resin->name), c.resin) << c.name;
        }
    }
    // rfind limited to position 0 is a prefix test, so resins listed later may change.
    EXPECT_EQ(unknownMaterialMessage("PPX").rfind("unknown material 'PPX' (known: PP, ABS, ", 0), 0u);
}

}  // namespace
}  // namespace velidor::host::test
