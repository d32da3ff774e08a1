"""A result as numpy users expect it: the grid in the arrays' (z, y, x) order
with helpers between voxel ids and mm, per-voxel values as grids, a repr, and
a summary of plain values that pickles (a Result travels through dask as one).
"""
import json

import numpy as np

from . import _core, _options

# The arrays of a result, copied into its summary.
ARRAYS = ("voxels", "thickness", "coords", "triangles", "knife_edges", "knife_widths", "gate_voxels", "segments",
          "fill_order", "fill_cost", "flow_resistance", "weld_ids", "weld_scores")
PER_AXIS = ("low_draft_triangles", "low_draft_measures", "undercuts")
# Values listed along fill_order, knife_edges or weld_ids, which field() spreads over the grid.
FIELDS = {"fill_cost": "fill_order", "flow_resistance": "fill_order", "knife_widths": "knife_edges",
          "weld_scores": "weld_ids"}


class Grid:
    """The voxel grid of a result.

    shape    (gridZ, gridY, gridX), as the per-voxel arrays are indexed
    spacing  (dz, dy, dx) mm, in the arrays' order (all the voxel size)
    origin   (x, y, z) mm of the centre of voxel (0, 0, 0)
    corner   (x, y, z) mm of the grid's minimum corner
    bounds   ((x0, y0, z0), (x1, y1, z1)) mm: the grid's box
    Points in mm are (x, y, z) everywhere, as in gates and coords; voxel ids
    are x + gridX * (y + gridY * z), so grid_array.reshape(-1)[id] is voxel id.
    """

    def __init__(self, shape, voxel_size, corner):
        self.shape = tuple(int(n) for n in shape)
        self.voxel_size = float(voxel_size)
        self.corner = tuple(float(c) for c in corner)

    @property
    def spacing(self):
        return (self.voxel_size,) * 3

    @property
    def size(self):
        return self.shape[0] * self.shape[1] * self.shape[2]

    @property
    def origin(self):
        return tuple(c + 0.5 * self.voxel_size for c in self.corner)

    @property
    def bounds(self):
        far = tuple(c + n * self.voxel_size for c, n in zip(self.corner, self.shape[::-1]))
        return self.corner, far

    def index(self, ids):
        """Input: voxel ids. Output: (z, y, x) index arrays, so that grid_array[grid.index(ids)] reads them."""
        ids = self._ids(ids)
        return np.unravel_index(ids, self.shape)

    def centres(self, ids):
        """Input: voxel ids. Output: float64 (k, 3), the voxels' centres (x, y, z) mm."""
        z, y, x = self.index(ids)
        return np.asarray(self.origin) + self.voxel_size * np.column_stack([x, y, z]).astype(np.float64)

    def ids_at(self, points):
        """Input: (k, 3) points (x, y, z) mm. Output: int64 ids of the voxels holding them, -1 outside the grid."""
        p = np.asarray(points, dtype=np.float64).reshape(-1, 3)
        cell = np.floor((p - np.asarray(self.corner)) / self.voxel_size)
        dims = np.asarray(self.shape[::-1], dtype=np.float64)
        inside = np.all((cell >= 0) & (cell < dims), axis=1)
        cell = np.where(inside[:, None], cell, 0).astype(np.int64)
        ids = cell[:, 0] + self.shape[2] * (cell[:, 1] + self.shape[1] * cell[:, 2])
        return np.where(inside, ids, -1)

    def to_grid(self, ids, values=None, fill=0):
        """Inputs: voxel ids, values per id (None: True at each id), fill for every other voxel.
        Output: a new (gridZ, gridY, gridX) array."""
        ids = self._ids(ids)
        if values is None:
            out = np.zeros(self.shape, dtype=bool)
            out.reshape(-1)[ids] = True
            return out
        values = np.asarray(values)
        if values.shape != ids.shape:
            raise ValueError(f"values must hold one value per id ({len(ids)}), got shape {values.shape}")
        out = np.full(self.shape, fill, dtype=np.result_type(values.dtype, np.min_scalar_type(fill)))
        out.reshape(-1)[ids] = values
        return out

    def _ids(self, ids):
        ids = np.asarray(ids)
        if ids.dtype.kind not in "iu":
            raise TypeError(f"ids must be integers, got {ids.dtype}")
        ids = ids.reshape(-1).astype(np.int64)
        if len(ids) and (ids.min() < 0 or ids.max() >= self.size):
            raise ValueError(f"ids must lie in 0..{self.size - 1}")
        return ids

    def __eq__(self, other):
        return isinstance(other, Grid) and (self.shape, self.voxel_size, self.corner) == (
            other.shape, other.voxel_size, other.corner)

    def __repr__(self):
        z, y, x = self.shape
        return f"Grid(shape=(z {z}, y {y}, x {x}), voxel_size={self.voxel_size:g} mm, origin={self.origin})"


def _describe(kind, report, source):
    grid, thickness, fill = report["grid"], report["thickness"], report["fill"]
    x, y, z = grid["dimensions"]
    reached = fill.get("voxelsReached", 0) / grid["partVoxels"] if grid["partVoxels"] else 0.0
    warnings = len(report.get("warnings", []))
    return (f"<velidor.{kind} {source}: {grid['partVoxels']} part voxels of {grid['voxelSize']:g} mm in a "
            f"(z {z}, y {y}, x {x}) grid, nominal wall {thickness['nominal']:.3g} mm, {fill['material']} "
            f"fill reaching {100 * reached:.1f}%, {warnings} warning{'s' if warnings != 1 else ''}>")


class _Values:
    """What a Result and its Summary share: the grid and per-voxel values spread over it."""

    @property
    def grid(self):
        """The voxel grid: shape (z, y, x), spacing, origin of the voxel centres, bounds, id and mm helpers."""
        g = self.report["grid"]
        x, y, z = g["dimensions"]
        return Grid((z, y, x), g["voxelSize"], g["origin"])

    @property
    def reached_share(self):
        """The share of the part voxels the fill reaches, 0..1."""
        g = self.report["grid"]
        return len(self.fill_order) / g["partVoxels"] if g["partVoxels"] else 0.0

    def field(self, name, fill=None):
        """Input: 'fill_cost', 'flow_resistance', 'knife_widths', 'weld_scores' or 'fill_rank' (place in
        the fill order). Output: a new float32 (or int64 for fill_rank) (gridZ, gridY, gridX) array,
        `fill` (default NaN, -1 for fill_rank) where the value is not defined."""
        if name == "fill_rank":
            return self.grid.to_grid(self.fill_order, np.arange(len(self.fill_order), dtype=np.int64),
                                     -1 if fill is None else fill)
        if name not in FIELDS:
            raise ValueError(f"name must be one of {sorted(FIELDS) + ['fill_rank']}, got {name!r}")
        ids = getattr(self, FIELDS[name])
        return self.grid.to_grid(ids, getattr(self, name), np.float32(np.nan) if fill is None else fill)

    def mask(self, ids):
        """Input: voxel ids (e.g. undercuts[2], knife_edges). Output: a bool (gridZ, gridY, gridX) array."""
        return self.grid.to_grid(ids)


class Summary(_Values):
    """A result's report and arrays as plain values: picklable, so it travels through dask.

    Attributes: report (dict), source, warnings, voxel_size, origin (grid corner, mm), grid, and copies of
    every array of the Result (voxels, thickness, fill_order, fill_cost, undercuts, ...). It has no fill()
    or suggest_gates(): analyse the part again for those.
    """

    def __init__(self, report, arrays):
        self.report = report
        self.__dict__.update(arrays)

    source = property(lambda self: self.__dict__.get("_source", ""))
    warnings = property(lambda self: list(self.report.get("warnings", [])))
    voxel_size = property(lambda self: self.report["grid"]["voxelSize"])
    origin = property(lambda self: tuple(self.report["grid"]["origin"]))
    nominal_thickness = property(lambda self: self.report["thickness"]["nominal"])

    def report_json(self):
        return json.dumps(self.report)

    def summary(self):
        return self

    def __repr__(self):
        return _describe("Summary", self.report, self.__dict__.get("_source", ""))


class Result(_Values):
    """One analysis of a part: report, arrays (read-only numpy views of the result's memory) and re-runs.

    report (dict, the command line's --json), voxels and thickness (gridZ, gridY, gridX), fill_order,
    fill_cost, weld_ids, undercuts[axis], ... (help(velidor._core._Result) for each); grid gives shape,
    spacing, origin, bounds and id <-> mm helpers; field(name) spreads a per-voxel list over the grid.
    fill() runs the fill again; arrays taken before keep showing the run they came from. A Result pickles
    as its summary() (report and copied arrays), so it can be returned from a dask task.
    """

    def __init__(self, core):
        self._core = core

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        return getattr(self.__dict__["_core"], name)

    def __dir__(self):
        return sorted(set(super().__dir__()) | {n for n in dir(self._core) if not n.startswith("_")})

    @property
    def report(self):
        return self._core.report

    def report_json(self):
        """Output: the report as the command line's --json writes it."""
        return self._core.report_json()

    def fill(self, *, gates=None, pull=None, material=None, injection_time=None):
        """Runs the fill and weld lines again, without reading or measuring the part again.

        Keywords (None keeps the current value): gates, a sequence of (x, y, z) mm ([] for the solver's own
        start); pull 'x', 'y', 'z' or 0..2; material, a resin name; injection_time, s. Output: self.
        """
        words = _options.fill_words(gates, pull, material, injection_time)
        self._core._fill(words, gates is not None, pull is not None, material is not None,
                         injection_time is not None)
        return self

    def suggest_gates(self, *, count=3, candidates=32, client=None):
        """Suggests gate positions as velidor suggest-gates does.

        Keywords: count, gates listed (1..100); candidates, points screened (1..1000); client, a
        distributed.Client: the candidates are screened as tasks on its cluster (same gates and scores).
        Output: a dict with the keys of the command line's suggest-gates JSON. This result keeps its fill.
        """
        count = _options.whole("count", count, 1, 100)
        candidates = _options.whole("candidates", candidates, 1, 1000)
        if client is not None:
            from .gates_on_cluster import suggest_gates_on_cluster
            return suggest_gates_on_cluster(self, client, count=count, candidates=candidates)
        return self._core.suggest_gates(count=count, candidates=candidates)

    def summary(self):
        """Output: a Summary: the report and copies of every array, picklable."""
        arrays = {name: np.array(getattr(self._core, name)) for name in ARRAYS}
        for name in PER_AXIS:
            arrays[name] = tuple(np.array(a) for a in getattr(self._core, name))
        arrays["thickness_classes"] = {k: np.array(v) for k, v in self._core.thickness_classes.items()}
        arrays["_source"] = self._core.source
        return Summary(self._core.report, arrays)

    def __reduce__(self):
        summary = self.summary()
        return Summary, (summary.report, {k: v for k, v in summary.__dict__.items() if k != "report"})

    def __repr__(self):
        return _describe("Result", self._core.report, self._core.source)
