"""Batch runs on a real local dask cluster: the command line's table and reports, the serial results row
for row, a bad part, a worker killed mid-run, an existing scheduler and loopback-only sockets."""
import csv
import functools
import json
import os
import subprocess
import sys

import psutil
import pytest
from distributed import Client

from conftest import VOXEL, comparable
from killing_runner import run_killing_once
from velidor.cluster import run_on_cluster, start_local_cluster
from velidor.runs import COLUMNS, plan_runs, read_gate_sets, run_serially

GATES = "# two gate sets\n-\n5,3,3; 1,1,1\n"


def batch(*args):
    """Runs python3 -m velidor.batch as a process; output: the completed process."""
    return subprocess.run([sys.executable, "-m", "velidor.batch", *args], capture_output=True, text=True,
                          timeout=240)


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def serial_rows(parts, gates_file, materials):
    """The runs computed one after the other in this process, as CSV would hold them."""
    runs = plan_runs(parts, read_gate_sets(gates_file), materials, voxel=VOXEL)
    return runs, run_serially(runs)


def without_timing(row):
    return {k: v for k, v in row.items() if k not in ("seconds", "report")}


def as_text(row):
    return {k: str(v) for k, v in row.items()}


@pytest.fixture(scope="module")
def gates_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("gates") / "gates.txt"
    path.write_text(GATES)
    return str(path)


@pytest.fixture(scope="module")
def cluster():
    local = start_local_cluster(2)
    with Client(local) as client:
        yield local, client
    local.close()


def test_batch_on_a_local_cluster_equals_the_serial_runs(parts, gates_file, tmp_path):
    part_list = [parts["plate"], parts["garbage"], parts["box"]]
    out = tmp_path / "results.csv"
    done = batch(*part_list, "--gates", gates_file, "--materials", "PP,ABS", "--voxel", str(VOXEL),
                 "--workers", "2", "--out", str(out))
    assert done.returncode == 1, done.stderr  # the unreadable part failed, the batch went on
    assert "runs [" in done.stderr and "12/12" in done.stderr
    rows = read_rows(out)
    assert list(rows[0]) == COLUMNS
    runs, outcomes = serial_rows(part_list, gates_file, ["PP", "ABS"])
    assert len(rows) == len(runs) == 12
    for row, outcome in zip(rows, outcomes):
        assert without_timing(row) == without_timing(as_text(outcome.row))
        if outcome.report_json is None:
            assert row["error"].startswith(parts["garbage"] + ": not a readable mesh file")
            assert row["report"] == ""
        else:
            assert row["error"] == "" and float(row["voxels"]) > 0
            with open(tmp_path / row["report"]) as f:
                assert comparable(json.load(f)) == comparable(json.loads(outcome.report_json))
    assert sum(1 for row in rows if row["error"]) == 4
    assert len(os.listdir(tmp_path / "results.reports")) == 8


def test_a_worker_killed_during_a_run_is_retried_once(parts, gates_file, cluster, tmp_path):
    local, client = cluster
    part_list = [parts["plate"], parts["box"]]
    runs, outcomes = serial_rows(part_list, gates_file, ["PP"])
    marker = str(tmp_path / "killed")
    runner = functools.partial(run_killing_once, marker, 1)
    clustered = run_on_cluster(runs, client, runner=runner)
    assert os.path.exists(marker), "the worker was not killed"
    assert [o.index for o in clustered] == [r.index for r in runs]
    for got, expected in zip(clustered, outcomes):
        assert without_timing(got.row) == without_timing(expected.row) and got.row["error"] == ""
        assert comparable(json.loads(got.report_json)) == comparable(json.loads(expected.report_json))


def test_an_existing_scheduler_takes_the_batch(parts, cluster, tmp_path):
    local, client = cluster
    out = tmp_path / "results.csv"
    done = batch(parts["box"], "--materials", "ABS", "--voxel", str(VOXEL), "--scheduler",
                 local.scheduler_address, "--out", str(out))
    assert done.returncode == 0, done.stderr
    rows = read_rows(out)
    assert len(rows) == 1 and rows[0]["material"] == "ABS" and rows[0]["gates"] == "-" and rows[0]["error"] == ""


def test_the_cluster_listens_on_loopback_only(cluster):
    local, client = cluster
    processes = set(client.run(os.getpid).values()) | {os.getpid()}
    listening = [c.laddr.ip for p in processes for c in psutil.Process(p).connections("inet")
                 if c.status == psutil.CONN_LISTEN]
    assert listening and set(listening) == {"127.0.0.1"}


@pytest.mark.parametrize("args,message", [
    (["--materials", "PP,XYZ"], "unknown material 'XYZ'"),
    (["--gates", "GATES"], ":2: a gate needs X,Y,Z in mm, got '1,2'"),
    (["--gates", "NOFILE"], "cannot read the gates file"),
])
def test_bad_batch_arguments_are_refused_before_any_run(parts, tmp_path, args, message):
    bad_gates = tmp_path / "gates.txt"
    bad_gates.write_text("-\n1,2\n")
    args = [str(bad_gates) if a == "GATES" else str(tmp_path / "none.txt") if a == "NOFILE" else a for a in args]
    out = tmp_path / "results.csv"
    done = batch(parts["box"], *args, "--workers", "0", "--out", str(out))
    assert done.returncode == 2 and message in done.stderr
    assert not out.exists()
