"""Gates, separate bodies and weld lines of the host program, on parts whose geometry fixes the answer."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


def analyse(tmp, stl, *args):
    """Runs the tool on stl; returns status, stderr and the JSON report (None when refused)."""
    report = os.path.join(tmp, "report.json")
    if os.path.exists(report):
        os.remove(report)
    result = subprocess.run([PROGRAM, "analyse", os.path.join(tmp, stl), "--quiet", "--json", report, *args],
                            capture_output=True, text=True, timeout=300)
    data = json.load(open(report)) if result.returncode == 0 else None
    return result.returncode, result.stdout, result.stderr, data


with tempfile.TemporaryDirectory() as tmp:
    fixtures.write_stl(os.path.join(tmp, "block.stl"), fixtures.box((0, 0, 0), (12, 8, 6)))
    fixtures.write_stl(os.path.join(tmp, "disk.stl"), fixtures.disk(10, 1.5))
    fixtures.write_stl(os.path.join(tmp, "hole.stl"), fixtures.plate_with_hole())
    fixtures.write_stl(os.path.join(tmp, "two.stl"), fixtures.box((0, 0, 0), (10, 6, 4)) + fixtures.box((15, 0, 0), (25, 6, 4)))

    # No --gate: the solver's own gate is the first voxel filled, reported in the text and the JSON.
    status, out, err, r = analyse(tmp, "block.stl", "--voxel", "0.25")
    check(status == 0, "block: status %d: %s" % (status, err))
    if status == 0 and r["fill"]["built"]:
        fill = r["fill"]
        check(fill["gateChosenBySolver"] and len(fill["gates"]) == 1, "block: solver's gate %s" % fill)
        gate = fill["gates"][0]
        check(all(0 < gate[k] < (12, 8, 6)[k] for k in range(3)), "block: solver's gate %s off the part" % gate)
        check("gate at (%.2f, %.2f, %.2f) mm, chosen by the solver" % tuple(gate) in out, "block: gate not in the text")
        check(len(fill["bodies"]) == 1 and fill["bodies"][0]["reached"], "block: bodies %s" % fill["bodies"])

    # A gate a voxel or two off the part snaps to it; farther off it is refused with the nearest point.
    status, out, err, r = analyse(tmp, "block.stl", "--voxel", "0.25", "--gate", "6,4,6.4")
    check(status == 0 and not r["fill"]["gateChosenBySolver"], "block: gate 0.4 mm above: status %d %s" % (status, err))
    status, out, err, r = analyse(tmp, "block.stl", "--voxel", "0.25", "--gate", "6,4,6.4", "--gate", "6,4,9")
    lines = err.strip().splitlines()
    check(status == 2 and out == "" and len(lines) == 1, "block: gate 3 mm above: status %d, %r" % (status, err))
    check(lines[-1:] == ["velidor: gate at 6,4,9 mm is not on the part: the nearest point of the part is "
                         "(6.000, 4.000, 6.000) mm, 3 mm away"], "block: refusal %r" % lines)

    # Repeated gates, and two points in one voxel, are one gate.
    status, out, err, r = analyse(tmp, "block.stl", "--voxel", "0.25", "--gate", "0.1,4.1,3.1", "--gate", "0.1,4.1,3.1",
                                  "--gate", "0.2,4.2,3.2")
    check(status == 0 and len(r["fill"]["gates"]) == 1, "block: repeated gates %s" % (r and r["fill"]["gates"]))

    # Two separate bodies, one gate: the body without a gate is named.
    status, out, err, r = analyse(tmp, "two.stl", "--voxel", "0.25", "--gate", "0,3,2")
    check(status == 0, "two bodies: status %d: %s" % (status, err))
    if status == 0 and r["fill"]["built"]:
        bodies = r["fill"]["bodies"]
        check(len(bodies) == 2 and all(b["voxels"] == 10 * 6 * 4 * 64 for b in bodies), "two bodies: %s" % bodies)
        unreached = [b for b in bodies if not b["reached"]]
        check(len(unreached) == 1 and unreached[0]["extent"]["min"][0] == 15, "two bodies: unreached %s" % unreached)
        check(any("1 of the part's 2 separate bodies have no gate" in w for w in r["warnings"]),
              "two bodies: warnings %s" % r["warnings"])
        check("not reached by any gate" in out, "two bodies: the text does not name the body")
        status, out, err, r = analyse(tmp, "two.stl", "--voxel", "0.25", "--gate", "0,3,2", "--gate", "25,3,2")
        check(status == 0 and all(b["reached"] for b in r["fill"]["bodies"]) and r["fill"]["voxelsReached"] ==
              r["grid"]["partVoxels"], "two bodies, two gates: %s" % (r and r["fill"]))

    # Convex parts filled from one gate anywhere, and a block with a V-groove in its top (nothing splits the
    # flow): no weld line at either voxel size, whatever the solver's raw weld voxels.
    fixtures.write_stl(os.path.join(tmp, "cylinder.stl"), fixtures.disk(5, 10))
    fixtures.write_stl(os.path.join(tmp, "vgroove.stl"), fixtures.v_groove())
    for stl, gate in [("block.stl", []), ("block.stl", ["--gate", "0,0,0"]), ("disk.stl", []),
                      ("disk.stl", ["--gate", "0,0,1.5"]), ("disk.stl", ["--gate", "10,0,0.7"]),
                      ("cylinder.stl", ["--gate", "0,0,0"]), ("cylinder.stl", ["--gate", "5,0,5"]),
                      ("cylinder.stl", ["--gate", "0,0,10"]), ("vgroove.stl", ["--gate", "0,4,3"]),
                      ("vgroove.stl", ["--gate", "6,4,0"])]:
        for voxel in ("0.3", "0.22"):
            status, out, err, r = analyse(tmp, stl, "--voxel", voxel, *gate)
            check(status == 0, "%s %s: status %d: %s" % (stl, gate, status, err))
            if status == 0 and r["fill"]["built"]:
                check(r["weldLines"]["lines"] == [], "%s %s at %s: weld lines %s" % (stl, gate, voxel, r["weldLines"]["lines"]))
                check("regions" in r["weldLines"] and "voxels" in r["weldLines"], "%s: raw weld keys" % stl)

    def weld_lines(stl, voxel, *gates):
        status, out, err, r = analyse(tmp, stl, "--voxel", str(voxel), *sum((["--gate", g] for g in gates), []))
        check(status == 0 and r["fill"]["built"], "%s at %s: status %d: %s" % (stl, voxel, status, err))
        if status != 0:
            return []
        for line in r["weldLines"]["lines"]:
            check(line["length"] >= r["weldLines"]["minLineLength"], "%s at %s: short line %s" % (stl, voxel, line))
        return r["weldLines"]["lines"]

    def same_lines(a, b, coarse, what):
        """Two voxel sizes agree on the number and kind of lines, and on their lengths within two voxels."""
        key = lambda line: (line["kind"], line["length"])
        a, b = sorted(a, key=key), sorted(b, key=key)
        check([l["kind"] for l in a] == [l["kind"] for l in b], "%s: kinds %s and %s" % (what, a, b))
        for x, y in zip(a, b):
            check(abs(x["length"] - y["length"]) <= 2 * coarse, "%s: lengths %g and %g" % (what, x["length"], y["length"]))

    # A 60 x 4 x 4 mm bar gated at both ends: the fronts meet head on all round its middle, one weld line
    # around the section at x = 30, as long as the section's perimeter (16 mm).
    fixtures.write_stl(os.path.join(tmp, "bar.stl"), fixtures.bar())
    found = {}
    for voxel in (0.5, 0.3):
        lines = found[voxel] = weld_lines("bar.stl", voxel, "0,2,2", "60,2,2")
        check(len(lines) == 1, "bar at %g: one line, got %s" % (voxel, lines))
        for line in lines:
            lo, hi = line["extent"]["min"], line["extent"]["max"]
            check(line["kind"] == "weld" and line["meetingAngleDegrees"] >= 170, "bar at %g: head on %s" % (voxel, line))
            check(28 <= lo[0] and hi[0] <= 32 and max(lo[1], lo[2]) <= voxel and min(hi[1], hi[2]) >= 4 - voxel,
                  "bar at %g: all round the middle %s" % (voxel, line))
            check(16 - 3 * voxel <= line["length"] <= 16 + voxel, "bar at %g: length %s" % (voxel, line))
    same_lines(found[0.5], found[0.3], 0.5, "bar")

    # A plate with a hole gated at one end: the fronts part around the hole and meet head on at its far
    # side (x = 23), a weld line across the hole's wall; further back they close at a shallower angle, meld
    # lines on both faces along y = 10.
    fixtures.write_stl(os.path.join(tmp, "round.stl"), fixtures.plate_with_round_hole())
    for stl, gate, sizes in [("round.stl", "0,10,1", (0.25, 0.16)), ("hole.stl", "0,10,1", (0.25, 0.16)),
                             ("hole.stl", "0,9,1", (0.25, 0.16))]:
        found = {}
        for voxel in sizes:
            lines = found[voxel] = weld_lines(stl, voxel, gate)
            what = "%s gate %s at %g" % (stl, gate, voxel)
            welds = [l for l in lines if l["kind"] == "weld"]
            check(len(welds) == 1, "%s: one weld line, got %s" % (what, lines))
            for line in welds:
                check(abs(line["extent"]["min"][0] - 23) <= voxel and line["meetingAngleDegrees"] >= 145,
                      "%s: weld at the hole's far side %s" % (what, line))
            check(len(lines) == 3 and all(l["meetingAngleDegrees"] < 135 for l in lines if l["kind"] == "meld"),
                  "%s: a weld and two meld lines, got %s" % (what, lines))
            for line in lines:
                lo, hi = line["extent"]["min"], line["extent"]["max"]
                check(lo[0] >= 23 - voxel and 8.5 <= lo[1] and hi[1] <= 11.5, "%s: line away from behind the hole %s"
                      % (what, line))
        same_lines(found[sizes[0]], found[sizes[1]], max(sizes), "%s gate %s" % (stl, gate))

    # A hinge knuckle: a 16 x 16 x 12 mm block with a hole of 3 mm radius through it, the hole along the pull
    # axis and across it. Its thickest walls face the hole, yet no suggested gate lies on the hole's wall,
    # where no gate is cut; every one is on the outside (the faces or the end faces round the hole).
    import math
    knuckle = fixtures.plate_with_round_hole(radius=3, size=(16, 16), centre=(8, 8), thickness=12)
    for stl, triangles, off_axis in [
            ("knuckle_z.stl", knuckle, lambda p: math.hypot(p[0] - 8, p[1] - 8) if 0.6 < p[2] < 11.4 else 99),
            ("knuckle_x.stl", fixtures.turn(knuckle, fixtures.rotation("y", 90)),
             lambda p: math.hypot(p[1] - 8, p[2] + 8) if 0.6 < p[0] < 11.4 else 99)]:
        fixtures.write_stl(os.path.join(tmp, stl), triangles)
        for voxel in ("0.5", "0.4"):
            out = os.path.join(tmp, "gates.json")
            result = subprocess.run([PROGRAM, "suggest-gates", os.path.join(tmp, stl), "--voxel", voxel, "--quiet",
                                     "--candidates", "24", "--count", "24", "--json", out],
                                    capture_output=True, text=True, timeout=300)
            check(result.returncode == 0, "%s at %s: status %d: %s" % (stl, voxel, result.returncode, result.stderr))
            if result.returncode != 0:
                continue
            gates = json.load(open(out))["gates"]
            check(len(gates) >= 8, "%s at %s: %d gates" % (stl, voxel, len(gates)))
            inside = [g["position"] for g in gates if off_axis(g["position"]) < 3 + float(voxel)]
            check(inside == [], "%s at %s: gates on the hole's wall %s" % (stl, voxel, inside))

    # The fill in physical units: the normalised fill cost (the solver's cost times the voxel edge) of one part
    # agrees within 5 % between two voxel sizes, where the raw cost follows the grid; the front reaches the
    # last voxel at the injection time, and an air trap before it.
    for stl, gate in [("bar.stl", "0,2,2"), ("round.stl", "0,10,1"), ("cylinder.stl", "5,0,5")]:
        fills = {}
        for voxel in ("0.3", "0.22"):
            status, out, err, r = analyse(tmp, stl, "--voxel", voxel, "--gate", gate, "--time", "1.5")
            check(status == 0 and r["fill"]["built"], "%s at %s: status %d: %s" % (stl, voxel, status, err))
            if status != 0:
                continue
            fill = fills[voxel] = r["fill"]
            check(abs(fill["maxFillCostMm"] - fill["maxFillCost"] * float(voxel)) <= 1e-6 * fill["maxFillCostMm"] and
                  fill["fillCostMmPerUnit"] == float(voxel), "%s at %s: normalised cost %s" % (stl, voxel, fill))
            check(abs(fill["fillTimeSeconds"] - 1.5) < 1e-9, "%s at %s: fill time %s" % (stl, voxel, fill["fillTimeSeconds"]))
            check("the front reaches the last voxel at 1.500 s" in out, "%s at %s: fill time not in the text" % (stl, voxel))
            for trap in r["estimates"]["airTraps"]:
                check(0 < trap["fillTimeSeconds"] <= 1.5 and
                      abs(trap["fillCostMm"] - trap["fillCost"] * float(voxel)) <= 1e-6 * max(trap["fillCostMm"], 1),
                      "%s at %s: air trap %s" % (stl, voxel, trap))
        if len(fills) == 2:
            a, b = fills["0.3"]["maxFillCostMm"], fills["0.22"]["maxFillCostMm"]
            check(abs(a - b) <= 0.05 * max(a, b), "%s: normalised fill cost %g and %g" % (stl, a, b))
            check(fills["0.22"]["maxFillCost"] > 1.2 * fills["0.3"]["maxFillCost"], "%s: raw cost follows the grid" % stl)

finish()
