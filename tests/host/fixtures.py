"""STL fixture parts written by the host's end-to-end tests."""
import struct

# 12 outward triangles of an axis-aligned box, as corner indices (bit 0 x, bit 1 y, bit 2 z).
BOX_TRIANGLES = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
                 (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]


def box(lo, hi):
    corners = [(hi[0] if i & 1 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 4 else lo[2]) for i in range(8)]
    return [tuple(corners[k] for k in t) for t in BOX_TRIANGLES]


def write_stl(path, triangles):
    with open(path, "wb") as out:
        out.write(b"velidor end-to-end fixture".ljust(80, b" "))
        out.write(struct.pack("<I", len(triangles)))
        for tri in triangles:
            out.write(struct.pack("<3f", 0.0, 0.0, 0.0))
            for p in tri:
                out.write(struct.pack("<3f", *p))
            out.write(struct.pack("<H", 0))


def plate_with_rib():
    """A 20 x 20 x 3 mm plate with a rib 1 mm thick, 6 mm high, along y at x = 10 mm: two closed shells."""
    return box((0, 0, 0), (20, 20, 3)) + box((9.5, 0, 2.5), (10.5, 20, 9))


def lattice_solid(lines, filled, split=1):
    """The closed outward surface of the filled cells of a lattice.

    lines: three ascending lists of plane positions (mm) along x, y and z; cell (i, j, k) spans
    lines[0][i..i+1] x lines[1][j..j+1] x lines[2][k..k+1]. filled(i, j, k) says which cells are solid.
    Each boundary face is cut into split x split squares of two triangles, so the same surface can be
    written coarsely (split 1) or finely; neighbouring faces share their edge points."""
    counts = [len(l) - 1 for l in lines]

    def solid(c):
        return all(0 <= c[a] < counts[a] for a in range(3)) and filled(*c)

    triangles = []
    for i in range(counts[0]):
        for j in range(counts[1]):
            for k in range(counts[2]):
                cell = (i, j, k)
                if not solid(cell):
                    continue
                for axis in range(3):
                    for side in (0, 1):
                        n = list(cell)
                        n[axis] += 1 if side else -1
                        if solid(n):
                            continue
                        u, v = (axis + 1) % 3, (axis + 2) % 3
                        plane = lines[axis][cell[axis] + side]
                        u0, u1 = lines[u][cell[u]], lines[u][cell[u] + 1]
                        v0, v1 = lines[v][cell[v]], lines[v][cell[v] + 1]

                        def point(a, b):
                            p = [0.0, 0.0, 0.0]
                            p[axis] = plane
                            p[u] = u0 + (u1 - u0) * a / split
                            p[v] = v0 + (v1 - v0) * b / split
                            return tuple(p)

                        for a in range(split):
                            for b in range(split):
                                q = [point(a, b), point(a + 1, b), point(a + 1, b + 1), point(a, b + 1)]
                                if not side:
                                    q.reverse()
                                triangles += [(q[0], q[1], q[2]), (q[0], q[2], q[3])]
    return triangles


def plate_with_hole():
    """A 40 x 20 x 2 mm plate with a 6 x 6 mm square hole through it centred at (20, 10)."""
    return lattice_solid([[0, 17, 23, 40], [0, 7, 13, 20], [0, 2]], lambda i, j, k: not (i == 1 and j == 1))


def slotted_block(split=1):
    """A 10 x 8 x 6 mm block with a slot 0.5 mm wide and 4 mm deep from its top, across y at x 4.75 to 5.25."""
    return lattice_solid([[0, 4.75, 5.25, 10], [0, 8], [0, 2, 6]], lambda i, j, k: not (i == 1 and k == 1), split)


def disk(radius, height, sides=64):
    """A convex prism on a regular polygon of `sides` corners around the z axis, from z 0 to height."""
    import math
    ring = [(radius * math.cos(2 * math.pi * k / sides), radius * math.sin(2 * math.pi * k / sides)) for k in range(sides)]
    triangles = []
    for k in range(sides):
        (x0, y0), (x1, y1) = ring[k], ring[(k + 1) % sides]
        triangles += [((0, 0, 0), (x1, y1, 0), (x0, y0, 0)), ((0, 0, height), (x0, y0, height), (x1, y1, height)),
                      ((x0, y0, 0), (x1, y1, 0), (x1, y1, height)), ((x0, y0, 0), (x1, y1, height), (x0, y0, height))]
    return triangles


def tube(outer, inner, height, sides=96):
    """A tube around the z axis from z 0 to height: regular polygons of `sides` corners, radii outer and inner."""
    import math
    ring = [(math.cos(2 * math.pi * k / sides), math.sin(2 * math.pi * k / sides)) for k in range(sides)]
    triangles = []
    for k in range(sides):
        (c0, s0), (c1, s1) = ring[k], ring[(k + 1) % sides]
        o0, o1 = (outer * c0, outer * s0), (outer * c1, outer * s1)
        i0, i1 = (inner * c0, inner * s0), (inner * c1, inner * s1)
        triangles += [((*o0, 0), (*o1, 0), (*o1, height)), ((*o0, 0), (*o1, height), (*o0, height)),
                      ((*i0, 0), (*i1, height), (*i1, 0)), ((*i0, 0), (*i0, height), (*i1, height)),
                      ((*i0, height), (*o0, height), (*o1, height)), ((*i0, height), (*o1, height), (*i1, height)),
                      ((*i0, 0), (*o1, 0), (*o0, 0)), ((*i0, 0), (*i1, 0), (*o1, 0))]
    return triangles


def turn(triangles, matrix):
    """The triangles with every point multiplied by a row-major 3 x 3 matrix."""
    def apply(p):
        return tuple(sum(matrix[i][k] * p[k] for k in range(3)) for i in range(3))
    return [tuple(apply(p) for p in t) for t in triangles]


def rotation(axis, degrees):
    """The row-major matrix of a turn by `degrees` about the x, y or z axis."""
    import math
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return {"x": [[1, 0, 0], [0, c, -s], [0, s, c]], "y": [[c, 0, s], [0, 1, 0], [-s, 0, c]],
            "z": [[c, -s, 0], [s, c, 0], [0, 0, 1]]}[axis]


def prism(polygon, length, axis=1):
    """A straight prism: the simple polygon (counter-clockwise (u, v) points, mm) swept `length` mm along
    `axis` (0 x, 1 y, 2 z) from 0; (u, v) are the two other axes in cyclic order (axis 1: u = z, v = x)."""
    u, v = (axis + 1) % 3, (axis + 2) % 3

    def point(q, w):
        p = [0.0, 0.0, 0.0]
        p[u], p[v], p[axis] = q[0], q[1], w
        return tuple(p)

    def area2(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    def inside(p, a, b, c):
        return area2(a, b, p) > 0 and area2(b, c, p) > 0 and area2(c, a, p) > 0

    # Ear clipping of the cap.
    rest, cap = list(range(len(polygon))), []
    while len(rest) > 3:
        for k in range(len(rest)):
            a, b, c = rest[k - 1], rest[k], rest[(k + 1) % len(rest)]
            pa, pb, pc = polygon[a], polygon[b], polygon[c]
            if area2(pa, pb, pc) <= 0 or any(inside(polygon[m], pa, pb, pc) for m in rest if m not in (a, b, c)):
                continue
            cap.append((a, b, c))
            rest.pop(k)
            break
        else:
            raise ValueError("polygon is not simple and counter-clockwise")
    cap.append(tuple(rest))
    triangles = []
    for a, b, c in cap:
        triangles.append((point(polygon[a], 0), point(polygon[c], 0), point(polygon[b], 0)))
        triangles.append((point(polygon[a], length), point(polygon[b], length), point(polygon[c], length)))
    for k in range(len(polygon)):
        p, q = polygon[k], polygon[(k + 1) % len(polygon)]
        triangles += [(point(p, 0), point(q, 0), point(q, length)), (point(p, 0), point(q, length), point(p, length))]
    return triangles


def bar(length=60, side=4):
    """A length x side x side mm bar along x."""
    return box((0, 0, 0), (length, side, side))


def l_bracket(wall=2, leg=16, width=12):
    """An L of uniform wall along y: a leg along x (z 0..wall) and one along z (x 0..wall), both leg long."""
    return lattice_solid([[0, wall, leg], [0, width], [0, wall, leg]], lambda i, j, k: i == 0 or k == 0)


def cup(wall=2, side=20, height=14):
    """An open box of uniform wall: bottom z 0..wall, four walls up to height."""
    lines = [[0, wall, side - wall, side], [0, wall, side - wall, side], [0, wall, height]]
    return lattice_solid(lines, lambda i, j, k: k == 0 or i != 1 or j != 1)


def ribbed_plate(rib, wall=2, width=20, depth=12, height=8):
    """A wall-thick plate (z 0..wall) with a rib `rib` mm thick, standing height mm above it, along y at the
    middle of x; one closed surface."""
    x0, x1 = (width - rib) / 2, (width + rib) / 2
    return lattice_solid([[0, x0, x1, width], [0, depth], [0, wall, wall + height]], lambda i, j, k: k == 0 or i == 1)


def plate_with_round_hole(radius=3, size=(40, 20), centre=(20, 10), thickness=2, sides=48):
    """A plate with a round hole through it (z 0..thickness): rings of points at the same angles on the
    hole and on the outline, joined by quads."""
    import math
    cx, cy = centre
    corners = [(size[0], size[1]), (0, size[1]), (0, 0), (size[0], 0)]
    angles = sorted({2 * math.pi * k / sides for k in range(sides)} |
                    {math.atan2(y - cy, x - cx) % (2 * math.pi) for x, y in corners})

    def outline(a):
        dx, dy = math.cos(a), math.sin(a)
        t = min(t for t in [(size[0] - cx) / dx if dx > 1e-12 else None, -cx / dx if dx < -1e-12 else None,
                            (size[1] - cy) / dy if dy > 1e-12 else None, -cy / dy if dy < -1e-12 else None]
                if t is not None)
        return (cx + t * dx, cy + t * dy)

    inner = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in angles]
    outer = [outline(a) for a in angles]
    triangles = []
    for k in range(len(angles)):
        i0, i1, o0, o1 = inner[k], inner[(k + 1) % len(angles)], outer[k], outer[(k + 1) % len(angles)]
        for z, flip in ((0.0, True), (float(thickness), False)):
            q = [(*i0, z), (*o0, z), (*o1, z), (*i1, z)]
            if flip:
                q.reverse()
            triangles += [(q[0], q[1], q[2]), (q[0], q[2], q[3])]
        for a, b, outward in ((o0, o1, True), (i1, i0, True)):
            triangles += [((*a, 0.0), (*b, 0.0), (*b, float(thickness))),
                          ((*a, 0.0), (*b, float(thickness)), (*a, float(thickness)))]
    return triangles


def v_groove(width=12, depth=8, height=6, groove=3, opening=4):
    """A block width x depth x height mm (x, y, z) with a V-groove along y in its top face: opening mm wide,
    groove mm deep, its root at x = width / 2."""
    half = width / 2
    # Counter-clockwise in (z, x): the prism's cross-section, swept along y.
    outline = [(0, 0), (0, width), (height, width), (height, half + opening / 2), (height - groove, half),
               (height, half - opening / 2), (height, 0)]
    return prism([(z, x) for z, x in reversed(outline)], depth, axis=1)
