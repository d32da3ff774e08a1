// Turns the fuzzer's bytes into bounded, structured inputs, so that the
// harnesses reach deep paths instead of failing at the first size check.
#ifndef VELIDOR_FUZZ_FUZZ_INPUT_H
#define VELIDOR_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace velidor::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Exhausted input reads as zeros, so every decoding stays defined.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 8) | byte();
        return v;
    }
    // A whole number in lo..hi (hi - lo below 2^16); lo when the range is empty.
    int range(int lo, int hi) {
        if (hi <= lo) {
            byte(), byte();
            return lo;
        }
        const unsigned span = static_cast<unsigned>(hi - lo) + 1u;
        const unsigned v = (static_cast<unsigned>(byte()) << 8) | byte();
        return lo + static_cast<int>(v % span);
    }
    // Exhausted input reads as "no", so a short input takes the ordinary paths.
    bool oneIn(int n) { return byte() % n == 1; }
    template <typename T, std::size_t N>
    T pick(const T (&values)[N]) {
        return values[byte() % N];
    }

    // A voxel byte: mostly one of the codes the library gives a meaning, sometimes noise.
    unsigned char voxelByte() {
        static const unsigned char codes[] = {0, 0, 0, 1, 17, 239, 240, 240, 241, 247, 248, 251, 255, 255};
        return oneIn(8) ? byte() : pick(codes);
    }
    // A float: ordinary values of a few sizes, or one of the awkward ones.
    float number(float scale) {
        static const float special[] = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(), 1e-30f, 1e30f,
                                        std::numeric_limits<float>::denorm_min()};
        if (oneIn(6)) return pick(special);
        return scale * static_cast<float>(range(0, 4000)) / 400.0f;
    }
    double real(double scale) {
        static const double special[] = {0.0, -0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(), 1e-300, 1e300,
                                         std::numeric_limits<double>::denorm_min()};
        if (oneIn(6)) return pick(special);
        return scale * static_cast<double>(range(-400, 4000)) / 400.0;
    }

    // A grid size along one axis: mostly small, sometimes above 10 (up to
    // `large`), negative, or one of the sizes whose products leave 32 bits
    // (some wrapping to small counts).
    int gridSize(int large) {
        static const int hostile[] = {-1, -7, std::numeric_limits<int>::min(), 1 << 16, (1 << 16) + 1,
                                      46341, 1431655766, std::numeric_limits<int>::max()};
        if (oneIn(24)) return pick(hostile);
        if (oneIn(12)) return range(11, large);
        return range(0, 10);
    }

    // A mesh coordinate: mostly on the half-voxel lattice of a small grid,
    // sometimes off it or not a number. Far coordinates stay moderate: a sliver
    // a million voxels long through the grid already leaves millions of samples
    // inside it by the sampling rule, which the unit tests cover.
    double coordinate() {
        static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(), -100.0, 100.0, -0.0,
                                         0.3333333333333333};
        if (oneIn(12)) return pick(special);
        return 0.5 * range(-2, 24);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The voxel count a grid of these sizes has, or -1 when a size is negative or
// a layer or the grid does not fit a signed 32-bit int.
inline long long voxelCountOf(int gx, int gy, int gz) {
    if (gx < 0 || gy < 0 || gz < 0) return -1;
    const long long layer = static_cast<long long>(gx) * gy;
    if (layer > std::numeric_limits<int>::max()) return -1;
    const long long count = layer * gz;
    return count > std::numeric_limits<int>::max() ? -1 : count;
}

// A broken promise of the library is a finding: stop with a message the fuzzer keeps.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Counts how often a harness reaches its deep paths; printed once at exit so
// a run shows that the harness really drives the code.
struct ReachCounters {
    const char* harness;
    const char* names[6];
    long long values[6] = {};
    void print() const {
        std::fprintf(stderr, "%s reach:", harness);
        for (int k = 0; k < 6 && names[k] != nullptr; ++k) std::fprintf(stderr, " %s=%lld", names[k], values[k]);
        std::fprintf(stderr, "\n");
    }
};

}  // namespace velidor::fuzz

// Defines the fuzzer's start-up hook so that the harness's reach counters are
// printed once when the run ends.
#define VELIDOR_FUZZ_PRINT_REACH_AT_EXIT(counters)          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {    \
        std::atexit([] { (counters).print(); });            \
        return 0;                                           \
    }

#endif
