"""A bounded load on the viewer's server: 50 clients send 2,000 report requests
and 100 fills between them (each on a new connection, all starting at once)
while 64 other connections trickle a request head a byte at a time and never
finish it. Prints the latency (p50, p99, max) of reports and fills, how many
failed or timed out, and the server's peak resident memory. Every request has
a 10 s timeout and the whole load stops after 90 s.

Usage: /usr/bin/python3 bench/viewer_load.py build/release/tools/velidor/velidor
"""
import http.client
import json
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "viewer"))
import viewer_process  # noqa: E402

CLIENTS, REPORTS, FILLS = 50, 2000, 100
# VELIDOR_SLOW=0 gives the same load without the slow connections, for comparison.
SLOW = int(os.environ.get("VELIDOR_SLOW", "64"))
TIMEOUT, WALL = 10, 90


def percentile(values, q):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def peak_resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def main():
    viewer = viewer_process.Viewer(sys.argv[1])
    stop = threading.Event()
    try:
        def trickle():
            # Reopened whenever the server gives up on it, until the load ends.
            while not stop.is_set():
                try:
                    with socket.create_connection((viewer.host, viewer.port), timeout=TIMEOUT) as s:
                        for byte in b"GET /api/report HTTP/1.1\r\nHost: x\r\nX-Padding: " + b"a" * 10000:
                            if stop.wait(0.5):
                                return
                            s.sendall(bytes([byte]))
                except OSError:
                    stop.wait(0.1)

        slow = [threading.Thread(target=trickle, daemon=True) for _ in range(SLOW)]
        for t in slow:
            t.start()
        time.sleep(1)
        jobs = [("fill", k) for k in range(FILLS)] + [("report", k) for k in range(REPORTS)]
        # Fills spread among the reports.
        jobs.sort(key=lambda j: (j[1] * 997 + (0 if j[0] == "report" else 500)) % (REPORTS + FILLS))
        lock = threading.Lock()
        times = {"report": [], "fill": []}
        failed = {"report": 0, "fill": 0}
        start_gate = threading.Barrier(CLIENTS)
        deadline = time.monotonic() + WALL

        def client():
            start_gate.wait()
            while time.monotonic() < deadline:
                with lock:
                    if not jobs:
                        return
                    kind, k = jobs.pop()
                started = time.perf_counter()
                try:
                    c = http.client.HTTPConnection(viewer.host, viewer.port, timeout=TIMEOUT)
                    headers = {"X-Velidor-Token": viewer.token}
                    if kind == "fill":
                        c.request("POST", "/api/fill", json.dumps({"gates": [[2.0 + 4 * (k % 10), 2.0, 0.5]]}), headers)
                    else:
                        c.request("GET", "/api/report", headers=headers)
                    response = c.getresponse()
                    response.read()
                    c.close()
                    ok = response.status == 200 or (kind == "fill" and response.status == 409)
                except OSError:
                    ok = False
                with lock:
                    if ok:
                        times[kind].append(time.perf_counter() - started)
                    else:
                        failed[kind] += 1

        workers = [threading.Thread(target=client) for _ in range(CLIENTS)]
        began = time.perf_counter()
        for t in workers:
            t.start()
        for t in workers:
            t.join()
        wall = time.perf_counter() - began
        print(f"{CLIENTS} clients, {SLOW} slow connections, {wall:.1f} s")
        for kind in ["report", "fill"]:
            ms = [1000 * t for t in times[kind]]
            print(f"{kind:7s} done {len(ms):5d}  failed {failed[kind]:4d}  not sent {sum(1 for j in jobs if j[0] == kind):5d}  "
                  f"p50 {percentile(ms, 0.5):8.1f} ms  p99 {percentile(ms, 0.99):8.1f} ms  max {max(ms, default=float('nan')):8.1f} ms")
        print(f"server peak resident memory {peak_resident_mb(viewer.process.pid):.0f} MB")
    finally:
        stop.set()
        viewer.close()


main()
