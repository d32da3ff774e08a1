"""Rows per minute of python3 -m velidor.batch on 15 generated parts with 1, 2 and 4 workers of a local
dask cluster, and the cost per task (the wall time of a task beyond its own analyses).

Run from the build: PYTHONPATH=build/release/python:tests/host /usr/bin/python3 bench/python_batch_bench.py
(--voxel MM, --workers 0,1,2,4; 0 runs in the batch's own process). Each part runs 2 gate sets x 2 materials: one task, four rows."""
import argparse
import csv
import os
import subprocess
import sys
import tempfile
import time

import fixtures as stl  # tests/host/fixtures.py


def parts(folder):
    """15 closed parts: boxes, plates with a rib or a hole, slotted blocks and disks of several sizes."""
    shapes = []
    for k, size in enumerate((20, 30, 40)):
        shapes.append((f"box{size}", stl.box((0, 0, 0), (size, size * 0.6, size * 0.3))))
        shapes.append((f"rib{size}", [tuple(tuple(c * size / 20 for c in p) for p in t) for t in stl.plate_with_rib()]))
        shapes.append((f"hole{size}", [tuple(tuple(c * size / 20 for c in p) for p in t)
                                       for t in stl.plate_with_hole()]))
        shapes.append((f"slot{size}", [tuple(tuple(c * size / 20 for c in p) for p in t)
                                       for t in stl.slotted_block()]))
        shapes.append((f"disk{size}", stl.disk(size / 2, size * 0.2)))
    paths = []
    for name, triangles in shapes:
        path = os.path.join(folder, name + ".stl")
        stl.write_stl(path, triangles)
        paths.append(path)
    return paths


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--voxel", default="0.2")
    p.add_argument("--workers", default="0,1,2,4")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        part_list = parts(folder)
        gates = os.path.join(folder, "gates.txt")
        with open(gates, "w") as f:
            f.write("-\n1,1,1\n")
        print(f"{len(part_list)} parts, 2 gate sets x 2 materials, voxel {args.voxel} mm, {os.cpu_count()} cores")
        def run(some, workers, out):
            start = time.perf_counter()
            done = subprocess.run([sys.executable, "-m", "velidor.batch", *some, "--gates", gates,
                                   "--materials", "PP,ABS", "--voxel", args.voxel, "--workers", str(workers),
                                   "--out", out], capture_output=True, text=True)
            if done.returncode != 0:
                raise RuntimeError(done.stderr)
            with open(out, newline="") as f:
                return time.perf_counter() - start, list(csv.DictReader(f))

        print(f"{'workers':>7} {'rows':>5} {'wall s':>7} {'start s':>7} {'rows/min':>9} {'rows/min*':>9} "
              f"{'task s':>7} {'cost/task s':>11}")
        for workers in (int(w) for w in args.workers.split(",")):
            wall, rows = run(part_list, workers, os.path.join(folder, f"results{workers}.csv"))
            # The fixed cost of a batch: the cluster's start, the workers' check and the closing, from the
            # smallest part alone.
            alone, few = run(part_list[:1], workers, os.path.join(folder, f"alone{workers}.csv"))
            start = alone - sum(float(r["seconds"]) for r in few)
            busy = sum(float(r["seconds"]) for r in rows)  # the analyses and fills themselves
            tasks = len(part_list)
            # What a task costs beyond its own work: sending the part, scheduling, collecting, writing rows.
            cost = max(0.0, ((wall - start) * max(workers, 1) - busy) / tasks)
            print(f"{workers:>7} {len(rows):>5} {wall:>7.2f} {start:>7.2f} {60 * len(rows) / wall:>9.0f} "
                  f"{60 * len(rows) / max(wall - start, 1e-9):>9.0f} {busy / tasks:>7.3f} {cost:>11.3f}")
        print("rows/min* leaves out the fixed start; cost/task is wall time beyond the task's own analyses")
    return 0


if __name__ == "__main__":
    sys.exit(main())
