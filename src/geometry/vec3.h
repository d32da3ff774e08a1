// Vec3: a plain value of three doubles and the vector operations the
// subsystems share. Arithmetic order is fixed: results are compared bit for bit.
#ifndef VELIDOR_GEOMETRY_VEC3_H
#define VELIDOR_GEOMETRY_VEC3_H

#include <cmath>

namespace velidor {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Inputs: start, end. Output: end - start, component by component.
inline Vec3 difference(const Vec3& start, const Vec3& end) {
    return Vec3{end.x - start.x, end.y - start.y, end.z - start.z};
}

// Inputs: a, b. Output: a x b with the products in the order the normals use.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - b.y * a.z, b.x * a.z - a.x * b.z, a.x * b.y - b.x * a.y};
}

// Input/Output: v, divided by its length when that length is above 0 (a NaN
// length leaves it unchanged too). Returns the length, squares summed x, y, z.
inline double normalize(Vec3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return length;
}

}  // namespace velidor

#endif  // VELIDOR_GEOMETRY_VEC3_H
