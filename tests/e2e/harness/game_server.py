"""A local game server: HTTPS on 127.0.0.1:443 and plain HTTP on :80.

Pages come from a folder, chosen by host name and path; a test may replace
any (host, path) with its own content. Pages report what they saw with a POST
to /__report on any host; the reports are kept in arrival order.
"""
import http.server
import json
import os
import ssl
import threading
import time

_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
          ".png": "image/png", ".bin": "application/octet-stream", ".txt": "text/plain"}


OTHER_HTTPS_PORT = 8443


class GameServer:
    def __init__(self, pages_dir, cert_file, key_file, game_host):
        self.pages_dir = pages_dir
        self.game_host = game_host
        self.overrides = {}      # (host, path) -> (content type, bytes, extra headers)
        self.requests = []       # (time, scheme, host, path)
        self.reports = []        # parsed JSON bodies, with "_host" and "_scheme" added
        self.first_request_time = {}
        self._cond = threading.Condition()
        self._servers = []
        self._threads = []
        self._cert = (cert_file, key_file)

    # ---- set-up ---------------------------------------------------------
    def serve(self, host, path, body, content_type="text/html; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.overrides[(host, path)] = (content_type, body, list(headers))

    def start(self):
        handler = self._make_handler()
        https = http.server.ThreadingHTTPServer(("127.0.0.1", 443), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*self._cert)
        https.socket = context.wrap_socket(https.socket, server_side=True)
        https.scheme = "https"
        plain = http.server.ThreadingHTTPServer(("127.0.0.1", 80), handler)
        plain.scheme = "http"
        # The same hosts on another port: another origin.
        other_port = http.server.ThreadingHTTPServer(("127.0.0.1", OTHER_HTTPS_PORT), handler)
        other_port.socket = context.wrap_socket(other_port.socket, server_side=True)
        other_port.scheme = "https"
        for server in (https, plain, other_port):
            server.daemon_threads = True
            # A browser may drop a connection at any time; that is no failure.
            server.handle_error = lambda request, address: None
            thread = threading.Thread(target=server.serve_forever, daemon=True)
            thread.start()
            self._servers.append(server)
            self._threads.append(thread)

    def stop(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    # ---- what the pages did ---------------------------------------------
    def wait_report(self, predicate, timeout=20.0):
        """Returns the first report for which predicate holds, waiting for it."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for report in self.reports:
                    if predicate(report):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no matching report within %.0f s; reports: %s"
                                         % (timeout, json.dumps(self.reports)[:4000]))
                self._cond.wait(left)

    def wait_kind(self, kind, timeout=20.0):
        return self.wait_report(lambda r: r.get("kind") == kind, timeout)

    def wait_request(self, path, timeout=20.0, count=1):
        deadline = time.monotonic() + timeout
        with self._cond:
            while sum(1 for r in self.requests if r[3] == path) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%s requested fewer than %d times: %s"
                                         % (path, count, self.requests))
                self._cond.wait(left)
            return [r for r in self.requests if r[3] == path]

    # ---- the handler ------------------------------------------------------
    def _make_handler(self):
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _host(self):
                return (self.headers.get("Host") or "").split(":")[0].lower()

            def _note(self):
                path = self.path.split("?")[0]
                with owner._cond:
                    entry = (time.monotonic(), self.server.scheme, self._host(), path)
                    owner.requests.append(entry)
                    owner.first_request_time.setdefault(path, entry[0])
                    owner._cond.notify_all()
                return path

            def _send(self, status, content_type, body, headers=()):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def do_OPTIONS(self):
                self._note()
                self._send(204, "text/plain", b"", [
                    ("Access-Control-Allow-Origin", "*"),
                    ("Access-Control-Allow-Headers", "*"),
                    ("Access-Control-Allow-Methods", "POST, GET")])

            def do_POST(self):
                path = self._note()
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length)
                if path != "/__report":
                    return self._send(404, "text/plain", b"not found")
                try:
                    report = json.loads(data.decode())
                except ValueError:
                    report = {"kind": "unparsable", "raw": data.decode(errors="replace")}
                if not isinstance(report, dict):
                    report = {"kind": "unparsable", "raw": report}
                report["_host"] = self._host()
                report["_scheme"] = self.server.scheme
                with owner._cond:
                    owner.reports.append(report)
                    owner._cond.notify_all()
                self._send(204, "text/plain", b"", [("Access-Control-Allow-Origin", "*")])

            def do_GET(self):
                path = self._note()
                host = self._host()
                found = owner.overrides.get((host, path)) or owner.overrides.get(("*", path))
                if found:
                    # An override with a Location header is a redirect.
                    moved = any(name.lower() == "location" for name, _ in found[2])
                    return self._send(302 if moved else 200, found[0], found[1], found[2])
                return self._serve_file(host, path)

            do_HEAD = do_GET

            def _serve_file(self, host, path):
                # Every host serves the shared pages; a folder named after a
                # host holds the pages only that host has.
                root = os.path.realpath(owner.pages_dir)
                full = None
                for base in (os.path.join(root, "hosts", host), root):
                    candidate = os.path.realpath(os.path.join(base, path.lstrip("/")))
                    if candidate.startswith(root + os.sep) and os.path.isfile(candidate):
                        full = candidate
                        break
                if full is None:
                    return self._send(404, "text/plain", b"not found")
                with open(full, "rb") as f:
                    body = f.read()
                kind = _TYPES.get(os.path.splitext(full)[1], "application/octet-stream")
                headers = []
                if "/files/" in path:
                    headers.append(("Content-Disposition",
                                    'attachment; filename="%s"' % os.path.basename(full)))
                self._send(200, kind, body, headers)

        return Handler
