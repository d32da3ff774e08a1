"""Pull directions of the host program: a part turned in its file analyses along the turned axis as it
does unturned along z, positions come back in the file's frame, find-pull ranks the pull its geometry
prefers, and the parting line follows the part's outline."""
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


def run(tmp, command, stl, *args):
    report = os.path.join(tmp, "report.json")
    if os.path.exists(report):
        os.remove(report)
    result = subprocess.run([PROGRAM, command, os.path.join(tmp, stl), "--quiet", "--json", report, *args],
                            capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "%s %s %s: status %d: %s" % (command, stl, args, result.returncode, result.stderr))
    return json.load(open(report)) if result.returncode == 0 else None


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, p):
    return [sum(m[i][k] * p[k] for k in range(3)) for i in range(3)]


def same_pull(a, b, degrees=2.0):
    return abs(sum(x * y for x, y in zip(a, b))) >= math.cos(math.radians(degrees))


# Turned 30 degrees about x, then 45 about y: the file's z goes to TURN . z.
TURN = mul(fixtures.rotation("y", 45), fixtures.rotation("x", 30))
BACK = [[TURN[j][i] for j in range(3)] for i in range(3)]
PULL = apply(TURN, [0, 0, 1])
PULL_TEXT = ",".join("%.12f" % v for v in PULL)
# A cup 20 x 15 x 10 mm with 2 mm walls and floor, open at the top, and a plain box.
CUP = fixtures.lattice_solid([[0, 2, 18, 20], [0, 2, 13, 15], [0, 2, 10]], lambda i, j, k: not (i == 1 and j == 1 and k == 1))
BOX = fixtures.box((0, 0, 0), (20, 12, 6))

with tempfile.TemporaryDirectory() as tmp:
    for name, part in [("cup", CUP), ("box", BOX)]:
        fixtures.write_stl(os.path.join(tmp, name + ".stl"), part)
        fixtures.write_stl(os.path.join(tmp, name + "_turned.stl"), fixtures.turn(part, TURN))

    for name in ("cup", "box"):
        for voxel in ("0.23", "0.37"):
            plain = run(tmp, "analyse", name + ".stl", "--voxel", voxel)
            turned = run(tmp, "analyse", name + "_turned.stl", "--voxel", voxel, "--pull", PULL_TEXT)
            if not plain or not turned:
                continue
            what = "%s at %s mm" % (name, voxel)
            check(turned["pull"]["turned"] and same_pull(turned["pull"]["direction"], PULL, 0.01),
                  "%s: the report names the pull %s" % (what, turned["pull"]))
            rotation = turned["pull"]["rotation"]
            check(all(abs(rotation[6 + k] - PULL[k]) < 1e-9 for k in range(3)),
                  "%s: the rotation's third row is the pull: %s" % (what, rotation))
            d0, d1 = plain["draft"]["axes"][2]["areaPercent"], turned["draft"]["axes"][2]["areaPercent"]
            check(abs(d0 - d1) < 0.1, "%s: low draft along the pull %.3f %% turned, %.3f %% plain" % (what, d1, d0))
            u0, u1 = plain["undercuts"]["axes"][2]["rowPercent"], turned["undercuts"]["axes"][2]["rowPercent"]
            check(abs(u0 - u1) < 1.0, "%s: undercuts along the pull %.3f %% turned, %.3f %% plain" % (what, u1, u0))
            size = [turned["part"]["max"][k] - turned["part"]["min"][k] for k in range(3)]
            corners = [apply(TURN, [x, y, z]) for x in (0, 20) for y in (0, 15 if name == "cup" else 12)
                       for z in (0, 10 if name == "cup" else 6)]
            true = [max(c[k] for c in corners) - min(c[k] for c in corners) for k in range(3)]
            check(all(abs(size[k] - true[k]) < 1e-3 for k in range(3)),
                  "%s: the part's size in its file's frame %s, not %s" % (what, size, true))
            # Positions come back in the file's frame: turned back, they lie in the part's walls.
            points = [turned["thickness"]["thinnest"]["at"], turned["thickness"]["thickest"]["at"]]
            points += turned["fill"]["gates"]
            points += [t["position"] for t in turned["estimates"]["airTraps"]]
            points += [r["position"] for r in turned["pressure"]["regions"]]
            high = 15 if name == "cup" else 12
            for p in points:
                q = apply(BACK, p)
                inside = all(-0.5 * float(voxel) <= q[k] <= [20, high, 10 if name == "cup" else 6][k] + 0.5 * float(voxel)
                             for k in range(3))
                in_pocket = name == "cup" and 2.5 < q[0] < 17.5 and 2.5 < q[1] < 12.5 and q[2] > 2.5
                check(inside and not in_pocket, "%s: %s in the file's frame is %s in the part's own, off its walls"
                      % (what, p, q))

        found = run(tmp, "find-pull", name + "_turned.stl", "--voxel", "0.37")
        check(found is not None and len(found["pulls"]) > 0, "%s turned: find-pull lists no pull" % name)
        if found and found["pulls"]:
            first = found["pulls"][0]["direction"]
            check(same_pull(first, PULL), "%s turned: find-pull's first pull %s, not the turned axis %s" % (name, first, PULL))
            check(found["weights"] == {"undercut": 2, "lowDraft": 1, "stepped": 2}, "weights %s" % found["weights"])

    # A 20 x 20 x 10 mm block with a hole through it along x: a large hole's undercut along z outweighs
    # the faces short of draft along x; a small one's does not.
    for hole, lines, axis in [("large", [[0, 20], [0, 6, 14, 20], [0, 3, 7, 10]], [1, 0, 0]),
                              ("small", [[0, 20], [0, 9, 11, 20], [0, 4.5, 5.5, 10]], [0, 0, 1])]:
        fixtures.write_stl(os.path.join(tmp, "hole.stl"),
                           fixtures.lattice_solid(lines, lambda i, j, k: not (j == 1 and k == 1)))
        for voxel in ("0.3", "0.43"):
            found = run(tmp, "find-pull", "hole.stl", "--voxel", voxel)
            if not found or not found["pulls"]:
                check(False, "%s side hole at %s mm: no pull listed" % (hole, voxel))
                continue
            best = found["pulls"][0]
            check(same_pull(best["direction"], axis), "%s side hole at %s mm: first pull %s, not %s"
                  % (hole, voxel, best["direction"], axis))
            weights = found["weights"]
            expected = (weights["undercut"] * best["undercutPercent"] + weights["lowDraft"] * best["lowDraftPercent"] +
                        weights["stepped"] * best["steppedPercent"]) / sum(weights.values())
            check(abs(best["score"] - expected) < 1e-6 * max(1.0, expected), "%s side hole: score %s from its shares %s" % (hole, best, expected))

    # Parting lines: a tube along its axis closes on two circles, its outer and inner outline; a box on
    # one rectangle; across the tube's axis each outline is two half circles and two walls 8 mm high.
    fixtures.write_stl(os.path.join(tmp, "tube.stl"), fixtures.tube(10, 6, 8))
    sides = 96
    polygon = [2 * r * sides * math.sin(math.pi / sides) for r in (10, 6)]
    for pull, lengths in [("z", polygon), ("x", [polygon[0] + 16, polygon[1] + 16])]:
        for voxel in ("0.4", "0.55"):
            report = run(tmp, "analyse", "tube.stl", "--voxel", voxel, "--pull", pull)
            if not report:
                continue
            loops = report["partingLine"]["loops"]
            got = [loop["length"] for loop in loops]
            check(len(loops) == 2 and all(abs(a - b) < 1e-5 * b for a, b in zip(got, lengths)) and
                  all(loop["closed"] for loop in loops), "tube along %s: parting loops %s, not %s" % (pull, got, lengths))
    report = run(tmp, "analyse", "box.stl", "--voxel", "0.4")
    if report:
        loops = report["partingLine"]["loops"]
        check(len(loops) == 1 and abs(loops[0]["length"] - 64.0) < 1e-9 and len(loops[0]["points"]) == 4,
              "box: one rectangle of 64 mm, got %s" % loops)
    report = run(tmp, "analyse", "box_turned.stl", "--voxel", "0.4", "--pull", PULL_TEXT)
    if report:
        loops = report["partingLine"]["loops"]
        check(len(loops) == 1 and abs(loops[0]["length"] - 64.0) < 1e-4, "turned box: one rectangle, got %s" % loops)
        back = [apply(BACK, p) for p in loops[0]["points"]]
        check(all(abs(q[2] - 6.0) < 1e-4 for q in back), "turned box: the rectangle lies on its top, %s" % back)

    # A pull direction that is no direction is refused in one line.
    for bad in ("0,0,0", "1,2", "a,b,c"):
        result = subprocess.run([PROGRAM, "analyse", os.path.join(tmp, "box.stl"), "--pull", bad], capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 2 and result.stderr.count("\n") <= 2 and "--pull" in result.stderr,
              "--pull %s: status %d, %r" % (bad, result.returncode, result.stderr))

finish()
