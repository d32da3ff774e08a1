"""Batch runs on real dask clusters: the command line's table and reports against separate runs, a scheduler
and workers as separate processes (one without the client's files, one without the module), a worker killed
mid-task, Ctrl-C and a killed scheduler followed by --resume, options refused before any run, loopback-only
sockets and results that travel through dask."""
import csv
import functools
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import psutil
import pytest
from distributed import Client

import fixtures as stl  # tests/host/fixtures.py
import velidor
from cluster_processes import Cluster, private_tmp_works
from conftest import VOXEL, comparable
from killing_runner import run_killing_once
from velidor.cluster import run_on_cluster, start_local_cluster
from velidor.runs import COLUMNS, PartTask, part_tasks, plan_runs, read_gate_sets, run_part

GATES = "# two gate sets\n-\n5,3,3; 1,1,1\n"
VARYING = ("seconds", "report", "worker")  # what differs between two runs of the same batch


def batch(*args, wait=True):
    """Runs python3 -m velidor.batch as a process; output: the completed (or, wait=False, running) process."""
    words = [sys.executable, "-m", "velidor.batch", *args]
    if not wait:
        return subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return subprocess.run(words, capture_output=True, text=True, timeout=240)


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def stable(row):
    return {k: str(v) for k, v in row.items() if k not in VARYING}


def separate_rows(parts, gates_file, materials, **settings):
    """Every run analysed on its own in this process (no fill() on an earlier analysis): the reference."""
    runs = plan_runs(parts, read_gate_sets(gates_file), materials, voxel=VOXEL, **settings)
    return runs, [run_part(PartTask(run.part, (run,)))[0] for run in runs]


def wait_for_rows(path, count, process, deadline=120):
    """Waits until the CSV at path holds at least count rows while process runs."""
    end = time.monotonic() + deadline
    while time.monotonic() < end and process.poll() is None:
        if os.path.exists(path) and len(read_rows(path)) >= count:
            return
        time.sleep(0.02)
    raise AssertionError(f"the batch ended or stalled before {count} rows: {process.poll()}")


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


@pytest.fixture(scope="module")
def slow_parts(tmp_path_factory):
    """Six plates analysed at a fine voxel, so that a batch of them runs long enough to be interrupted."""
    folder = tmp_path_factory.mktemp("slow")
    paths = []
    for k in range(6):
        path = str(folder / f"plate{k}.stl")
        stl.write_stl(path, stl.plate_with_rib())
        paths.append(path)
    return paths


def test_batch_on_a_local_cluster_equals_separate_runs(parts, gates_file, tmp_path):
    part_list = [parts["plate"], parts["garbage"], parts["box"]]
    out = tmp_path / "results.csv"
    done = batch(*part_list, "--gates", gates_file, "--materials", "PP,ABS", "--voxel", str(VOXEL),
                 "--workers", "2", "--out", str(out))
    assert done.returncode == 1, done.stderr  # the unreadable part failed, the batch went on
    assert "runs [" in done.stderr and "12/12" in done.stderr and "Traceback" not in done.stderr
    rows = read_rows(out)
    assert list(rows[0]) == COLUMNS
    runs, outcomes = separate_rows(part_list, gates_file, ["PP", "ABS"])
    assert len(rows) == len(runs) == 12
    for row, outcome in zip(rows, outcomes):
        assert stable(row) == stable(outcome.row)
        assert row["worker"].startswith("tcp://127.0.0.1:")
        if outcome.report_json is None:
            assert row["error"].startswith(parts["garbage"] + ": not a readable mesh file")
            assert row["report"] == ""
        else:
            assert row["error"] == "" and float(row["voxels"]) > 0 and row["unit"] == "mm"
            assert float(row["reached_share"]) == 1.0
            assert ("three voxels" in row["warnings"]) == (row["part"] == parts["plate"])
            with open(tmp_path / row["report"]) as f:
                assert comparable(json.load(f)) == comparable(json.loads(outcome.report_json))
    assert sum(1 for row in rows if row["error"]) == 4
    assert len(os.listdir(tmp_path / "results.reports")) == 8


def test_a_part_in_inches(parts, tmp_path):
    inch = tmp_path / "box_inch.stl"
    stl.write_stl(str(inch), [tuple(tuple(c / 25.4 for c in v) for v in t) for t in stl.box((0, 0, 0), (6, 4, 3))])
    out = tmp_path / "results.csv"
    for unit in (["--inch"], ["--unit", "inch"]):
        done = batch(str(inch), *unit, "--voxel", str(VOXEL), "--workers", "0", "--out", str(out))
        assert done.returncode == 0, done.stderr
        [row] = read_rows(out)
        assert row["unit"] == "inch" and row["error"] == ""
        in_mm = velidor.analyse(parts["box"], voxel=VOXEL)
        assert int(row["voxels"]) == in_mm.report["grid"]["partVoxels"]
        assert float(row["nominal_wall_mm"]) == in_mm.report["thickness"]["nominal"]
    # A STEP file says its own unit; its private copy on the worker keeps its name's extension.
    step = os.path.join(os.environ["VELIDOR_CAD_PARTS"], "box_inch.step")
    done = batch(step, "--voxel", "1", "--workers", "0", "--out", str(out))
    assert done.returncode == 0, done.stderr
    [row] = read_rows(out)
    assert row["unit"] == "inch" and row["error"] == "" and row["part"] == step


@pytest.fixture(scope="module")
def processes(tmp_path_factory):
    """A scheduler and two workers, each a process of its own; the second sees none of the client's files."""
    folder = tmp_path_factory.mktemp("cluster")
    cluster = Cluster(str(folder))
    private = private_tmp_works()
    try:
        cluster.start_scheduler()
        for k in range(2):
            cwd = folder / f"worker{k}"
            cwd.mkdir()
            cluster.start_worker(str(cwd) if not (private and k == 1) else "/", private_tmp=private and k == 1)
        with Client(cluster.address, timeout=30) as client:
            workers = cluster.wait_for_workers(client, 2)
            yield cluster, client, workers, private
    finally:
        cluster.stop()


def test_workers_without_the_clients_files_finish_every_row(parts, gates_file, processes, tmp_path):
    cluster, client, workers, private = processes
    sees = client.run(os.path.exists, parts["plate"])
    if private:
        assert sorted(sees.values()) == [False, True], "one worker must not see the client's files"
    names = []
    for k in range(4):  # more parts than workers, so that both take some
        copy = tmp_path / f"part{k}.stl"
        shutil.copy(parts["plate" if k % 2 else "box"], copy)
        names.append(str(copy))
    out = tmp_path / "results.csv"
    done = batch(*names, "--gates", gates_file, "--materials", "PP,ABS", "--voxel", str(VOXEL), "--scheduler",
                 cluster.address, "--out", str(out))
    assert done.returncode == 0, done.stderr
    rows = read_rows(out)
    runs, outcomes = separate_rows(names, gates_file, ["PP", "ABS"])
    assert [stable(r) for r in rows] == [stable(o.row) for o in outcomes]
    ran_on = {row["worker"] for row in rows}
    assert ran_on <= set(workers) and len(ran_on) == 2


def test_a_worker_without_the_module_is_named_before_anything_runs(parts, tmp_path):
    cluster = Cluster(str(tmp_path))
    try:
        cluster.start_scheduler()
        env = dict(os.environ, PYTHONPATH="")
        cluster.start_worker(str(tmp_path), env=env)
        with Client(cluster.address, timeout=30) as client:
            [worker] = cluster.wait_for_workers(client, 1)
        out = tmp_path / "results.csv"
        done = batch(parts["box"], "--voxel", str(VOXEL), "--scheduler", cluster.address, "--out", str(out))
    finally:
        cluster.stop()
    assert done.returncode == 2
    assert done.stderr.strip() == (f"velidor.batch: worker {worker} cannot run velidor (ModuleNotFoundError: "
                                   f"No module named 'velidor'); nothing was run")
    assert not out.exists()


def test_a_worker_killed_during_a_task_is_retried(parts, gates_file, cluster, tmp_path):
    local, client = cluster
    part_list = [parts["plate"], parts["box"]]
    runs, outcomes = separate_rows(part_list, gates_file, ["PP"])
    marker = str(tmp_path / "killed")
    runner = functools.partial(run_killing_once, marker, 2)
    clustered = []
    run_on_cluster(part_tasks(runs), client, clustered.extend, runner=runner)
    assert os.path.exists(marker), "the worker was not killed"
    clustered.sort(key=lambda o: o.index)
    assert [o.index for o in clustered] == [r.index for r in runs]
    for got, expected in zip(clustered, outcomes):
        assert stable(got.row) == stable(expected.row) and got.row["error"] == ""
        assert comparable(json.loads(got.report_json)) == comparable(json.loads(expected.report_json))


@pytest.fixture(scope="module")
def uninterrupted(slow_parts, gates_file, tmp_path_factory):
    """The table of the slow parts' batch run through in this process."""
    out = tmp_path_factory.mktemp("reference") / "reference.csv"
    done = batch(*slow_parts, "--gates", gates_file, "--voxel", "0.15", "--workers", "0", "--out", str(out))
    assert done.returncode == 0, done.stderr
    return [stable(r) for r in read_rows(out)]


def test_ctrl_c_then_resume_gives_the_uninterrupted_table(slow_parts, gates_file, uninterrupted, tmp_path):
    out = tmp_path / "results.csv"
    args = [*slow_parts, "--gates", gates_file, "--voxel", "0.15", "--workers", "1", "--out", str(out)]
    running = batch(*args, wait=False)
    wait_for_rows(out, 2, running)
    running.send_signal(signal.SIGINT)
    _, err = running.communicate(timeout=60)
    assert running.returncode == 130, err
    kept = read_rows(out)
    assert 2 <= len(kept) < 12 and "Traceback" not in err
    assert err.strip().splitlines()[-1] == (f"velidor.batch: interrupted: {len(kept)} of 12 runs done, "
                                            f"{12 - len(kept)} not run; results so far in {out} "
                                            f"(--resume runs the rest)")
    resumed = batch(*args, "--resume")
    assert resumed.returncode == 0, resumed.stderr
    rows = read_rows(out)
    assert [stable(r) for r in rows] == uninterrupted
    assert all(r in rows for r in kept), "the rows written before stay as they were"


def test_a_killed_scheduler_then_resume_gives_the_uninterrupted_table(slow_parts, gates_file, uninterrupted,
                                                                     tmp_path):
    cluster = Cluster(str(tmp_path))
    out = tmp_path / "results.csv"
    args = [*slow_parts, "--gates", gates_file, "--voxel", "0.15", "--out", str(out)]
    try:
        cluster.start_scheduler()
        cluster.start_worker(str(tmp_path))
        running = batch(*args, "--scheduler", cluster.address, wait=False)
        wait_for_rows(out, 2, running)
        cluster.kill_scheduler()
        _, err = running.communicate(timeout=60)
    finally:
        cluster.stop()
    assert running.returncode == 3, err
    kept = read_rows(out)
    assert "Traceback" not in err and "reconnect" not in err
    assert err.strip().splitlines()[-1] == (f"velidor.batch: lost the scheduler {cluster.address}: {len(kept)} of "
                                            f"12 runs done, {12 - len(kept)} not run; results so far in {out} "
                                            f"(--resume runs the rest)")
    resumed = batch(*args, "--workers", "2", "--resume")
    assert resumed.returncode == 0, resumed.stderr
    assert [stable(r) for r in read_rows(out)] == uninterrupted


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


def test_a_result_travels_through_the_cluster_as_its_summary(parts, cluster):
    local, client = cluster
    travelled = client.submit(velidor.analyse, parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)]).result()
    here = velidor.analyse(parts["plate"], voxel=VOXEL, gates=[(10, 10, 3)])
    assert isinstance(travelled, velidor.Summary)
    assert comparable(travelled.report) == comparable(here.report) and travelled.grid == here.grid
    assert (travelled.fill_order == here.fill_order).all() and (travelled.thickness == here.thickness).all()


@pytest.mark.parametrize("args,message", [
    (["--materials", "PP,XYZ"], "velidor.batch: unknown material 'XYZ'"),
    (["--gates", "GATES"], ":2: a gate needs X,Y,Z in mm, got '1,2'"),
    (["--gates", "NOFILE"], "cannot read the gates file"),
    (["--voxel", "-1"], "velidor.batch: --voxel must be a positive number of mm, got -1.0"),
    (["--threads", "0"], "velidor.batch: --threads must be from 1 to 256, got 0"),
    (["--time", "nan"], "velidor.batch: --time must be finite, got nan"),
    (["--resume"], "not a table of this batch's columns; cannot --resume it"),
])
def test_bad_batch_arguments_are_refused_before_any_run(parts, tmp_path, args, message):
    bad_gates = tmp_path / "gates.txt"
    bad_gates.write_text("-\n1,2\n")
    args = [str(bad_gates) if a == "GATES" else str(tmp_path / "none.txt") if a == "NOFILE" else a for a in args]
    out = tmp_path / "results.csv"
    if "--resume" in args:
        out.write_text("part,other\n")
    done = batch(parts["box"], *args, "--workers", "2", "--out", str(out))
    assert done.returncode == 2 and message in done.stderr and "Traceback" not in done.stderr
    assert "--resume" in args or not out.exists()


def test_suggest_gates_on_two_workers_equals_the_local_run(parts, processes, tmp_path):
    cluster, client, workers, private = processes
    local = tmp_path / "local.json"
    status = subprocess.run([os.environ["VELIDOR_PROGRAM"], "suggest-gates", parts["plate"], "--voxel", "0.25",
                             "--count", "2", "--candidates", "8", "--quiet", "--json", str(local)],
                            capture_output=True, timeout=120).returncode
    assert status == 0
    remote = tmp_path / "remote.json"
    done = subprocess.run([sys.executable, "-m", "velidor.suggest_gates", parts["plate"], "--scheduler",
                           cluster.address, "--voxel", "0.25", "--count", "2", "--candidates", "8", "--json",
                           str(remote)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    with open(local) as f, open(remote) as g:
        expected, got = json.load(f), json.load(g)
    assert got == expected and len(got["gates"]) == 2
    assert done.stdout.startswith("1. gate at (")
    # The module's face of it: a result's suggestion screened on the cluster, with a re-filled result too.
    result = velidor.analyse(parts["plate"], voxel=0.25, material="ABS").fill(gates=[(1, 1, 1)])
    assert result.suggest_gates(count=2, candidates=8, client=client) == result.suggest_gates(count=2, candidates=8)
    # A CAD part's coarser grid is tessellated from its file again: the file travels, not the mesh.
    step = velidor.analyse(os.path.join(os.environ["VELIDOR_CAD_PARTS"], "box.step"), voxel=0.5)
    assert step._core._gate_plan(4).rereads
    assert step.suggest_gates(count=2, candidates=6, client=client) == step.suggest_gates(count=2, candidates=6)
