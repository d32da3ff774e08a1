"""STL fixture parts written by the host's end-to-end tests."""
import math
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


def cylinder(radius, height, sides=96):
    """A closed cylinder along z, its base centred on the origin, its side as flat faces, wound outward."""
    ring = [(radius * math.cos(2 * math.pi * k / sides), radius * math.sin(2 * math.pi * k / sides)) for k in range(sides)]
    triangles = []
    for k in range(sides):
        (x0, y0), (x1, y1) = ring[k], ring[(k + 1) % sides]
        a0, a1, b0, b1 = (x0, y0, 0.0), (x0, y0, height), (x1, y1, 0.0), (x1, y1, height)
        triangles += [(a0, b0, a1), (a1, b0, b1), ((0.0, 0.0, 0.0), b0, a0), ((0.0, 0.0, height), a1, b1)]
    return triangles
