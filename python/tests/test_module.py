"""The module as a user meets it from Debian's python3: reports, arrays, re-fills, errors, threads and the
low-level analyses on numpy arrays."""
import concurrent.futures
import gc
import json
import os
import subprocess

import numpy as np
import pytest

import velidor
from conftest import FREEZE_OFF_LINE, VOXEL, comparable, program_report, run_program

# Keyword arguments of analyse and the same options as command-line words.
OPTION_SETS = [
    ({}, []),
    ({"gates": [(10, 10, 3), (2.5, 17.5, 1)], "material": "ABS", "pull": "y", "injection_time": 2.5},
     ["--gate", "10,10,3", "--gate", "2.5,17.5,1", "--material", "ABS", "--pull", "y", "--time", "2.5"]),
    ({"pull": (0, 1, 1), "gates": [(10, 10, 3)]}, ["--pull", "0,1,1", "--gate", "10,10,3"]),
]


@pytest.fixture(scope="module")
def plate(parts):
    return velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)])


@pytest.mark.parametrize("kwargs,words", OPTION_SETS)
def test_report_equals_the_command_lines_json(parts, tmp_path, kwargs, words):
    result = velidor.analyse(parts["plate"], voxel=VOXEL, **kwargs)
    expected = program_report(tmp_path, parts["plate"], "--voxel", str(VOXEL), *words)
    assert comparable(result.report) == comparable(expected)
    assert set(result.report) >= set(expected)


def test_arrays_have_the_librarys_dtypes_and_the_reports_sizes(plate):
    report = plate.report
    gx, gy, gz = report["grid"]["dimensions"]
    assert plate.voxels.dtype == np.uint8 and plate.voxels.shape == (gz, gy, gx)
    assert plate.thickness.dtype == np.float32 and plate.thickness.shape == (gz, gy, gx)
    assert np.count_nonzero(plate.voxels) == report["grid"]["partVoxels"]
    assert plate.coords.dtype == np.float64 and plate.coords.shape == (report["part"]["vertices"], 3)
    assert plate.triangles.dtype == np.int32 and plate.triangles.shape == (report["part"]["triangles"], 3)
    classes = plate.thickness_classes
    assert [c["count"] for c in report["thickness"]["classes"]] == [len(ids) for ids in classes.values()]
    assert all(ids.dtype == np.uint32 for ids in classes.values())
    for k in range(3):
        assert plate.undercuts[k].dtype == np.uint32
        assert len(plate.undercuts[k]) == report["undercuts"]["axes"][k]["voxels"]
        assert plate.low_draft_triangles[k].dtype == np.uint32
        assert plate.low_draft_measures[k].dtype == np.float32
        assert len(plate.low_draft_triangles[k]) == report["draft"]["axes"][k]["triangles"]
        assert len(plate.low_draft_measures[k]) == len(plate.low_draft_triangles[k])
    assert plate.knife_edges.dtype == np.uint32 and plate.knife_widths.dtype == np.float32
    assert len(plate.knife_edges) == report["knifeEdges"]["voxels"] == len(plate.knife_widths)
    assert plate.fill_order.dtype == np.uint32 and plate.fill_cost.dtype == np.float32
    assert len(plate.fill_order) == report["fill"]["voxelsReached"] == len(plate.fill_cost)
    assert len(plate.flow_resistance) == len(plate.fill_order)
    assert plate.segments.dtype == np.float64 and plate.segments.shape == (report["fill"]["segments"], 5)
    assert plate.segments[:, 1].sum() == pytest.approx(report["fill"]["stripLength"], rel=1e-6)
    assert plate.gate_voxels.dtype == np.uint32 and plate.gate_voxels.shape == (1, 3)
    assert plate.weld_ids.dtype == np.uint32 and plate.weld_scores.dtype == np.float32
    assert len(plate.weld_ids) == report["weldLines"]["voxels"] == len(plate.weld_scores)
    # Every filled voxel is a part voxel, each once.
    assert np.all(plate.voxels.reshape(-1)[plate.fill_order] != 0)
    assert len(np.unique(plate.fill_order)) == len(plate.fill_order)


def test_arrays_are_read_only_views_that_outlive_the_result(parts):
    result = velidor.analyse(parts["box"], voxel=VOXEL)
    first, second = result.thickness, result.thickness
    assert first.__array_interface__["data"][0] == second.__array_interface__["data"][0]
    assert not first.flags.writeable
    with pytest.raises(ValueError):
        first[0, 0, 0] = 1.0
    expected = np.array(first)
    del result, second
    gc.collect()
    assert np.array_equal(first, expected) and first.max() > 0


def test_fill_again_for_new_gates_without_reading_the_part(parts, tmp_path):
    result = velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)])
    before = result.fill_order
    kept = np.array(before)
    voxels_before = result.voxels.__array_interface__["data"][0]
    assert result.fill(gates=[(1, 1, 1)], material="ABS") is result
    assert not np.array_equal(result.fill_order, kept)
    assert np.array_equal(before, kept), "arrays taken before the re-fill keep their run"
    assert result.report["fill"]["material"] == "ABS"
    expected = program_report(tmp_path, parts["plate"], "--voxel", str(VOXEL), "--gate", "1,1,1", "--material", "ABS")
    assert comparable(result.report) == comparable(expected)
    # The results were copied because `before` was alive; with no array left out, a re-fill works in place.
    voxels_copied = result.voxels.__array_interface__["data"][0]
    assert voxels_copied != voxels_before
    del before
    gc.collect()
    result.fill(gates=[])
    assert result.report["fill"]["gateChosenBySolver"] and len(result.report["fill"]["gates"]) == 1
    assert result.voxels.__array_interface__["data"][0] == voxels_copied


def test_gate_suggestion_equals_the_command_lines(parts, tmp_path):
    result = velidor.analyse(parts["box"], voxel=0.25, gates=[(0.5, 0.5, 0.5)])
    order = np.array(result.fill_order)
    suggestion = result.suggest_gates(count=2, candidates=6)
    assert np.array_equal(result.fill_order, order), "the result keeps its own fill"
    out = str(tmp_path / "gates.json")
    status = subprocess.run([os.environ["VELIDOR_PROGRAM"], "suggest-gates", parts["box"], "--voxel", "0.25",
                             "--count", "2", "--candidates", "6", "--quiet", "--json", out],
                            capture_output=True, timeout=120).returncode
    assert status == 0
    with open(out) as f:
        assert suggestion == json.load(f)
    assert len(suggestion["gates"]) == 2 and suggestion["gates"][0]["score"] >= suggestion["gates"][1]["score"]
    with pytest.raises(velidor.OptionError, match="count must be from 1 to 100"):
        result.suggest_gates(count=0)


# (keyword arguments, the command line's words, part) whose refusals of the part must read the same.
PART_REFUSALS = [
    ({}, [], "missing"),
    ({}, [], "garbage"),
    ({"voxel": VOXEL}, ["--voxel", str(VOXEL)], "sheet"),
    ({"material": "XYZ"}, ["--material", "XYZ"], "box"),
    ({"voxel": 0.001}, ["--voxel", "0.001"], "box"),
]


@pytest.mark.parametrize("kwargs,words,part", PART_REFUSALS)
def test_part_refusals_raise_with_the_command_lines_message(parts, kwargs, words, part):
    status, message = run_program(parts[part], *words)
    assert status == 2 and message
    with pytest.raises(velidor.InputError) as raised:
        velidor.analyse(parts[part], **kwargs)
    assert str(raised.value) == message and not isinstance(raised.value, velidor.OptionError)


# Options refused in Python's terms: (keyword arguments, exception, its whole message).
OPTION_REFUSALS = [
    ({"pull": "w"}, velidor.OptionError, "pull must be 'x', 'y', 'z' (or 0, 1, 2) or a direction (x, y, z), got 'w'"),
    ({"pull": 3}, velidor.OptionError, "pull must be 'x', 'y', 'z' (or 0, 1, 2) or a direction (x, y, z), got 3"),
    ({"pull": (0, 0, 0)}, velidor.OptionError, "pull must be a direction of non-zero length, got (0, 0, 0)"),
    ({"max_pressure": -5}, velidor.OptionError, "max_pressure must be a positive number of MPa, got -5"),
    ({"voxel": -1.0}, velidor.OptionError, "voxel must be a positive number of mm, got -1.0"),
    ({"voxel": float("nan")}, velidor.OptionError, "voxel must be finite, got nan"),
    ({"voxel": "1"}, TypeError, "voxel must be a number, not str"),
    ({"voxel": True}, TypeError, "voxel must be a number, not bool"),
    ({"injection_time": 0}, velidor.OptionError, "injection_time must be a positive number of seconds, got 0"),
    ({"gates": [(1.0, 2.0)]}, velidor.OptionError, "gates[0] must be an (x, y, z) point in mm, got 2 values"),
    ({"gates": [(1.0, "a", 2.0)]}, TypeError, "gates[0] must be a number, not str"),
    ({"gates": "1,2,3"}, TypeError, "gates must be a sequence of (x, y, z) points in mm, not str"),
    ({"threads": 0}, velidor.OptionError, "threads must be from 1 to 256, got 0"),
    ({"threads": 1.5}, TypeError, "threads must be a whole number, not float"),
    ({"material": "PP\0ABS"}, velidor.OptionError, "material holds a NUL character"),
    ({"unit": "ft"}, velidor.OptionError, "unit must be 'mm', 'cm', 'm' or 'inch', got 'ft'"),
    ({"rib_fraction": 3}, velidor.OptionError, "rib_fraction must be a positive number up to 2, got 3"),
]


@pytest.mark.parametrize("kwargs,error,message", OPTION_REFUSALS)
def test_option_refusals_speak_pythons_terms(parts, kwargs, error, message):
    with pytest.raises(error) as raised:
        velidor.analyse(parts["box"], **kwargs)
    assert str(raised.value) == message
    assert "--" not in str(raised.value)
    assert issubclass(velidor.OptionError, ValueError) and issubclass(velidor.OptionError, velidor.InputError)


def test_a_path_with_a_nul_is_refused_not_cut_short(parts):
    with pytest.raises(ValueError, match="path holds a NUL character"):
        velidor.analyse(parts["box"] + "\0.stl")
    with pytest.raises(ValueError, match="NUL"):
        velidor.read_part(parts["box"] + "\0.stl")


def test_options_are_keyword_only(parts, plate):
    with pytest.raises(TypeError, match="positional"):
        velidor.analyse(parts["box"], VOXEL)
    with pytest.raises(TypeError):
        plate.fill([(1, 1, 1)])
    with pytest.raises(TypeError):
        plate.suggest_gates(2)


def test_failed_refill_keeps_the_result(plate):
    before = plate.report
    refused = [({"material": "XYZ"}, velidor.InputError, "unknown material 'XYZ'"),
               ({"gates": [(1000, 1000, 1000)]}, velidor.InputError, "not on the part"),
               ({"gates": [(1000, 1000, 1000)], "material": "ABS"}, velidor.InputError, "not on the part"),
               ({"injection_time": 0}, velidor.OptionError, "")]
    for kwargs, error, message in refused:
        with pytest.raises(error, match=message):
            plate.fill(**kwargs)
        assert comparable(plate.report) == comparable(before)
    # The refused settings were not kept: a fill of what is shown still runs and gives the same.
    plate.fill(injection_time=before["fill"]["injectionTime"])
    assert comparable(plate.report) == comparable(before)


def test_threads_in_parallel_give_the_serial_results(parts):
    gates = [[(10, 10, 3)], [(1, 1, 1)], [(19, 19, 1)], None]

    def run(g):
        r = velidor.analyse(parts["plate"], voxel=VOXEL, gates=g)
        return comparable(r.report), np.array(r.fill_order), np.array(r.weld_ids)

    serial = [run(g) for g in gates]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        parallel = list(pool.map(run, gates * 2))
    for k, (report, order, weld) in enumerate(parallel):
        assert report == serial[k % 4][0]
        assert np.array_equal(order, serial[k % 4][1]) and np.array_equal(weld, serial[k % 4][2])


def test_low_level_analyses_reproduce_the_hosts_run(plate):
    voxels = np.array(plate.voxels)
    inspectors = velidor.Inspectors(voxels, plate.origin, plate.voxel_size, plate.triangles, plate.coords)
    t = np.float32(plate.nominal_thickness)
    limits = [np.float32(f) * t for f in (0.5, 0.8, 1.3, 2.0, 0.3, 3.0)]
    inspectors.inspect_thickness(plate.thickness, *limits, nominal=t, tolerance=0.2)
    for (name, ids), (expected_name, expected) in zip(inspectors.thickness_classes().items(),
                                                      plate.thickness_classes.items()):
        assert name == expected_name and np.array_equal(ids, expected)
    inspectors.inspect_draft(1.0)
    inspectors.inspect_undercuts()
    inspectors.inspect_knife_edges(2 * plate.voxel_size)
    for k in range(3):
        triangles, measures, percent = inspectors.low_draft(k)
        assert np.array_equal(triangles, plate.low_draft_triangles[k])
        assert np.array_equal(measures, plate.low_draft_measures[k])
        assert percent == pytest.approx(plate.report["draft"]["axes"][k]["areaPercent"], rel=1e-6)
        assert np.array_equal(inspectors.undercuts(k), plate.undercuts[k])
    assert inspectors.undercut_percentages().dtype == np.float64
    # The host probes knife edges from its voxel surface, not from the file's mesh: the raw call on the
    # file's mesh keeps its own contract, one width per voxel and none past the threshold.
    ids, widths = inspectors.knife_edges()
    assert len(ids) == len(widths) == len(set(ids.tolist()))
    assert np.all(widths <= np.float32(1.01 * 2 * plate.voxel_size))

    pp = velidor.material("PP")
    assert set(velidor.material_names()) >= {"PP", "ABS"}
    strip = velidor.Strip(voxels, plate.thickness, plate.voxel_size, pp,
                          reference_thickness=plate.nominal_thickness / plate.voxel_size, gates=plate.gate_voxels)
    segments, order, cost = strip.result()
    reached = len(plate.fill_order)
    assert np.array_equal(order[:reached], plate.fill_order) and np.array_equal(cost[:reached], plate.fill_cost)
    assert np.array_equal(np.column_stack([segments[c] for c in ("thickness", "length", "width", "area", "cost")]),
                          plate.segments)
    assert np.array_equal(strip.resistance()[:reached], plate.flow_resistance)

    index = np.full(voxels.size, reached, dtype=np.uint32)
    index[plate.fill_order] = np.arange(reached, dtype=np.uint32)
    values = np.append(plate.fill_cost, np.float32(np.finfo(np.float32).max))
    weld, scores = velidor.weld_lines(voxels, plate.fill_order, values, index)
    assert np.array_equal(weld, plate.weld_ids) and np.array_equal(scores, plate.weld_scores)


def test_low_level_calls_refuse_arrays_the_library_would_overrun(plate):
    voxels = np.array(plate.voxels)
    with pytest.raises(ValueError, match="3-D"):
        velidor.Inspectors(voxels.reshape(-1), plate.origin, plate.voxel_size, plate.triangles, plate.coords)
    with pytest.raises(ValueError, match="refused"):
        velidor.Inspectors(voxels, plate.origin, plate.voxel_size, plate.triangles + 10**6, plate.coords)
    inspectors = velidor.Inspectors(voxels, plate.origin, plate.voxel_size, plate.triangles, plate.coords)
    with pytest.raises(ValueError, match="thickness must hold"):
        inspectors.inspect_thickness(plate.thickness[:1], 1, 1, 1, 1, 1, 1, 1, 0.2)
    with pytest.raises(ValueError, match="axis"):
        inspectors.undercuts(3)
    with pytest.raises(ValueError, match="material needs 'mould_temperature'"):
        velidor.Strip(voxels, plate.thickness, plate.voxel_size, {"name": "x"}, reference_thickness=5)
    with pytest.raises(ValueError, match="past the end"):
        velidor.weld_lines(voxels, plate.fill_order, plate.fill_cost[:10],
                           np.full(voxels.size, 10, dtype=np.uint32))
    with pytest.raises(velidor.InputError, match="unknown material"):
        velidor.material("XYZ")


CAD_PARTS = os.environ.get("VELIDOR_CAD_PARTS", "")


@pytest.mark.parametrize("name,words", [("box.step", []), ("box.iges", ["--tolerance", "0.05"]),
                                        ("two_solids.step", ["--body", "largest"])])
def test_step_and_iges_read_as_the_command_line_reads_them(tmp_path, name, words):
    path = os.path.join(CAD_PARTS, name)
    kwargs = {"tolerance": 0.05} if "--tolerance" in words else {"body": "largest"} if "--body" in words else {}
    result = velidor.analyse(path, voxel=VOXEL, **kwargs)
    expected = program_report(tmp_path, path, "--voxel", str(VOXEL), *words)
    assert comparable(result.report) == comparable(expected)
    assert result.report["part"]["cad"]["solids"] == expected["part"]["cad"]["solids"]
    coords, triangles = velidor.read_part(path)
    assert triangles.shape[1] == 3 and len(coords) > 0


def test_hostile_step_raises_the_command_lines_refusal(tmp_path):
    with open(os.path.join(CAD_PARTS, "box.step")) as f:
        text = f.read()
    path = tmp_path / "missing_reference.step"
    path.write_text(text.replace("#16 = CLOSED_SHELL('',(#17,", "#16 = CLOSED_SHELL('',(#9999,"))
    status, refusal = run_program(str(path))
    assert status == 2
    with pytest.raises(velidor.InputError) as raised:
        velidor.analyse(str(path))
    assert str(raised.value) == refusal == (
        f"{path}: not a readable STEP file: entity #16 refers to #9999, which the file does not define")


def test_low_level_calls_refuse_arrays_one_value_short_or_long(plate):
    voxels = np.array(plate.voxels)
    n = voxels.size
    inspectors = velidor.Inspectors(voxels, plate.origin, plate.voxel_size, plate.triangles, plate.coords)
    thickness = np.array(plate.thickness).reshape(-1)
    pp = velidor.material("PP")
    for count in (n - 1, n + 1):
        wrong = np.resize(thickness, count)
        with pytest.raises(ValueError, match=f"thickness must hold {n} values, got {count}"):
            inspectors.inspect_thickness(wrong, 1, 1, 1, 1, 1, 1, 1, 0.2)
        with pytest.raises(ValueError, match=f"thickness must hold {n} values, got {count}"):
            velidor.Strip(voxels, wrong, plate.voxel_size, pp, reference_thickness=5)
        with pytest.raises(ValueError, match=f"value_index must hold {n} values, got {count}"):
            velidor.weld_lines(voxels, plate.fill_order, plate.fill_cost, np.zeros(count, dtype=np.uint32))
    for origin in ([0, 0], [0, 0, 0, 0]):
        with pytest.raises(ValueError, match="origin must hold 3 values"):
            velidor.Inspectors(voxels, origin, plate.voxel_size, plate.triangles, plate.coords)


def test_low_level_thickness_limits_reach_their_classes(plate):
    """Limits in the host's order (far too thin, too thin, too thick, far too thick, extreme thin and
    thick): each class gets the voxels of the thickness meant for it."""
    voxels = np.array(plate.voxels)
    gz = voxels.shape[0]
    values = np.array([0.5, 1.4, 2.0, 3.0, 5.0, 7.0], dtype=np.float32)
    thickness = np.zeros(voxels.shape, dtype=np.float32)
    x = np.arange(voxels.shape[2])
    thickness[:] = values[x * len(values) // len(x)]
    inspectors = velidor.Inspectors(voxels, plate.origin, plate.voxel_size, plate.triangles, plate.coords)
    inspectors.inspect_thickness(thickness, 1.0, 1.6, 2.6, 4.0, 0.6, 6.0, nominal=2.0, tolerance=0.2)
    classes = inspectors.thickness_classes()
    examined = np.zeros(voxels.shape, dtype=bool)
    examined[1:gz - 1] = voxels[1:gz - 1] >= 240
    flat = thickness.reshape(-1)
    ids = np.flatnonzero(examined.reshape(-1))

    def having(*kept):
        return ids[np.isin(flat[ids], np.array(kept, dtype=np.float32))]

    expected = {"far_too_thin": having(0.5), "too_thin": having(1.4), "too_thick": having(3.0),
                "far_too_thick": having(5.0, 7.0), "extremely_thin": having(0.5), "extremely_thick": having(7.0)}
    for name, want in expected.items():
        assert len(want) > 0, name
        assert np.array_equal(np.sort(classes[name]), want), name


def test_fill_again_along_another_pull_axis(parts, tmp_path):
    result = velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)])
    areas = result.report["grid"]["projectedArea"]
    for k, axis in ((0, "x"), (1, "y")):
        assert result.fill(pull=axis) is result
        assert result.report["fill"]["projectionAxis"] == axis
        clamp = result.report["estimates"]["clamp"]
        assert clamp["pullAxis"] == axis and clamp["projectedAreaMm2"] == areas[k]
        expected = program_report(tmp_path, parts["plate"], "--voxel", str(VOXEL), "--gate", "10,10,3", "--pull", axis)
        assert comparable(result.report) == comparable(expected)


def test_read_part_gives_the_mesh(parts, plate):
    coords, triangles = velidor.read_part(parts["plate"])
    assert coords.dtype == np.float64 and coords.shape[1] == 3 and triangles.dtype == np.int32
    assert len(triangles) == len(plate.triangles) and len(coords) == len(plate.coords)
    with pytest.raises(velidor.InputError, match="cannot open the file"):
        velidor.read_part(parts["missing"])


MATERIAL = {"name": "MINE", "meltTemperature": 240, "mouldTemperature": 50, "ejectionTemperature": 95,
            "meltDensity": 740, "solidDensity": 905, "conductivity": 0.18, "specificHeat": 2700,
            "crossWLF": {"n": 0.3, "tauStar": 3e4, "D1": 1.4e15, "D2": 263.15, "A1": 32.6, "A2": 51.6}}


def test_material_file_and_max_pressure_as_on_the_command_line(parts, tmp_path):
    path = tmp_path / "mine.json"
    path.write_text(json.dumps(MATERIAL))
    result = velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)], material_file=path, max_pressure=2)
    expected = program_report(tmp_path, parts["plate"], "--voxel", str(VOXEL), "--gate", "10,10,3",
                              "--material-file", str(path), "--max-pressure", "2")
    assert comparable(result.report) == comparable(expected)
    assert result.report["fill"]["material"] == "MINE"
    pressure, risk = result.pressure, result.fill_risk
    assert pressure.dtype == np.float32 and pressure.shape == result.fill_order.shape
    assert risk.dtype == np.uint8 and risk.shape == result.fill_order.shape
    assert float(pressure.max()) == pytest.approx(result.report["pressure"]["gatePressureMPa"], rel=1e-6)
    assert int((risk == 1).sum()) == result.report["pressure"]["shortShot"]["voxels"]
    assert velidor.material_file(path)["cross_n"] == 0.3
    # The file is read once: the fills go on with it after it is gone, and switch to a built-in grade and back.
    path.unlink()
    assert result.fill(material="PA66-GF30").report["fill"]["material"] == "PA66-GF30"
    assert result.fill(material="mine").report["fill"]["material"] == "MINE"
    bad = tmp_path / "bad.json"
    bad.write_text(json.dumps(dict(MATERIAL, conductivity=-1)))
    with pytest.raises(velidor.InputError, match="field 'conductivity' must not be negative"):
        velidor.analyse(parts["plate"], voxel=VOXEL, material_file=bad)
    with pytest.raises(velidor.InputError, match="field 'crossWLF.A1'"):
        bad.write_text(json.dumps(dict(MATERIAL, crossWLF={k: v for k, v in MATERIAL["crossWLF"].items() if k != "A1"})))
        velidor.material_file(bad)
    assert len(velidor.material_names()) >= 15


# A pull direction turns the part as --pull X,Y,Z does; find_pull ranks pulls as find-pull does; a
# re-fill keeps the pull the part was turned for.
def test_pull_directions_as_the_command_line(parts, tmp_path):
    direction = (0.6, 0.0, 0.8)
    turned = velidor.analyse(parts["plate"], voxel=VOXEL, pull=direction)
    expected = program_report(tmp_path, parts["plate"], "--voxel", str(VOXEL), "--pull", "0.6,0.0,0.8")
    assert comparable(turned.report) == comparable(expected)
    assert turned.report["pull"]["turned"] and turned.report["pull"]["direction"] == pytest.approx(direction)
    with pytest.raises(velidor.OptionError, match="new pull direction needs a new analysis"):
        turned.fill(pull="x")
    assert turned.fill(pull="z").report["fill"]["built"]

    found = velidor.analyse(parts["box"], voxel=VOXEL).find_pull(count=2)
    run = subprocess.run([os.environ["VELIDOR_PROGRAM"], "find-pull", parts["box"], "--voxel", str(VOXEL), "--count",
                          "2", "--json", str(tmp_path / "pulls.json"), "--quiet"], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    with open(tmp_path / "pulls.json") as f:
        assert found == json.load(f)
    assert len(found["pulls"]) == 2 and found["pulls"][0]["score"] <= found["pulls"][1]["score"]
    with pytest.raises(velidor.OptionError):
        velidor.analyse(parts["box"], voxel=VOXEL).find_pull(count=0)


def test_a_mesh_given_as_arrays_analyses_as_its_file(parts):
    vertices, faces = velidor.read_part(parts["plate"])
    from_file = velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)])
    from_mesh = velidor.analyse(mesh=(vertices.tolist(), faces.astype(np.int64)), name="plate", voxel=VOXEL,
                                gates=[(10, 10, 3)])
    assert from_mesh.source == "plate"
    without_source = lambda r: {k: v for k, v in comparable(r.report).items() if k not in ("part", "source")}
    assert without_source(from_mesh) == without_source(from_file)
    assert np.array_equal(from_mesh.fill_order, from_file.fill_order)
    # A mesh in inches is scaled as a file in inches is.
    inch = velidor.analyse(mesh=(vertices / 25.4, faces), unit="inch", voxel=VOXEL)
    assert inch.report["grid"]["partVoxels"] == from_file.report["grid"]["partVoxels"]


@pytest.mark.parametrize("mesh,error,message", [
    ("faces out of range", ValueError, r"mesh faces holds \d+, outside 0\.\.\d+"),
    ("float faces", TypeError, "mesh faces must be an integer array, got float64"),
    ("nan vertex", ValueError, "mesh vertices must be finite"),
    ("flat vertices", ValueError, r"mesh vertices must have shape \(k, 3\)"),
    ("no pair", TypeError, r"mesh must be a \(vertices, faces\) pair"),
])
def test_a_bad_mesh_is_refused(parts, mesh, error, message):
    vertices, faces = velidor.read_part(parts["box"])
    given = {"faces out of range": (vertices, faces + len(vertices)),
             "float faces": (vertices, faces.astype(np.float64)),
             "nan vertex": (np.where(np.arange(len(vertices))[:, None] == 0, np.nan, vertices), faces),
             "flat vertices": (vertices.reshape(-1)[:-1], faces),
             "no pair": vertices}[mesh]
    with pytest.raises(error, match=message):
        velidor.analyse(mesh=given, voxel=VOXEL)


@pytest.mark.parametrize("voxel", [0.5, 0.35])
def test_grid_helpers_place_voxel_centres_on_the_part(parts, voxel):
    box = velidor.analyse(parts["box"], voxel=voxel)  # the box spans (0, 0, 0) to (6, 4, 3) mm
    grid = box.grid
    assert grid.shape == box.voxels.shape == box.thickness.shape and grid.spacing == (voxel,) * 3
    ids = np.flatnonzero(box.voxels.reshape(-1))
    centres = grid.centres(ids)
    assert len(centres) == box.report["grid"]["partVoxels"]
    assert np.all(centres >= 0) and np.all(centres <= [6, 4, 3])
    # Each part voxel's centre lies inside the box, every grid voxel whose centre does is a part voxel.
    z, y, x = np.indices(grid.shape)
    all_centres = np.asarray(grid.origin) + voxel * np.stack([x, y, z], axis=-1)
    inside = np.all((all_centres > 0) & (all_centres < [6, 4, 3]), axis=-1)
    assert np.array_equal(inside, box.voxels != 0)
    assert np.array_equal(grid.ids_at(centres), ids)
    assert np.array_equal(box.voxels[grid.index(ids)], box.voxels.reshape(-1)[ids])
    lo, hi = grid.bounds
    assert np.all(box.coords >= lo) and np.all(box.coords <= hi)
    assert grid.ids_at([[-100, 0, 0]])[0] == -1


def test_per_voxel_lists_spread_over_the_grid(plate):
    cost = plate.field("fill_cost")
    assert cost.shape == plate.grid.shape and cost.dtype == np.float32
    assert np.array_equal(cost.reshape(-1)[plate.fill_order], plate.fill_cost)
    assert np.count_nonzero(~np.isnan(cost)) == len(plate.fill_order)
    rank = plate.field("fill_rank")
    assert rank.reshape(-1)[plate.fill_order[-1]] == len(plate.fill_order) - 1
    mask = plate.mask(plate.undercuts[2])
    assert mask.dtype == bool and np.count_nonzero(mask) == len(plate.undercuts[2])
    with pytest.raises(ValueError, match="name must be one of"):
        plate.field("colour")


def test_repr_and_pickled_summary(plate):
    import pickle

    text = repr(plate)
    assert text.startswith("<velidor.Result ") and "plate.stl" in text
    assert f"{plate.report['grid']['partVoxels']} part voxels" in text and "reaching 100.0%" in text
    copy = pickle.loads(pickle.dumps(plate))
    assert isinstance(copy, velidor.Summary) and copy.report == plate.report
    for name in ("voxels", "thickness", "fill_order", "fill_cost", "weld_ids", "segments"):
        assert np.array_equal(getattr(copy, name), getattr(plate, name))
    assert all(np.array_equal(a, b) for a, b in zip(copy.undercuts, plate.undercuts))
    assert copy.grid == plate.grid and copy.reached_share == plate.reached_share == 1.0
    assert np.array_equal(copy.field("fill_cost"), plate.field("fill_cost"), equal_nan=True)


def test_strip_keeps_the_freeze_off_line_off_stdout(plate, capfd):
    strip = velidor.Strip(np.array(plate.voxels), plate.thickness, plate.voxel_size, velidor.material("PP"),
                          reference_thickness=plate.nominal_thickness / plate.voxel_size)
    strip.set_material(velidor.material("ABS"))
    strip.result()
    out, _ = capfd.readouterr()
    assert out == ""
    assert strip.solver_output.startswith(FREEZE_OFF_LINE)


@pytest.mark.parametrize("call,error,message", [
    ("bool voxels", TypeError, "voxels must be a uint8 array, got bool"),
    ("float voxels", TypeError, "voxels must be a uint8 array, got float64"),
    ("float64 thickness", TypeError, "thickness must be a float32 array, got float64"),
    ("2-D voxels", ValueError, "voxels must be a 3-D array"),
    ("short thickness", ValueError, "thickness must hold"),
    ("gates off the range", ValueError, "gates holds -1, outside 0..2147483647"),
    ("pull axis", ValueError, r"pull_axis must be 0 \(x\), 1 \(y\) or 2 \(z\)"),
    ("a 2^48 grid", MemoryError, ""),
    ("weld ids past the grid", ValueError, "examined_ids holds"),
])
def test_low_level_calls_refuse_other_dtypes_and_shapes(plate, call, error, message):
    voxels, thickness, pp = np.array(plate.voxels), plate.thickness, velidor.material("PP")
    strip_args = {
        "bool voxels": (voxels != 0, thickness), "float voxels": (voxels.astype(float) + 300, thickness),
        "float64 thickness": (voxels, thickness.astype(np.float64)), "2-D voxels": (voxels[0], thickness),
        "short thickness": (voxels, thickness[:1]), "gates off the range": (voxels, thickness),
        "pull axis": (voxels, thickness),
        "a 2^48 grid": (np.broadcast_to(np.uint8(255), (1 << 16,) * 3), thickness)}
    with pytest.raises(error, match=message):
        if call == "weld ids past the grid":
            velidor.weld_lines(voxels, np.array([voxels.size], dtype=np.uint32), plate.fill_cost,
                               np.zeros(voxels.size, dtype=np.uint32))
        else:
            extra = {"gates": np.array([[-1, 0, 0]])} if call == "gates off the range" else {}
            extra.update({"pull_axis": 3} if call == "pull axis" else {})
            velidor.Strip(*strip_args[call], plate.voxel_size, pp, reference_thickness=4.0, **extra)


def test_threads_1_runs_every_step_on_the_calling_thread(parts):
    """The thread count of this process, polled while the analysis runs with the GIL released."""
    import threading

    def extra_threads(threads):
        seen, running = [], threading.Event()

        def poll():
            running.wait()
            while running.is_set():
                seen.append(len(os.listdir("/proc/self/task")))

        poller = threading.Thread(target=poll)
        poller.start()
        baseline = len(os.listdir("/proc/self/task"))
        running.set()
        velidor.analyse(parts["plate"], voxel=0.2, threads=threads)
        running.clear()
        poller.join()
        return max(seen) - baseline

    assert extra_threads(1) == 0
    assert extra_threads(4) > 0  # the poll does see the workers of a run that starts them


def test_ctrl_c_stops_an_analysis_between_steps(parts):
    import signal
    import sys

    code = ("import velidor\n"
            "try:\n"
            "    velidor.analyse(None, budget=4e6, quiet=False)\n"
            "except KeyboardInterrupt:\n"
            "    print('interrupted', flush=True)\n")
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = []
    for line in child.stderr:
        lines.append(line)
        if "voxelizing ..." in line:
            child.send_signal(signal.SIGINT)
            break
    out, err = child.communicate(timeout=120)
    assert out == "interrupted\n", err
    steps = "".join(lines) + err
    assert "inspections ..." not in steps and "fill ..." not in steps  # it stopped at the next step


def test_version_and_numpy_needed():
    import sys

    maps = open("/proc/self/maps").read()
    library = next(line.split()[-1] for line in maps.splitlines() if "libVelidorInteractiveSolverdll" in line)
    assert os.path.realpath(library).endswith(".so." + velidor.__version__)
    without_numpy = subprocess.run([sys.executable, "-c", "import sys; sys.modules['numpy'] = None; import velidor"],
                                   capture_output=True, text=True, timeout=60)
    assert without_numpy.returncode != 0
    assert without_numpy.stderr.strip().splitlines()[-1] == (
        "ImportError: velidor needs numpy: install it (Debian: apt-get install python3-numpy)")


def test_a_refill_keeps_only_its_own_fills_warnings(tmp_path):
    import fixtures as stl

    path = str(tmp_path / "two_boxes.stl")
    stl.write_stl(path, stl.box((0, 0, 0), (6, 4, 3)) + stl.box((10, 0, 0), (16, 4, 3)))
    unreached = "of the part's 2 separate bodies have no gate"
    one_gate = velidor.analyse(path, voxel=VOXEL, gates=[(0.5, 0.5, 0.5)])
    assert sum(unreached in w for w in one_gate.warnings) == 1 and one_gate.reached_share == pytest.approx(0.5)
    both = one_gate.fill(gates=[(0.5, 0.5, 0.5), (10.5, 0.5, 0.5)])
    assert not any(unreached in w for w in both.warnings) and both.reached_share == 1.0
    again = both.fill(gates=[(0.5, 0.5, 0.5)])
    assert comparable(again.report) == comparable(velidor.analyse(path, voxel=VOXEL, gates=[(0.5, 0.5, 0.5)]).report)
