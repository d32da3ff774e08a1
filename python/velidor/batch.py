"""python3 -m velidor.batch: every part x gate set x material on a dask
cluster, one task per part, one CSV row per run and each run's JSON report
beside the CSV, both written as the parts finish.

Exit status 0 when every run succeeded, 1 when some run failed (its row holds
the error), 2 for a bad command line, gates file or cluster, 3 when the
scheduler was lost and 130 when interrupted (Ctrl-C or SIGTERM); rows written
until then stay, and --resume runs only the others.
"""
import argparse
import csv
import io
import logging
import os
import re
import signal
import sys

from .runs import CLUSTER_ERROR, COLUMNS, GateFileError, part_tasks, plan_runs, read_gate_sets, read_part_bytes

USAGE_ERROR, SCHEDULER_LOST, INTERRUPTED = 2, 3, 130


def parse_args(argv):
    """Input: the command-line words after the program name. Output: the argparse namespace."""
    p = argparse.ArgumentParser(prog="python3 -m velidor.batch", description=__doc__.split("\n\n")[0])
    p.add_argument("parts", nargs="+", metavar="PART",
                   help="STL, OBJ, PLY or 3MF files (in mm unless --unit), STEP or IGES files in their own unit")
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
    p.add_argument("--unit", default="mm", choices=["mm", "cm", "m", "inch"], help="the part files' unit (default mm)")
    p.add_argument("--inch", action="store_const", const="inch", dest="unit", help="the part files are in inches")
    p.add_argument("--resume", action="store_true",
                   help="keep the rows already in CSV and run only the others (and those the cluster failed)")
    p.add_argument("--out", required=True, metavar="CSV", help="the results table; reports go to CSV's stem + '.reports/'")
    args = p.parse_args(argv)
    if args.workers < 0:
        p.error("--workers must be 0 or more")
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


class Table:
    """The CSV of a batch: rewritten whole (atomically) after every finished part, rows in run order."""

    def __init__(self, path, runs, resume):
        self.path, self.runs = path, runs
        self.rows = {}  # run index -> row
        if resume and os.path.exists(path):
            by_key = {run.key: run for run in runs}
            with open(path, newline="", encoding="utf-8") as f:
                reader = csv.DictReader(f)
                if reader.fieldnames != COLUMNS:
                    raise ValueError(f"{path}: not a table of this batch's columns; cannot --resume it")
                for row in reader:
                    run = by_key.get((row["part"], row["gates"], row["material"]))
                    if run is not None and not row["error"].startswith(CLUSTER_ERROR):
                        self.rows[run.index] = row

    def pending(self):
        """Output: the runs without a row yet."""
        return [run for run in self.runs if run.index not in self.rows]

    def add(self, run, outcome):
        """Writes the run's report, then its row into the table."""
        row = dict(outcome.row, report="")
        if outcome.report_json is not None:
            folder = reports_folder(self.path)
            name = report_name(run)
            write_atomically(os.path.join(folder, name), outcome.report_json)
            row["report"] = os.path.join(os.path.basename(folder), name)
        self.rows[run.index] = row

    def write(self):
        table = io.StringIO()
        writer = csv.DictWriter(table, fieldnames=COLUMNS, lineterminator="\n")
        writer.writeheader()
        for index in sorted(self.rows):
            writer.writerow(self.rows[index])
        write_atomically(self.path, table.getvalue())

    def failed(self):
        return sum(1 for row in self.rows.values() if row["error"])


def check_options(args):
    """Every option checked before the first run. Output: (materials, gate sets). Raises ValueError or
    TypeError (velidor's OptionError and InputError are ValueErrors) with a one-line reason."""
    import velidor
    from velidor import _options

    materials = [m.strip() for m in args.materials.split(",") if m.strip()]
    if not materials:
        raise ValueError("--materials names no material")
    for m in materials:
        velidor.material(m)
    _options.analysis_words(voxel=args.voxel, budget=args.budget, pull=args.pull, injection_time=args.time,
                            threads=args.threads, unit=args.unit)
    gate_sets = read_gate_sets(args.gates) if args.gates else [("-", ())]
    os.makedirs(reports_folder(args.out), exist_ok=True)
    probe = f"{args.out}.{os.getpid()}.tmp"
    try:
        open(probe, "w").close()
        os.remove(probe)
    except OSError as e:
        raise ValueError(f"{args.out}: cannot write the results ({e.strerror})") from None
    return materials, gate_sets


def _quiet_cluster_logs():
    # A lost scheduler or a closing cluster is told in one line of ours, not in the client's log.
    for name in list(logging.root.manager.loggerDict) + ["distributed", "tornado", "asyncio"]:
        if name.split(".")[0] in ("distributed", "tornado", "asyncio"):
            logging.getLogger(name).setLevel(logging.CRITICAL + 1)


def _raise_interrupt(signum, frame):
    raise KeyboardInterrupt


def main(argv=None):
    """Input: the command-line words (default sys.argv[1:]). Output: the exit status."""
    args = parse_args(sys.argv[1:] if argv is None else argv)
    import velidor

    try:
        materials, gate_sets = check_options(args)
    except (ValueError, TypeError, GateFileError) as e:
        # The module's messages name its keywords; here they are this command's options.
        first, _, rest = str(e).partition(" ")
        flag = {"voxel": "--voxel", "budget": "--budget", "injection_time": "--time", "threads": "--threads"}
        print(f"velidor.batch: {flag.get(first, first)} {rest}", file=sys.stderr)
        return USAGE_ERROR
    except OSError as e:
        print(f"velidor.batch: {args.out}: cannot write the results ({e.strerror})", file=sys.stderr)
        return USAGE_ERROR

    runs = plan_runs(args.parts, gate_sets, materials, voxel=args.voxel, budget=args.budget, pull=args.pull,
                     injection_time=args.time, threads=args.threads, unit=args.unit)
    try:
        table = Table(args.out, runs, args.resume)
    except (ValueError, OSError, csv.Error) as e:
        print(f"velidor.batch: {e}", file=sys.stderr)
        return USAGE_ERROR
    pending = table.pending()
    by_index = {run.index: run for run in runs}
    from .cluster import (ProgressBar, SchedulerLost, WorkerCheckError, check_workers, dashboard_link,
                          run_on_cluster, start_local_cluster)

    progress = ProgressBar(len(runs), done=len(runs) - len(pending))

    def finished(outcomes):
        for outcome in outcomes:
            table.add(by_index[outcome.index], outcome)
        table.write()
        for outcome in outcomes:
            progress.step(bool(outcome.row["error"]))

    signal.signal(signal.SIGTERM, _raise_interrupt)
    status = None
    cluster = client = None
    try:
        if not pending:
            pass
        elif args.scheduler is None and args.workers == 0:
            from .runs import run_part
            for task in part_tasks(pending):
                finished(run_part(task, read_part_bytes(task.part)))
        else:
            from distributed import Client

            _quiet_cluster_logs()  # after the import, which sets the levels of its own configuration

            try:
                cluster = None if args.scheduler else start_local_cluster(args.workers)
                client = Client(args.scheduler or cluster, timeout=10)
                check_workers(client, velidor.__version__)
            except WorkerCheckError as e:
                print(f"velidor.batch: {e}; nothing was run", file=sys.stderr)
                return USAGE_ERROR
            except (OSError, TimeoutError) as e:
                print(f"velidor.batch: cannot reach the scheduler {args.scheduler or ''}: {e}".replace("  ", " "),
                      file=sys.stderr)
                return USAGE_ERROR
            link = dashboard_link(client)
            if link:
                print(f"velidor.batch: dashboard at {link}", file=sys.stderr)
            run_on_cluster(part_tasks(pending), client, finished)
    except KeyboardInterrupt:
        status = INTERRUPTED
        reason = "interrupted"
    except SchedulerLost:
        status = SCHEDULER_LOST
        reason = f"lost the scheduler {args.scheduler or ''}".rstrip()
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl-C does not break the closing
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        for closing in (client, cluster):
            try:
                if closing is not None:
                    # A lost scheduler is not waited for: closing ends the client's reconnecting at once.
                    closing.close(timeout=1 if status == SCHEDULER_LOST else 5) if closing is client \
                        else closing.close(timeout=10)
            except Exception:  # a cluster already gone: nothing left to close
                pass
    done = len(table.rows)
    if status is not None:
        print(f"velidor.batch: {reason}: {done} of {len(runs)} runs done, {len(runs) - done} not run; "
              f"results so far in {args.out} (--resume runs the rest)", file=sys.stderr)
        return status
    failed = table.failed()
    print(f"velidor.batch: {len(runs)} runs, {failed} failed; results in {args.out}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
