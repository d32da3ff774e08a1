/*
 * Checks deflate streams made for data with long runs by unpacking them with zlib, a reader
 * independent of the code under test. Two tests drive RunDeflater directly, with inputs from
 * hand-written runs to noise. The third goes through compressVtkBlocks, reads the block sizes from
 * its header and rebuilds the array one block at a time. The distances passed in may change how
 * well the data packs, but the unpacked bytes must equal the input for each list.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/run_deflate.h"
#include "report/zlib_blocks.h"

namespace velidor::host::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes out through the pointer, so the result stays usable after the same deflater
// compresses something else.
Bytes bytesOf(const RunDeflater::Packed& packed) { return Bytes(packed.bytes, packed.bytes + packed.size); }

Bytes inflated(const Bytes& packed, std::size_t size) {
    // The spare byte gives an empty result a real buffer to point at, and lets a stream that is
    // one byte too long show up as a wrong size.
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    const int status = uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size()));
    EXPECT_EQ(status, Z_OK);
    // EXPECT_EQ does not stop the test, so a failed unpack returns no bytes instead of a
    // half-filled buffer.
    out.resize(status == Z_OK ? length : 0);
    return out;
}

// Islands are stretches of 37 random values between 0 and 9.99. With islandEvery 5, floats 0 to 36
// and 185 to 221 are islands and those between hold the background; 1 makes everything an island
// and 0 none.
Bytes floats(std::size_t count, float background, std::size_t islandEvery, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float> values(count, background);
    for (std::size_t i = 0; i < count; ++i)
        if (islandEvery > 0 && (i / 37) % islandEvery == 0) values[i] = static_cast<float>(random() % 1000) * 0.01f;
    Bytes bytes(count * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Symbol counts in Fibonacci proportions make the plainest Huffman code deeper
// than the 15 bits a zlib stream allows.
Bytes fibonacciBytes() {
    Bytes bytes;
    std::uint64_t a = 1, b = 1;
    for (unsigned char symbol = 0; symbol < 24; ++symbol) {
        // Symbol counts run 1, 1, 2, 3, 5 up to 46368 for the 24th. A changing byte follows each
        // symbol, so equal symbols do not form plain runs.
        for (std::uint64_t k = 0; k < a; ++k) bytes.push_back(symbol), bytes.push_back(static_cast<unsigned char>(k * 7));
        const std::uint64_t c = a + b;
        a = b;
        b = c;
    }
    return bytes;
}

TEST(RunDeflate, InflatesToItsInputWhateverTheData) {
    std::mt19937 random(7);
    Bytes noise(200000);
    for (unsigned char& c : noise) c = static_cast<unsigned char>(random());
    Bytes skewed(300000);
    // About a third of the bytes take any value and the rest only 0 to 3, which gives very uneven
    // symbol counts.
    for (unsigned char& c : skewed) c = static_cast<unsigned char>(random() % 3 == 0 ? random() % 256 : random() % 4);
    struct Case {
        std::string name;
        Bytes data;
        // Distances in bytes at which a repeat may be found. Deflate allows 1 to 32768, so 0 and
        // 40000 cannot be used, and 32768 reaches beyond an input of 5000 bytes. For floats, 4 is
        // the previous value and 1024 the one 256 values back.
        std::vector<unsigned> distances;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {1, 4}},
        {"one byte", {42}, {1}},
        {"three bytes", {9, 9, 9}, {1}},
        {"a run of each length about the longest match",
         [] {
             Bytes b;
             // Lengths 250 to 269 straddle deflate's longest match of 258. Each run has its own
             // byte value, wrapping to 0 at 256, so neighbouring runs do not join.
             for (int len = 250; len < 270; ++len) b.insert(b.end(), static_cast<std::size_t>(len), static_cast<unsigned char>(len));
             return b;
         }(),
         {1}},
        {"one value all along", Bytes(kVtkBlockBytes, 0xBF), {4}},
        {"float background with islands", floats(262144, -1.0f, 5, 1), {4, 1024}},
        {"islands everywhere", floats(100000, 0.0f, 1, 2), {4, 400}},
        {"no repeats at all", noise, {1, 4}},
        {"few symbols", skewed, {1, 2, 3, 4}},
        {"deep code", fibonacciBytes(), {2}},
        {"distances refused or beyond the data", Bytes(5000, 3), {0, 40000, 4096, 32768}},
        {"no usable distance", noise, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDeflater deflater(c.distances);
        const Bytes packed = bytesOf(deflater.compress(c.data.data(), c.data.size()));
        EXPECT_EQ(inflated(packed, c.data.size()), c.data);
    }
}

TEST(RunDeflate, PacksRunsToAFewBitsAndReusesItsBuffer) {
    RunDeflater deflater({4});
    const Bytes run(kVtkBlockBytes, 0x80);
    EXPECT_LT(deflater.compress(run.data(), run.size()).size, 2000u);
    const Bytes islands = floats(262144, -1.0f, 5, 3);
    const Bytes packed = bytesOf(deflater.compress(islands.data(), islands.size()));
    EXPECT_EQ(inflated(packed, islands.size()), islands);
    // The first input again, after a different one: anything left over from the islands would
    // spoil this stream.
    EXPECT_EQ(inflated(bytesOf(deflater.compress(run.data(), run.size())), run.size()), run);
}

// The blocks of an array packed by either compressor, made block by block or
// from memory, one thread or several, inflate to the same array.
TEST(RunDeflate, VtkBlocksInflateToTheArray) {
    // Three full blocks, a uniform one among them, and a partial last one.
    Bytes array = floats(3 * kVtkBlockBytes / 4 + 1001, -1.0f, 4, 5);
    std::memset(array.data() + kVtkBlockBytes, 0, kVtkBlockBytes);
    for (const std::vector<unsigned>& distances : {std::vector<unsigned>{}, std::vector<unsigned>{4, 1024}})
        for (const int threads : {1, 3}) {
            const std::vector<char> fromMemory =
                compressVtkBlocks(reinterpret_cast<const char*>(array.data()), array.size(), threads, distances);
            // The callback only reads the array and fills the buffer it is given, so the order in
            // which threads ask for blocks does not matter.
            const std::vector<char> made = compressVtkBlocks(
                array.size(), threads,
                [&](std::size_t begin, std::size_t length, unsigned char* out) { std::memcpy(out, array.data() + begin, length); },
                distances);
            EXPECT_EQ(fromMemory, made);
            std::uint64_t header[3];
            std::memcpy(header, made.data(), sizeof header);
            // The count must hold before going on, because it bounds the loop and locates the
            // data. The partial block has 1001 floats, 4004 bytes.
            ASSERT_EQ(header[0], 4u);
            EXPECT_EQ(header[1], kVtkBlockBytes);
            EXPECT_EQ(header[2], 4004u);
            // Three header words and four block sizes, 8 bytes each, put the first block at byte
            // 56.
            std::size_t at = (3 + header[0]) * 8;
            Bytes whole;
            for (std::uint64_t b = 0; b < header[0]; ++b) {
                std::uint64_t size;
                std::memcpy(&size, made.data() + (3 + b) * 8, 8);
                const Bytes block(made.begin() + static_cast<std::ptrdiff_t>(at), made.begin() + static_cast<std::ptrdiff_t>(at + size));
                // A full block is the upper limit; the last one comes back cut to its real length.
                const Bytes part = inflated(block, kVtkBlockBytes);
                whole.insert(whole.end(), part.begin(), part.end());
                at += size;
            }
            // The sizes in the header must account for the output to its last byte.
            EXPECT_EQ(at, made.size());
            EXPECT_EQ(whole, array);
        }
}

}  // namespace
}  // namespace velidor::host::test
