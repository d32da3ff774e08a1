"""python3 -m velidor.batch: every part x gate set x material as one task on a
dask cluster, one CSV row per run and each run's JSON report beside the CSV.

Exit status 0 when every run succeeded, 1 when some run failed (its row holds
the error), 2 for a bad command line or gates file.
"""
import argparse
import csv
import io
import os
import re
import sys

from .runs import COLUMNS, GateFileError, plan_runs, read_gate_sets, run_one

USAGE_ERROR = 2


def parse_args(argv):
    """Input: the command-line words after the program name. Output: the argparse namespace."""
    p = argparse.ArgumentParser(prog="python3 -m velidor.batch", description=__doc__.split("\n\n")[0])
    p.add_argument("parts", nargs="+", metavar="PART", help="STL, OBJ, PLY or 3MF files in mm, STEP or IGES files in their own unit")
    p.add_argument("--gates", metavar="FILE",
                   help="one gate set per line, gates X,Y,Z in mm separated by ';' ('-': the solver's own start)")
    p.add_argument("--materials", default="PP", metavar="PP,ABS", help="comma-separated resin names (default PP)")
    p.add_argument("--scheduler", metavar="ADDRESS", help="an existing dask scheduler (default: a local cluster)")
    p.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1), metavar="N",
                   help="worker processes of the local cluster (default: 4 or the cores, if fewer; "
                        "0 runs in this process)")
    p.add_argument("--voxel", type=float, metavar="MM", help="voxel edge length (default: from --budget)")
    p.add_argument("--budget", type=float, metavar="N", help="grid voxels for the automatic voxel size")
    p.add_argument("--pull", default="z", choices=["x", "y", "z"], help="pull axis (default z)")
    p.add_argument("--time", type=float, default=1.0, metavar="S", help="injection time in seconds (default 1)")
    p.add_argument("--threads", type=int, default=1, metavar="N", help="threads per run (default 1)")
    p.add_argument("--out", required=True, metavar="CSV", help="the results table; reports go to CSV's stem + '.reports/'")
    args = p.parse_args(argv)
    if args.workers < 0 or args.threads < 1:
        p.error("--workers must be 0 or more and --threads 1 or more")
    return args


def reports_folder(csv_path):
    """Input: the CSV path. Output: the folder beside it that receives the reports."""
    stem, _ = os.path.splitext(csv_path)
    return stem + ".reports"


def report_name(run):
    """Input: a run. Output: its report's file name, unique within the batch."""
    base = os.path.splitext(os.path.basename(run.part))[0]
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", f"{run.index:05d}_{base}_{run.material}") + ".json"


def write_atomically(path, text):
    """Writes text to path through a temporary file, so a reader never sees half of it."""
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(temporary, path)


def write_results(csv_path, runs, outcomes):
    """Writes every run's report into the reports folder and the CSV, one row per run in run order."""
    folder = reports_folder(csv_path)
    table = io.StringIO()
    writer = csv.DictWriter(table, fieldnames=COLUMNS, lineterminator="\n")
    writer.writeheader()
    for run, outcome in zip(runs, outcomes):
        row = dict(outcome.row, report="")
        if outcome.report_json is not None:
            name = report_name(run)
            write_atomically(os.path.join(folder, name), outcome.report_json)
            row["report"] = os.path.join(os.path.basename(folder), name)
        writer.writerow(row)
    write_atomically(csv_path, table.getvalue())


def main(argv=None):
    """Input: the command-line words (default sys.argv[1:]). Output: the exit status."""
    args = parse_args(sys.argv[1:] if argv is None else argv)
    import velidor

    try:
        materials = [m.strip() for m in args.materials.split(",") if m.strip()]
        for m in materials:
            velidor.material(m)
        gate_sets = read_gate_sets(args.gates) if args.gates else [("-", ())]
        # Checked before any run, so a long batch does not end in a refusal.
        os.makedirs(reports_folder(args.out), exist_ok=True)
        probe = f"{args.out}.{os.getpid()}.tmp"
        open(probe, "w").close()
        os.remove(probe)
    except (velidor.InputError, GateFileError) as e:
        print(f"velidor.batch: {e}", file=sys.stderr)
        return USAGE_ERROR
    except OSError as e:
        print(f"velidor.batch: {args.out}: cannot write the results ({e.strerror})", file=sys.stderr)
        return USAGE_ERROR
    if not materials:
        print("velidor.batch: --materials names no material", file=sys.stderr)
        return USAGE_ERROR

    runs = plan_runs(args.parts, gate_sets, materials, voxel=args.voxel, budget=args.budget, pull=args.pull,
                     injection_time=args.time, threads=args.threads)
    from .cluster import ProgressBar, run_on_cluster, start_local_cluster

    progress = ProgressBar(len(runs))
    if args.scheduler is None and args.workers == 0:
        outcomes = []
        for run in runs:
            outcomes.append(run_one(run))
            progress.step(bool(outcomes[-1].row["error"]))
    else:
        from distributed import Client

        cluster = None if args.scheduler else start_local_cluster(args.workers)
        try:
            with Client(args.scheduler or cluster) as client:
                outcomes = run_on_cluster(runs, client, progress=progress)
        finally:
            if cluster is not None:
                cluster.close()
    write_results(args.out, runs, outcomes)
    failed = sum(1 for o in outcomes if o.row["error"])
    print(f"velidor.batch: {len(runs)} runs, {failed} failed; results in {args.out}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
