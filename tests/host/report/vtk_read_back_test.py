"""The VTK files and PNG maps the host writes, read back with VTK's own readers."""
import json
import os
import struct
import subprocess
import sys
import tempfile

import vtk

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402


with tempfile.TemporaryDirectory() as tmp:
    stl = os.path.join(tmp, "plate.stl")
    out_dir = os.path.join(tmp, "results")
    fixtures.write_stl(stl, fixtures.plate_with_rib())
    result = subprocess.run([PROGRAM, "analyse", stl, "--voxel", "0.5", "--quiet", "--all-axes", "--out", out_dir,
                             "--json", os.path.join(tmp, "r.json")], capture_output=True, text=True, timeout=600)
    check(result.returncode == 0, "status %d: %s" % (result.returncode, result.stderr))
    report = json.load(open(os.path.join(tmp, "r.json")))
    grid = report["grid"]
    nx, ny, nz = grid["dimensions"]

    maps = ["%s_%s.png" % (m, a) for a in "xyz" for m in ("thickness", "fill", "undercuts", "knife_edges", "draft",
                                                                 "pressure")]
    expected = sorted([os.path.join(out_dir, m) for m in maps] +
                      [os.path.join(out_dir, f) for f in ("part.vti", "part.vtp", "parting_line.vtp", "report.html")] + [os.path.join(tmp, "r.json")])
    check(sorted(report["files"]) == expected, "files listed: %s" % report["files"])
    check(sorted(os.listdir(out_dir)) == sorted(maps + ["part.vti", "part.vtp", "parting_line.vtp", "report.html"]), "folder: %s" % os.listdir(out_dir))
    for m in maps:
        png = vtk.vtkPNGReader()
        png.SetFileName(os.path.join(out_dir, m))
        png.Update()
        w, h, _ = png.GetOutput().GetDimensions()
        # The longer side of the map itself is at least 256 pixels; title and legend come on top.
        check(w >= 256 and (h >= 256 + 84 if m.endswith("_z.png") else h >= 84 + 9 * 256 // 20), "%s: %d x %d" % (m, w, h))

    reader = vtk.vtkXMLImageDataReader()
    reader.SetFileName(os.path.join(out_dir, "part.vti"))
    reader.Update()
    image = reader.GetOutput()
    check(image.GetDimensions() == (nx + 1, ny + 1, nz + 1), "vti dimensions %s" % (image.GetDimensions(),))
    check(list(image.GetOrigin()) == grid["origin"], "vti origin %s" % (image.GetOrigin(),))
    check(image.GetSpacing() == (0.5, 0.5, 0.5), "vti spacing %s" % (image.GetSpacing(),))
    cells = image.GetCellData()
    names = [cells.GetArrayName(i) for i in range(cells.GetNumberOfArrays())]
    check(names == ["voxel", "thickness", "thicknessClass", "fillOrderRank", "fillCost", "flowResistance", "fillTime",
                    "weldScore",
                    "undercutX", "undercutY", "undercutZ", "knifeEdgeWidth", "pressure", "fillRisk"],
          "vti arrays %s" % names)
    count = nx * ny * nz
    # Compressed: the fourteen arrays hold 38 bytes a voxel uncompressed.
    vti = os.path.join(out_dir, "part.vti")
    with open(vti, "rb") as f:
        head = f.read(400).decode("latin-1")
    check('compressor="vtkZLibDataCompressor"' in head, "vti header: %r" % head[:200])
    check(os.path.getsize(vti) < 38 * count / 4, "vti: %d bytes for %d voxels" % (os.path.getsize(vti), count))
    for name in names:
        check(cells.GetArray(name).GetNumberOfTuples() == count, "%s: %d values" % (name, cells.GetArray(name).GetNumberOfTuples()))
    voxel, thick, cls = cells.GetArray("voxel"), cells.GetArray("thickness"), cells.GetArray("thicknessClass")
    part_ids = [i for i in range(count) if voxel.GetValue(i) != 0]
    check(len(part_ids) == grid["partVoxels"], "vti: %d part voxels, report says %d" % (len(part_ids), grid["partVoxels"]))
    check(set(voxel.GetValue(i) for i in part_ids) == {240, 255}, "vti: voxel bytes")
    values = [thick.GetValue(i) for i in part_ids]
    # The report prints floats with nine digits, which name one float exactly.
    def as_float(x):
        return struct.unpack("<f", struct.pack("<f", x))[0]
    def cell(x, y, z):
        o = grid["origin"]
        return int((x - o[0]) / 0.5) + nx * (int((y - o[1]) / 0.5) + ny * int((z - o[2]) / 0.5))
    t = report["thickness"]
    check(max(values) == as_float(t["highestVoxel"]) and min(values) == as_float(t["lowestVoxel"]),
          "vti: thickness from %r to %r, report %s to %s" % (min(values), max(values), t["lowestVoxel"], t["highestVoxel"]))
    for place in ("thinnest", "thickest"):
        at = t[place]["at"]
        check(thick.GetValue(cell(*at)) == as_float(t[place]["value"]), "vti: %s %s" % (place, t[place]))
    share = 100.0 * sum(1 for v in values if v < as_float(t["thinnest"]["value"])) / len(values)
    check(share <= t["thinnest"]["percentile"], "vti: %g %% of the part is thinner than the thinnest wall" % share)
    # The plate's middle at (5, 5, 1.5) mm, and the rib at (10, 10, 6) mm.
    check(abs(thick.GetValue(cell(5, 5, 1.5)) - 3.0) <= 0.5, "vti: plate thickness %g" % thick.GetValue(cell(5, 5, 1.5)))
    check(cls.GetValue(cell(5, 5, 1.5)) == 0, "vti: plate class %d" % cls.GetValue(cell(5, 5, 1.5)))
    check(cls.GetValue(cell(10.1, 10, 6.1)) in (-3, -2), "vti: rib class %d" % cls.GetValue(cell(10.1, 10, 6.1)))
    rank = cells.GetArray("fillOrderRank")
    ranks = sorted(rank.GetValue(i) for i in part_ids if rank.GetValue(i) >= 0)
    check(ranks == list(range(report["fill"]["voxelsReached"])), "vti: fill ranks do not number the reached voxels")
    check(all(rank.GetValue(i) == -1 for i in range(count) if voxel.GetValue(i) == 0), "vti: rank outside the part")
    # The front's arrival in seconds: the injection time times the share of the part filled, rank for rank.
    time = cells.GetArray("fillTime")
    parts = report["grid"]["partVoxels"]
    check(all(abs(time.GetValue(i) - report["fill"]["injectionTime"] * (rank.GetValue(i) + 1) / parts) < 1e-5
              for i in part_ids if rank.GetValue(i) >= 0), "vti: fill time is not the rank's share of the injection time")

    # The pressure needed per reached voxel, its highest the gate's; -1 and no risk code outside the part.
    pressure, risk = cells.GetArray("pressure"), cells.GetArray("fillRisk")
    needed = [pressure.GetValue(i) for i in part_ids if rank.GetValue(i) >= 0]
    check(needed and min(needed) > 0 and max(needed) == as_float(report["pressure"]["gatePressureMPa"]),
          "vti: pressure up to %r, report %s" % (max(needed or [0]), report["pressure"]["gatePressureMPa"]))
    check(all(pressure.GetValue(i) == -1 and risk.GetValue(i) == -1 for i in range(count) if voxel.GetValue(i) == 0),
          "vti: pressure outside the part")
    check(set(risk.GetValue(i) for i in part_ids) <= {0, 1, 2}, "vti: risk codes")

    poly_reader = vtk.vtkXMLPolyDataReader()
    poly_reader.SetFileName(os.path.join(out_dir, "part.vtp"))
    poly_reader.Update()
    poly = poly_reader.GetOutput()
    check(poly.GetNumberOfPoints() == report["part"]["vertices"], "vtp points %d" % poly.GetNumberOfPoints())
    check(poly.GetNumberOfPolys() == report["part"]["triangles"], "vtp triangles %d" % poly.GetNumberOfPolys())
    bounds = poly.GetBounds()
    check(bounds == (0.0, 20.0, 0.0, 20.0, 0.0, 9.0), "vtp bounds %s" % (bounds,))
    ids = vtk.vtkIdList()
    poly.GetCellPoints(0, ids)
    check(ids.GetNumberOfIds() == 3, "vtp: first cell is not a triangle")
    for axis, name in enumerate(["draftX", "draftY", "draftZ"]):
        array = poly.GetCellData().GetArray(name)
        check(array is not None and array.GetNumberOfTuples() == poly.GetNumberOfPolys(), "vtp: %s" % name)
        if array is not None:
            listed = sum(1 for i in range(array.GetNumberOfTuples()) if array.GetValue(i) >= 0)
            check(listed == report["draft"]["axes"][axis]["triangles"], "vtp: %s lists %d triangles" % (name, listed))

    # The parting line as polylines: one closed line per loop of the report, with its length.
    line_reader = vtk.vtkXMLPolyDataReader()
    line_reader.SetFileName(os.path.join(out_dir, "parting_line.vtp"))
    line_reader.Update()
    lines = line_reader.GetOutput()
    loops = report["partingLine"]["loops"]
    check(lines.GetNumberOfLines() == len(loops) and len(loops) > 0, "parting line: %d lines for %d loops"
          % (lines.GetNumberOfLines(), len(loops)))
    lengths = lines.GetCellData().GetArray("length")
    for k, loop in enumerate(loops):
        ids = vtk.vtkIdList()
        lines.GetCellPoints(k, ids)
        check(ids.GetNumberOfIds() == len(loop["points"]) + 1 and ids.GetId(0) == ids.GetId(ids.GetNumberOfIds() - 1),
              "parting line %d: a closed polyline of %d points" % (k, len(loop["points"])))
        check(lengths is not None and abs(lengths.GetValue(k) - loop["length"]) < 1e-6 * loop["length"],
              "parting line %d: length" % k)

# A part turned in its file and analysed along its turned axis: the image grid stands in the file's frame
# through its direction matrix, so its part voxels lie inside the turned part.
with tempfile.TemporaryDirectory() as tmp:
    turn = [[0.8, -0.6, 0.0], [0.36, 0.48, -0.8], [0.48, 0.64, 0.6]]  # orthonormal, rows
    back = [[turn[j][i] for j in range(3)] for i in range(3)]
    stl = os.path.join(tmp, "box.stl")
    fixtures.write_stl(stl, fixtures.turn(fixtures.box((0, 0, 0), (12, 8, 5)), back))
    pull = ",".join("%.17g" % v for v in turn[2])
    out_dir = os.path.join(tmp, "results")
    result = subprocess.run([PROGRAM, "analyse", stl, "--voxel", "0.4", "--quiet", "--pull", pull, "--out", out_dir,
                             "--json", os.path.join(tmp, "r.json")], capture_output=True, text=True, timeout=600)
    check(result.returncode == 0, "turned: status %d: %s" % (result.returncode, result.stderr))
    rotation = json.load(open(os.path.join(tmp, "r.json")))["pull"]["rotation"]
    reader = vtk.vtkXMLImageDataReader()
    reader.SetFileName(os.path.join(out_dir, "part.vti"))
    reader.Update()
    image = reader.GetOutput()
    direction = image.GetDirectionMatrix()
    check(all(abs(direction.GetElement(i, j) - rotation[3 * j + i]) < 1e-12 for i in range(3) for j in range(3)),
          "turned: the image's direction is not the report's rotation turned back")
    voxel = image.GetCellData().GetArray("voxel")
    dims = image.GetDimensions()
    spacing = image.GetSpacing()
    misplaced = 0
    for cell in range(voxel.GetNumberOfTuples()):
        if voxel.GetValue(cell) == 0:
            continue
        i, j, k = cell % (dims[0] - 1), (cell // (dims[0] - 1)) % (dims[1] - 1), cell // ((dims[0] - 1) * (dims[1] - 1))
        p = [0.0, 0.0, 0.0]
        image.TransformContinuousIndexToPhysicalPoint((i + 0.5, j + 0.5, k + 0.5), p)
        q = [sum(turn[r][c] * p[c] for c in range(3)) for r in range(3)]  # back into the box's own frame
        misplaced += not all(-spacing[0] <= q[a] <= (12, 8, 5)[a] + spacing[0] for a in range(3))
    check(misplaced == 0, "turned: %d part voxels of part.vti lie off the part" % misplaced)

finish()
