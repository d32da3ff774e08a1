// MPoint: a point in model space, the unit in which triangle corners and
// surface sample points travel.
#ifndef VELIDOR_INSPECTORS_M_POINT_H
#define VELIDOR_INSPECTORS_M_POINT_H

#include "geometry/vec3.h"

namespace velidor {

class MPoint {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The origin.
    MPoint() = default;
    // Inputs: the three coordinates.
    MPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // Input: three consecutive doubles read as x, y, z (a vertex in a coordinate array).
    explicit MPoint(const double* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}
    MPoint(const MPoint&) = default;
    MPoint& operator=(const MPoint&) = default;
    virtual ~MPoint() = default;

    // Input: other. Output: other - this, component by component.
    Vec3 vectorTo(const MPoint& other) const { return Vec3{other.x - x, other.y - y, other.z - z}; }
};

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_M_POINT_H
