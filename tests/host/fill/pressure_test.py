"""The injection pressure along the fill and the moulder's own materials, through the command line, on parts
whose pressure follows from their geometry: a plate gated along one edge against the Hele-Shaw closed form, a
long thin rib far from the gate, and material files refused field by field."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

# A Newtonian melt (power-law index 1) whose viscosity does not depend on temperature (A1 = 0), so the
# freeze-off temperature is the mould's and no skin freezes. The Cross law at n = 1 gives D1 / 2.
NEWTONIAN = {"name": "NEWTONIAN", "meltTemperature": 230, "mouldTemperature": 40, "ejectionTemperature": 90,
             "meltDensity": 735, "solidDensity": 905, "conductivity": 0.17, "specificHeat": 2740,
             "crossWLF": {"n": 1, "tauStar": 1e5, "D1": 400, "D2": 263.15, "A1": 0, "A2": 51.6}}
ETA = NEWTONIAN["crossWLF"]["D1"] / 2.0


def run(tmp, stl, *args):
    report = os.path.join(tmp, "report.json")
    if os.path.exists(report):
        os.remove(report)
    result = subprocess.run([PROGRAM, "analyse", os.path.join(tmp, stl), "--quiet", "--json", report, *args],
                            capture_output=True, text=True, timeout=300)
    data = json.load(open(report)) if result.returncode == 0 else None
    return result.returncode, result.stdout, result.stderr, data


def plate_pressure(tmp, length, width, thickness, voxel, seconds):
    """The gate pressure of a plate gated along its edge x = 0: a gate every third voxel along y at mid wall."""
    fixtures.write_stl(os.path.join(tmp, "plate.stl"), fixtures.box((0, 0, 0), (length, width, thickness)))
    gates = []
    for j in range(0, int(round(width / voxel)), 3):
        gates += ["--gate", "%g,%g,%g" % (0.5 * voxel, (j + 0.5) * voxel, thickness / 2)]
    status, _, err, r = run(tmp, "plate.stl", "--voxel", str(voxel), "--material-file",
                            os.path.join(tmp, "newtonian.json"), "--time", str(seconds), *gates)
    check(status == 0, "plate %gx%gx%g at %g mm: status %d: %s" % (length, width, thickness, voxel, status, err))
    return r["pressure"]["gatePressureMPa"] if status == 0 else float("nan")


with tempfile.TemporaryDirectory() as tmp:
    json.dump(NEWTONIAN, open(os.path.join(tmp, "newtonian.json"), "w"))

    # Hele-Shaw: 12 eta Q L / (W h^3), Q the plate's volume over the injection time. The times keep Q the
    # same when the length doubles and the thickness halves, so the pressure doubles and grows eightfold.
    for voxel in (0.1, 0.125):
        base = plate_pressure(tmp, 20, 10, 1.0, voxel, 1.0)
        closed = 12 * ETA * (20 * 10 * 1.0 / 1.0) * 20 / (10 * 1.0 ** 3) * 1e-6
        check(abs(base / closed - 1) < 0.05, "plate at %g mm: %.4f MPa, closed form %.4f" % (voxel, base, closed))
        longer = plate_pressure(tmp, 40, 10, 1.0, voxel, 2.0)
        check(abs(longer / base - 2) < 0.1, "plate at %g mm: twice as long gives %.4f of %.4f MPa" % (voxel, longer, base))
        thinner = plate_pressure(tmp, 20, 10, 0.5, voxel, 0.5)
        check(7.2 < thinner / base < 8.8, "plate at %g mm: half as thick gives %.4f of %.4f MPa" % (voxel, thinner, base))

    # A 1 mm rib 12.5 mm high at the far end of a 3 mm plate: the pressure climbs in the rib, so a low
    # machine pressure leaves the rib, and only the rib, short; a high one fills it. The same share of the
    # part at both voxel sizes.
    fixtures.write_stl(os.path.join(tmp, "rib.stl"),
                       fixtures.box((0, 0, 0), (40, 20, 3)) + fixtures.box((35.5, 0, 2.5), (36.5, 20, 15)))
    shares = []
    for voxel in (0.2, 0.25):
        status, out, err, r = run(tmp, "rib.stl", "--voxel", str(voxel), "--gate", "0,10,1.5", "--max-pressure", "3")
        check(status == 0, "rib at %g mm: status %d: %s" % (voxel, status, err))
        if status != 0:
            continue
        p = r["pressure"]
        short = [g for g in p["regions"] if g["kind"] == "short shot"]
        check(p["shortShot"]["voxels"] > 0 and short, "rib at %g mm, 3 MPa: no short shot in %s" % (voxel, p))
        for g in short:
            check(35.5 - voxel <= g["extent"]["min"][0] and g["extent"]["max"][0] <= 36.5 + voxel and
                  g["extent"]["min"][2] >= 3.0, "rib at %g mm: short shot off the rib %s" % (voxel, g))
        check(p["gatePressureMPa"] > 3 and all(g["maxPressureMPa"] > 3 for g in short),
              "rib at %g mm: pressures %s" % (voxel, p))
        check("short shot, " in out and "Injection pressure: " in out, "rib at %g mm: text report %r" % (voxel, out))
        shares.append(p["shortShot"]["share"])
        clamp = r["estimates"]["clamp"]
        check(0 < clamp["forceFromPressureKN"] <= 3 * clamp["projectedAreaMm2"] / 1000 + 1e-9,
              "rib at %g mm: clamp force from pressures %s" % (voxel, clamp))
        status, out, err, r = run(tmp, "rib.stl", "--voxel", str(voxel), "--gate", "0,10,1.5", "--max-pressure", "50")
        check(status == 0 and r["pressure"]["shortShot"]["voxels"] == 0 and
              not [g for g in r["pressure"]["regions"] if g["kind"] == "short shot"],
              "rib at %g mm, 50 MPa: %s" % (voxel, r and r["pressure"]))
    if len(shares) == 2:
        check(abs(shares[0] / shares[1] - 1) < 0.1, "rib: short-shot shares %s differ between voxel sizes" % shares)

    # suggest-gates counts the risks against each gate: its figures are those of an analysis gated there.
    gates_json = os.path.join(tmp, "gates.json")
    result = subprocess.run([PROGRAM, "suggest-gates", os.path.join(tmp, "rib.stl"), "--quiet", "--voxel", "0.25",
                             "--max-pressure", "3", "--count", "2", "--candidates", "6", "--json", gates_json],
                            capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "suggest-gates: %s" % result.stderr)
    if result.returncode == 0:
        for gate in json.load(open(gates_json))["gates"]:
            status, _, err, r = run(tmp, "rib.stl", "--voxel", "0.25", "--max-pressure", "3",
                                    "--gate", "%.17g,%.17g,%.17g" % tuple(gate["position"]))
            p = r["pressure"] if status == 0 else {}
            check(status == 0 and gate["shortShotVoxels"] == p["shortShot"]["voxels"] and
                  gate["hesitationVoxels"] == p["hesitation"]["voxels"] and
                  abs(gate["gatePressureMPa"] - p["gatePressureMPa"]) < 1e-9 and "short-shot" in gate["reason"],
                  "suggested gate %s against its analysis %s" % (gate, p))

    # Material files: each missing or negative field is refused on one line naming it; a good file is used
    # whichever order --material and --material-file come in.
    fixtures.write_stl(os.path.join(tmp, "box.stl"), fixtures.box((0, 0, 0), (6, 4, 2)))
    bad = os.path.join(tmp, "bad.json")
    cases = []
    for field in ["name", "meltTemperature", "meltDensity", "conductivity", "specificHeat", "solidDensity",
                  "ejectionTemperature", "crossWLF"]:
        cases.append(({k: v for k, v in NEWTONIAN.items() if k != field}, field, "is missing"))
    for field in ["n", "tauStar", "D1", "D2", "A1", "A2"]:
        cases.append((dict(NEWTONIAN, crossWLF={k: v for k, v in NEWTONIAN["crossWLF"].items() if k != field}),
                      "crossWLF." + field, "is missing"))
        cases.append((dict(NEWTONIAN, crossWLF=dict(NEWTONIAN["crossWLF"], **{field: -1})), "crossWLF." + field,
                      "must not be negative"))
    for field in ["meltDensity", "conductivity", "specificHeat", "mouldTemperature"]:
        cases.append((dict(NEWTONIAN, **{field: -5}), field, "must not be negative"))
    cases += [(dict(NEWTONIAN, conductivity="high"), "conductivity", "must be a number"),
              (dict(NEWTONIAN, specificheat=2000), "specificheat", "is not a material file field"),
              (dict(NEWTONIAN, mouldTemperature=260), "meltTemperature", "must be above mouldTemperature")]
    for material, field, reason in cases:
        json.dump(material, open(bad, "w"))
        status, out, err, _ = run(tmp, "box.stl", "--voxel", "0.25", "--material-file", bad)
        lines = err.strip().splitlines()
        check(status == 2 and len(lines) == 1 and ("field '%s' %s" % (field, reason)) in lines[0],
              "material file without a good %s: status %d, %r" % (field, status, err))
    open(bad, "w").write("{\"name\": ")
    status, _, err, _ = run(tmp, "box.stl", "--material-file", bad)
    check(status == 2 and "not a JSON material file" in err, "truncated material file: %d %r" % (status, err))
    good = os.path.join(tmp, "newtonian.json")
    for args in (["--material", "ABS", "--material-file", good], ["--material-file", good, "--material", "ABS"]):
        status, _, err, r = run(tmp, "box.stl", "--voxel", "0.25", *args)
        check(status == 0 and r["fill"]["material"] == "NEWTONIAN", "%s: %s" % (args, err or r["fill"]["material"]))

    # The built-in table: at least 15 grades, unfilled and glass-filled, each with its source, each usable.
    listing = subprocess.run([PROGRAM, "materials"], capture_output=True, text=True, timeout=60)
    names = [l.split(":")[0] for l in listing.stdout.splitlines() if l and not l.startswith(" ")]
    check(listing.returncode == 0 and len(names) >= 15 and listing.stdout.count("  source: ") == len(names),
          "velidor materials: %r" % listing.stdout[:300])
    check(any("GF" in n for n in names) and any("glass" in l for l in listing.stdout.splitlines()),
          "velidor materials lists no glass-filled grade: %s" % names)
    for name in names:
        status, _, err, r = run(tmp, "box.stl", "--voxel", "0.25", "--material", name)
        check(status == 0 and r["pressure"]["computed"] and r["pressure"]["gatePressureMPa"] > 0,
              "material %s: status %d %s" % (name, status, err))
    listing = subprocess.run([PROGRAM, "materials", "--material-file", good], capture_output=True, text=True, timeout=60)
    check(listing.returncode == 0 and listing.stdout.splitlines()[-4].startswith("NEWTONIAN: "),
          "velidor materials --material-file: %r" % listing.stdout[-400:])

finish()
