#include "inspectors/sample_triangle.h"

#include <cmath>
#include <limits>

namespace velidor {

namespace {

// Far beyond the depth any finite triangle needs (the longest edge roughly
// halves per level, and doubles span about 2^2100): only a piece that rounding
// keeps from shrinking could get here.
constexpr int kMaxDepth = 8192;

template <typename P>
P midpointOf(const P& p, const P& q) {
    return P{(p.x + q.x) * 0.5, (p.y + q.y) * 0.5, (p.z + q.z) * 0.5};
}

template <typename P>
bool samePoint(const P& p, const P& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
}

// The long-edge test: length / splitLength > 1.5, the length being the square
// root of x^2 + y^2 + z^2 of the edge vector. Squared lengths clearly on one
// side of (1.5 * splitLength)^2 decide it without the root and the division;
// the margin of 2^-40 is far above their rounding, so every answer is the same.
class LongEdgeTest {
public:
    explicit LongEdgeTest(double splitLength) : split_(splitLength) {
        const double limit = 1.5 * splitLength;
        const double limit2 = limit * limit;
        quick_ = limit2 > 0x1p-900 && limit2 < 0x1p900;  // also false for NaN
        short2_ = limit2 * (1.0 - 0x1p-40);
        long2_ = limit2 * (1.0 + 0x1p-40);
    }
    // Edge pq, measured as the vector q - p. A NaN length is never long.
    template <typename P>
    bool isLong(const P& p, const P& q) const {
        const double length2 = squaredLength(p, q);
        // Squares beyond the double range would make a finite edge infinitely
        // long and cut it without end; such an edge is measured scaled down.
        if (length2 == std::numeric_limits<double>::infinity()) return scaledLength(p, q) / split_ > 1.5;
        if (quick_) {
            if (length2 < short2_) return false;
            if (length2 > long2_) return true;
        }
        return std::sqrt(length2) / split_ > 1.5;
    }
    // True when none of the edges ab, bc, ca is long, decided without a root:
    // the common final piece. False means: ask isLong.
    template <typename P>
    bool clearlyShort(const P& a, const P& b, const P& c) const {
        return quick_ && squaredLength(a, b) < short2_ && squaredLength(b, c) < short2_ &&
               squaredLength(c, a) < short2_;
    }

private:
    template <typename P>
    static double scaledLength(const P& p, const P& q) {
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        const double dz = q.z - p.z;
        const double scale = std::fmax(std::fabs(dx), std::fmax(std::fabs(dy), std::fabs(dz)));
        if (!(scale < std::numeric_limits<double>::infinity())) return scale;
        const double x = dx / scale, y = dy / scale, z = dz / scale;
        return scale * std::sqrt(x * x + y * y + z * z);
    }
    template <typename P>
    static double squaredLength(const P& p, const P& q) {
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        const double dz = q.z - p.z;
        return dx * dx + dy * dy + dz * dz;
    }

    double split_;
    double short2_ = 0.0;
    double long2_ = 0.0;
    bool quick_ = false;
};

// A long edge that can be halved gets its midpoint in mid. One whose midpoint
// rounds onto an end would come back whole in a piece, again and again, and
// one whose midpoint overflows would hand an infinite corner to every piece.
template <typename P>
bool cutsAt(const P& p, const P& q, const LongEdgeTest& test, P& mid) {
    if (!test.isLong(p, q)) return false;
    mid = midpointOf(p, q);
    return !samePoint(mid, p) && !samePoint(mid, q) && std::isfinite(mid.x) && std::isfinite(mid.y) &&
           std::isfinite(mid.z);
}

template <typename P>
bool outside(const P& a, const P& b, const P& c, const SampleRegion& r) {
    const double ax[3] = {a.x, a.y, a.z};
    const double bx[3] = {b.x, b.y, b.z};
    const double cx[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k) {
        if (ax[k] < r.lo[k] && bx[k] < r.lo[k] && cx[k] < r.lo[k]) return true;
        if (ax[k] > r.hi[k] && bx[k] > r.hi[k] && cx[k] > r.hi[k]) return true;
    }
    return false;
}

bool finite(const MPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

void TriangleSampler::sample(const MPoint& a, const MPoint& b, const MPoint& c, double splitLength,
                             const SampleRegion* region, std::vector<MPoint>& samples) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    // With no positive split length every edge (or none) would be long; the
    // triangle is taken whole.
    const bool mayCut = splitLength > 0.0;
    const LongEdgeTest test(splitLength);
    pending_.clear();
    // The piece in hand goes on with its first child; later children wait on
    // the stack, pushed last first, so that the order is depth first. A
    // triangle that needs no cut never touches the stack.
    Piece p{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, 0};
    for (;;) {
        const bool dropped = region != nullptr && outside(p.a, p.b, p.c, *region);
        Corner mAB{}, mBC{}, mCA{};
        bool ab = false, bc = false, ca = false;
        if (!dropped && mayCut && p.depth < kMaxDepth && !test.clearlyShort(p.a, p.b, p.c)) {
            ab = cutsAt(p.a, p.b, test, mAB);
            bc = cutsAt(p.b, p.c, test, mBC);
            ca = cutsAt(p.c, p.a, test, mCA);
        }
        const Corner A = p.a;
        const Corner B = p.b;
        const Corner C = p.c;
        const int d = p.depth + 1;
        if (ab && bc && ca) {
            pending_.push_back(Piece{mAB, mBC, mCA, d});
            pending_.push_back(Piece{C, mCA, mBC, d});
            pending_.push_back(Piece{A, mAB, mCA, d});
            p = Piece{B, mBC, mAB, d};
        } else if (ab && bc) {
            pending_.push_back(Piece{C, A, mBC, d});
            pending_.push_back(Piece{A, mAB, mBC, d});
            p = Piece{B, mBC, mAB, d};
        } else if (ab && ca) {
            pending_.push_back(Piece{C, mCA, mAB, d});
            pending_.push_back(Piece{A, mAB, mCA, d});
            p = Piece{B, C, mAB, d};
        } else if (ab) {
            pending_.push_back(Piece{A, mAB, C, d});
            p = Piece{B, C, mAB, d};
        } else if (bc && ca) {
            pending_.push_back(Piece{C, mCA, mBC, d});
            pending_.push_back(Piece{A, mBC, mCA, d});
            p = Piece{A, B, mBC, d};
        } else if (bc) {
            pending_.push_back(Piece{C, A, mBC, d});
            p = Piece{A, B, mBC, d};
        } else if (ca) {
            pending_.push_back(Piece{B, C, mCA, d});
            p = Piece{A, B, mCA, d};
        } else {
            if (!dropped) {
                samples.emplace_back((A.x + B.x + C.x) / 3.0, (A.y + B.y + C.y) / 3.0, (A.z + B.z + C.z) / 3.0);
            }
            if (pending_.empty()) return;
            p = pending_.back();
            pending_.pop_back();
        }
    }
}

void sampleTriangle(const MPoint& A, const MPoint& B, const MPoint& C, double splitLength,
                    std::vector<MPoint>& samples) {
    TriangleSampler sampler;
    sampler.sample(A, B, C, splitLength, nullptr, samples);
}

}  // namespace velidor
