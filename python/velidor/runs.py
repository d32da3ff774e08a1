"""The runs of a batch: every part x gate set x material, each giving one CSV
row and one JSON report. A run is a plain value, so it can travel to a dask
worker; run_one is what the worker executes."""
import dataclasses
import math
import os
import time

COLUMNS = ["part", "gates", "material", "voxels", "nominal_wall_mm",
           "low_draft_percent_x", "low_draft_percent_y", "low_draft_percent_z",
           "undercut_voxels_x", "undercut_voxels_y", "undercut_voxels_z",
           "knife_edge_voxels", "max_fill_cost", "strip_length_mm", "weld_regions", "weld_lines", "seconds", "error", "report"]


@dataclasses.dataclass(frozen=True)
class Run:
    """One analysis: a part file, a gate set (label and (x, y, z) mm gates) and a material."""
    index: int
    part: str
    gates_label: str
    gates: tuple
    material: str
    voxel: float = None
    budget: float = None
    pull: str = "z"
    injection_time: float = 1.0
    threads: int = 1


@dataclasses.dataclass
class Outcome:
    """What a run gives back: its CSV row (COLUMNS without 'report') and its JSON report, or None on failure."""
    index: int
    row: dict
    report_json: str = None


class GateFileError(ValueError):
    """A gates file that cannot be read; the message names the file and line."""


def read_gate_sets(path):
    """Reads a gates file.

    Input: path of a text file with one gate set per line, gates "x,y,z" in mm
    separated by ';' (an empty line or one starting with '#' is skipped; a line
    holding only '-' is the solver's own start).
    Output: list of (label, gates) with gates a tuple of (x, y, z) float tuples.
    Raises GateFileError "<path>:<line>: <reason>".
    """
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read(1 << 20).splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise GateFileError(f"{path}: cannot read the gates file ({e.strerror or e})") from None
    sets = []
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        if text == "-":
            sets.append(("-", ()))
            continue
        gates = []
        for gate in text.split(";"):
            values = gate.split(",")
            try:
                point = tuple(float(v) for v in values)
            except ValueError:
                point = ()
            if len(point) != 3 or not all(math.isfinite(v) for v in point):
                raise GateFileError(f"{path}:{number}: a gate needs X,Y,Z in mm, got '{gate.strip()}'")
            gates.append(point)
        sets.append((";".join(g.strip() for g in text.split(";")), tuple(gates)))
    if not sets:
        raise GateFileError(f"{path}: the gates file holds no gate set")
    return sets


def plan_runs(parts, gate_sets, materials, **settings):
    """Input: part paths, gate sets as read_gate_sets gives them, material names,
    settings (voxel, budget, pull, injection_time, threads). Output: the list of
    Run, parts outermost, then gate sets, then materials; index = position."""
    runs = []
    for part in parts:
        for label, gates in gate_sets:
            for material in materials:
                runs.append(Run(len(runs), os.path.abspath(part), label, gates, material, **settings))
    return runs


def empty_row(run, error):
    """Input: a run and its error message. Output: its CSV row without results."""
    row = {column: "" for column in COLUMNS if column != "report"}
    row.update(part=run.part, gates=run.gates_label, material=run.material, error=error)
    return row


def report_row(run, report, fill_cost):
    """Inputs: a run, its report dict and its fill costs. Output: its CSV row."""
    draft = report["draft"]["axes"]
    undercuts = report["undercuts"]["axes"]
    row = empty_row(run, "")
    row.update(voxels=report["grid"]["partVoxels"],
               nominal_wall_mm=report["thickness"]["nominal"],
               knife_edge_voxels=report["knifeEdges"]["voxels"],
               max_fill_cost=float(fill_cost.max()) if len(fill_cost) else "",
               strip_length_mm=report["fill"]["stripLength"],
               weld_regions=len(report["weldLines"]["regions"]),
               weld_lines=len(report["weldLines"]["lines"]))
    for k, axis in enumerate("xyz"):
        row[f"low_draft_percent_{axis}"] = draft[k]["areaPercent"]
        row[f"undercut_voxels_{axis}"] = undercuts[k]["voxels"]
    return row


def run_one(run):
    """Input: a Run. Output: its Outcome; a part that cannot be analysed gives
    a row with the command line's one-line error and no report."""
    import velidor  # on the worker

    start = time.perf_counter()
    try:
        result = velidor.analyse(run.part, voxel=run.voxel, budget=run.budget, gates=list(run.gates) or None,
                                 pull=run.pull, material=run.material, injection_time=run.injection_time,
                                 threads=run.threads)
        text = result.report_json()
        import json
        outcome = Outcome(run.index, report_row(run, json.loads(text), result.fill_cost), text)
    except velidor.InputError as e:
        outcome = Outcome(run.index, empty_row(run, str(e)))
    except MemoryError:
        outcome = Outcome(run.index, empty_row(run, f"{run.part}: out of memory; use a larger --voxel"))
    outcome.row["seconds"] = round(time.perf_counter() - start, 3)
    return outcome


def run_serially(runs, runner=run_one):
    """Input: runs. Output: their Outcomes in run order, computed in this process."""
    return [runner(run) for run in runs]
