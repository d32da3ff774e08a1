"""A batch runner for the tests that kills its own worker process once, in the middle of one run."""
import os
import signal

from velidor.runs import run_one


def run_killing_once(marker, index, run):
    """Runs `run`; the first time run `index` comes, after its analysis and before its result is sent,
    the worker process is killed. The marker file records that it happened (once per test)."""
    outcome = run_one(run)
    if run.index == index:
        try:
            os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return outcome
        os.kill(os.getpid(), signal.SIGKILL)
    return outcome
