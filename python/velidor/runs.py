"""The runs of a batch: every part x gate set x material, each giving one CSV
row and one JSON report. A part's runs form one task: the part's bytes travel
with it, so a worker needs no file system shared with the client; it analyses
the part once and runs every further gate set and material as a fill() on that
analysis. Runs and tasks are plain values; run_part is what a worker executes.
"""
import dataclasses
import json
import math
import os
import shutil
import tempfile
import time

COLUMNS = ["part", "gates", "material", "voxels", "nominal_wall_mm",
           "low_draft_percent_x", "low_draft_percent_y", "low_draft_percent_z",
           "undercut_voxels_x", "undercut_voxels_y", "undercut_voxels_z",
           "knife_edge_voxels", "max_fill_cost", "strip_length_mm", "weld_regions", "weld_lines",
           "reached_share", "warnings", "unit", "worker", "seconds", "error", "report"]
# An error row that the cluster, not the part, caused starts so; --resume runs it again.
CLUSTER_ERROR = "cluster: "
WARNING_SEPARATOR = " | "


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
    unit: str = "mm"

    @property
    def key(self):
        """What names the run across batches (and in a CSV to resume): part, gate set, material."""
        return (self.part, self.gates_label, self.material)


@dataclasses.dataclass(frozen=True)
class PartTask:
    """The runs of one part, in run order: one task on a worker."""
    part: str
    runs: tuple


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
        raise GateFileError(f"{path}: cannot read the gates file ({getattr(e, 'strerror', None) or e})") from None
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
    settings (voxel, budget, pull, injection_time, threads, unit). Output: the list of
    Run, parts outermost, then gate sets, then materials; index = position."""
    runs = []
    for part in parts:
        for label, gates in gate_sets:
            for material in materials:
                runs.append(Run(len(runs), os.path.abspath(part), label, gates, material, **settings))
    return runs


def part_tasks(runs):
    """Input: runs. Output: one PartTask per part, in the order the parts first come."""
    by_part = {}
    for run in runs:
        by_part.setdefault(run.part, []).append(run)
    return [PartTask(part, tuple(group)) for part, group in by_part.items()]


def empty_row(run, error):
    """Input: a run and its error message. Output: its CSV row without results."""
    row = {column: "" for column in COLUMNS if column != "report"}
    row.update(part=run.part, gates=run.gates_label, material=run.material, unit=run.unit, error=error)
    return row


def report_row(run, report, fill_cost):
    """Inputs: a run, its report dict and its fill costs. Output: its CSV row."""
    draft = report["draft"]["axes"]
    undercuts = report["undercuts"]["axes"]
    part_voxels = report["grid"]["partVoxels"]
    row = empty_row(run, "")
    row.update(voxels=part_voxels,
               nominal_wall_mm=report["thickness"]["nominal"],
               knife_edge_voxels=report["knifeEdges"]["voxels"],
               max_fill_cost=float(fill_cost.max()) if len(fill_cost) else "",
               strip_length_mm=report["fill"]["stripLength"],
               weld_regions=len(report["weldLines"]["regions"]),
               weld_lines=len(report["weldLines"]["lines"]),
               reached_share=round(report["fill"]["voxelsReached"] / part_voxels, 6) if part_voxels else 0.0,
               unit=report.get("part", {}).get("unit", run.unit),  # a STEP or IGES file's own unit
               warnings=WARNING_SEPARATOR.join(w.replace("\n", " ") for w in report.get("warnings", [])))
    for k, axis in enumerate("xyz"):
        row[f"low_draft_percent_{axis}"] = draft[k]["areaPercent"]
        row[f"undercut_voxels_{axis}"] = undercuts[k]["voxels"]
    return row


def worker_name():
    """Output: the address of the dask worker this runs on, or 'local'."""
    try:
        from distributed import get_worker
        return get_worker().address
    except (ImportError, ValueError):
        return "local"


def read_part_bytes(path, limit=4 << 30):
    """Input: a part path on the client. Output: its bytes, or None when it cannot be read here (the run
    then fails on the path itself, with the host's own message)."""
    try:
        if not os.path.isfile(path) or os.path.getsize(path) > limit:
            return None
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def run_part(task, data=None):
    """Inputs: a PartTask and the part file's bytes (None: read task.part where this runs).
    Output: the Outcomes of its runs in order. The part is analysed once (again only after a run that
    refused the part); every further run is a fill() on that analysis, so its row and report equal those
    of a separate run."""
    import velidor  # on the worker

    worker = worker_name()
    folder = None
    path = task.part
    if data is not None:
        # A private copy under the part's own name, so its extension still tells its format.
        folder = tempfile.mkdtemp(prefix="velidor-part-")
        path = os.path.join(folder, os.path.basename(task.part) or "part")
        with open(path, "wb") as f:
            f.write(data)
    outcomes = []
    result = None
    try:
        for run in task.runs:
            start = time.perf_counter()
            gates = list(run.gates)
            try:
                if result is None:
                    result = velidor.analyse(path, name=run.part, voxel=run.voxel, budget=run.budget,
                                             gates=gates or None, pull=run.pull, material=run.material,
                                             injection_time=run.injection_time, threads=run.threads, unit=run.unit)
                else:
                    result.fill(gates=gates, material=run.material)
                text = result.report_json()
                outcome = Outcome(run.index, report_row(run, json.loads(text), result.fill_cost), text)
            except velidor.InputError as e:
                outcome = Outcome(run.index, empty_row(run, str(e)))
                result = None  # analysed again for the next run, as a separate run would be
            except MemoryError:
                outcome = Outcome(run.index, empty_row(run, f"{run.part}: out of memory; use a larger --voxel"))
                result = None
            outcome.row["seconds"] = round(time.perf_counter() - start, 3)
            outcome.row["worker"] = worker
            outcomes.append(outcome)
    finally:
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)
    return outcomes


def run_serially(runs, runner=run_part):
    """Input: runs. Output: their Outcomes in run order, computed in this process."""
    outcomes = []
    for task in part_tasks(runs):
        outcomes += runner(task, read_part_bytes(task.part))
    return sorted(outcomes, key=lambda o: o.index)
