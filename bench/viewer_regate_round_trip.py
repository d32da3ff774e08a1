"""Round trip of a re-gate in the viewer on the built-in sample (about 16
million voxels): POST /api/fill with a new gate, then the scene and the
three fill layers the page redraws from. Prints each round trip and the median.

Usage: /usr/bin/python3 bench/viewer_regate_round_trip.py build/release/tools/velidor/velidor [ROUNDS]
"""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "viewer"))
import viewer_process  # noqa: E402

viewer_process.FAST = ["--quiet"]  # the full default grid
program = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 6
viewer = viewer_process.Viewer(program)
try:
    _, report = viewer.json("GET", "/api/report")
    print("grid", report["grid"]["dimensions"], "part voxels", report["grid"]["partVoxels"])
    gates = [[2.0, 2.0, 0.5], [48.0, 38.0, 0.5], [25.0, 0.5, 15.0], [0.5, 20.5, 12.5]]
    times = []
    for k in range(rounds):
        start = time.perf_counter()
        status, answer = viewer.json("POST", "/api/fill", json.dumps({"gates": [gates[k % len(gates)]]}))
        assert status == 200, answer
        fill = time.perf_counter()
        viewer.json("GET", "/api/scene")
        for name in ["fill-order", "fill-cost", "weld-lines"]:
            assert viewer.request("GET", f"/api/array/layer/{name}")[0] == 200
        end = time.perf_counter()
        times.append(end - start)
        steps = ", ".join(f"{name} {seconds:.3f}" for name, seconds in answer.get("seconds", {}).items())
        print(f"round {k}: fill answer {fill - start:.3f} s, with the layers {end - start:.3f} s ({steps})")
    print(f"median round trip {statistics.median(times):.3f} s over {rounds}")
finally:
    viewer.close()
