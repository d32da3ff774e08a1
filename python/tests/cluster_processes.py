"""A dask scheduler and workers as separate processes, as on a real cluster: one worker may run in a mount
namespace of its own whose /tmp is empty, so that the client's part files (under /tmp) do not exist there."""
import json
import os
import shutil
import subprocess
import sys
import time

DASK = [sys.executable, "-m", "distributed.cli.dask_scheduler"], [sys.executable, "-m", "distributed.cli.dask_worker"]


def private_tmp_works():
    """Output: whether this machine lets a process mount an empty /tmp of its own (root, or user namespaces)."""
    if shutil.which("unshare") is None:
        return False
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", "mount -t tmpfs none /tmp"],
                           capture_output=True, timeout=30)
    return probe.returncode == 0


class Cluster:
    """Starts a scheduler on 127.0.0.1 and workers as processes; stop() ends every process it started."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.address = None

    def start_scheduler(self):
        info = os.path.join(self.folder, f"scheduler-{len(self.processes)}.json")
        self._spawn(DASK[0] + ["--host", "127.0.0.1", "--port", "0", "--no-dashboard", "--scheduler-file", info])
        deadline = time.monotonic() + 60
        while not os.path.exists(info) or os.path.getsize(info) == 0:
            if time.monotonic() > deadline:
                raise RuntimeError("the scheduler did not start")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(info) as f:
            self.address = json.load(f)["address"]
        return self.address

    def start_worker(self, cwd, env=None, private_tmp=False):
        """Starts a worker whose working folder is cwd; private_tmp: in its own mount namespace with an
        empty /tmp. Output: its process."""
        words = DASK[1] + [self.address, "--host", "127.0.0.1", "--nthreads", "1", "--no-dashboard",
                           "--no-nanny", "--local-directory", cwd]
        if private_tmp:
            script = "mount -t tmpfs none /tmp && exec \"$@\""
            words = ["unshare", "-m", "--propagation", "private", "sh", "-c", script, "worker"] + words
        if env is None:  # the module found from any folder, as an installed one would be
            paths = os.environ.get("PYTHONPATH", "").split(os.pathsep)
            env = dict(os.environ, PYTHONPATH=os.pathsep.join(os.path.abspath(p) for p in paths if p))
        return self._spawn(words, cwd=cwd, env=env)

    def _spawn(self, words, cwd=None, env=None):
        process = subprocess.Popen(words, cwd=cwd or self.folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(process)
        return process

    def wait_for_workers(self, client, count):
        client.wait_for_workers(count, timeout=60)
        return sorted(client.scheduler_info()["workers"])

    def kill_scheduler(self):
        self.processes[0].kill()
        self.processes[0].wait()

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
