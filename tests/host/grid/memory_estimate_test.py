"""The memory estimate against runs limited to what it promises: a run the
estimate admits under --memory M completes in a child whose private memory is
limited to a little more than M; a run given clearly less than its estimate
needs more (and ends with the out-of-memory line, status 1, not a crash); and
--memory below the estimate refuses it before anything is allocated."""
import os
import re
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from checks import PROGRAM, check, finish  # noqa: E402

BUDGET = "6000000"  # the built-in sample on about 6 million voxels: a few seconds on two cores


def run(memory_mb, limit_mb=None):
    """Analyses the sample with --memory; limit_mb caps the child's data (heap and anonymous mappings)."""
    def limit():
        cores = sorted(os.sched_getaffinity(0))
        os.sched_setaffinity(0, set(cores[:2]))
        if limit_mb is not None:
            resource.setrlimit(resource.RLIMIT_DATA, (int(limit_mb * 2**20),) * 2)
    # One malloc arena: how many the threads get otherwise varies with the limit itself.
    result = subprocess.run([PROGRAM, "analyse", "--budget", BUDGET, "--memory", str(memory_mb), "--quiet"],
                            capture_output=True, text=True, timeout=300, preexec_fn=limit,
                            env=dict(os.environ, MALLOC_ARENA_MAX="1"))
    return result.returncode, result.stderr


if "--sanitized" in sys.argv:
    print("skipped: a sanitizer's own memory is no part of the estimate")
    sys.exit(0)

status, err = run(1)
found = re.search(r"needs about (\d+) MB, more than the memory budget of 1 MB", err)
check(status == 2 and found is not None, "a budget of 1 MB refuses the grid naming its need: %d %s" % (status, err))
if found:
    estimate = int(found.group(1))
    status, err = run(estimate + 1, 1.1 * estimate)  # the printed need is rounded
    check(status == 0, "admitted at its estimate of %d MB, the run fits in %d MB: %d %s"
          % (estimate, 1.1 * estimate, status, err))
    status, err = run(100000, 0.7 * estimate)
    check(status == 1 and "out of memory" in err,
          "with 70 %% of its estimate of %d MB the run runs out of memory cleanly: %d %s" % (estimate, status, err))
    status, err = run(int(0.9 * estimate))
    check(status == 2 and "needs about %d MB" % estimate in err, "--memory below the estimate refuses: %s" % err)
finish()
