"""STEP and IGES parts through the command line, as a designer hands them over:
bodies, units, the exact volume against the voxels', draft against the same
box as STL, and hostile files refused with exit status 2 and one line, within
bounded time and memory, leaving nothing behind.

Arguments: the velidor program, the folder velidor_make_cad_parts wrote, and
--sanitized for a sanitizer build."""
import json
import math
import os
import random
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

PARTS = sys.argv[2]
SANITIZED = "--sanitized" in sys.argv[3:]
SECONDS = 60 if SANITIZED else 20
MEMORY = 3 << 30
VOXELS = (0.5, 0.35)  # not multiples of each other


def bounded():
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


def run(*args):
    try:
        result = subprocess.run([PROGRAM, "analyse", *args], capture_output=True, text=True, timeout=SECONDS,
                                preexec_fn=bounded, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, "", "timed out"
    return result.returncode, result.stdout, result.stderr


def part(name):
    return os.path.join(PARTS, name)


def report(tmp, name, *args):
    """Runs the part with a JSON report; returns (report or None, stdout, stderr)."""
    out = os.path.join(tmp, "report.json")
    if os.path.exists(out):
        os.remove(out)
    status, stdout, stderr = run(name, "--quiet", "--json", out, *args)
    check(status == 0, "%s %s: status %s: %s" % (os.path.basename(name), args, status, stderr.strip()))
    if status != 0:
        return None, stdout, stderr
    with open(out) as f:
        return json.load(f), stdout, stderr


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


BOX_AREA = 2 * (20 * 30 + 20 * 10 + 30 * 10)
CYLINDER_AREA = 2 * math.pi * (10 + 4) * 15 + 2 * math.pi * (10 ** 2 - 4 ** 2)


def check_solid_part(tmp):
    """One solid each: the exact volume from the B-rep, the voxels' within the quantisation of the grid."""
    cases = [
        ("box.step", "STEP", 6000.0, BOX_AREA),
        ("box.iges", "IGES", 6000.0, BOX_AREA),
        ("cylinder_with_hole.step", "STEP", math.pi * (10 ** 2 - 4 ** 2) * 15, CYLINDER_AREA),
    ]
    for name, kind, exact, area in cases:
        for voxel in VOXELS:
            r, stdout, _ = report(tmp, part(name), "--voxel", str(voxel))
            if r is None:
                continue
            cad = r["part"]["cad"]
            what = "%s at %g mm" % (name, voxel)
            check(cad["format"] == kind and r["part"]["unit"] == "mm" and cad["unitFromFile"], "%s: %s" % (what, cad))
            check(len(cad["solids"]) == 1 and len(r["fill"]["bodies"]) == 1 and r["fill"]["bodies"][0]["solid"] == 1,
                  "%s: solids %s, bodies %s" % (what, cad["solids"], r["fill"]["bodies"]))
            check(near(cad["solids"][0]["exactVolume"], exact, 1e-6 * exact), "%s: exact volume %s, wanted %s" %
                  (what, cad["solids"][0]["exactVolume"], exact))
            check(cad["linearDeflection"] == voxel / 4 and cad["angularDeflectionDegrees"] == 20,
                  "%s: deflections %s, %s" % (what, cad["linearDeflection"], cad["angularDeflectionDegrees"]))
            check(cad["triangles"] == r["part"]["triangles"] and r["part"]["closed"], "%s: %s" % (what, r["part"]))
            # The facets lie within the deflection of the surface, the voxel shares within a fraction of a voxel.
            check(near(r["part"]["meshVolume"], exact, area * cad["linearDeflection"]),
                  "%s: mesh volume %s, exact %s" % (what, r["part"]["meshVolume"], exact))
            check(near(r["grid"]["partVolume"], exact, area * voxel / 4),
                  "%s: voxel volume %s, exact %s" % (what, r["grid"]["partVolume"], exact))
            check(stdout.startswith("Part: "), "%s: standard output begins %r" % (what, stdout[:80]))

    # A finer tolerance than the quarter voxel makes finer facets on curved faces only.
    coarse, _, _ = report(tmp, part("cylinder_with_hole.step"), "--voxel", "0.5")
    fine, _, _ = report(tmp, part("cylinder_with_hole.step"), "--voxel", "0.5", "--tolerance", "0.005")
    if coarse and fine:
        check(fine["part"]["cad"]["linearDeflection"] == 0.005, "--tolerance: %s" % fine["part"]["cad"])
        check(fine["part"]["triangles"] > coarse["part"]["triangles"], "--tolerance 0.005: %d triangles, default %d" %
              (fine["part"]["triangles"], coarse["part"]["triangles"]))
        exact = math.pi * (10 ** 2 - 4 ** 2) * 15
        check(abs(fine["part"]["meshVolume"] - exact) < abs(coarse["part"]["meshVolume"] - exact),
              "--tolerance 0.005: mesh volume %s no nearer %s" % (fine["part"]["meshVolume"], exact))


def check_bodies(tmp):
    """Each solid is a body; --body picks one by its number or the largest."""
    for voxel in VOXELS:
        r, _, _ = report(tmp, part("two_solids.step"), "--voxel", str(voxel), "--gate", "5,5,0")
        if r is None:
            continue
        cad = r["part"]["cad"]
        exact = [s["exactVolume"] for s in cad["solids"]]
        check(len(exact) == 2 and near(exact[0], 1000, 1e-6) and near(exact[1], 1200, 1e-6), "solids %s" % exact)
        check(sorted(b["solid"] for b in r["fill"]["bodies"]) == [1, 2], "bodies %s" % r["fill"]["bodies"])
        check(near(cad["exactVolume"], 2200, 1e-6), "two solids: exact volume %s" % cad["exactVolume"])
        for s in cad["solids"]:
            size = [s["max"][a] - s["min"][a] for a in range(3)]
            area = 2 * (size[0] * size[1] + size[1] * size[2] + size[0] * size[2])
            # Whole voxels here: a layer of half a voxel on each face at most.
            check(near(s["voxelVolume"], s["exactVolume"], area * voxel / 2), "solid %d at %g: voxels %s, exact %s" %
                  (s["index"], voxel, s["voxelVolume"], s["exactVolume"]))
    for body, solid, volume in (("1", 1, 1000), ("2", 2, 1200), ("largest", 2, 1200)):
        r, _, _ = report(tmp, part("two_solids.step"), "--voxel", "0.5", "--body", body)
        if r is None:
            continue
        cad = r["part"]["cad"]
        check(cad["body"] == solid and [s["analysed"] for s in cad["solids"]] == [solid == 1, solid == 2],
              "--body %s: %s" % (body, cad))
        check(len(r["fill"]["bodies"]) == 1 and near(r["part"]["meshVolume"], volume, 1e-6),
              "--body %s: bodies %s, mesh volume %s" % (body, r["fill"]["bodies"], r["part"]["meshVolume"]))


def check_left_out(tmp):
    """A sheet beside the solid closes no volume: reported, warned of and left out of the analysis."""
    r, _, stderr = report(tmp, part("box_and_sheet.step"), "--voxel", "0.5")
    if r is not None:
        cad = r["part"]["cad"]
        check((cad["openShellsLeftOut"], cad["looseFacesLeftOut"], len(cad["solids"])) == (1, 0, 1), "sheet: %s" % cad)
        check(near(r["part"]["meshVolume"], 6000, 1e-6) and r["part"]["max"] == [20, 30, 10], "sheet: %s" % r["part"])
        wanted = "velidor: warning: %s: 1 shell(s) and 0 face(s) close no volume; left out" % part("box_and_sheet.step")
        check(wanted in stderr.splitlines(), "sheet: %r" % stderr)


def check_units(tmp):
    """The file's unit comes first; --unit only speaks for files that name none."""
    r, _, stderr = report(tmp, part("box_inch.step"), "--voxel", "0.5")
    if r is not None:
        check(r["part"]["unit"] == "inch" and r["part"]["cad"]["fileUnit"].upper() == "INCH", "inch: %s" % r["part"])
        check(r["part"]["max"] == [25.4, 50.8, 12.7], "inch box: max %s mm" % r["part"]["max"])
        check(near(r["part"]["cad"]["exactVolume"], 25.4 ** 3, 1e-6), "inch box: %s" % r["part"]["cad"]["exactVolume"])
    r, _, stderr = report(tmp, part("box_inch.step"), "--voxel", "0.5", "--unit", "mm")
    if r is not None:
        check(r["part"]["max"] == [25.4, 50.8, 12.7], "--unit mm on an inch file: max %s" % r["part"]["max"])
        wanted = ("velidor: warning: %s: the file is in inch (INCH); --unit mm applies only to files that name no unit"
                  % part("box_inch.step"))
        check(wanted in stderr.splitlines(), "--unit mm on an inch file: %r" % stderr)


def check_draft(tmp):
    """The drafted box reads with the draft shares of the same box as STL."""
    with open(part("drafted_box_corners.txt")) as f:
        c = [tuple(float(v) for v in line.split()) for line in f if line.strip()]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    stl = os.path.join(tmp, "drafted_box.stl")
    fixtures.write_stl(stl, [tuple(c[k] for k in t) for q in quads for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3]))])
    def area(q):
        u = [c[q[2]][a] - c[q[0]][a] for a in range(3)]
        v = [c[q[3]][a] - c[q[1]][a] for a in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        return math.sqrt(sum(x * x for x in n)) / 2

    sides = 100 * sum(area(q) for q in quads[2:]) / sum(area(q) for q in quads)
    for voxel in VOXELS:
        for draft in ("1", "6"):
            a, _, _ = report(tmp, part("drafted_box.step"), "--voxel", str(voxel), "--draft", draft)
            b, _, _ = report(tmp, stl, "--voxel", str(voxel), "--draft", draft)
            if a is None or b is None:
                continue
            shares = [[x["areaPercent"] for x in r["draft"]["axes"]] for r in (a, b)]
            check(all(near(p, q, 1e-4) for p, q in zip(*shares)), "draft %s at %g: STEP %s, STL %s" %
                  (draft, voxel, shares[0], shares[1]))
            check(near(a["grid"]["partVolume"], b["grid"]["partVolume"], 1e-3),
                  "drafted box at %g: volumes %s and %s" % (voxel, a["grid"]["partVolume"], b["grid"]["partVolume"]))
        # The side walls (5 degrees) are below a 6 degree limit along z and above a 1 degree one.
        low, _, _ = report(tmp, part("drafted_box.step"), "--voxel", str(voxel), "--draft", "1")
        high, _, _ = report(tmp, part("drafted_box.step"), "--voxel", str(voxel), "--draft", "6")
        if low is not None and high is not None:
            check(low["draft"]["axes"][2]["areaPercent"] == 0 and near(high["draft"]["axes"][2]["areaPercent"], sides, 1e-3),
                  "drafted box along z: %s below 1 degree, %s below 6 (the side walls: %s)" %
                  (low["draft"]["axes"][2]["areaPercent"], high["draft"]["axes"][2]["areaPercent"], sides))


def hostile_files(tmp, text):
    """(file name, contents, the refusal after 'velidor: PATH: ') for each hostile file."""
    box_step = text("box.step")
    box_iges = text("box.iges")
    cut = box_step[:box_step.rindex(";\n", 0, len(box_step) // 2) + 2]  # after a whole entity
    end = box_step.index("ENDSEC;", box_step.index("DATA;"))
    huge = box_step[:end] + "#50000000 = CARTESIAN_POINT('',(0.,0.,0.));\n" + box_step[end:]
    external = (box_step[:end] + "#9000 = DOCUMENT_FILE('bolt.stp','',$,#9001,'','');\n"
                "#9001 = DOCUMENT_TYPE('');\n#9002 = EXTERNAL_SOURCE(IDENTIFIER('bolt.stp'));\n" + box_step[end:])
    nested = box_step[:end] + "#9000 = CARTESIAN_POINT(''," + "(" * 100 + ")" * 100 + ");\n" + box_step[end:]
    t_line = box_iges.rstrip("\n").split("\n")[-1]
    declared = t_line[16:24]
    garbage = bytes(random.Random(35).randrange(256) for _ in range(4096))
    return [
        ("truncated.step", cut, "not a readable STEP file: it ends before END-ISO-10303-21; (cut short?)"),
        ("missing_reference.step", box_step.replace("#16 = CLOSED_SHELL('',(#17,", "#16 = CLOSED_SHELL('',(#9999,"),
         "not a readable STEP file: entity #16 refers to #9999, which the file does not define"),
        ("cyclic_reference.step", box_step.replace("#16 = CLOSED_SHELL('',(#17,", "#16 = CLOSED_SHELL('',(#15,#17,"),
         "not a readable STEP file: entity #16 refers to #15, which refers back to it: a cycle of references"),
        ("millions_of_entities.step", huge, "not a readable STEP file: entity #50000000 is numbered beyond what a file "
         "of %d bytes can hold: it promises entities it does not have" % len(huge.encode())),
        ("garbage.step", garbage, "not a readable STEP file: it does not begin with ISO-10303-21;"),
        ("external_file.step", external, "entity #9000 names an external file ('bolt.stp'), which is not opened; "
         "send the part as one self-contained file"),
        ("deeply_nested.step", nested, "not a readable STEP file: entity #9000 nests lists deeper than 64 levels"),
        ("bad_section_counts.iges", box_iges.replace(t_line, t_line[:16] + "D5000000" + t_line[24:]),
         "not a readable IGES file: its terminate section counts 5000000 directory lines, the file has %d"
         % int(declared[1:])),
        ("truncated.iges", box_iges[:box_iges.index("P0000010\n") + 9],
         "not a readable IGES file: it ends without its terminate section (cut short?)"),
        ("garbage.igs", garbage, "not a readable IGES file: its first line has no S in column 73"),
    ]


def check_hostile(tmp):
    def text(name):
        with open(part(name)) as f:
            return f.read()

    folder = os.path.join(tmp, "hostile")
    os.mkdir(folder)
    cases = hostile_files(tmp, text)
    for name, contents, _ in cases:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(contents if isinstance(contents, bytes) else contents.encode())
    # A reader that opened the external file would block on this pipe until the time limit.
    os.mkfifo(os.path.join(folder, "bolt.stp"))
    before = sorted(os.listdir(folder))
    out = os.path.join(tmp, "out")
    for name, _, refusal in cases:
        path = os.path.join(folder, name)
        status, stdout, stderr = run(path, "--quiet", "--out", out, "--json", os.path.join(tmp, "hostile.json"))
        wanted = "velidor: %s: %s" % (path, refusal)
        check(status == 2, "%s: status %s, wanted 2 (%s)" % (name, status, stderr.strip()))
        check(stderr == wanted + "\n", "%s: stderr %r\n  wanted %r" % (name, stderr, wanted))
        check(stdout == "", "%s: printed %r" % (name, stdout[:200]))
        check(not os.path.exists(out) and not os.path.exists(os.path.join(tmp, "hostile.json")),
              "%s: left output behind" % name)
    check(sorted(os.listdir(folder)) == before, "hostile runs changed the folder: %s" % sorted(os.listdir(folder)))

    for args, refusal in (
            ([part("two_solids.step"), "--body", "3"], "%s: --body 3: the file has 2 solids" % part("two_solids.step")),
            ([os.path.join(tmp, "drafted_box.stl"), "--body", "1"],
             "%s: --body picks a solid of a STEP or IGES file; a mesh file has none" % os.path.join(tmp, "drafted_box.stl"))):
        status, stdout, stderr = run(*args, "--quiet")
        check(status == 2 and stderr == "velidor: " + refusal + "\n", "%s: status %s, %r" % (args, status, stderr))
    status, _, stderr = run(part("box.step"), "--body", "0", "--quiet")
    check(status == 2 and "--body must be from 1 to 1000000, got '0'" in stderr, "--body 0: %s %r" % (status, stderr))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        check_solid_part(tmp)
        check_bodies(tmp)
        check_left_out(tmp)
        check_units(tmp)
        check_draft(tmp)
        check_hostile(tmp)
    finish()


if __name__ == "__main__":
    main()
