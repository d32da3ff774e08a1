"""A run's output files through the command line, when the file system refuses
some of them (a file-size limit) or the run is killed while writing: the files
of one run land together or not at all, an earlier result stays whole until
then, and a later run removes what a killed one left."""
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fixtures  # noqa: E402

from checks import PROGRAM, check, finish  # noqa: E402

# The maps and VTK files of the box fit below it, its report.html does not.
FILE_LIMIT = 200 << 10


def run(args, killed_by_limit=None):
    def limited():
        if killed_by_limit is False:
            # Writes past the limit fail with EFBIG instead of killing.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))

    return subprocess.run([PROGRAM, "analyse", *args], capture_output=True, text=True, timeout=60,
                          preexec_fn=None if killed_by_limit is None else limited, stdin=subprocess.DEVNULL)


def state(folder):
    """Output: {name: (inode, bytes)} of the files in folder."""
    out = {}
    for name in sorted(os.listdir(folder)):
        if not os.path.isfile(os.path.join(folder, name)):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = (os.stat(os.path.join(folder, name)).st_ino, f.read())
    return out


def staging(folder):
    return [n for n in os.listdir(folder) if n.startswith(".velidor-")]


with tempfile.TemporaryDirectory() as tmp:
    part = os.path.join(tmp, "box.stl")
    fixtures.write_stl(part, fixtures.box((0, 0, 0), (10, 6, 4)))
    out = os.path.join(tmp, "out")
    json_path = os.path.join(tmp, "report.json")
    earlier = ["--quiet", "--voxel", "0.5", "--out", out, "--json", json_path]
    later = ["--quiet", "--voxel", "0.4", "--out", out, "--json", json_path]

    result = run([part, *earlier])
    check(result.returncode == 0, "earlier run: %s" % result.stderr)
    before, json_before = state(out), state(tmp)["report.json"]

    for killed in (False, True):
        what = "killed run" if killed else "failed run"
        result = run([part, *later], killed_by_limit=killed)
        if killed:
            check(result.returncode == -signal.SIGXFSZ, "%s: status %s" % (what, result.returncode))
        else:
            # (A sanitizer build adds its own lines.)
            lines = [line for line in result.stderr.splitlines() if line.startswith("velidor:")]
            check(result.returncode == 2 and len(lines) == 1 and "report.html" in lines[0],
                  "%s: status %s: %s" % (what, result.returncode, result.stderr))
        check(state(out) == before, "%s: the earlier result changed: %s" % (what, sorted(
            n for n in set(state(out)) | set(before) if state(out).get(n) != before.get(n))))
        check(state(tmp)["report.json"] == json_before, "%s: the earlier JSON report changed" % what)
        left = staging(out)
        check(len(left) == (1 if killed else 0), "%s: staging folders left: %s" % (what, left))

    # A later run removes the killed run's folder, but not one of a live writer.
    live = os.path.join(out, ".velidor-%s-%d-abcdef" % (socket.gethostname().replace("-", "_"), os.getpid()))
    os.mkdir(live)
    result = run([part, *later])
    check(result.returncode == 0, "later run: %s" % result.stderr)
    check(staging(out) == [os.path.basename(live)], "later run: staging folders: %s" % staging(out))
    after = state(out)
    check(set(after) == set(before) and all(after[n] != before[n] for n in before),
          "later run: not every file was replaced: %s" % sorted(n for n in before if after.get(n) == before[n]))

finish()
