"""The host pipeline on large grids: `velidor analyse --out` on the built-in
sample and on a hinge-like part (two plates joined by a thin living hinge, with
bosses, bores and ribs: curved and flat faces, overlapping shells) at 16, 64 and
128 million grid voxels, on two cores (taskset) and on eight threads. Prints per
run the total, each step's nanoseconds per grid voxel (the fill also per part
voxel), the solver's own share of the fill and weld-line steps, the process's
peak resident memory and the memory estimate the grid plan makes; medians over
the repeats, since the machine is shared.

Usage: /usr/bin/python3 bench/large_parts.py build/release/tools/velidor/velidor [REPEATS] [BUDGETS...]
e.g.   /usr/bin/python3 bench/large_parts.py build/release/tools/velidor/velidor 3 16e6 64e6 128e6
The two cores are 0 and 1 unless VELIDOR_BENCH_CORES names others (e.g. "12,13").
"""
import json
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def box(lo, hi):
    """Closed outward triangles of an axis-aligned box."""
    c = [(hi[0] if i & 1 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 4 else lo[2]) for i in range(8)]
    faces = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
             (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]
    return [(c[a], c[b], c[d]) for a, b, d in faces]


def cylinder(cx, cy, z0, z1, r, sides=96, inward=False):
    """Closed triangles of a cylinder along z; inward ones cut a bore out of what they overlap."""
    tris = []
    for k in range(sides):
        a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
        p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
        p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
        tris += [((*p0, z0), (*p1, z0), (*p1, z1)), ((*p0, z0), (*p1, z1), (*p0, z1)),
                 ((cx, cy, z0), (*p1, z0), (*p0, z0)), ((cx, cy, z1), (*p0, z1), (*p1, z1))]
    return [(a, c, b) for a, b, c in tris] if inward else tris


def hinge_triangles():
    """A 40 x 61.5 mm living-hinge part, 2.5 mm plates, a 0.5 mm hinge web."""
    tris = box((0, 0, 0), (40, 30, 2.5)) + box((0, 31.5, 0), (40, 61.5, 2.5)) + box((0, 29.5, 0), (40, 33.5, 0.5))
    for x, y in [(8, 8), (32, 8), (8, 53.5), (32, 53.5)]:
        tris += cylinder(x, y, 1.0, 10.5, 3.0) + cylinder(x, y, 2.5, 10.5, 1.25, inward=True)
    for x0 in (14, 19, 24):  # ribs across plate A
        tris += box((x0, 3, 2), (x0 + 1.2, 27, 7))
    # A rim on plate B; its shells overlap without sharing an edge.
    tris += box((0, 31.5, 2), (1.5, 61.5, 6)) + box((38.5, 31.5, 2), (40, 61.5, 6)) + box((1, 60, 2), (39, 61.5, 6))
    return tris


def write_stl(path, tris):
    with open(path, "wb") as f:
        f.write(b"velidor large-part benchmark hinge".ljust(80, b" "))
        f.write(struct.pack("<I", len(tris)))
        for t in tris:
            f.write(struct.pack("<3f", 0, 0, 0))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def run(program, part, budget, two_cores, folder):
    out, report = os.path.join(folder, "out"), os.path.join(folder, "report.json")
    shutil.rmtree(out, ignore_errors=True)
    # A --memory past any estimate, so that builds whose estimate refused large grids are measured too.
    command = [program, "analyse"] + ([part] if part else []) + [
        "--budget", str(int(budget)), "--memory", "1000000", "--quiet", "--json", report, "--out", out]
    if two_cores:
        command = ["taskset", "-c", os.environ.get("VELIDOR_BENCH_CORES", "0,1")] + command
    else:
        command += ["--threads", "8"]
    started = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    r_wall = time.monotonic() - started
    error = child.stderr.read().decode()
    child.stderr.close()
    if status != 0:
        raise SystemExit(f"{' '.join(command)} failed: {error}")
    with open(report) as f:
        r = json.load(f)
    shutil.rmtree(out, ignore_errors=True)
    r["wallSeconds"] = r_wall
    return r, usage.ru_maxrss * 1024.0


def main():
    program = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    budgets = [float(b) for b in sys.argv[3:]] or [16e6, 64e6, 128e6]
    folder = tempfile.mkdtemp(prefix="velidor_large_parts_")
    try:
        hinge = os.path.join(folder, "hinge.stl")
        write_stl(hinge, hinge_triangles())
        for name, part in [("sample", None), ("hinge", hinge)]:
            for budget in budgets:
                for two_cores in (True, False):
                    runs = [run(program, part, budget, two_cores, folder) for _ in range(repeats)]
                    report(name, budget, two_cores, runs)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def report(name, budget, two_cores, runs):
    grid = runs[0][0]["grid"]
    voxels = math.prod(grid["dimensions"])
    part = grid["partVoxels"]
    steps = list(runs[0][0]["seconds"].keys())
    median = {s: statistics.median(r["seconds"].get(s, 0.0) for r, _ in runs) for s in steps}
    # Steps overlap (the inspections beside the fill, the pressure and estimates beside the weld lines):
    # the process's wall time is the run's time, the sum of the steps only their work.
    total = statistics.median(r["wallSeconds"] for r, _ in runs)
    steps_sum = statistics.median(sum(r["seconds"].values()) for r, _ in runs)
    peak = statistics.median(p for _, p in runs)
    solver = {s: statistics.median(r.get("solverSeconds", {}).get(s, float("nan")) for r, _ in runs)
              for s in ("fill", "weld lines")}
    estimate = runs[0][0]["grid"].get("memoryEstimateMB", float("nan")) * 1024 * 1024
    where = "2 cores" if two_cores else "8 threads"
    print(f"{name} {voxels / 1e6:.1f} M voxels ({part / 1e6:.2f} M part), {where}: wall {total:.2f} s (steps {steps_sum:.2f} s), "
          f"peak {peak / 2**20:.0f} MB ({peak / voxels:.1f} B/voxel), estimate {estimate / 2**20:.0f} MB "
          f"({(estimate - peak) / peak * 100:+.0f} %)")
    cells = ", ".join(f"{s} {median[s] * 1e9 / voxels:.1f}" for s in steps)
    print(f"  ns per grid voxel: {cells}; fill {median.get('fill', 0) * 1e9 / max(part, 1):.0f} ns per part voxel")
    for s in ("fill", "weld lines"):
        if s in median and solver[s] == solver[s]:
            print(f"  {s}: solver {solver[s]:.3f} s, host adds {(median[s] - solver[s]) / solver[s] * 100:.1f} %")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
