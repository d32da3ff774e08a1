"""Wall thickness, part volume and the report's thickness and scale figures, on parts of known geometry,
through the command line."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


def run(*args):
    return subprocess.run([PROGRAM, "analyse", *args, "--quiet"], capture_output=True, text=True, timeout=600)


def report(tmp, part, *args):
    """Runs the tool on part; returns the JSON report, the text report and stderr."""
    path = os.path.join(tmp, "report.json")
    result = run(part, "--json", path, *args)
    check(result.returncode == 0, "%s %s: status %d: %s" % (os.path.basename(part), args, result.returncode, result.stderr))
    return (json.load(open(path)) if result.returncode == 0 else None), result.stdout, result.stderr


def share(thickness, name):
    return next(c["percent"] for c in thickness["classes"] if c["name"] == name)


with tempfile.TemporaryDirectory() as tmp:
    def path(name):
        return os.path.join(tmp, name)

    fixtures.write_stl(path("cube20.stl"), fixtures.box((0, 0, 0), (20, 20, 20)))
    fixtures.write_stl(path("cube25.stl"), fixtures.box((0, 0, 0), (25, 25, 25)))
    fixtures.write_stl(path("plate.stl"), fixtures.box((0, 0, 0), (30, 30, 2)))
    fixtures.write_stl(path("ribbed.stl"), fixtures.plate_with_rib())
    fixtures.write_stl(path("cylinder.stl"), fixtures.disk(7, 30, 96))

    # A solid block is one thick wall: its edges and corners are not thin.
    for voxel in ("0.5", "0.37"):
        r, text, _ = report(tmp, path("cube20.stl"), "--voxel", voxel)
        if r:
            t = r["thickness"]
            check(t["method"] == "ray", "cube: method %s" % t["method"])
            check(abs(t["nominal"] - 20) <= 2 * float(voxel), "cube at %s: nominal %g" % (voxel, t["nominal"]))
            check(t["thinnest"]["value"] >= 18, "cube at %s: thinnest wall %s" % (voxel, t["thinnest"]))
            check(share(t, "far too thin") == 0 and share(t, "too thin") < 0.5 and share(t, "outside nominal band") < 2,
                  "cube at %s: classes %s" % (voxel, [(c["name"], c["percent"]) for c in t["classes"]]))
            check(r["warnings"] == [], "cube at %s: warnings %s" % (voxel, r["warnings"]))

    # A plate has its thickness, through and through and at its rim.
    r, text, _ = report(tmp, path("plate.stl"), "--voxel", "0.25")
    if r:
        t = r["thickness"]
        for key in ("nominal",):
            check(abs(t[key] - 2) <= 0.25, "plate: %s %g" % (key, t[key]))
        check(abs(t["thinnest"]["value"] - 2) <= 0.25 and abs(t["thickest"]["value"] - 2) <= 0.25,
              "plate: thinnest %s, thickest %s" % (t["thinnest"], t["thickest"]))
        check(share(t, "outside nominal band") < 1, "plate: %g %% outside the band" % share(t, "outside nominal band"))

    # A rib has its width, the plate under it its own thickness; the classes' limits are stated.
    r, text, _ = report(tmp, path("ribbed.stl"), "--voxel", "0.25")
    if r:
        t = r["thickness"]
        check(abs(t["nominal"] - 3) <= 0.25, "ribbed plate: nominal %g" % t["nominal"])
        check(abs(t["thickest"]["value"] - 3) <= 0.5, "ribbed plate: thickest %s" % t["thickest"])
        thin = t["classes"][0]
        check(thin["name"] == "far too thin" and thin["count"] > 0 and
              9.25 <= thin["extent"]["min"][0] and thin["extent"]["max"][0] <= 10.75 and thin["extent"]["min"][2] >= 2.5,
              "ribbed plate: the far too thin voxels are not the rib's: %s" % thin)
        check(abs(t["thinnest"]["value"] - 1) <= 0.25 and 9.25 <= t["thinnest"]["at"][0] <= 10.75,
              "ribbed plate: thinnest %s" % t["thinnest"])
        n = t["nominal"]
        limits = t["limits"]
        check([round(limits[k] / n, 6) for k in ("farTooThin", "tooThin", "tooThick", "farTooThick", "extremelyThin",
                                                  "extremelyThick")] == [0.5, 0.8, 1.3, 2.0, 0.3, 3.0]
              and abs(limits["tolerance"] - 0.2) < 1e-6, "ribbed plate: limits %s for nominal %g" % (limits, n))
        ranges = [c["range"] for c in t["classes"]]
        check(ranges[0] == {"below": limits["farTooThin"]} and
              ranges[1] == {"from": limits["farTooThin"], "below": limits["tooThin"]} and
              ranges[2] == {"above": limits["tooThick"], "upTo": limits["farTooThick"]} and
              ranges[3] == {"above": limits["farTooThick"]} and set(ranges[6]) == {"below", "above"},
              "ribbed plate: class ranges %s" % ranges)
        check("far too thin           below 1.5 mm" in text and "too thin               1.5 to 2.4 mm" in text,
              "ribbed plate: limits missing from the text: %s" % text[:1500])

    # A solid cylinder's wall is its diameter.
    r, text, _ = report(tmp, path("cylinder.stl"), "--voxel", "0.4")
    if r:
        t = r["thickness"]
        check(abs(t["nominal"] - 14) <= 1, "cylinder: nominal %g" % t["nominal"])
        check(t["thinnest"]["value"] >= 12, "cylinder: thinnest %s" % t["thinnest"])

    # The other method on request.
    r, text, _ = report(tmp, path("plate.stl"), "--voxel", "0.25", "--thickness", "sphere")
    if r:
        check(r["thickness"]["method"] == "sphere" and abs(r["thickness"]["nominal"] - 2) <= 0.25,
              "plate by spheres: %s %g" % (r["thickness"]["method"], r["thickness"]["nominal"]))
        check("Wall thickness (sphere method)" in text, "plate by spheres: text")

    # Volume: a centre on a face counts on one side only, and the part volume counts voxels cut by the surface
    # by their share. A 25 mm cube at 2 mm voxels has faces on voxel centres.
    for voxel, cube, side in (("2", "cube25.stl", 25), ("1.7", "cube25.stl", 25), ("2", "cube20.stl", 20)):
        r, _, _ = report(tmp, path(cube), "--voxel", voxel)
        if r:
            exact = side ** 3
            check(abs(r["grid"]["partVolume"] - exact) <= 0.01 * exact,
                  "%s at %s: part volume %g, exactly %g" % (cube, voxel, r["grid"]["partVolume"], exact))
            check(r["grid"]["voxelVolume"] <= exact * (1 + 0.5 * 6 * float(voxel) / side),
                  "%s at %s: voxel volume %g, exactly %g" % (cube, voxel, r["grid"]["voxelVolume"], exact))
            check(abs(r["grid"]["voxelVolume"] - r["grid"]["partVoxels"] * float(voxel) ** 3) < 1e-6,
                  "%s at %s: voxel volume inconsistent" % (cube, voxel))

    # Units: the file's numbers scaled to mm.
    for args, scale, unit in ((["--unit", "cm"], 10, "cm"), (["--unit", "m"], 1000, "m"), (["--inch"], 25.4, "inch"),
                              (["--unit", "inch"], 25.4, "inch"), ([], 1, "mm")):
        fixtures.write_stl(path("small.stl"), fixtures.box((0, 0, 0), (30 / scale, 30 / scale, 2 / scale)))
        r, _, _ = report(tmp, path("small.stl"), "--voxel", "0.5", *args)
        if r:
            check(r["part"]["unit"] == unit and all(abs(a - b) < 1e-4 for a, b in zip(r["part"]["max"], [30, 30, 2])),
                  "%s: unit %s, size %s" % (args, r["part"]["unit"], r["part"]["max"]))
    # Draft threshold.
    r, text, _ = report(tmp, path("cube20.stl"), "--voxel", "1", "--draft", "3.5")
    if r:
        check(r["draft"]["thresholdDegrees"] == 3.5 and "Draft below 3.5 degrees" in text, "draft: %s" % r["draft"])
    for args, message in ((["--unit", "furlong"], "--unit needs mm, cm, m or inch, got 'furlong'"),
                          (["--draft", "90"], "--draft must be from 0 to below 90 degrees, got '90'"),
                          (["--draft", "-1"], "--draft must be from 0 to below 90 degrees, got '-1'"),
                          (["--thickness", "cube"], "--thickness needs ray or sphere, got 'cube'")):
        result = run(path("cube20.stl"), *args)
        check(result.returncode == 2 and result.stderr.startswith("velidor: ") and message in result.stderr.splitlines()[0],
              "%s: status %d, %r" % (args, result.returncode, result.stderr))

    # Warnings: a part too small or too large to be moulded, a nominal wall of few voxels.
    fixtures.write_stl(path("speck.stl"), fixtures.box((0, 0, 0), (0.5, 0.5, 0.5)))
    fixtures.write_stl(path("hull.stl"), fixtures.box((0, 0, 0), (3000, 400, 400)))
    for part, args, warning in (("speck.stl", ["--voxel", "0.02"], "the part measures 0.5 mm across, implausible"),
                                ("hull.stl", ["--voxel", "20"], "the part measures 3000 mm across, implausible"),
                                ("plate.stl", ["--voxel", "0.5"], "the nominal wall (2 mm) spans 4.0 voxels of 0.5 mm, "
                                                                  "fewer than five")):
        r, text, err = report(tmp, path(part), *args)
        if r:
            check(any(w.startswith(warning) for w in r["warnings"]), "%s: warnings %s lack %r" % (part, r["warnings"], warning))
            check("velidor: warning: " + warning in err, "%s: warning not on stderr: %s" % (part, err))

    # The solver's freeze-off line is in the report, not before it on standard output.
    r, text, _ = report(tmp, path("plate.stl"), "--voxel", "0.5", "--material", "ABS")
    if r:
        check(text.startswith("Part: ") and "Freez off" not in text, "freeze-off line printed: %r" % text[:200])
        solver = r["fill"]["solverFreezeOffTemperatureC"]
        check(solver is not None and abs(solver - r["fill"]["freezeOffTemperatureC"]) < 0.5,
              "freeze-off: solver %s, host %s" % (solver, r["fill"]["freezeOffTemperatureC"]))
        check("the solver's freeze-off temperature %.1f C" % solver in text, "freeze-off not in the text")

    # Ribs of the usual design (0.4 to 0.7 of the wall they stand on) are reported as ribs beside the thin
    # classes, which keep counting their voxels; thicker ribs and a thin panel framed by thicker walls are not
    # ribs. Each at two voxel sizes.
    fixtures.write_stl(path("thin_panel.stl"), fixtures.lattice_solid(
        [[0, 5, 15, 20], [0, 5, 15, 20], [0, 0.8, 2]], lambda i, j, k: k == 0 or not (i == 1 and j == 1)))
    for stl, rib in [("rib_0.4w.stl", 0.8), ("rib_0.6w.stl", 1.2), ("rib_0.8w.stl", 1.6), ("rib_1.2w.stl", 2.4),
                     ("thin_panel.stl", None)]:
        if rib is not None:
            fixtures.write_stl(path(stl), fixtures.ribbed_plate(rib))
        for voxel in ("0.27", "0.16"):
            r, text, _ = report(tmp, path(stl), "--voxel", voxel)
            if r is None:
                continue
            ribs = r["thickness"]["ribs"]
            what = "%s at %s" % (stl, voxel)
            check(r["thickness"]["ribShare"] == {"from": 0.4, "upTo": 0.7}, "%s: rib share %s" % (what, r["thickness"]["ribShare"]))
            if rib is not None and rib / 2.0 <= 0.7:
                check(len(ribs) == 1, "%s: one rib, got %s" % (what, ribs))
                for found in ribs:
                    check(abs(found["thicknessMm"] - rib) <= 0.02 and abs(found["wallMm"] - 2.0) <= 0.02 and
                          abs(found["share"] - rib / 2.0) <= 0.01, "%s: rib %s" % (what, found))
                    lo, hi = found["extent"]["min"], found["extent"]["max"]
                    check(abs((lo[0] + hi[0]) / 2 - 10) <= float(voxel) and hi[2] >= 9.5,
                          "%s: the rib's place %s" % (what, found["extent"]))
                    check("rib %.3f mm on a 2.000 mm wall" % found["thicknessMm"] in text, "%s: rib not in the text" % what)
                thin = sum(c["count"] for c in r["thickness"]["classes"] if c["name"] in ("too thin", "far too thin"))
                check(thin >= sum(f["voxels"] for f in ribs) * 0.9, "%s: thin classes keep the rib's voxels" % what)
            else:
                check(ribs == [], "%s: no rib, got %s" % (what, ribs))

finish()
