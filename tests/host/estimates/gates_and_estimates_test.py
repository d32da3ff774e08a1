"""Gate suggestion and the moulder's estimates, through the command line, on
parts whose answers follow from their geometry."""
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


def velidor(*args):
    result = subprocess.run([PROGRAM, *args, "--quiet"], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise SystemExit("velidor %s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def report(tmp, part, *args):
    out = os.path.join(tmp, "report.json")
    velidor("analyse", part, "--json", out, *args)
    with open(out) as f:
        return json.load(f)


def suggestion(tmp, part, *args):
    out = os.path.join(tmp, "gates.json")
    text = velidor("suggest-gates", part, "--json", out, *args)
    with open(out) as f:
        return json.load(f), text


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


with tempfile.TemporaryDirectory() as tmp:
    def path(name):
        return os.path.join(tmp, name)

    # A 30 x 30 x 2 mm plate: a centre gate halves the flow length of a corner gate.
    fixtures.write_stl(path("plate.stl"), fixtures.box((0, 0, 0), (30, 30, 2)))
    gates, text = suggestion(tmp, path("plate.stl"), "--voxel", "0.25", "--candidates", "24", "--count", "24")
    ranked = gates["gates"]
    check(len(ranked) == 24, "plate: every screened candidate re-run and listed (%d)" % len(ranked))
    scores = [g["score"] for g in ranked]
    check(scores == sorted(scores, reverse=True), "plate: gates best first")
    best = ranked[0]["position"]
    check(distance(best[:2], (15, 15)) < 3.0, "plate: best gate near the centre, got %s" % best)
    corner = min(ranked, key=lambda g: distance(g["position"][:2], (0, 0)))
    check(distance(corner["position"][:2], (0, 0)) < 4.0, "plate: a corner candidate was screened")
    check(corner["score"] < ranked[0]["score"] and corner["maxFillCost"] > ranked[0]["maxFillCost"],
          "plate: a corner gate scores worse and fills later than the centre gate")
    for key in ("position", "score", "maxFillCost", "weldRegions", "reason"):
        check(all(key in g for g in ranked), "plate: every gate has %s" % key)
    check("1. at (" in text and "score" in text, "plate: the text lists the gates with positions and scores")

    # A 48 x 6 x 4 mm bar: the middle of its long side beats either end.
    fixtures.write_stl(path("bar.stl"), fixtures.box((0, 0, 0), (48, 6, 4)))
    gates, _ = suggestion(tmp, path("bar.stl"), "--voxel", "0.4", "--candidates", "24", "--count", "24")
    ranked = gates["gates"]
    check(gates["screeningVoxelSize"] > gates["voxelSize"], "bar: screened on a coarser grid")
    check(abs(ranked[0]["position"][0] - 24) < 6, "bar: best gate near the middle, got %s" % ranked[0]["position"])
    ends = [g for g in ranked if g["position"][0] < 4 or g["position"][0] > 44]
    check(ends and all(g["score"] < ranked[0]["score"] for g in ends), "bar: gates at an end score worse")

    # A 2 mm plate: cooling and clamp force follow from the reported inputs.
    fixtures.write_stl(path("thin.stl"), fixtures.box((0, 0, 0), (20, 10, 2)))
    r = report(tmp, path("thin.stl"), "--voxel", "0.1", "--cavity-pressure", "50")
    cooling = r["estimates"]["cooling"]
    check(abs(cooling["wallMm"] - 2.0) <= 0.2, "plate: cooled wall is the 2 mm plate, got %g" % cooling["wallMm"])
    a, s = cooling["diffusivityMm2PerS"], cooling["wallMm"]
    by_hand = s * s / (math.pi ** 2 * a) * math.log(
        (4 / math.pi) * (cooling["meltC"] - cooling["mouldC"]) / (cooling["ejectC"] - cooling["mouldC"]))
    check(abs(cooling["seconds"] - by_hand) <= 1e-6 * by_hand, "plate: cooling %g s, by hand %g s" % (cooling["seconds"], by_hand))
    check(abs(a - 0.17 / (735 * 2740) * 1e6) < 1e-6, "PP diffusivity is k / (rho cp)")
    clamp = r["estimates"]["clamp"]
    check(abs(clamp["projectedAreaMm2"] - 200.0) < 4.0, "plate: projected area %g mm^2" % clamp["projectedAreaMm2"])
    check(abs(clamp["forceKN"] - clamp["projectedAreaMm2"] * 50 / 1000) < 1e-9, "plate: clamp force is area x pressure")
    shot = r["estimates"]["shot"]
    check(abs(shot["volumeCm3"] - 0.4) < 0.01 and abs(shot["weightG"] - shot["volumeCm3"] * 0.905) < 1e-9,
          "plate: shot volume %g cm^3 and weight at the solid density" % shot["volumeCm3"])

    # A cup gated at the centre of its bottom: the front closes last at the rim.
    cup = (fixtures.box((0, 0, 0), (20, 20, 2)) + fixtures.box((0, 0, 0), (2, 20, 14)) +
           fixtures.box((18, 0, 0), (20, 20, 14)) + fixtures.box((0, 0, 0), (20, 2, 14)) +
           fixtures.box((0, 18, 0), (20, 20, 14)))
    fixtures.write_stl(path("cup.stl"), cup)
    traps = report(tmp, path("cup.stl"), "--voxel", "0.25", "--gate", "10,10,0")["estimates"]["airTraps"]
    check(len(traps) > 0, "cup: air traps found")
    # The front closes last at the rim; the base's outer corners are dead ends it passes on the way.
    check(all(t["position"][2] > 13 for t in traps if t["fillShare"] > 0.9) and traps[0]["position"][2] > 13,
          "cup: the last air traps at the rim, got %s" % [t["position"] for t in traps])
    check(all(t["position"][2] > 13 or t["position"][2] < 2 for t in traps),
          "cup: air traps only at the rim and the base's corners, got %s" % [t["position"] for t in traps])

    # A rib thicker than its wall risks a sink mark at its root; a thin rib does not.
    fixtures.write_stl(path("thick_rib.stl"), fixtures.box((0, 0, 0), (20, 10, 2)) + fixtures.box((8.8, 0, 1.9), (11.2, 10, 7)))
    fixtures.write_stl(path("thin_rib.stl"), fixtures.box((0, 0, 0), (20, 10, 2)) + fixtures.box((9.6, 0, 1.9), (10.4, 10, 7)))
    thick = report(tmp, path("thick_rib.stl"), "--voxel", "0.1")["estimates"]["sinkRisk"]["regions"]
    thin = report(tmp, path("thin_rib.stl"), "--voxel", "0.1")["estimates"]["sinkRisk"]["regions"]
    check(len(thick) >= 1 and 8.5 < thick[0]["position"][0] < 11.5 and thick[0]["position"][2] < 3.5,
          "thick rib: flagged at its root, got %s" % thick)
    check(thin == [], "thin rib: no sink risk, got %s" % thin)

finish()
