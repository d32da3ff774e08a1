"""Knife edges of the host program: what the geometry fixes, whatever the file's triangulation."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


def knife_edges(tmp, stl, *args):
    report = os.path.join(tmp, "report.json")
    result = subprocess.run([PROGRAM, "analyse", os.path.join(tmp, stl), "--quiet", "--json", report, *args],
                            capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "%s %s: status %d: %s" % (stl, args, result.returncode, result.stderr))
    return json.load(open(report)) if result.returncode == 0 else None


# A block with a slot 1 mm wide and 4 mm deep (x 4.5 to 5.5), and a plain box, each written with
# 44 or 12 triangles and with every face cut into 12 x 12 or 40 x 40 squares.
SLOT = ([[0, 4.5, 5.5, 10], [0, 8], [0, 2, 6]], lambda i, j, k: not (i == 1 and k == 1))
BOX = ([[0, 10], [0, 8], [0, 6]], lambda i, j, k: True)

with tempfile.TemporaryDirectory() as tmp:
    for name, (lines, filled), fine in [("slot", SLOT, 12), ("box", BOX, 40)]:
        fixtures.write_stl(os.path.join(tmp, name + "_coarse.stl"), fixtures.lattice_solid(lines, filled, 1))
        fixtures.write_stl(os.path.join(tmp, name + "_fine.stl"), fixtures.lattice_solid(lines, filled, fine))

    for voxel in ("0.25", "0.1"):
        coarse = knife_edges(tmp, "slot_coarse.stl", "--voxel", voxel, "--knife", "1.2")
        fine = knife_edges(tmp, "slot_fine.stl", "--voxel", voxel, "--knife", "1.2")
        if not coarse or not fine:
            continue
        a, b = coarse["knifeEdges"], fine["knifeEdges"]
        check(a["threshold"] == 1.2 and not a["defaultThreshold"], "slot: threshold %s" % a)
        # Each wall of the slot, 8 x 4 mm, is a knife edge over its whole area.
        wall_voxels = 2 * 8 * 4 / float(voxel) ** 2
        check(a["voxels"] >= 0.95 * wall_voxels, "slot at %s: %d knife-edge voxels, walls hold %d" %
              (voxel, a["voxels"], wall_voxels))
        check(abs(a["voxels"] - b["voxels"]) <= 0.1 * max(a["voxels"], b["voxels"]),
              "slot at %s: %d knife-edge voxels from 44 triangles, %d from 6336" % (voxel, a["voxels"], b["voxels"]))
        lo, hi = a["extent"]["min"], a["extent"]["max"]
        check(4.5 - 2 * float(voxel) <= lo[0] and hi[0] <= 5.5 + 2 * float(voxel) and lo[2] >= 2 - float(voxel),
              "slot at %s: knife edges outside the slot %s" % (voxel, a["extent"]))
        check(all(n["width"] <= 1.2 for n in a["narrowest"]), "slot: widths over the threshold %s" % a["narrowest"])
        # A threshold under the slot's width finds its walls no more.
        narrow = knife_edges(tmp, "slot_coarse.stl", "--voxel", voxel, "--knife", "0.6")
        if narrow:
            check(narrow["knifeEdges"]["voxels"] < 0.2 * wall_voxels, "slot at %s, --knife 0.6: %d voxels" %
                  (voxel, narrow["knifeEdges"]["voxels"]))

    # A convex box has no knife edge, however finely it is triangulated and however wide the threshold.
    for stl in ("box_coarse.stl", "box_fine.stl"):
        r = knife_edges(tmp, stl, "--voxel", "0.2", "--knife", "3")
        check(r and r["knifeEdges"]["voxels"] == 0, "%s: knife edges %s" % (stl, r and r["knifeEdges"]))

    # The default threshold is stated; one under two voxel edges is raised, with a warning.
    r = knife_edges(tmp, "slot_coarse.stl", "--voxel", "0.25")
    check(r and r["knifeEdges"]["threshold"] == 0.5 and r["knifeEdges"]["defaultThreshold"], "default %s" %
          (r and r["knifeEdges"]))
    r = knife_edges(tmp, "slot_coarse.stl", "--voxel", "0.25", "--knife", "0.1")
    check(r and r["knifeEdges"]["threshold"] == 0.5 and any("--knife 0.1 mm is under two voxel edges" in w
                                                               for w in r["warnings"]), "raised %s" % (r and r["warnings"]))

finish()
