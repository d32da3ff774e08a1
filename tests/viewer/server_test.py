"""The viewer's server as a process: who is served, what bad requests get,
re-gating, gate suggestions, concurrent requests, uploads and stopping."""
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "host"))
import fixtures  # noqa: E402
from viewer_process import FAST, Viewer, ascii_stl  # noqa: E402

PROGRAM = sys.argv.pop(1)


def cells_and_layer(viewer, name):
    status, scene = viewer.json("GET", "/api/scene")
    assert status == 200
    _, _, cells = viewer.request("GET", "/api/array/cells")
    _, _, values = viewer.request("GET", f"/api/array/layer/{name}")
    xyz = struct.unpack(f"<{len(cells) // 2}H", cells)
    return scene, [xyz[3 * k:3 * k + 3] for k in range(len(xyz) // 3)], struct.unpack(f"<{len(values) // 4}f", values)


def first_filled_cell_mm(viewer):
    scene, cells, order = cells_and_layer(viewer, "fill-order")
    first = min((v, k) for k, v in enumerate(order) if v == v)[1]
    return [scene["origin"][a] + (cells[first][a] + 0.5) * scene["cellSize"] for a in range(3)], scene["cellSize"]


def program_json(*args):
    """Runs the command line with --json; output: its JSON."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "r.json")
        result = subprocess.run([PROGRAM, *args, "--json", path, *FAST], capture_output=True, text=True, timeout=300)
        assert result.returncode == 0, result.stderr
        with open(path) as f:
            return json.load(f)


class PullTest(unittest.TestCase):
    """A part turned in its file: the viewer finds its pull and analyses it anew along it, as the command line
    does; gates stay in the file's frame."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        turn = [[0.8, -0.6, 0.0], [0.36, 0.48, -0.8], [0.48, 0.64, 0.6]]  # orthonormal rows; the box's z is the third
        cls.back = [[turn[j][i] for j in range(3)] for i in range(3)]
        cls.pull = turn[2]
        cls.stl = os.path.join(cls.tmp.name, "box.stl")
        fixtures.write_stl(cls.stl, fixtures.turn(fixtures.box((0, 0, 0), (12, 8, 5)), cls.back))
        cls.viewer = Viewer(PROGRAM, cls.stl)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.tmp.cleanup()

    def test_find_pull_then_analyse_along_it(self):
        v = self.viewer
        status, found = v.json("POST", "/api/find-pull", json.dumps({"count": 2}))
        self.assertEqual(status, 200, found)
        expected = program_json("find-pull", self.stl, "--count", "2")
        self.assertEqual([p["direction"] for p in found["pulls"]], [p["direction"] for p in expected["pulls"]])
        best = found["pulls"][0]["direction"]
        self.assertGreater(abs(sum(a * b for a, b in zip(best, self.pull))), 0.9994, best)

        status, scene = v.json("POST", "/api/pull", json.dumps({"pull": self.pull}))
        self.assertEqual(status, 200, scene)
        self.assertTrue(scene["frame"]["turned"])
        self.assertEqual(scene["pullAxis"], "z")
        _, report = v.json("GET", "/api/report")
        along = program_json("analyse", self.stl, "--pull", ",".join("%.17g" % c for c in self.pull))
        self.assertEqual(report["draft"], along["draft"])
        self.assertEqual(report["undercuts"], along["undercuts"])

        # A gate on the box's top face, given in the file's frame, snaps onto the part and comes back there.
        gate = [sum(self.back[r][c] * p for c, p in enumerate((6.0, 4.0, 5.0))) for r in range(3)]
        status, answer = v.json("POST", "/api/fill", json.dumps({"gates": [gate], "snap": True}))
        self.assertEqual(status, 200, answer)
        got = answer["fill"]["gates"][0]
        self.assertLess(sum((a - b) ** 2 for a, b in zip(got, gate)) ** 0.5, 2 * report["grid"]["voxelSize"], got)

        status, scene = v.json("POST", "/api/pull", json.dumps({"pull": "z"}))
        self.assertEqual(status, 200, scene)
        self.assertFalse(scene["frame"]["turned"])

    def test_bad_pull_bodies(self):
        cases = [("/api/pull", {"pull": "w"}), ("/api/pull", {"pull": [0, 0, 0]}), ("/api/pull", {"pull": [1, 2]}),
                 ("/api/pull", {"pull": [1, "a", 2]}), ("/api/pull", {}), ("/api/pull", {"axis": "x"}),
                 ("/api/find-pull", {"count": 0}), ("/api/find-pull", {"count": 21}), ("/api/find-pull", {"n": 1})]
        for path, body in cases:
            with self.subTest(path=path, body=body):
                status, answer = self.viewer.json("POST", path, json.dumps(body))
                self.assertEqual(status, 400)
                self.assertNotIn("\n", answer["error"])


def flip(token, k):
    """The token with its k-th hex digit changed."""
    return token[:k] + ("1" if token[k] == "0" else "0") + token[k + 1:]


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.viewer = Viewer(PROGRAM)
        cls.initial_fill = cls.viewer.json("GET", "/api/report")[1]["fill"]

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()

    def test_token_and_host_rules(self):
        v = self.viewer
        good_host = f"127.0.0.1:{v.port}"
        cases = [
            (True, good_host, 200), ("query", good_host, 200), (True, f"localhost:{v.port}", 200),
            (None, good_host, 403), ("0" * 32, good_host, 403), (v.token[:-1], good_host, 403),
            (True, f"evil.example:{v.port}", 403), (True, "127.0.0.1", 403), (True, "", 403),
            (True, f"127.0.0.1:{v.port + 1}", 403),
            # The token compared in every character, the Host header matched whole.
            (flip(v.token, 0), good_host, 403), (flip(v.token, len(v.token) - 1), good_host, 403),
            (v.token + "0", good_host, 403), (True, f"127.0.0.1:{v.port}0", 403),
            (True, f"localhost:{v.port}.evil.example", 403), (True, f"x127.0.0.1:{v.port}", 403),
        ]
        for token, host, expected in cases:
            for path in ["/", "/api/report", "/api/array/cells"]:
                with self.subTest(token=token, host=host, path=path):
                    status, _, body = v.request("GET", path, token=token, host=host)
                    self.assertEqual(status, expected)
                    if expected == 403:
                        self.assertIn("error", json.loads(body))
        # A refused upload is refused before its body matters.
        status, _, _ = v.request("POST", "/api/part?name=a.stl", body=b"x" * 1000, token=None)
        self.assertEqual(status, 403)

    def test_serves_only_its_own_files(self):
        for path in ["/index.html", "/app.js", "/../../etc/passwd", "/api/array/layer/nothing", "/api/array/..%2f",
                     "/favicon.ico"]:
            with self.subTest(path=path):
                self.assertEqual(self.viewer.request("GET", path)[0], 404)
        status, headers, page = self.viewer.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["Content-Type"])
        self.assertIn(b"window.velidorView", page)

    def test_report_is_the_json_report_of_analyse(self):
        status, report = self.viewer.json("GET", "/api/report")
        self.assertEqual(status, 200)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "r.json")
            subprocess.run([PROGRAM, "analyse", *FAST, "--json", path], check=True, capture_output=True, timeout=120)
            with open(path) as f:
                expected = json.load(f)
        for key in ["grid", "thickness", "draft", "undercuts", "knifeEdges"]:
            self.assertEqual(report[key], expected[key], key)
        self.assertEqual(set(report), set(expected))

    def test_bad_bodies(self):
        v = self.viewer
        _, before = v.json("GET", "/api/report")
        cases = [
            ("{", 400, "bad JSON"), ("[1, 2]", 400, "object"), ('{"gates": 3}', 400, "gates"),
            ('{"gates": [[1, 2]]}', 400, "[x, y, z]"), ('{"gates": [[1, 2, "a"]]}', 400, "number"),
            ('{"pull": "w"}', 400, "pull"), ('{"injectionTime": -1}', 400, "injectionTime"),
            ('{"injectionTime": 0}', 400, "injectionTime"),
            ('{"injectionTime": 1e999}', 400, ""), ('{"material": "CHEESE"}', 400, "CHEESE"),
            ('{"colour": "red"}', 400, "unknown field"), ('{"gates": [' + ",".join(["[1,2,3]"] * 65) + "]}", 400, "64"),
            ('{"snap": 1}', 400, "snap"), ('{"answer": "all"}', 400, "answer"),
            ("\x00\x01\n\x02", 400, "bad JSON"), (" " * (70 << 10) + "{}", 413, "too large"),
        ]
        for body, expected, reason in cases:
            with self.subTest(body=body[:40]):
                status, _, data = v.request("POST", "/api/fill", body=body, headers={"Content-Type": "application/json"})
                self.assertEqual(status, expected)
                error = json.loads(data)["error"]
                self.assertIn(reason, error)
                self.assertNotIn("\n", error)
        _, after = v.json("GET", "/api/report")
        self.assertEqual(after["fill"], before["fill"])

    def test_sixty_four_gates_are_taken(self):
        v = self.viewer
        try:
            status, answer = v.json("POST", "/api/fill", json.dumps({"gates": [[2.0, 2.0, 0.5]] * 64}))
            self.assertEqual(status, 200, answer)
            self.assertEqual(len(answer["fill"]["gates"]), 1)  # all on one voxel: one gate
        finally:
            v.json("POST", "/api/fill", json.dumps({"gates": [], "material": "PP", "pull": "z"}))

    def test_regate_moves_the_start_of_the_fill(self):
        v = self.viewer
        for gate in [[2.0, 2.0, 0.5], [48.0, 38.0, 0.5]]:
            with self.subTest(gate=gate):
                status, answer = v.json("POST", "/api/fill", json.dumps({"gates": [gate], "material": "ABS"}))
                self.assertEqual(status, 200)
                self.assertEqual(set(answer) >= {"fill", "weldLines"}, True)
                self.assertEqual(answer["fill"]["material"], "ABS")
                placed = answer["fill"]["gates"]
                self.assertEqual(len(placed), 1)
                first, cell = first_filled_cell_mm(v)
                for a in range(3):
                    self.assertLess(abs(first[a] - gate[a]), 3 * cell)
                    self.assertLess(abs(placed[0][a] - gate[a]), 3 * cell)
                _, report = v.json("GET", "/api/report")
                self.assertEqual(report["fill"], answer["fill"])
                self.assertEqual(report["weldLines"], answer["weldLines"])
                # The estimates follow the fill (the air traps move with the gate), in the scene too.
                self.assertEqual(report["estimates"], answer["estimates"])
                self.assertEqual(v.json("GET", "/api/scene")[1]["estimates"], answer["estimates"])
        # Fields left out keep what is shown; an empty list hands the gates back to the solver,
        # which chooses as it did for the command line's run.
        status, answer = v.json("POST", "/api/fill", json.dumps({"pull": "x", "injectionTime": 2.5}))
        self.assertEqual((answer["fill"]["material"], answer["fill"]["projectionAxis"]), ("ABS", "x"))
        self.assertEqual(answer["fill"]["injectionTime"], 2.5)
        self.assertEqual(len(answer["fill"]["gates"]), 1)
        status, answer = v.json("POST", "/api/fill", json.dumps({"gates": [], "pull": "z", "material": "PP",
                                                                  "injectionTime": 1}))
        self.assertEqual(answer["fill"]["gates"], self.initial_fill["gates"])
        self.assertEqual(answer["fill"]["voxelsReached"], self.initial_fill["voxelsReached"])

    def test_page_fill_snaps_clicks_and_answers_small(self):
        v = self.viewer
        _, report = v.json("GET", "/api/report")
        lo, hi, voxel = report["part"]["min"], report["part"]["max"], report["grid"]["voxelSize"]
        # Beside the -x wall (away from its hole), farther than a gate may be, within a drawn cell and a voxel.
        click = [lo[0] - 2.6 * voxel, lo[1] + 0.25 * (hi[1] - lo[1]), (lo[2] + hi[2]) / 2]
        status, answer = v.json("POST", "/api/fill", json.dumps({"gates": [click]}))
        self.assertEqual(status, 400)
        self.assertIn("not on the part", answer["error"])
        body = json.dumps({"gates": [click], "snap": True, "answer": "page"})
        status, headers, data = v.request("POST", "/api/fill", body=body, headers={"Accept-Encoding": "br, gzip"})
        self.assertEqual(status, 200)
        self.assertNotIn("Content-Encoding", headers)
        answer = json.loads(data)
        gate = answer["fill"]["gates"][0]
        self.assertLess(abs(gate[0] - lo[0]), voxel)
        self.assertLess(max(abs(gate[a] - click[a]) for a in (1, 2)), voxel)
        _, report = v.json("GET", "/api/report")
        # The page's answer: the report's sections less the solver's regions, plus what the page draws from.
        self.assertNotIn("regions", answer["weldLines"])
        self.assertEqual(answer["weldLines"]["regionCount"], len(report["weldLines"]["regions"]))
        self.assertEqual(answer["weldLines"]["lines"], report["weldLines"]["lines"])
        self.assertEqual(answer["reportWarnings"], report["warnings"])
        self.assertEqual(set(answer["fill"]["layerRanges"]), {"fill-order", "fill-cost", "weld-lines"})
        # The lines' segments lie within a cell and a half of each line's extent; two gates make lines.
        status, _ = v.json("POST", "/api/fill", json.dumps({"gates": [[2.0, 2.0, 0.5], [48.0, 38.0, 0.5]]}))
        self.assertEqual(status, 200)
        _, report = v.json("GET", "/api/report")
        _, scene = v.json("GET", "/api/scene")
        _, _, raw = v.request("GET", "/api/array/weld-line-segments")
        self.assertEqual(len(raw) % 28, 0)
        values = struct.unpack(f"<{len(raw) // 4}f", raw)
        lines = report["weldLines"]["lines"]
        self.assertGreater(len(lines), 0)
        drawn = set()
        for k in range(0, len(values), 7):
            line = lines[int(values[k + 6])]
            drawn.add(int(values[k + 6]))
            margin = 1.5 * scene["cellSize"]
            for p in (values[k:k + 3], values[k + 3:k + 6]):
                for a in range(3):
                    self.assertGreaterEqual(p[a], line["extent"]["min"][a] - margin)
                    self.assertLessEqual(p[a], line["extent"]["max"][a] + margin)
        self.assertEqual(drawn, set(range(len(lines))))

    def test_streamed_fill_sends_the_fill_before_the_weld_lines(self):
        v = self.viewer
        body = json.dumps({"gates": [[2.0, 2.0, 0.5], [48.0, 38.0, 0.5]], "snap": True, "answer": "stream"})
        status, headers, data = v.request("POST", "/api/fill", body=body, headers={"Accept-Encoding": "br, gzip"})
        self.assertEqual(status, 200)
        self.assertNotIn("Content-Encoding", headers)
        frames, at = [], 0
        while at < len(data):
            n, kind = struct.unpack_from("<IB", data, at)
            frames.append((chr(kind), data[at + 5:at + 5 + n]))
            at += 5 + n
        self.assertEqual(at, len(data))
        self.assertEqual([k for k, _ in frames], ["j", "b", "b", "j", "b", "b"])
        _, scene = v.json("GET", "/api/scene")
        _, report = v.json("GET", "/api/report")
        first, rest = json.loads(frames[0][1]), json.loads(frames[3][1])
        self.assertEqual(first["fill"]["gates"], report["fill"]["gates"])
        self.assertEqual(rest["weldLines"]["lines"], report["weldLines"]["lines"])
        self.assertEqual(rest["estimates"], report["estimates"])
        for k, name in [(1, "fill-order"), (2, "fill-cost"), (4, "weld-lines")]:
            self.assertEqual(frames[k][1], v.request("GET", f"/api/array/layer/{name}")[2], name)
        self.assertEqual(frames[5][1], v.request("GET", "/api/array/weld-line-segments")[2])
        self.assertEqual(len(frames[1][1]), 4 * scene["cellCount"])
        # Values the fill refuses are refused before the stream begins, with 400 and one line.
        for bad in ['{"material": "CHEESE", "answer": "stream"}', '{"injectionTime": 0, "answer": "stream"}']:
            status, _, data = v.request("POST", "/api/fill", body=bad)
            self.assertEqual(status, 400)
            self.assertEqual(len(data.decode().strip().splitlines()), 1)

    def test_suggest_gates_is_the_command_lines_suggestion(self):
        v = self.viewer
        # The suggestion follows the fill settings shown, and leaves the fill shown as it was.
        status, _ = v.json("POST", "/api/fill", json.dumps({"gates": [[2.0, 2.0, 0.5]], "material": "ABS",
                                                             "pull": "y"}))
        self.assertEqual(status, 200)
        _, before = v.json("GET", "/api/report")
        try:
            for body, flags in [("", []), ('{"count": 4, "candidates": 10}', ["--count", "4", "--candidates", "10"])]:
                with self.subTest(body=body):
                    status, answer = v.json("POST", "/api/suggest-gates", body)
                    self.assertEqual(status, 200, answer)
                    with tempfile.TemporaryDirectory() as tmp:
                        path = os.path.join(tmp, "gates.json")
                        subprocess.run([PROGRAM, "suggest-gates", *FAST, "--material", "ABS", "--pull", "y", *flags,
                                        "--json", path], check=True, capture_output=True, timeout=120)
                        with open(path) as f:
                            expected = json.load(f)
                    self.assertEqual(answer, expected)
                    scores = [g["score"] for g in answer["gates"]]
                    self.assertEqual(len(scores), int(flags[1]) if flags else 3)
                    self.assertEqual(scores, sorted(scores, reverse=True))
            _, after = v.json("GET", "/api/report")
            self.assertEqual(after["fill"], before["fill"])
            self.assertEqual(after["weldLines"], before["weldLines"])
        finally:
            v.json("POST", "/api/fill", json.dumps({"gates": [], "material": "PP", "pull": "z"}))

    def test_bad_suggestion_bodies(self):
        cases = [
            ("{", 400, "bad JSON"), ("[3]", 400, "object"), ('{"count": 0}', 400, "count"),
            ('{"count": 101}', 400, "count"), ('{"count": 2.5}', 400, "whole number"), ('{"count": "3"}', 400, "count"),
            ('{"count": true}', 400, "count"), ('{"count": -1}', 400, "count"),
            ('{"count": 18446744073709551617}', 400, "count"), ('{"candidates": 0}', 400, "candidates"),
            ('{"candidates": 1001}', 400, "candidates"), ('{"gates": 3}', 400, "unknown field 'gates'"),
            (" " * (70 << 10) + "{}", 413, "too large"),
        ]
        for body, expected, reason in cases:
            with self.subTest(body=body[:40]):
                status, _, data = self.viewer.request("POST", "/api/suggest-gates", body=body)
                self.assertEqual(status, expected)
                error = json.loads(data)["error"]
                self.assertIn(reason, error)
                self.assertNotIn("\n", error)
        self.assertEqual(self.viewer.request("POST", "/api/suggest-gates", body="{}", token=None)[0], 403)

    def test_newer_suggestion_supersedes(self):
        v = self.viewer
        answers = {}

        def suggest(name, body):
            answers[name] = v.request("POST", "/api/suggest-gates", body)

        # The long one (a thousand candidates) is still screening when the short one arrives, and stops.
        slow = threading.Thread(target=suggest, args=("slow", '{"candidates": 1000}'))
        slow.start()
        time.sleep(0.3)
        suggest("quick", '{"count": 1, "candidates": 2}')
        slow.join(120)
        self.assertEqual(answers["quick"][0], 200)
        self.assertEqual(len(json.loads(answers["quick"][2])["gates"]), 1)
        self.assertEqual(answers["slow"][0], 409)
        self.assertIn("superseded", json.loads(answers["slow"][2])["error"])

    def test_concurrent_requests(self):
        v = self.viewer
        gates = [[2.0 + 4 * k, 2.0, 0.5] for k in range(6)]
        answers = [None] * 12

        def fill(k):
            answers[k] = v.request("POST", "/api/fill", json.dumps({"gates": [gates[k]]}))

        def read(k):
            answers[k] = v.request("GET", "/api/report" if k % 2 else "/api/array/layer/fill-order")

        threads = [threading.Thread(target=fill, args=(k,)) for k in range(6)]
        threads += [threading.Thread(target=read, args=(k,)) for k in range(6, 12)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        fills = [a[0] for a in answers[:6]]
        self.assertTrue(set(fills) <= {200, 409}, fills)
        self.assertIn(200, fills)
        self.assertTrue(all(a[0] == 200 for a in answers[6:]))
        # The last fill run is the one shown.
        _, report = v.json("GET", "/api/report")
        shown = [json.loads(a[2])["fill"] for a in answers[:6] if a[0] == 200]
        self.assertIn(report["fill"], shown)

    def test_uploads(self):
        v = self.viewer
        _, before = v.json("GET", "/api/report")
        bad = [("broken.stl", b"solid nothing here\n", "broken.stl"), ("empty.stl", b"", "empty.stl"),
               ("part.txt", ascii_stl(fixtures.box((0, 0, 0), (10, 6, 4))), "not a part file"),
               ("../../x.stl", b"\x00" * 200, "x.stl")]
        for name, data, reason in bad:
            with self.subTest(name=name):
                status, _, body = v.request("POST", f"/api/part?name={name}", body=data)
                self.assertEqual(status, 400)
                error = json.loads(body)["error"]
                self.assertIn(reason, error)
                self.assertNotIn("\n", error)
                self.assertNotIn("velidor-upload", error)
                _, after = v.json("GET", "/api/report")
                self.assertEqual(after["grid"], before["grid"])
        status, _, body = v.request("POST", "/api/part?name=box.stl", body=ascii_stl(fixtures.box((0, 0, 0), (10, 6, 4))))
        self.assertEqual(status, 200, body)
        _, report = v.json("GET", "/api/report")
        self.assertEqual(report["part"]["source"], "box.stl")
        self.assertNotEqual(report["grid"], before["grid"])
        status, _ = v.json("POST", "/api/fill", json.dumps({"gates": [[1, 1, 1]]}))
        self.assertEqual(status, 200)

    def test_uploads_of_step_and_iges(self):
        # Read exactly as the command line reads them; a hostile one leaves the part shown.
        v = self.viewer
        folder = os.environ["VELIDOR_CAD_PARTS"]
        for name, kind in (("box.step", "STEP"), ("box.iges", "IGES")):
            with self.subTest(name=name):
                with open(os.path.join(folder, name), "rb") as f:
                    status, _, body = v.request("POST", f"/api/part?name={name}", body=f.read())
                self.assertEqual(status, 200, body)
                _, report = v.json("GET", "/api/report")
                self.assertEqual((report["part"]["source"], report["part"]["cad"]["format"]), (name, kind))
                self.assertAlmostEqual(report["part"]["cad"]["exactVolume"], 6000.0, places=6)
        with open(os.path.join(folder, "box.step"), "rb") as f:
            whole = f.read()
        cut = whole[:whole.rindex(b";\n", 0, len(whole) // 2) + 2]  # after a whole entity
        status, _, body = v.request("POST", "/api/part?name=cut.step", body=cut)
        self.assertEqual(status, 400)
        self.assertEqual(json.loads(body)["error"],
                         "cut.step: not a readable STEP file: it ends before END-ISO-10303-21; (cut short?)")
        _, report = v.json("GET", "/api/report")
        self.assertEqual(report["part"]["source"], "box.iges")


class UploadTest(unittest.TestCase):
    def test_extensions_in_any_case_and_no_copy_outlives_its_part(self):
        """The private copy of an upload lives while its part is shown: a refused upload leaves none, the
        next part's replaces it, and stopping the viewer removes the last."""
        with tempfile.TemporaryDirectory() as tmp:
            before = os.environ.get("TMPDIR")
            os.environ["TMPDIR"] = tmp
            try:
                v = Viewer(PROGRAM)
            finally:
                if before is None:
                    del os.environ["TMPDIR"]
                else:
                    os.environ["TMPDIR"] = before
            try:
                self.assertEqual(os.listdir(tmp), [])
                box = ascii_stl(fixtures.box((0, 0, 0), (10, 6, 4)))
                shown = []
                for name, data, expected in [("BOX.STL", box, 200), ("Box.Stl", box, 200),
                                             ("broken.STL", b"solid nothing here\n", 400)]:
                    with self.subTest(name=name):
                        status, _, body = v.request("POST", f"/api/part?name={name}", body=data)
                        self.assertEqual(status, expected, body)
                        if expected == 200:
                            self.assertEqual(v.json("GET", "/api/report")[1]["part"]["source"], name)
                            self.assertEqual(len(os.listdir(tmp)), 1)
                            self.assertNotIn(os.listdir(tmp)[0], shown)  # the earlier part's copy is gone
                            shown = os.listdir(tmp)
                        else:
                            self.assertEqual(os.listdir(tmp), shown)
                self.assertEqual(v.stop()[0], 0)
                self.assertEqual(os.listdir(tmp), [])
            finally:
                v.close()


class LifecycleTest(unittest.TestCase):
    def test_one_line_on_stdout_and_clean_stop(self):
        for sig in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal=sig):
                v = Viewer(PROGRAM)
                try:
                    self.assertRegex(v.url, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$")
                    self.assertEqual(v.json("POST", "/api/fill", '{"gates": [[2, 2, 0.5]]}')[0], 200)
                    status, rest = v.stop(sig)
                    self.assertEqual(status, 0)
                    self.assertEqual(rest, "")
                finally:
                    v.close()

    def test_address_comes_before_the_analysis(self):
        # The full sample grid: its analysis takes seconds, the address does not wait for it.
        v = Viewer(PROGRAM, "--budget", "16000000", wait=False)
        try:
            first = v.first_progress
            self.assertFalse(first["ready"])
            self.assertIsInstance(first["step"], str)
            self.assertNotIn("error", first)
            status, answer = v.json("GET", "/api/scene")
            self.assertEqual(status, 503)
            self.assertIn("still being analysed", answer["error"])
            status, answer = v.json("POST", "/api/fill", "{}")
            self.assertEqual(status, 503)
            v.wait_ready()
            self.assertTrue(v.progress["ready"])
            self.assertEqual(v.json("GET", "/api/scene")[0], 200)
        finally:
            v.close()

    def test_a_part_that_fails_ends_the_viewer_after_its_address(self):
        with tempfile.NamedTemporaryFile(suffix=".stl") as bad:
            bad.write(b"solid nothing\nendsolid nothing\n")
            bad.flush()
            v = Viewer(PROGRAM, bad.name, wait=False, ask=False)
            try:
                code = v.process.wait(timeout=60)
                v.stderr.seek(0)
                lines = [line for line in v.stderr.read().splitlines() if line]
                self.assertEqual(code, 2)
                self.assertEqual(len(lines), 1)
                self.assertIn(os.path.basename(bad.name), lines[0])
            finally:
                v.close()

    def test_each_run_has_its_own_token(self):
        a, b = Viewer(PROGRAM), Viewer(PROGRAM)
        try:
            self.assertNotEqual(a.token, b.token)
            self.assertEqual(a.request("GET", "/api/report", token=b.token)[0], 403)
        finally:
            a.close()
            b.close()

    def test_other_host_warns(self):
        v = Viewer(PROGRAM, "--host", "127.0.0.2")
        try:
            self.assertTrue(v.url.startswith("http://127.0.0.2:"))
            self.assertEqual(v.request("GET", "/api/report")[0], 200)
            self.assertEqual(v.request("GET", "/api/report", host=f"127.0.0.1:{v.port}")[0], 403)
        finally:
            v.stop()
            v.stderr.seek(0)
            self.assertIn("warning: listening on 127.0.0.2", v.stderr.read())
            v.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
