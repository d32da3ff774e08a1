"""The gate suggestion of one part on many machines: its candidates are
screened as tasks on a dask cluster. The part's mesh (as read, in mm; a CAD
part's file, which its coarser grid is tessellated from) goes to every worker
once; each worker builds the screening grid from it once and
measures its share of the candidates; the client scores them and re-runs the
best on the part's own grid, as the local suggestion does, so the gates and
scores are the same."""
import os
import tempfile
import uuid

import numpy as np

from . import _core

# Screening grids built on this worker, by the suggestion that sent them (a few at most).
_grids = {}
_KEPT = 4


def _screen(part, token, candidates):
    """On a worker. Inputs: part (coords, triangles, options, source, and for a part read again its file's
    name and bytes), the suggestion's token, candidates (x, y, z, thick_section). Output: the candidates
    measured, in order."""
    grid = _grids.get(token)
    if grid is None:
        coords, triangles, options, source, file_name, data = part
        if data is None:
            grid = _core._GateScreen(coords, triangles, options, source)
        else:
            with tempfile.TemporaryDirectory(prefix="velidor-gates-") as folder:
                path = os.path.join(folder, file_name)
                with open(path, "wb") as f:
                    f.write(data)
                grid = _core._GateScreen(None, None, options, source, path)
        while len(_grids) >= _KEPT:
            _grids.pop(next(iter(_grids)))
        _grids[token] = grid
    return grid.measure(list(candidates))


def _forget(token):
    _grids.pop(token, None)


def suggest_gates_on_cluster(result, client, *, count, candidates, tasks_per_worker=2):
    """Inputs: a Result, a distributed.Client, count and candidates as suggest_gates takes them.
    Output: the suggestion's dict, equal to result.suggest_gates(count=..., candidates=...)."""
    plan = result._core._gate_plan(candidates)
    picks = plan.candidates
    token = uuid.uuid4().hex
    if plan.rereads:  # a CAD part: its screening grid is read from the file, which travels instead
        with open(result._core._part_file, "rb") as f:
            part = (None, None, plan.options, result.source, os.path.basename(result._core._part_file), f.read())
    else:
        part = (np.array(result.coords), np.array(result.triangles), plan.options, result.source, None, None)
    workers = sorted(client.scheduler_info()["workers"])
    if not workers:
        raise RuntimeError("the cluster has no worker to screen the candidates on")
    [sent] = client.scatter([part], broadcast=True, hash=False)  # the part once to every worker
    chunks = max(1, min(len(picks), tasks_per_worker * len(workers)))
    bounds = [len(picks) * k // chunks for k in range(chunks + 1)]
    futures = [client.submit(_screen, sent, token, picks[bounds[k]:bounds[k + 1]], pure=False,
                             key=f"velidor-gates-{token}-{k}") for k in range(chunks)]
    try:
        measured = [m for chunk in client.gather(futures) for m in chunk]
    finally:
        client.run(_forget, token)
        for future in futures + [sent]:
            future.release()
    return result._core._finish_gates(plan, measured, count)
