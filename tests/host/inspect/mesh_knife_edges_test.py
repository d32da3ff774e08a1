"""Knife edges across slots narrower than two voxel edges, which the grid may not hold, measured between
the mesh's faces."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

X0 = 4.93  # the slot's wall, off the voxel planes of both sizes


def slotted(width, split=1):
    """A 10 x 8 x 6 mm block with a slot `width` wide and 4 mm deep across it, walls at X0 and X0 + width;
    each face cut into split x split squares."""
    return fixtures.lattice_solid([[0, X0, X0 + width, 10], [0, 8], [0, 2, 6]],
                                  lambda i, j, k: not (i == 1 and k == 1), split)


def knife_edges(tmp, stl, voxel):
    report = os.path.join(tmp, "report.json")
    result = subprocess.run([PROGRAM, "analyse", os.path.join(tmp, stl), "--quiet", "--voxel", voxel, "--json", report],
                            capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "%s at %s: status %d: %s" % (stl, voxel, result.returncode, result.stderr))
    return json.load(open(report))["knifeEdges"] if result.returncode == 0 else None


with tempfile.TemporaryDirectory() as tmp:
    # Faces of 8 x 4 mm are searched point by point, faces cut 12 x 12 face by face: both must agree.
    parts = {"slot_0.15.stl": slotted(0.15), "slot_0.15_fine.stl": slotted(0.15, 12), "slot_0.3.stl": slotted(0.3), "slot_0.45.stl": slotted(0.45),
             "slot_1.stl": slotted(1.0), "block.stl": fixtures.box((0, 0, 0), (10, 8, 6))}
    for name, triangles in parts.items():
        fixtures.write_stl(os.path.join(tmp, name), triangles)

    for voxel in ("0.2", "0.27"):
        s = float(voxel)
        # Both walls of a slot under two voxel edges are knife edges over their whole 8 x 4 mm, at its width,
        # whether or not the grid keeps an empty voxel in it (at 0.2 mm the 0.15 mm slot holds none).
        for width, stl in ((0.15, "slot_0.15.stl"), (0.15, "slot_0.15_fine.stl"), (0.3, "slot_0.3.stl")):
            k = knife_edges(tmp, stl, voxel)
            if not k:
                continue
            wall_voxels = 2 * 8 * 4 / s ** 2
            case = "%s at %s" % (stl, voxel)
            check(k.get("meshGapBelow") == min(k["threshold"], 2 * s), "%s: mesh gaps below %s" % (case, k))
            check(k.get("fromMesh", 0) >= 0.95 * wall_voxels and k["voxels"] >= k["fromMesh"],
                  "%s: %s of %d knife-edge voxels from the mesh, the walls hold %d" %
                  (case, k.get("fromMesh"), k["voxels"], wall_voxels))
            check(k["narrowest"] and all(abs(n["width"] - width) < 0.01 for n in k["narrowest"]),
                  "%s: widths %s" % (case, [n["width"] for n in k["narrowest"]]))
            lo, hi = k["extent"].get("min", [0] * 3), k["extent"].get("max", [0] * 3)
            check(X0 - 2 * s <= lo[0] and hi[0] <= X0 + width + 2 * s and lo[2] >= 2 - s,
                  "%s: knife edges outside the slot %s" % (case, k["extent"]))
        # The grid holds a slot of two voxel edges and more: the voxel probe alone reports it.
        k = knife_edges(tmp, "slot_0.45.stl", voxel)
        if k and s == 0.2:
            check(k["voxels"] > 0 and k.get("fromMesh") == 0, "slot 0.45 at 0.2: %s" % k)
        # A slot wider than the threshold and a plain block have none.
        for stl in ("slot_1.stl", "block.stl"):
            k = knife_edges(tmp, stl, voxel)
            check(k and k["voxels"] == 0 and k.get("fromMesh") == 0 and k.get("onlyFromMesh") == 0,
                  "%s at %s: %s" % (stl, voxel, k))

finish()
