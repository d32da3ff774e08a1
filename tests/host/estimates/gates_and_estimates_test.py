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

    def cooling_by_hand(cooling, wall):
        return wall * wall / (math.pi ** 2 * cooling["diffusivityMm2PerS"]) * math.log(
            (4 / math.pi) * (cooling["meltC"] - cooling["mouldC"]) / (cooling["ejectC"] - cooling["mouldC"]))

    # Parts of known walls, each at two voxel sizes that are not multiples of each other: the cooling wall
    # is the thickest wall section (not the ball at a corner or a junction), and the sink marks are where a
    # rib's root is too thick for its wall, never at a corner of walls of one thickness.
    fixtures.write_stl(path("l_bracket.stl"), fixtures.l_bracket())
    fixtures.write_stl(path("uniform_cup.stl"), fixtures.cup())
    fixtures.write_stl(path("rib_0.6w.stl"), fixtures.ribbed_plate(1.2))
    fixtures.write_stl(path("rib_1.2w.stl"), fixtures.ribbed_plate(2.4))
    for part, cooled, at in [("l_bracket.stl", 2.0, lambda p: min(p[0], p[2]) <= 2),
                             ("uniform_cup.stl", 2.0, lambda p: min(p[0], p[1], p[2], 20 - p[0], 20 - p[1]) <= 2),
                             ("rib_0.6w.stl", 2.0, lambda p: p[2] <= 2),
                             ("rib_1.2w.stl", 2.4, lambda p: 8.8 <= p[0] <= 11.2 and p[2] >= 2)]:
        for voxel in ("0.27", "0.16"):
            what = "%s at %s" % (part, voxel)
            r = report(tmp, path(part), "--voxel", voxel)
            cooling, sink = r["estimates"]["cooling"], r["estimates"]["sinkRisk"]
            seconds = cooling_by_hand(cooling, cooled)
            check(abs(cooling["seconds"] - seconds) <= 0.03 * seconds,
                  "%s: cooling %.2f s, %.2f s for its %g mm wall" % (what, cooling["seconds"], seconds, cooled))
            check(cooling["wallFrom"] == "thickest wall section" and at(cooling["wallAt"]),
                  "%s: cooled wall at %s" % (what, cooling["wallAt"]))
            check(cooling["thickestVoxelMm"] >= cooling["wallMm"], "%s: the thickest voxel %s" % (what, cooling))
            regions = sink["regions"]
            if part == "rib_1.2w.stl":
                # The root of a rib 2.4 mm thick on a 2 mm wall: its deepest ball is 2 + 2.4^2 / 8 = 2.72 mm.
                check(len(regions) == 1 and regions[0]["kind"] == "rib root" and regions[0]["wallsMeeting"] == 3,
                      "%s: one rib root, got %s" % (what, regions))
                for risk in regions:
                    check(abs(risk["deepestBallMm"] - 2.72) <= float(voxel), "%s: root ball %s" % (what, risk))
                    check(abs(risk["ballAt"][0] - 10) <= float(voxel) and 1 <= risk["ballAt"][2] <= 2,
                          "%s: ball at the root %s" % (what, risk["ballAt"]))
            else:
                # A rib of 0.6 w reaches the limit exactly (its root's ball is w + (0.6 w)^2 / (4 w)): inside the
                # margin, at every voxel size.
                check(regions == [], "%s: no sink risk, got %s" % (what, regions))
            if part in ("l_bracket.stl", "uniform_cup.stl") and r["thickness"]["highestVoxel"] > sink["limitMm"] + 0.1:
                # The corners read their ball (2.34 mm where two walls meet, 2.54 where three do): past the
                # limit, and skipped as corners.
                check(sink["cornersSkipped"] >= 1, "%s: the corners were past the limit and skipped: %s" % (what, sink))

    # A pad 0.6 mm proud of a 2 mm plate is a thick section, not a corner, though no rib stands there.
    fixtures.write_stl(path("pad.stl"), fixtures.lattice_solid([[0, 8, 12, 20], [0, 6, 10, 16], [0, 2, 2.6]],
                                                               lambda i, j, k: k == 0 or (i == 1 and j == 1)))
    for voxel in ("0.25", "0.16"):
        regions = report(tmp, path("pad.stl"), "--voxel", voxel)["estimates"]["sinkRisk"]["regions"]
        check(len(regions) == 1 and regions[0]["kind"] == "thick section" and
              abs(regions[0]["deepestBallMm"] - 2.6) <= float(voxel) / 2, "pad at %s: %s" % (voxel, regions))

finish()
