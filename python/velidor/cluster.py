"""Batch runs on dask.distributed: a loopback-only local cluster or an
existing one, its workers checked before anything is submitted, one task per
part carrying the part's bytes, outcomes handed on as
each task finishes."""
import sys
import uuid
import warnings

from .runs import CLUSTER_ERROR, Outcome, empty_row, read_part_bytes, run_part

# What a worker must be able to import, evaluated there (a builtin travels without the module).
_PROBE = "(__import__('velidor').__version__, __import__('numpy').__version__)"


class SchedulerLost(RuntimeError):
    """The client lost its scheduler; the runs not finished by then are not run."""


class WorkerCheckError(RuntimeError):
    """A worker that cannot run the batch; the message names it and says why."""


def start_local_cluster(workers):
    """Input: number of worker processes. Output: a LocalCluster on 127.0.0.1
    only (scheduler, workers and nannies; the dashboard, if any, on a free
    loopback port), one thread per worker, workers restarted when they die."""
    from distributed import LocalCluster

    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        scheduler_port=0, dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")


def dashboard_link(client):
    """Output: the address of the scheduler's dashboard, or None when it serves none. Without its plotting
    package a scheduler still serves its HTTP routes under that name, but no page: the link is asked."""
    import urllib.request

    try:
        if "dashboard" not in client.scheduler_info().get("services", {}):
            return None
        link = client.dashboard_link
        with urllib.request.urlopen(link, timeout=2) as page:
            return link if page.status == 200 else None
    except Exception:  # no page there (404), no services, or not reachable from here: no link to give
        return None


def check_workers(client, version, wait_seconds=30):
    """Inputs: a Client, the velidor version the workers must have. Output: the worker addresses.
    Raises WorkerCheckError naming the first worker without velidor, numpy or this version, or when no
    worker joins within wait_seconds."""
    try:
        client.wait_for_workers(1, timeout=wait_seconds)
    except Exception:
        raise WorkerCheckError(f"no worker joined the scheduler within {wait_seconds} s") from None
    answers = client.run(eval, _PROBE, on_error="return")
    for address, answer in sorted(answers.items()):
        if isinstance(answer, BaseException):
            raise WorkerCheckError(f"worker {address} cannot run velidor ({type(answer).__name__}: {answer})")
        if answer[0] != version:
            raise WorkerCheckError(f"worker {address} has velidor {answer[0]}, this batch {version}")
    return sorted(answers)


class ProgressBar:
    """A one-line bar on a stream: redrawn in place on a terminal, one line per run otherwise."""

    def __init__(self, total, stream=sys.stderr, width=30, done=0):
        self.total, self.stream, self.width = total, stream, width
        self.done, self.failed = done, 0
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


def _failed_task(task, error):
    return [Outcome(run.index, empty_row(run, CLUSTER_ERROR + error)) for run in task.runs]


def run_on_cluster(tasks, client, on_done, runner=run_part):
    """Runs every PartTask as one task.

    Inputs: tasks, a distributed.Client, on_done (called with each task's Outcomes as it finishes),
    runner (a function of a PartTask and the part's bytes giving its Outcomes, importable on the
    workers). Each part's bytes go with its task, so no worker reads the client's files. A task whose
    worker dies is given to another by the scheduler (up to its allowed failures); one that still does
    not finish, or raises, gives rows with the cluster's error. Raises SchedulerLost when the scheduler
    goes away; KeyboardInterrupt passes through.
    """
    from distributed import as_completed

    batch = uuid.uuid4().hex[:12]
    futures = {}
    with warnings.catch_warnings():
        # The bytes are part of the task on purpose: a worker that dies takes no part with it.
        warnings.filterwarnings("ignore", message=".*Large object of size.*")
        for k, task in enumerate(tasks):
            future = client.submit(runner, task, read_part_bytes(task.part), key=f"velidor-part-{batch}-{k}",
                                   pure=False)
            futures[future.key] = (future, task)
    try:
        for future in as_completed([f for f, _ in futures.values()]):
            task = futures[future.key][1]
            try:
                outcomes = future.result()
            except Exception as e:  # a worker that kept dying (KilledWorker), a fault in the runner, a lost scheduler
                if future.status == "cancelled" and client.status != "running":
                    raise SchedulerLost("the scheduler went away") from None
                outcomes = _failed_task(task, f"{type(e).__name__}: {e}")
            future.release()
            on_done(outcomes)
    finally:
        for future, _ in futures.values():
            try:
                future.release()
            except Exception:  # a client already closed or disconnected
                pass
