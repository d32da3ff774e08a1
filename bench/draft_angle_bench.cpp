// InspectDraftAngle on a sphere of a million triangles next to one pass that
// reads the same normals and areas and tests them against the limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VelidorInteractiveSolver.h"

namespace {

// Measures the library's draft inspection against a bare loop over per-triangle data, so the gap
// between the two times shows what the inspection costs beyond a simple scan. Both take their mesh
// from one static sphere, built on first use and before either timed loop starts. The library is
// handed vertices and indices alone; the precomputed normals and areas serve the plain loop.
constexpr double kThreshold = 3.0;  // degrees

// A latitude-longitude sphere: 1000 x 500 quads, two triangles each.
struct Sphere {
    std::vector<int> tris;
    std::vector<double> coords;
    std::vector<double> normals;  // x, y, z per triangle, unit
    // Length of the edge cross product, which is twice the triangle's area; the plain loop only
    // sums it.
    std::vector<double> areas;
};

const Sphere& sphere() {
    static const Sphere s = [] {
        Sphere r;
        const int around = 1000, rings = 500;
        const double pi = 3.14159265358979323846;
        for (int i = 0; i <= rings; ++i) {
            const double phi = pi * i / rings;
            for (int j = 0; j < around; ++j) {
                const double theta = 2 * pi * j / around;
                // Vertices are stored ring by ring, so vertex j of ring i has index i * 1000 + j.
                r.coords.insert(r.coords.end(),
                                {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)});
            }
        }
        for (int i = 0; i < rings; ++i) {
            for (int j = 0; j < around; ++j) {
                // The modulo closes the seam without duplicate vertices: at j = 999, b is the
                // first vertex of the same ring.
                const int a = i * around + j, b = i * around + (j + 1) % around;
                const int c = a + around, d = b + around;
                // Both triangles wind so that the cross product below points out of the sphere.
                r.tris.insert(r.tris.end(), {a, c, d, a, d, b});
            }
        }
        for (std::size_t t = 0; t < r.tris.size(); t += 3) {
            const double* p = &r.coords[3 * r.tris[t]];
            const double* q = &r.coords[3 * r.tris[t + 1]];
            const double* u = &r.coords[3 * r.tris[t + 2]];
            const double e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const double e2[3] = {u[0] - p[0], u[1] - p[1], u[2] - p[2]};
            double n[3] = {e1[1] * e2[2] - e2[1] * e1[2], e2[0] * e1[2] - e1[0] * e2[2], e1[0] * e2[1] - e2[0] * e1[1]};
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // At the first pole sin(0) is exactly 0, so that ring's vertices coincide and one
            // triangle of each quad has no area. The test avoids dividing by zero and leaves such
            // a normal at 0, 0, 0.
            if (l > 0) n[0] /= l, n[1] /= l, n[2] /= l;
            r.normals.insert(r.normals.end(), {n[0], n[1], n[2]});
            r.areas.push_back(l);
        }
        return r;
    }();
    return s;
}

void BM_InspectDraftAngle(benchmark::State& state) {
    namespace api = VelidorInteractiveSolver;
    Sphere s = sphere();
    int gridSize[3] = {1, 1, 1};
    std::vector<unsigned char> voxels(1, 0);
    double origin[3] = {0, 0, 0};
    api::MouldingInspectors* m =
        api::InitMouldingInspectors(gridSize, voxels, origin, 1.0, static_cast<int>(s.tris.size() / 3),
                                    static_cast<int>(s.coords.size() / 3), s.tris.data(), s.coords.data());
    for (auto _ : state) {
        api::InspectDraftAngle(m, kThreshold);
        benchmark::DoNotOptimize(api::GetLowDraftAngleCount(m, 2));
    }
    state.counters["triangles"] = static_cast<double>(s.areas.size());
    state.counters["low_draft_z"] = api::GetLowDraftAngleCount(m, 2);
    api::ReleaseMouldingInspectors(m);
}

void BM_OnePassOverTheNormals(benchmark::State& state) {
    const Sphere& s = sphere();
    // Sine of 2.97 degrees, about 0.0518. A unit normal's component along an axis is the sine of
    // the angle between face and axis, so a smaller magnitude means too little draft along that
    // axis.
    const double limit = std::sin(kThreshold * 3.1415926 / 180 * 0.99);
    const std::size_t n = s.areas.size();
    for (auto _ : state) {
        double sum[3] = {0, 0, 0};
        std::uint64_t count = 0;
        for (std::size_t j = 0; j < n; ++j) {
            for (int a = 0; a < 3; ++a) {
                const bool low = limit > std::fabs(s.normals[3 * j + a]);
                // One triangle can count for several axes: the normal 1, 0, 0 is low for y and z.
                count += low;
                sum[a] += low ? s.areas[j] : 0.0;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
    state.counters["triangles"] = static_cast<double>(n);
}

}  // namespace

BENCHMARK(BM_InspectDraftAngle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassOverTheNormals)->Unit(benchmark::kMillisecond);
