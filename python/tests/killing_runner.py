"""A batch runner for the tests that kills its own worker process once, in the middle of one part's task."""
import os
import signal

from velidor.runs import run_part


def run_killing_once(marker, part_index, task, data=None):
    """Runs `task`; the first time the task of the part `part_index` (its first run's index) comes, after
    its analyses and before its result is sent, the worker process is killed. The marker file records that
    it happened (once per test)."""
    outcomes = run_part(task, data)
    if task.runs[0].index == part_index:
        try:
            os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return outcomes
        os.kill(os.getpid(), signal.SIGKILL)
    return outcomes
