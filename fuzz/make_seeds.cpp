// Writes the seed corpora: small parts like the unit tests' fixtures (a hollow
// box with its surface mesh, gated bars and plates, a fill-ordered grid for
// the weld-line finder), encoded the way the harnesses decode their bytes.
// Usage: fuzz_seeds <corpus folder>   (creates inspectors/, fill/, weld_lines/ in it)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The inverse of FuzzInput: each call writes the bytes that make the
// matching FuzzInput call return the given value.
class SeedWriter {
public:
    void range(int lo, int value) {
        const unsigned v = static_cast<unsigned>(value - lo);
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
        out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    void no() { out_.push_back(0); }
    void yes() { out_.push_back(1); }
    void pick(int index) { out_.push_back(static_cast<std::uint8_t>(index)); }
    // voxelByte(): code index into {0,0,0,1,17,239,240,240,241,247,248,251,255,255}
    void voxelCode(int index) {
        no();
        pick(index);
    }
    // number()/real(): an ordinary value scale * v / 400.
    void ordinary(int lo, int v) {
        no();
        range(lo, v);
    }
    void zeros(int n) { out_.insert(out_.end(), static_cast<std::size_t>(n), 0); }
    bool save(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(out_.data(), 1, out_.size(), f) == out_.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    std::vector<std::uint8_t> out_;
};

constexpr int kOutside = 0, kSurface = 6, kInterior = 12;  // code indices of 0, 240 and 255

// A hollow n-cube of part voxels with a one-voxel margin: its faces are 240, inside 255.
int boxCode(int x, int y, int z, int n) {
    auto inside = [n](int v) { return v >= 1 && v <= n - 2; };
    if (!inside(x) || !inside(y) || !inside(z)) return kOutside;
    const bool face = x == 1 || y == 1 || z == 1 || x == n - 2 || y == n - 2 || z == n - 2;
    return face ? kSurface : kInterior;
}

SeedWriter inspectorSeed(int n, int operation) {
    SeedWriter w;
    w.range(0, n), w.range(0, n), w.range(0, n);
    w.no();  // grid kept
    w.no();  // voxel vector matches
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) w.voxelCode(boxCode(x, y, z, n));
    // The unit cube [1, n-1]^3 as 12 outward triangles over 8 corners.
    const int corners = 8;
    w.range(0, corners);
    const int tris[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                             {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    w.range(0, 12);
    for (const auto& t : tris)
        for (int c : t) {
            w.no();
            w.range(0, c);
        }
    for (int c = 0; c < corners; ++c) {
        const int xyz[3] = {(c == 1 || c == 2 || c == 5 || c == 6) ? n - 1 : 1, (c == 2 || c == 3 || c == 6 || c == 7) ? n - 1 : 1,
                            c >= 4 ? n - 1 : 1};
        for (int v : xyz) {
            w.no();
            w.range(-2, 2 * v);  // coordinate 0.5 * value
        }
    }
    w.pick(0);  // voxel size 1
    w.no();     // origin kept
    w.no();     // grid pointer kept
    for (int i = 0; i <= n * n * n; ++i) w.ordinary(0, 400 * (1 + i % 6) / 4);  // thickness 1 to 6
    w.range(1, 1);
    w.range(0, operation);
    return w;  // the operation's own arguments and the getters read the exhausted tail
}

SeedWriter fillSeed(int gx, int gy, int gz, int gateX) {
    SeedWriter w;
    w.range(0, gx), w.range(0, gy), w.range(0, gz);
    w.no();  // gridX positive
    for (int z = 0; z < gz; ++z)
        for (int y = 0; y < gy; ++y)
            for (int x = 0; x < gx; ++x) {
                const bool part = x >= 1 && x < gx - 1 && y >= 1 && y < gy - 1 && z >= 1 && z < gz - 1;
                w.voxelCode(part ? kInterior : kOutside);
            }
    for (int i = 0; i <= gx * gy * gz; ++i) {
        w.no();
        w.range(1, 4);
    }
    w.no();  // part voxel count kept
    w.range(0, 1);
    w.no(), w.range(0, gateX);
    w.no(), w.range(0, gy / 2);
    w.no(), w.range(0, gz / 2);
    return w;  // material, axis, sizes and times come from the exhausted tail
}

SeedWriter weldSeed(int n) {
    SeedWriter w;
    w.range(0, n), w.range(0, n), w.range(0, 1);
    const int cells = n * n;
    for (int i = 0; i < cells; ++i) w.voxelCode(i % n == 0 || i % n == n - 1 ? kSurface : kInterior);
    w.range(0, cells);
    for (int k = 0; k < cells; ++k) {
        w.no();
        w.range(0, k);
    }
    // Fronts from both ends of each row meet in the middle.
    for (int k = 0; k <= cells; ++k) {
        const int x = k % n;
        w.no();
        w.range(0, x < n - x ? x : n - x);
    }
    for (int k = 0; k <= cells; ++k) w.range(0, k);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    bool ok = true;
    for (int op = 0; op < 4; ++op)
        ok &= inspectorSeed(op == 3 ? 5 : 6, op).save(root + "/inspectors/box_op" + std::to_string(op));
    ok &= fillSeed(10, 5, 5, 1).save(root + "/fill/bar_gated_at_end");
    ok &= fillSeed(7, 7, 4, 3).save(root + "/fill/plate_gated_in_middle");
    ok &= fillSeed(6, 6, 6, 0).save(root + "/fill/gate_on_outside_voxel");
    ok &= weldSeed(9).save(root + "/weld_lines/meeting_fronts");
    if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write the corpus under %s\n", root.c_str());
    return ok ? 0 : 1;
}
