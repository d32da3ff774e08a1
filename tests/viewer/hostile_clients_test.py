"""The viewer's server against hostile local clients, over raw sockets: bodies
refused before they are read, chunked bodies cut, slow and idle connections that
cost no worker, framing that two parsers could read differently, bytes that are
not UTF-8, a refused re-gate, and a stop in the middle of a suggestion."""
import json
import os
import select
import signal
import socket
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from viewer_process import Viewer  # noqa: E402

PROGRAM = sys.argv.pop(1)
MB = 1 << 20


def connect(v, timeout=10):
    return socket.create_connection((v.host, v.port), timeout=timeout)


class Answers:
    """Reads answers one by one from a socket, keeping what follows each."""

    def __init__(self, sock):
        self.sock, self.data = sock, b""

    def more(self):
        chunk = self.sock.recv(65536)
        self.data += chunk
        return bool(chunk)

    def next(self):
        """Output: (status, body bytes), or (None, b"") when the connection closed or
        reset before a whole answer arrived."""
        try:
            while b"\r\n\r\n" not in self.data:
                if not self.more():
                    return None, b""
            head, _, rest = self.data.partition(b"\r\n\r\n")
            lines = head.decode("latin-1").split("\r\n")
            length = next(int(line.split(":", 1)[1]) for line in lines if line.lower().startswith("content-length:"))
            self.data = rest
            while len(self.data) < length:
                if not self.more():
                    return None, b""
            body, self.data = self.data[:length], self.data[length:]
            return int(lines[0].split()[1]), body
        except (ConnectionResetError, BrokenPipeError):
            return None, b""


def read_answer(sock):
    return Answers(sock).next()


def head(v, method, path, *headers, token=True):
    lines = [f"{method} {path} HTTP/1.1", f"Host: {v.host}:{v.port}"]
    if token:
        lines.append(f"X-Velidor-Token: {v.token}")
    return ("\r\n".join(lines + list(headers)) + "\r\n\r\n").encode("latin-1")


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class HostileClientsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.viewer = Viewer(PROGRAM)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()

    def exchange(self, data, timeout=10):
        with connect(self.viewer, timeout) as s:
            s.sendall(data)
            return read_answer(s)

    def assert_one_line_error(self, body, reason):
        error = json.loads(body)["error"]
        self.assertIn(reason, error)
        self.assertNotIn("\n", error)
        self.assertNotIn("json.exception", error)

    def test_declared_length_over_the_limit_is_refused_before_the_body(self):
        v = self.viewer
        cases = [("/api/fill", MB), ("/api/fill", 200 * MB), ("/api/suggest-gates", 200 * MB),
                 ("/api/part?name=a.stl", 300 * MB), ("/api/part?name=a.stl", 16 << 30), ("/api/report", 100 * MB)]
        for path, length in cases:
            with self.subTest(path=path, length=length):
                # No byte of the body is sent: the answer must not wait for it.
                status, body = self.exchange(head(v, "POST", path, f"Content-Length: {length}"), timeout=5)
                self.assertEqual(status, 413)
                self.assert_one_line_error(body, "too large")

    def test_chunked_bodies_are_cut_at_the_limit(self):
        v = self.viewer
        before = resident_bytes(v.process.pid)
        for path, total, piece in [("/api/fill", 64 * MB, 64 << 10), ("/api/part?name=big.stl", 320 * MB, MB)]:
            with self.subTest(path=path):
                with connect(v, 30) as s:
                    s.sendall(head(v, "POST", path, "Transfer-Encoding: chunked"))
                    chunk = f"{piece:x}\r\n".encode() + b" " * piece + b"\r\n"
                    sent = 0
                    try:
                        # The answer comes while the body is still arriving.
                        while sent < total and not select.select([s], [], [], 0)[0]:
                            s.sendall(chunk)
                            sent += piece
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                    status, body = read_answer(s)
                self.assertLess(sent, total)
                self.assertEqual(status, 413)
                self.assert_one_line_error(body, "large")
        self.assertLess(resident_bytes(v.process.pid) - before, 64 * MB)
        # A small chunked body is read as any other.
        body = b'{"injectionTime": 1}'
        status, _ = self.exchange(head(v, "POST", "/api/fill", "Transfer-Encoding: chunked") +
                                  f"{len(body):x}\r\n".encode() + body + b"\r\n0\r\n\r\n")
        self.assertEqual(status, 200)

    def test_slow_and_idle_connections_block_nobody(self):
        v = self.viewer
        slow = []
        try:
            for k in range(64):
                s = connect(v)
                s.sendall(b"GET /api/report HTTP/1.1\r\nHo" if k % 2 else b"")
                slow.append(s)
            for _ in range(3):
                # Without the token, and beside the slow ones, answered at once.
                status, _ = self.exchange(head(v, "GET", "/api/report"), timeout=3)
                self.assertEqual(status, 200)
                status, _ = self.exchange(head(v, "GET", "/api/report", token=False), timeout=3)
                self.assertEqual(status, 403)
            # A head that never completes is answered 408 when its time is up; an idle connection is closed.
            slow[1].settimeout(15)
            status, body = read_answer(slow[1])
            self.assertEqual(status, 408)
            self.assert_one_line_error(body, "did not arrive")
            slow[0].settimeout(15)
            self.assertEqual(slow[0].recv(1), b"")
        finally:
            for s in slow:
                s.close()

    def test_connections_per_client_are_bounded(self):
        v = self.viewer
        held = []
        try:
            for _ in range(140):
                held.append(connect(v))
            time.sleep(0.3)
            # Those past the bound are answered at once; the first ones wait for their heads.
            refused = [k for k, s in enumerate(held) if select.select([s], [], [], 0)[0]]
            for k in refused:
                status, body = read_answer(held[k])
                self.assertEqual(status, 503)
                self.assert_one_line_error(body, "too many connections")
            # A connection still closing from an earlier test may count for a moment.
            self.assertTrue(12 <= len(refused) <= 16 and min(refused) >= 124, refused)
        finally:
            for s in held:
                s.close()
        time.sleep(0.2)
        self.assertEqual(self.exchange(head(v, "GET", "/api/report"))[0], 200)

    def test_framing_two_parsers_could_read_differently_is_refused(self):
        v = self.viewer
        good = f"Host: {v.host}:{v.port}"
        token = f"X-Velidor-Token: {v.token}"
        cases = [
            ([good, good, token], "more than one Host"),
            ([good, f"Host: evil.example:{v.port}", token], "more than one Host"),
            ([good, token, "Content-Length: 2", "Content-Length: 3"], "Content-Length"),
            ([good, token, "Content-Length: 2", "Transfer-Encoding: chunked"], "both"),
            ([good, token, "Transfer-Encoding: gzip"], "Transfer-Encoding"),
            ([good, token, "Content-Length: -1"], "Content-Length"),
            ([good, token, "Content-Length: 99999999999999999999999"], "Content-Length"),
            ([good, token, "Bad Header: 1"], "header"),
            ([good, token, " folded"], "header"),
        ]
        for headers, reason in cases:
            with self.subTest(headers=headers):
                data = ("\r\n".join(["POST /api/fill HTTP/1.1"] + headers) + "\r\n\r\n{}").encode()
                status, body = self.exchange(data)
                self.assertEqual(status, 400)
                self.assert_one_line_error(body, reason)
        for line in ["GET /api/report HTTP/2.0", "GET  /api/report HTTP/1.1", "GET api/report HTTP/1.1"]:
            with self.subTest(line=line):
                status, _ = self.exchange((line + "\r\n" + good + "\r\n" + token + "\r\n\r\n").encode())
                self.assertEqual(status, 400)
        status, body = self.exchange(head(v, "GET", "/api/report", "X-Padding: " + "a" * (20 << 10)))
        self.assertEqual(status, 431)
        self.assert_one_line_error(body, "request head")

    def test_bytes_that_are_not_utf8_get_a_400_of_the_servers_own(self):
        v = self.viewer
        cases = [("/api/fill", b'{"material": "\xff\xfe"}', "UTF-8"), ("/api/fill", b'{"gates": [[1, 2, "\xc0\xaf"]]}', "UTF-8"),
                 ("/api/suggest-gates", b'{"count": "\xed\xa0\x80"}', "UTF-8"), ("/api/fill", b'{"pull": ', "bad JSON"),
                 ("/api/part?name=%FF%FE.stl", b"solid x\n", "UTF-8"), ("/api/part?name=a%00.stl", b"solid x\n", "NUL")]
        for path, body, reason in cases:
            with self.subTest(path=path, body=body):
                status, answer = self.exchange(head(v, "POST", path, f"Content-Length: {len(body)}") + body)
                self.assertEqual(status, 400)
                self.assert_one_line_error(answer, reason)

    def test_keep_alive_serves_requests_in_turn(self):
        v = self.viewer
        with connect(v) as s:
            for _ in range(3):
                s.sendall(head(v, "GET", "/api/report"))
                self.assertEqual(read_answer(s)[0], 200)
            # Two at once, the second already buffered behind the first.
            s.sendall(head(v, "GET", "/api/report") + head(v, "GET", "/api/scene"))
            answers = Answers(s)
            self.assertEqual(answers.next()[0], 200)
            self.assertEqual(answers.next()[0], 200)

    def test_a_refused_regate_keeps_the_fill_shown(self):
        v = self.viewer
        self.assertEqual(v.json("POST", "/api/fill", '{"gates": [[2, 2, 0.5]], "material": "ABS"}')[0], 200)
        _, before = v.json("GET", "/api/report")
        for body in ['{"gates": [[1000, 1000, 1000]]}', '{"gates": [[1000, 1000, 1000]], "material": "PP"}',
                     '{"material": "CHEESE"}']:
            with self.subTest(body=body):
                status, answer = v.json("POST", "/api/fill", body)
                self.assertEqual(status, 400, answer)
                _, after = v.json("GET", "/api/report")
                self.assertTrue(after["fill"]["built"])
                self.assertEqual(after["fill"], before["fill"])
                self.assertEqual(after["weldLines"], before["weldLines"])
                self.assertEqual(after["estimates"], before["estimates"])
        # The refused settings were not kept: a fill of what is shown still runs.
        status, answer = v.json("POST", "/api/fill", '{"injectionTime": 1.5}')
        self.assertEqual(status, 200, answer)
        self.assertEqual((answer["fill"]["material"], answer["fill"]["gates"]), ("ABS", before["fill"]["gates"]))


class StopTest(unittest.TestCase):
    def test_sigterm_abandons_a_running_suggestion(self):
        # A finer grid, where a thousand candidates take half a minute.
        v = Viewer(PROGRAM, "--budget", "2000000")
        try:
            answers = []
            worker = threading.Thread(
                target=lambda: answers.append(self.try_request(v, "POST", "/api/suggest-gates", '{"candidates": 1000}')))
            worker.start()
            time.sleep(1)
            started = time.monotonic()
            v.process.send_signal(signal.SIGTERM)
            status = v.process.wait(timeout=20)
            # Generous for a loaded machine; the suggestion alone runs far longer.
            self.assertLess(time.monotonic() - started, 3)
            self.assertEqual(status, 0)
            worker.join(20)
        finally:
            v.close()

    @staticmethod
    def try_request(v, *args):
        try:
            return v.request(*args)
        except OSError as e:
            return e


if __name__ == "__main__":
    unittest.main(verbosity=2)
