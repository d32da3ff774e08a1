"""The host program end to end: exit statuses, error texts and the JSON report."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

FREEZE_OFF_LINE = "Freez off temperature: "


def run(*args):
    """Runs the tool; the library's own freeze-off lines are taken out of its
    standard output (and counted), so the report can be read as the tool wrote it."""
    result = subprocess.run([PROGRAM, "analyse", *args], capture_output=True, text=True, timeout=600)
    lines = result.stdout.splitlines(keepends=True)
    report = "".join(line for line in lines if not line.startswith(FREEZE_OFF_LINE))
    run.freeze_off_lines = len(lines) - len(report.splitlines())
    return result.returncode, report, result.stderr




with tempfile.TemporaryDirectory() as tmp:
    def path(name):
        return os.path.join(tmp, name)

    fixtures.write_stl(path("plate.stl"), fixtures.plate_with_rib())
    closed_box = fixtures.box((0, 0, 0), (10, 6, 4))
    fixtures.write_stl(path("box.stl"), closed_box)
    fixtures.write_stl(path("open_box.stl"), closed_box[:2] + closed_box[3:])  # one bottom triangle missing
    fixtures.write_stl(path("inward_box.stl"), [(a, c, b) for (a, b, c) in closed_box])
    fixtures.write_stl(path("sheet.stl"), closed_box[:2])
    open(path("empty.stl"), "wb").close()
    with open(path("garbage.stl"), "wb") as out:
        out.write(bytes(range(256)) * 3)
    with open(path("a_file"), "w") as out:
        out.write("x")

    # Refusals: one line on stderr naming the file and the reason, status 2, nothing on stdout.
    refusals = [
        ([path("missing.stl")], path("missing.stl") + ": cannot open the file"),
        ([path("empty.stl")], path("empty.stl") + ": the file is empty"),
        ([path("garbage.stl")], path("garbage.stl") + ": not a readable mesh file"),
        ([path("sheet.stl"), "--voxel", "0.5"], path("sheet.stl") + ": not a closed surface: it encloses no volume"),
        ([path("box.stl"), "--voxel", "0.01", "--memory", "4096"], "more than the memory budget of 4096 MB"),
        ([path("box.stl"), "--voxel", "0.001"], "exceeds the library's 32-bit voxel ids"),
        ([path("box.stl"), "--material", "XYZ"], "unknown material 'XYZ'"),
        ([path("box.stl"), "--frobnicate"], "unknown option '--frobnicate'"),
        ([path("box.stl"), "--out", path("a_file/maps")], "cannot create the output folder"),
        ([path("box.stl"), "--json", path("no_such_dir/r.json")], "cannot write there"),
    ]
    for args, text in refusals:
        status, out, err = run(*args, "--quiet")
        lines = [line for line in err.splitlines() if not line.startswith("velidor: warning: ")]
        # A command-line error is followed by a hint to the help; anything else is one line.
        hint = len(lines) == 2 and lines[1] == "see velidor --help"
        check(len(lines) == 1 or hint, "%s: %d error lines" % (args, len(lines)))
        first = lines[0] if lines else ""
        check(status == 2, "%s: status %d, wanted 2" % (args, status))
        check(first.startswith("velidor: ") and text in first, "%s: message %r lacks %r" % (args, first, text))
        check(out == "", "%s: printed a report" % args)
    check(sorted(os.listdir(tmp)) == sorted(["plate.stl", "box.stl", "open_box.stl", "inward_box.stl", "sheet.stl",
                                              "empty.stl", "garbage.stl", "a_file"]),
          "refused runs left files behind: %s" % sorted(os.listdir(tmp)))

    # Open and inward-wound meshes are analysed with a warning.
    for name, warning in [("open_box.stl", "open mesh (3 edges with one triangle"),
                          ("inward_box.stl", "the mesh is wound inward; reversed")]:
        status, out, err = run(path(name), "--voxel", "0.25", "--quiet", "--json", path(name + ".json"))
        check(status == 0, "%s: status %d: %s" % (name, status, err))
        check("velidor: warning: " + path(name) + ": " + warning in err, "%s: no warning %r in %r" % (name, warning, err))
        if status == 0:
            report = json.load(open(path(name + ".json")))
            volume = report["grid"]["voxelVolume"]
            check(abs(volume - 240.0) <= 0.5 * 248.0 * 0.25, "%s: voxel volume %g, box is 240" % (name, volume))
            check(abs(report["part"]["meshVolume"] - 240.0) < 1e-6 or name == "open_box.stl",
                  "%s: mesh volume %g after rewinding" % (name, report["part"]["meshVolume"]))

    # One full run, its JSON parsed and checked.
    status, out, err = run(path("plate.stl"), "--voxel", "0.25", "--json", path("plate.json"), "--gate", "5,5,3")
    check(status == 0, "plate: status %d: %s" % (status, err))
    report = json.load(open(path("plate.json")))
    part, grid, thickness = report["part"], report["grid"], report["thickness"]
    check(part["triangles"] == 24 and part["vertices"] == 16, "plate: %d triangles, %d vertices" %
          (part["triangles"], part["vertices"]))
    check(part["min"] == [0, 0, 0] and part["max"] == [20, 20, 9], "plate: bounds %s %s" % (part["min"], part["max"]))
    check(grid["voxelSize"] == 0.25 and grid["dimensions"] == [84, 84, 40], "plate: grid %s" % grid)
    check(grid["origin"] == [-0.5, -0.5, -0.5], "plate: origin %s" % grid["origin"])
    exact = 20 * 20 * 3 + 1 * 20 * 6
    check(abs(grid["voxelVolume"] - exact) <= 0.5 * 0.25 * 1100, "plate: volume %g vs %g" % (grid["voxelVolume"], exact))
    check(abs(grid["partVoxels"] * 0.25 ** 3 - grid["voxelVolume"]) < 1e-6, "plate: voxel volume inconsistent")
    check(abs(grid["projectedArea"][2] - 400) <= 20, "plate: projected area %s" % grid["projectedArea"])
    check(abs(thickness["nominal"] - 3.0) <= 0.25, "plate: nominal %g" % thickness["nominal"])
    check(abs(thickness["thickest"]["value"] - 3.0) <= 0.5, "plate: thickest %s" % thickness["thickest"])
    for place in ("thinnest", "thickest"):
        at = thickness[place]["at"]
        check(all(part["min"][k] <= at[k] <= part["max"][k] for k in range(3)), "plate: %s at %s" % (place, at))
    names = [c["name"] for c in thickness["classes"]]
    check(names == ["far too thin", "too thin", "too thick", "far too thick", "extremely thin", "extremely thick",
                    "outside nominal band"], "plate: classes %s" % names)
    far_too_thin = thickness["classes"][0]
    check(far_too_thin["count"] > 0 and far_too_thin["extent"]["min"][0] < 10 < far_too_thin["extent"]["max"][0],
          "plate: the rib is not far too thin: %s" % far_too_thin)
    check([a["axis"] for a in report["draft"]["axes"]] == ["x", "y", "z"], "plate: draft axes")
    check([a["axis"] for a in report["undercuts"]["axes"]] == ["x", "y", "z"], "plate: undercut axes")
    fill = report["fill"]
    check(fill["material"] == "PP" and 40 < fill["freezeOffTemperatureC"] < 230, "plate: fill %s" % fill)
    check(len(fill["gates"]) == 1 and abs(fill["gates"][0][2] - 2.875) < 1e-9, "plate: gate %s" % fill["gates"])
    if fill["built"]:
        check(fill["voxelsReached"] == grid["partVoxels"] and fill["segments"] > 0, "plate: fill reached %s" % fill)
        check(run.freeze_off_lines == 0, "plate: the library's freeze-off line reached standard output")
    else:
        print("note: the fill solver returns no result yet; fill figures not checked")
    check(set(report["seconds"]) >= {"reading", "voxelizing", "wall thickness", "inspections", "fill", "weld lines"},
          "plate: steps %s" % report["seconds"])
    check(report["files"] == [path("plate.json")], "plate: files %s" % report["files"])
    # Until the fill solver lands, its empty result is the one warning.
    allowed = [] if fill["built"] else ["the fill solver returned no result"]
    check(report["warnings"] == allowed, "plate: warnings %s" % report["warnings"])
    check(out.startswith("Part: " + path("plate.stl")) and "Time per step:" in out, "plate: summary text")
    check("velidor: voxelizing" in err, "plate: no progress lines on stderr")

    # The built-in part when no file is given.
    status, out, err = run("--quiet", "--voxel", "0.5")
    check(status == 0 and out.startswith("Part: built-in sample housing"), "built-in part: status %d" % status)

finish()
