/*
 * Turns a byte array into a zlib stream in two passes. The first makes tokens, literals or repeats
 * at one of the few allowed distances, and counts the symbols they will need. The counts give the
 * Huffman code lengths, and the second pass writes the tokens as bits with those codes. Both
 * passes must map a token to the same symbols, since a symbol the first did not count has no code
 * in the second. The token and output buffers belong to the compressor and are reused, so one
 * object serves one call at a time.
 */
#include "report/run_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <utility>

namespace velidor::host {

namespace {

constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMinMatch = 4;  // shorter repeats cost about what their literals do
constexpr std::uint32_t kMatchFlag = 1u << 31;

// A length uses the last base not above it and sends the rest in the extra bits: length 20 takes
// base 19, code 12, and sends 1 in 2 extra bits.
constexpr unsigned short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned short kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                              33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                              1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Maps a repeat length straight to its code, so neither pass searches the bases. Code 27 stops at
// 257, although its 5 extra bits could reach 258, because deflate gives 258 a code of its own.
struct LengthCodes {
    std::array<unsigned char, kMaxMatch + 1> code{};  // 0..28, for lengths 3..258
    LengthCodes() {
        for (int c = 0; c < 29; ++c)
            for (std::size_t len = kLengthBase[c]; len <= kMaxMatch && (c == 28 || len < kLengthBase[c + 1]); ++len)
                code[len] = static_cast<unsigned char>(c);
    }
};
const LengthCodes kLengthCodes;

// Walks down from the largest base until one fits: distance 100 stops at base 97, code 13, and
// leaves 3 for the 5 extra bits. The distance must be at least 1, or the walk would run off the
// front of the table.
int distanceCode(unsigned distance) {
    int c = 29;
    while (kDistanceBase[c] > distance) --c;
    return c;
}

// Code lengths of a Huffman code for freq, none over limit: a plain Huffman
// tree, its counts halved until it is shallow enough. Symbols of count 0 get 0.
void codeLengths(const std::uint32_t* freq, int n, int limit, unsigned char* lengths) {
    // A 64-bit working copy, so that sums of counts do not overflow and the halving below leaves
    // the caller's counts alone.
    std::vector<std::uint64_t> f(freq, freq + n);
    for (;;) {
        std::fill(lengths, lengths + n, 0);
        using Node = std::pair<std::uint64_t, int>;
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
        std::vector<int> parent(2 * static_cast<std::size_t>(n), -1);
        for (int s = 0; s < n; ++s)
            if (f[s] > 0) heap.push({f[s], s});
        // A lone symbol would be the root, at depth 0 and with a code of no bits, so it gets one
        // bit.
        if (heap.size() == 1) {
            lengths[heap.top().second] = 1;
            return;
        }
        // Leaves are numbered 0 to n - 1 and joined nodes from n up, so a parent's number is above
        // its children's.
        int next = n;
        while (heap.size() > 1) {
            const Node a = heap.top();
            heap.pop();
            const Node b = heap.top();
            heap.pop();
            parent[a.second] = parent[b.second] = next;
            heap.push({a.first + b.first, next++});
        }
        int deepest = 0;
        std::vector<int> depth(static_cast<std::size_t>(next), 0);
        // Starts just below the root, next - 1, and goes down, so a parent's depth is set before
        // its children need it. Symbols of count 0 have no parent and are skipped.
        for (int node = next - 2; node >= 0; --node)
            if (parent[node] >= 0) depth[node] = depth[parent[node]] + 1;
        for (int s = 0; s < n; ++s)
            if (f[s] > 0) {
                lengths[s] = static_cast<unsigned char>(std::min(depth[s], 255));
                deepest = std::max(deepest, depth[s]);
            }
        if (deepest <= limit) return;
        // Rounding up keeps a used symbol at 1 or more, so it does not lose its code. Counts 1, 1,
        // 2, 4, 8 become 1, 1, 1, 2, 4, a flatter tree. Once the counts are all 1, 286 symbols
        // need a depth of 9, so the rounds end within the limits used here.
        for (std::uint64_t& v : f)
            if (v > 0) v = (v + 1) / 2;
    }
}

// Canonical codes of the lengths, bit-reversed for the LSB-first stream.
void canonicalCodes(const unsigned char* lengths, int n, unsigned short* codes) {
    unsigned count[16] = {0}, next[16] = {0};
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    // Unused symbols have length 0 and must not shift the first code of length 1.
    count[0] = 0;
    unsigned code = 0;
    // Finds the first code of each length. Lengths 1, 2, 2 give first codes 0 and 2, so the
    // symbols get 0, 10 and 11 in binary, stored reversed as 0, 01 and 11.
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        unsigned c = next[len]++, reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((c >> b) & 1u) << (len - 1 - b);
        codes[s] = static_cast<unsigned short>(reversed);
    }
}

// Packs bit fields into bytes, lowest bit first. Fewer than 32 bits wait in the buffer between
// calls, so a field of up to 32 bits fits in its 64. The bits passed must have nothing set above
// count, or they would spoil the next field. It does not check the room left in out.
class BitWriter {
public:
    explicit BitWriter(unsigned char* out) : out_(out) {}
    void put(std::uint64_t bits, int count) {
        buffer_ |= bits << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const std::uint32_t word = static_cast<std::uint32_t>(buffer_);
            for (int k = 0; k < 4; ++k) out_[at_++] = static_cast<unsigned char>(word >> (8 * k));
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Writes the waiting bits, the last byte filled up with zeros, and returns the number of bytes
    // written since construction.
    std::size_t finish() {
        while (filled_ > 0) {
            out_[at_++] = static_cast<unsigned char>(buffer_);
            buffer_ >>= 8;
            filled_ -= 8;
        }
        filled_ = 0;
        return at_;
    }

private:
    unsigned char* out_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// Counts equal bytes from the start of a and b, at most `most`, eight at a time. The ranges may
// overlap: with b 4 bytes behind a, a run of one 4-byte value matches along its whole length.
std::size_t matchLength(const unsigned char* a, const unsigned char* b, std::size_t most) {
    std::size_t n = 0;
    while (n + 8 <= most) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // The lowest differing bit lies in the first differing byte on a little-endian machine:
        // bit 19 means 2 equal bytes.
        if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

// Duplicates are dropped too, as they would cost a comparison and find nothing new. The cap of 4
// matches the size of distCodes in compress.
RunDeflater::RunDeflater(const std::vector<unsigned>& distances) {
    for (const unsigned d : distances)
        if (d >= 1 && d <= 32768 && distances_.size() < 4 &&
            std::find(distances_.begin(), distances_.end(), d) == distances_.end())
            distances_.push_back(d);
}

RunDeflater::Packed RunDeflater::compress(const unsigned char* data, std::size_t size) {
    // Tokens: a literal byte, or kMatchFlag | length << 8 | index of its distance.
    std::uint32_t litFreq[286] = {0}, distFreq[30] = {0};
    int distCodes[4];
    for (std::size_t k = 0; k < distances_.size(); ++k) distCodes[k] = distanceCode(distances_[k]);
    // Repeats are looked for where a value starts (the smallest distance, an
    // element, when it is short) and where a repeat ended, so data between
    // runs costs a look a value rather than a byte.
    std::size_t unit = 1;
    if (!distances_.empty()) unit = *std::min_element(distances_.begin(), distances_.end());
    // The mask test below works only for a power of two; for other distances a repeat is looked
    // for at each byte.
    if (unit > 8 || (unit & (unit - 1)) != 0) unit = 1;
    const std::size_t unitMask = unit - 1;
    bool afterMatch = false;
    // A token a byte at most: no growth checks in the loop; the buffer only grows.
    if (tokens_.size() < size) tokens_.resize(size);
    std::uint32_t* token = tokens_.data();
    for (std::size_t i = 0; i < size;) {
        std::size_t best = 0, which = 0;
        const std::size_t most = std::min(kMaxMatch, size - i);
        // With a unit of 4, a run from byte 0 gives 4 literals and then a match of 258 that ends
        // at byte 262. That is off the unit grid, and afterMatch is what lets the run go on from
        // there.
        if (!afterMatch && (i & unitMask) != 0) {
            *token++ = data[i];
            ++litFreq[data[i]];
            ++i;
            continue;
        }
        if (most >= kMinMatch)
            for (std::size_t k = 0; k < distances_.size(); ++k) {
                const std::size_t d = distances_[k];
                // The source must lie within the data already passed. The 4-byte comparison turns
                // most places away before the longer count.
                if (d > i || std::memcmp(data + i, data + i - d, kMinMatch) != 0) continue;
                const std::size_t len = matchLength(data + i, data + i - d, most);
                // Only a longer repeat replaces the best, so on a tie the distance given first
                // wins.
                if (len > best) best = len, which = k;
                if (best == most) break;
            }
        if (best >= kMinMatch) {
            *token++ = kMatchFlag | static_cast<std::uint32_t>(best) << 8 | static_cast<std::uint32_t>(which);
            ++litFreq[257 + kLengthCodes.code[best]];
            ++distFreq[distCodes[which]];
            i += best;
            afterMatch = true;
        } else {
            afterMatch = false;
            *token++ = data[i];
            ++litFreq[data[i]];
            ++i;
        }
    }
    const std::size_t tokenCount = static_cast<std::size_t>(token - tokens_.data());
    // The end-of-block symbol is written once, after the last token.
    litFreq[256] = 1;
    // Two symbols at least in each code, so every code is complete as zlib wants.
    if (std::count_if(litFreq, litFreq + 286, [](std::uint32_t f) { return f > 0; }) < 2) ++litFreq[litFreq[0] ? 1 : 0];
    while (std::count_if(distFreq, distFreq + 30, [](std::uint32_t f) { return f > 0; }) < 2)
        ++distFreq[distFreq[0] ? (distFreq[1] ? 2 : 1) : 0];

    unsigned char lengths[286 + 30];
    unsigned char* litLengths = lengths;
    unsigned char* distLengths = lengths + 286;
    codeLengths(litFreq, 286, 15, litLengths);
    codeLengths(distFreq, 30, 15, distLengths);
    unsigned short litCodes[286] = {0}, distCodeBits[30] = {0};
    canonicalCodes(litLengths, 286, litCodes);
    canonicalCodes(distLengths, 30, distCodeBits);
    // Trailing unused symbols are not sent. Symbol 256 is in use, so the literal count stays at
    // 257 or more, as the 5-bit field below needs.
    int hlit = 286, hdist = 30;
    while (hlit > 257 && litLengths[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distLengths[hdist - 1] == 0) --hdist;

    // The code lengths, run-length coded with symbols 16 (repeat), 17 and 18 (zeros).
    unsigned char all[286 + 30];
    std::memcpy(all, litLengths, static_cast<std::size_t>(hlit));
    std::memcpy(all + hlit, distLengths, static_cast<std::size_t>(hdist));
    const int total = hlit + hdist;
    std::vector<std::pair<unsigned char, unsigned char>> clSymbols;  // symbol, extra value
    std::uint32_t clFreq[19] = {0};
    // The two tables are coded as one sequence, so a run may cross from the first into the second.
    // A run of 150 zeros becomes 138 and 12, both symbol 18. Nine equal lengths of 5 become one 5,
    // a repeat of 6 and two more 5s.
    for (int i = 0; i < total;) {
        const unsigned char len = all[i];
        int run = 1;
        while (i + run < total && all[i + run] == len) ++run;
        int left = run;
        if (len == 0) {
            while (left >= 11) {
                const int r = std::min(left, 138);
                clSymbols.push_back({18, static_cast<unsigned char>(r - 11)});
                left -= r;
            }
            if (left >= 3) {
                clSymbols.push_back({17, static_cast<unsigned char>(left - 3)});
                left = 0;
            }
        } else {
            clSymbols.push_back({len, 0});
            --left;
            while (left >= 3) {
                const int r = std::min(left, 6);
                clSymbols.push_back({16, static_cast<unsigned char>(r - 3)});
                left -= r;
            }
        }
        for (; left > 0; --left) clSymbols.push_back({len, 0});
        i += run;
    }
    for (const auto& s : clSymbols) ++clFreq[s.first];
    if (std::count_if(clFreq, clFreq + 19, [](std::uint32_t f) { return f > 0; }) < 2) ++clFreq[clFreq[0] ? 1 : 0];
    unsigned char clLengths[19];
    unsigned short clCodes[19] = {0};
    // The limit is 7 because these lengths are sent in 3 bits each.
    codeLengths(clFreq, 19, 7, clLengths);
    canonicalCodes(clLengths, 19, clCodes);
    int hclen = 19;
    while (hclen > 4 && clLengths[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

    // At most 48 bits a token (a match's codes and extra bits), the code tables and the trailer.
    const std::size_t bound = 2 + 6 * tokenCount + 1024 + 4 + 8;
    if (out_.size() < bound) out_.resize(bound);  // only grows: no clearing of what is overwritten
    out_[0] = 0x78;
    out_[1] = 0x01;
    BitWriter bits(out_.data() + 2);
    bits.put(1, 1);  // the final block
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(static_cast<unsigned>(hlit - 257), 5);
    bits.put(static_cast<unsigned>(hdist - 1), 5);
    bits.put(static_cast<unsigned>(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) bits.put(clLengths[kCodeLengthOrder[k]], 3);
    for (const auto& s : clSymbols) {
        bits.put(clCodes[s.first], clLengths[s.first]);
        if (s.first == 16) bits.put(s.second, 2);
        else if (s.first == 17) bits.put(s.second, 3);
        else if (s.first == 18) bits.put(s.second, 7);
    }
    for (std::size_t k = 0; k < tokenCount; ++k) {
        const std::uint32_t t = tokens_[k];
        if (!(t & kMatchFlag)) {
            bits.put(litCodes[t], litLengths[t]);
            continue;
        }
        // Undoes the packing of the first pass: a length of up to 258 needs the 9 bits of the
        // mask.
        const unsigned len = (t >> 8) & 0x1ff, which = t & 0xff;
        const int lc = kLengthCodes.code[len];
        bits.put(litCodes[257 + lc], litLengths[257 + lc]);
        // Codes without extra bits have a remainder of 0 here, so nothing is added to the stream.
        bits.put(len - kLengthBase[lc], kLengthExtra[lc]);
        const int dc = distCodes[which];
        bits.put(distCodeBits[dc], distLengths[dc]);
        bits.put(distances_[which] - kDistanceBase[dc], kDistanceExtra[dc]);
    }
    bits.put(litCodes[256], litLengths[256]);
    std::size_t at = 2 + bits.finish();
    // The checksum is of the uncompressed bytes and goes out highest byte first, unlike the bit
    // stream.
    const std::uint32_t adler = libdeflate_adler32(1, data, size);
    for (int k = 3; k >= 0; --k) out_[at++] = static_cast<unsigned char>(adler >> (8 * k));
    return {out_.data(), at};
}

}  // namespace velidor::host
