"""Shared fixtures of the Python module's tests: small STL parts written by
the host's own fixture writer, and the command line as a process."""
import json
import os
import subprocess

import pytest

import fixtures as stl  # tests/host/fixtures.py

VOXEL = 0.5  # mm: a few thousand part voxels per fixture, so every run takes milliseconds
FREEZE_OFF_LINE = "Freez off temperature: "


@pytest.fixture(scope="session")
def parts(tmp_path_factory):
    """Paths of the fixture parts: a plate with a rib, a plain box, and files that cannot be read."""
    folder = tmp_path_factory.mktemp("parts")
    paths = {name: str(folder / f"{name}.stl") for name in ("plate", "box", "garbage", "sheet")}
    stl.write_stl(paths["plate"], stl.plate_with_rib())
    stl.write_stl(paths["box"], stl.box((0, 0, 0), (6, 4, 3)))
    stl.write_stl(paths["sheet"], stl.box((0, 0, 0), (6, 4, 3))[:2])
    with open(paths["garbage"], "wb") as f:
        f.write(bytes(range(256)) * 3)
    paths["missing"] = str(folder / "missing.stl")
    return paths


def run_program(*args):
    """Runs the command line's analyse; output: (status, its refusal without the program's prefix): the
    last line of stderr that is the program's own and no warning (warnings come before, usage after)."""
    result = subprocess.run([os.environ["VELIDOR_PROGRAM"], "analyse", *args, "--quiet"], capture_output=True,
                            text=True, timeout=120)
    lines = [line for line in result.stderr.splitlines()
             if line.startswith("velidor: ") and not line.startswith("velidor: warning: ")]
    return result.returncode, lines[-1].removeprefix("velidor: ") if lines else ""


def program_report(tmp_path, *args):
    """Runs the command line with --json; output: its report as a dict."""
    path = str(tmp_path / "report.json")
    status, message = run_program(*args, "--json", path)
    assert status == 0, message
    with open(path) as f:
        return json.load(f)


def comparable(report):
    """The report without what differs between two runs of the same analysis: timings, memory and written files."""
    return {k: v for k, v in report.items() if k not in ("seconds", "peakMemoryMB", "solverSeconds", "files")}
