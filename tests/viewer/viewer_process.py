"""Starts `velidor view` as a user would and talks HTTP to it."""
import http.client
import json
import os
import signal
import subprocess
import tempfile
import time
import urllib.parse

# The built-in sample on a coarse grid: every analysis and fill in well under a second.
FAST = ["--budget", "300000", "--quiet"]


class Viewer:
    def __init__(self, program, *args, wait=True, ask=True):
        """wait: until the analysis is done. ask: for the first progress; a viewer whose part fails may
        have ended before any request reaches it."""
        # A file, not a pipe: the solver's lines on stderr must never block the server.
        self.stderr = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([program, "view", "--no-open", *FAST, *args], stdout=subprocess.PIPE,
                                        stderr=self.stderr, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url:
            self.process.wait(timeout=20)
            self.stderr.seek(0)
            text = self.stderr.read()
            self.stderr.close()
            raise RuntimeError("no address printed: " + text)
        parsed = urllib.parse.urlsplit(self.url)
        self.host, self.port = parsed.hostname, parsed.port
        self.token = urllib.parse.parse_qs(parsed.query)["token"][0]
        # The address comes before the analysis is done; the progress says when.
        try:
            self.first_progress = self.json("GET", "/api/progress")[1] if ask or wait else None
        except OSError as e:
            raise RuntimeError(f"{e} from the viewer at {self.url}; {self.ended()}") from e
        self.progress = self.first_progress
        if wait:
            self.wait_ready()

    def ended(self):
        """Output: whether the viewer still runs, and its stderr so far (for a failure's message)."""
        status = self.process.poll()
        self.stderr.seek(0)
        text = self.stderr.read()
        self.stderr.seek(0, os.SEEK_END)
        state = "still running" if status is None else f"ended with status {status}"
        return f"the viewer is {state}; its stderr: {text[-4000:]!r}"

    def wait_ready(self):
        deadline = time.monotonic() + 300
        while not self.progress["ready"] and "error" not in self.progress and time.monotonic() < deadline:
            time.sleep(0.05)
            self.progress = self.json("GET", "/api/progress")[1]

    def request(self, method, path, body=None, token=True, host=None, headers=None):
        """Output: (status, headers, body bytes). token: True for the header, "query" for the
        query parameter, a string for that token, None for none."""
        h = dict(headers or {})
        h["Host"] = host if host is not None else f"{self.host}:{self.port}"
        if token is True:
            h["X-Velidor-Token"] = self.token
        elif token == "query":
            path += ("&" if "?" in path else "?") + "token=" + self.token
        elif token:
            h["X-Velidor-Token"] = token
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for k, v in h.items():
            connection.putheader(k, v)
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders()
        if data is not None:
            connection.send(data)
        response = connection.getresponse()
        answer = (response.status, dict(response.getheaders()), response.read())
        connection.close()
        return answer

    def json(self, method, path, body=None):
        status, _, data = self.request(method, path, body)
        return status, json.loads(data)

    def stop(self, sig=signal.SIGINT):
        """Output: (exit status, the rest of stdout)."""
        self.process.send_signal(sig)
        out, _ = self.process.communicate(timeout=20)
        return self.process.returncode, out

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()
        self.stderr.close()


def ascii_stl(triangles):
    lines = ["solid part"]
    for tri in triangles:
        lines += ["facet normal 0 0 0", "outer loop"] + [f"vertex {p[0]} {p[1]} {p[2]}" for p in tri]
        lines += ["endloop", "endfacet"]
    return ("\n".join(lines + ["endsolid part"]) + "\n").encode()


