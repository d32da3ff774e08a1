"""Batch runs on dask.distributed: a loopback-only local cluster or an
existing one, each run one task, outcomes collected once each in run order."""
import sys
import uuid

from .runs import Outcome, empty_row, run_one


def start_local_cluster(workers):
    """Input: number of worker processes. Output: a LocalCluster on 127.0.0.1
    only (scheduler, workers and nannies; the dashboard, if any, on a free
    loopback port), one thread per worker, workers restarted when they die."""
    from distributed import LocalCluster

    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        scheduler_port=0, dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")


class ProgressBar:
    """A one-line bar on a stream: redrawn in place on a terminal, one line per run otherwise."""

    def __init__(self, total, stream=sys.stderr, width=30):
        self.total, self.stream, self.width = total, stream, width
        self.done = self.failed = 0
        self.tty = hasattr(stream, "isatty") and stream.isatty()

    def step(self, failed):
        """Input: whether the run that ended failed."""
        self.done += 1
        self.failed += bool(failed)
        filled = self.width * self.done // max(self.total, 1)
        text = f"runs [{'#' * filled}{'.' * (self.width - filled)}] {self.done}/{self.total}"
        if self.failed:
            text += f", {self.failed} failed"
        self.stream.write(("\r" + text + ("\n" if self.done == self.total else "")) if self.tty else text + "\n")
        self.stream.flush()


def run_on_cluster(runs, client, runner=run_one, progress=None):
    """Runs every run as one task.

    Inputs: runs, a distributed.Client, runner (a function of one Run giving
    its Outcome, importable on the workers), progress (a ProgressBar or None).
    Output: the Outcomes in run order, one per run. A task whose worker dies is
    given to another worker by the scheduler (up to its allowed failures);
    one that still does not finish, or raises, gives a row with its error.
    """
    from distributed import as_completed

    batch = uuid.uuid4().hex[:12]
    futures = {}
    for run in runs:
        future = client.submit(runner, run, key=f"velidor-run-{batch}-{run.index}", pure=False)
        futures[future.key] = (future, run)
    outcomes = {}
    for future in as_completed([f for f, _ in futures.values()]):
        run = futures[future.key][1]
        try:
            outcome = future.result()
        except Exception as e:  # a worker that kept dying (KilledWorker) or a fault in the runner
            name = type(e).__name__
            reason = "its worker died on every attempt" if name == "KilledWorker" else f"{name}: {e}"
            outcome = Outcome(run.index, empty_row(run, f"{run.part}: {reason}"))
        future.release()
        if run.index in outcomes:
            continue
        outcomes[run.index] = outcome
        if progress is not None:
            progress.step(bool(outcome.row["error"]))
    return [outcomes[run.index] for run in runs]
