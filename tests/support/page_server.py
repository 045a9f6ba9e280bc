"""A small local page server for whole-process tests of the window shell.

It serves test pages on 127.0.0.1 and records what pages report back: a page (or a probe script
placed into every document) POSTs JSON to /report, and a test waits for reports with `wait_for`.
Pages may also read per-test values that the test put under /values/<name>.
"""

import errno
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit


class _Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A program that ends (or is ended) mid-request drops its connections; that is no error here.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class PageServer:
    def __init__(self, port, pages):
        """`pages` maps a path (such as "/tressival/") to (content type, body bytes or text)."""
        self.port = port
        self.pages = dict(pages)
        self.values = {}
        self.reports = []
        self.requests = []
        self._changed = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
                if isinstance(body, str):
                    body = body.encode("utf-8")
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                # Reports come from every origin, the shell's own among them.
                self.send_header("Access-Control-Allow-Origin", "*")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = urlsplit(self.path).path
                with server._changed:
                    server.requests.append((path, dict(self.headers)))
                    server._changed.notify_all()
                if path.startswith("/values/"):
                    name = path[len("/values/"):]
                    if name in server.values:
                        self.reply(200, json.dumps(server.values[name]), "application/json")
                    else:
                        self.reply(404)
                    return
                page = server.pages.get(path)
                if page is None:
                    self.reply(404, "no such page")
                    return
                content_type, body = page[0], page[1]
                headers = page[2] if len(page) > 2 else ()
                self.reply(200, body, content_type, headers)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if urlsplit(self.path).path != "/report":
                    self.reply(404)
                    return
                try:
                    report = json.loads(body.decode("utf-8"))
                except ValueError:
                    report = {"unparsed": body.decode("utf-8", "replace")}
                with server._changed:
                    server.reports.append(report)
                    server._changed.notify_all()
                self.reply(204)

        self._server = self._bind(port, Handler)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    @staticmethod
    def _bind(port, handler, patience=120.0):
        """Binds the fixed port, waiting while another test run on this machine holds it."""
        deadline = time.monotonic() + patience
        while True:
            try:
                return _Server(("127.0.0.1", port), handler)
            except OSError as error:
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def url(self, path=""):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def wait_for(self, accept, timeout=30.0, what="a report"):
        """Waits until `accept(report)` holds for some report; returns that report."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for report in self.reports:
                    if accept(report):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("timed out waiting for %s; reports so far: %s" % (what, self.reports))
                self._changed.wait(left)

    def clear(self):
        with self._changed:
            self.reports.clear()
            self.requests.clear()

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()
