/*
 * Tests the check made on a part file before it is read: its format, and whether its size and
 * declared counts agree with each other and with a memory budget. For STL, PLY and the extension
 * cases no file is written, since the path, the first bytes and the size are handed to
 * checkPartFile directly. For 3MF real archives are written to a scratch folder and checked by
 * path. The tests go through refusal(), which turns the outcome into a message, empty when the
 * file is accepted.
 */
#include "read/part_file_checks.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/input_error.h"
#include "part_fixtures.h"

namespace velidor::host::test {
namespace {

// 1 GiB, far above the sizes in these tests, so that a refusal under it comes from the rule under
// test and not from the budget.
constexpr std::uint64_t kBudget = 1ull << 30;

// The 84-byte head of a binary STL declaring `count` triangles.
std::string stlHead(const std::string& start, std::uint32_t count) {
    // start may be at most 80 characters long, since a longer one would wrap the padding length
    // around.
    std::string head = start + std::string(80 - start.size(), ' ');
    // The count is stored lowest byte first, as binary STL has it: 2 becomes the bytes 2, 0, 0, 0.
    for (int k = 0; k < 4; ++k) head += static_cast<char>((count >> (8 * k)) & 0xff);
    return head;
}

// Runs the check; the message of its refusal, or "" when it accepts.
std::string refusal(const std::string& path, const std::string& head, std::uint64_t fileBytes,
                    std::uint64_t memory = kBudget, PartFormat* format = nullptr) {
    try {
        const PartFormat f = checkPartFile(path, head, fileBytes, memory);
        // Written on acceptance alone, so after a refusal the caller still has the value it put
        // in.
        if (format != nullptr) *format = f;
        return "";
    } catch (const InputError& e) {
        return e.what();
    }
}

TEST(PartFileChecks, BinaryStlSizeIsFiftyBytesPerTriangleAfterItsHeader) {
    // Two triangles need 84 + 2 * 50 = 184 bytes. At 190 bytes the header text decides: with
    // "solid" the file counts as ASCII, without it the 6 extra bytes are padding. At 183 bytes the
    // first triangle, up to byte 134, is whole and the second is not. The message counts triangles
    // from 0 and so names triangle 1.
    struct Case {
        const char* what;
        std::string head;
        std::uint64_t bytes;
        PartFormat format;
        const char* refused;  // part of the refusal, nullptr when accepted
    } cases[] = {
        {"header alone, no triangle", stlHead("part", 0), 84, PartFormat::Stl, nullptr},
        {"two triangles", stlHead("part", 2), 184, PartFormat::Stl, nullptr},
        {"header saying solid, size of two triangles", stlHead("solid part", 2), 184, PartFormat::Stl, nullptr},
        {"header saying solid, other size", stlHead("solid part", 2), 190, PartFormat::AsciiStl, nullptr},
        {"padding after the last triangle", stlHead("part", 2), 190, PartFormat::Stl, nullptr},
        {"cut short in the second triangle", stlHead("part", 2), 183, PartFormat::Stl,
         "the binary STL ends at triangle 1 of 2"},
        {"cut short in the header", stlHead("part", 0).substr(0, 83), 83, PartFormat::Stl,
         "ends inside its 84-byte header (83 bytes)"},
    };
    for (const Case& c : cases) {
        // Starts as a format that no case expects, so an accepted file whose format was not set
        // shows up.
        PartFormat format = PartFormat::Obj;
        const std::string message = refusal("part.stl", c.head, c.bytes, kBudget, &format);
        if (c.refused == nullptr) {
            EXPECT_EQ(message, "") << c.what;
            EXPECT_EQ(format, c.format) << c.what;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(PartFileChecks, PlyCountsAreCheckedAgainstTheDataSize) {
    // A vertex is three floats, 12 bytes. The header also declares 4 faces, yet 120 bytes are
    // accepted although the vertices alone fill them: the counts are not added up, so a file can
    // pass here and still lack faces.
    const std::string header =
        "ply\nformat binary_little_endian 1.0\nelement vertex 10\nproperty float x\nproperty float y\n"
        "property float z\nelement material 0\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n";
    struct Case {
        const char* what;
        std::string head;
        std::uint64_t body;
        const char* refused;
    } cases[] = {
        // Ten vertices of 12 bytes are the most 120 bytes can hold; the
        // material element has count 0 and no properties.
        {"data exactly for ten vertices", header, 120, nullptr},
        {"one byte short of ten vertices", header, 119, "declares 10 'vertex' elements, more than its 119 bytes"},
        {"an element with a count but no properties", "ply\nformat ascii 1.0\nelement face 3\nend_header\n", 100,
         "the PLY element 'face' has no readable properties"},
    };
    for (const Case& c : cases) {
        // The size is the header plus the body, so c.body is exactly what remains for the
        // elements.
        const std::string message = refusal("part.ply", c.head, c.head.size() + c.body);
        if (c.refused == nullptr) {
            EXPECT_EQ(message, "") << c.what;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(PartFileChecks, ExtensionIsTheLastNamesAndNeverAFoldersDot) {
    const std::string head = stlHead("part", 0);
    // The head is a valid STL without triangles and the same for all rows, so the path alone
    // decides. A dot in a folder's name gives no extension, capitals are accepted, and .step sends
    // the same bytes to the STEP check, which refuses them.
    struct Case {
        const char* path;
        const char* refused;
    } cases[] = {
        {"parts/box.stl", nullptr},
        {"parts/BOX.STL", nullptr},
        {"parts.v2/box", "(no extension)"},
        {"parts.stl/box", "(no extension)"},
        {"parts/box.step", "not a readable STEP file: it does not begin with ISO-10303-21;"},
        {"parts/box.txt", "(.txt)"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.path, head, head.size());
        if (c.refused == nullptr) {
            EXPECT_EQ(message, "") << c.path;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.path << ": " << message;
        }
    }
}

// A zip archive of the named entries, deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // In a helper a failed ASSERT leaves the helper and not the test that called it: the failure
    // is recorded and the caller goes on.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // Deflated at level 9, so that runs of zeros shrink as far as they can and reach the
        // inflation ratio the test needs.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Random bytes hardly deflate, so entries made of them stay far from the ratio limit and can meet
// the budget alone. The fixed seed gives the same bytes on each run.
std::string noise(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(bytes, '\0');
    for (char& c : text) c = static_cast<char>(random() & 0xff);
    return text;
}

TEST(PartFileChecks, ThreeMfInflationIsBoundedPerEntryAndOverTheArchive) {
    // The relationship names the model's path inside the archive, so its target and the entry name
    // of the model below must stay the same.
    const std::pair<std::string, std::string> rels{
        "_rels/.rels", "<Relationships><Relationship Target=\"/3D/3dmodel.model\" Id=\"r0\"/></Relationships>"};
    const std::pair<std::string, std::string> model{"3D/3dmodel.model", "<model/>"};
    // With the 1 KB floor an entry may inflate to 200 * 1024 = 204800 bytes however small it is:
    // 40000 zeros stay below that, 1 MiB goes beyond it. For the budget of 1000000 bytes, two
    // entries of 600000 make 1200000 and are refused, two of 400000 make 800000 and leave room for
    // the rest.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::uint64_t memory;
        const char* refused;
    } cases[] = {
        {"a model", {rels, model}, kBudget, nullptr},
        // 40 KB of zeros deflate to about 100 bytes: far beyond 200 times, but
        // under 200 times the floor of 1 KB an entry is measured by.
        {"a small entry inflating far", {rels, model, {"Metadata/zeros", std::string(40000, '\0')}}, kBudget, nullptr},
        {"a large entry inflating far", {rels, model, {"Metadata/zeros", std::string(1 << 20, '\0')}}, kBudget,
         "inflates from"},
        // Each entry under the budget, the two together over it.
        {"entries over the budget together",
         {{"Metadata/a", noise(600000, 1)}, {"Metadata/b", noise(600000, 2)}, rels, model},
         1000000,
         "the 3MF archive inflates to more than the memory budget"},
        {"entries under the budget together",
         {{"Metadata/a", noise(400000, 1)}, {"Metadata/b", noise(400000, 2)}, rels, model},
         1000000,
         nullptr},
    };
    ScratchDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("part" + std::to_string(k++) + ".3mf");
        writeZip(path, c.entries);
        PartFormat format = PartFormat::Obj;
        // The head is empty and the size 0, and archives are still accepted: for 3MF the check
        // works from the file at the path.
        const std::string message = refusal(path, "", 0, c.memory, &format);
        if (c.refused == nullptr) {
            EXPECT_EQ(message, "") << c.what;
            EXPECT_EQ(format, PartFormat::ThreeMf) << c.what;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
