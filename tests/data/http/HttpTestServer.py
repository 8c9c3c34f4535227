"""HTTP server for the exchange tests: 127.0.0.1, a free port, printed as "PORT n" when ready.

Usage: HttpTestServer.py ROOT [--tls CERT KEY]
Every request is written whole (request line, header lines, body) to ROOT/received/NNNN.txt.
ROOT/routes.txt holds lines "substring<TAB>file": the first route whose substring occurs in the
request target answers with ROOT/file. A file name starting with "post-" answers chunked on a
kept-alive HTTP/1.1 connection. Built-in targets:
  /silent        reads the request and never answers
  /stall         sends a header promising 1000 bytes and 10 of them, then nothing
  /loop          redirects to itself
  /hops?n=N      redirects N times, then answers "arrived"
  /tofile        redirects to file:///etc/passwd
  /toftp         redirects to ftp://127.0.0.1/
  /big?n=N       N bytes of "a"
  /gzip          "compressed hello" gzip-encoded when the client accepts gzip
Anything else: 404.
"""
import gzip
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]
COUNTER = [0]
LOCK = threading.Lock()


def record(handler, body):
    with LOCK:
        COUNTER[0] += 1
        n = COUNTER[0]
    os.makedirs(os.path.join(ROOT, "received"), exist_ok=True)
    lines = [handler.requestline] + ["%s: %s" % kv for kv in handler.headers.items()]
    text = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body
    with open(os.path.join(ROOT, "received", "%04d.txt" % n), "wb") as f:
        f.write(text)


def route(target):
    try:
        with open(os.path.join(ROOT, "routes.txt"), encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\n")
                if "\t" not in line:
                    continue
                sub, name = line.split("\t", 1)
                if sub in target:
                    return name
    except OSError:
        pass
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_plain(self, code, data, extra=()):
        self.send_response(code)
        for k, v in extra:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def answer(self, body):
        record(self, body)
        t = self.path
        if t.startswith("/silent"):
            time.sleep(30)
            self.close_connection = True
            return
        if t.startswith("/stall"):
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(30)
            self.close_connection = True
            return
        if t.startswith("/loop"):
            return self.send_plain(302, b"", [("Location", "/loop")])
        if t.startswith("/hops"):
            n = int(t.split("n=", 1)[1])
            if n == 0:
                return self.send_plain(200, b"arrived")
            return self.send_plain(302, b"", [("Location", "/hops?n=%d" % (n - 1))])
        if t.startswith("/tofile"):
            return self.send_plain(302, b"", [("Location", "file:///etc/passwd")])
        if t.startswith("/toftp"):
            return self.send_plain(302, b"", [("Location", "ftp://127.0.0.1/")])
        if t.startswith("/big"):
            n = int(t.split("n=", 1)[1])
            return self.send_plain(200, b"a" * n)
        if t.startswith("/gzip"):
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                return self.send_plain(200, gzip.compress(b"compressed hello"),
                                       [("Content-Encoding", "gzip")])
            return self.send_plain(200, b"compressed hello")
        name = route(t)
        if name is None:
            return self.send_plain(404, b"not here")
        with open(os.path.join(ROOT, name), "rb") as f:
            data = f.read()
        if name.startswith("post-"):
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "keep-alive")
            self.end_headers()
            for i in range(0, len(data), 7):
                piece = data[i:i + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
            return
        self.send_plain(200, data)

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(n))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
