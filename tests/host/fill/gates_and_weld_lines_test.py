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

    # Convex parts filled from one gate anywhere: no weld line, whatever the solver's raw weld voxels.
    for stl, gate in [("block.stl", []), ("block.stl", ["--gate", "0,0,0"]), ("disk.stl", []),
                      ("disk.stl", ["--gate", "0,0,1.5"]), ("disk.stl", ["--gate", "10,0,0.7"])]:
        status, out, err, r = analyse(tmp, stl, "--voxel", "0.2", *gate)
        check(status == 0, "%s %s: status %d: %s" % (stl, gate, status, err))
        if status == 0 and r["fill"]["built"]:
            check(r["weldLines"]["lines"] == [], "%s %s: weld lines %s" % (stl, gate, r["weldLines"]["lines"]))
            check("regions" in r["weldLines"] and "voxels" in r["weldLines"], "%s: raw weld keys" % stl)

    # A plate gated at its left edge, a square hole (x 17 to 23) in the way: the fronts part around the
    # hole and meet again behind it, along y = 10 from the hole's far side onward.
    for gate in ["0,10,1", "0,9,1"]:
        status, out, err, r = analyse(tmp, "hole.stl", "--voxel", "0.2", "--gate", gate)
        check(status == 0, "hole: status %d: %s" % (status, err))
        if status != 0 or not r["fill"]["built"]:
            continue
        lines = r["weldLines"]["lines"]
        check(len(lines) >= 1, "hole, gate %s: no line behind the hole" % gate)
        for line in lines:
            lo, hi = line["extent"]["min"], line["extent"]["max"]
            check(lo[0] >= 23 - 0.2 and 7 <= lo[1] and hi[1] <= 13, "hole, gate %s: line away from behind the hole %s"
                  % (gate, line))
            check(line["meetingAngleDegrees"] >= r["weldLines"]["minMeetingAngleDegrees"] and
                  line["kind"] == ("weld" if line["meetingAngleDegrees"] >= r["weldLines"]["weldAngleDegrees"] else "meld"),
                  "hole: line kind %s" % line)
            check(line["length"] >= r["weldLines"]["minLineLength"], "hole: short line %s" % line)
        if lines:
            # On a wall of one thickness the fronts behind the hole close at a shallow angle after a few mm.
            check(lines[0]["length"] >= 2 and lines[0]["extent"]["min"][0] < 24, "hole, gate %s: main line %s"
                  % (gate, lines[0]))

finish()
