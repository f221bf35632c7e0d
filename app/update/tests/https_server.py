#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the updater's tests: files from a folder, and a few answers
that misbehave. Writes its port to standard output and serves until the process that started it ends."""
import http.server
import os
import ssl
import sys
import threading
import time

root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def file(self, name):
        path = os.path.join(root, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        path = self.path
        try:
            if path.startswith("/broken/"):
                body = self.file(path[len("/broken/"):])
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.connection.shutdown(2)
            elif path == "/endless":
                self.send_response(200)
                self.end_headers()
                chunk = b"\0" * 65536
                while True:
                    self.wfile.write(chunk)
            elif path == "/huge":
                self.send_response(200)
                self.send_header("Content-Length", str(1 << 40))
                self.end_headers()
            elif path.startswith("/to-http/"):
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/%s" % (self.server.server_port, path[9:]))
                self.end_headers()
            elif path.startswith("/to-https/"):
                self.send_response(302)
                self.send_header("Location", "/" + path[10:])
                self.end_headers()
            elif path == "/loop":
                self.send_response(302)
                self.send_header("Location", "/loop")
                self.end_headers()
            elif path.startswith("/slow/"):
                # A download slow enough for its progress to be seen: sixteen parts, a fifth of a
                # second apart.
                body = self.file(path[len("/slow/"):])
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                step = max(1, len(body) // 16)
                for i in range(0, len(body), step):
                    self.wfile.write(body[i : i + step])
                    self.wfile.flush()
                    time.sleep(0.2)
            elif path.startswith("/unsized/"):
                body = self.file(path[len("/unsized/"):])
                self.send_response(200)
                self.end_headers()
                for i in range(0, len(body), 4096):
                    self.wfile.write(body[i : i + 4096])
            else:
                body = self.file(path[1:])
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        except (FileNotFoundError, IsADirectoryError):
            self.send_error(404)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
parent = os.getppid()
for _ in range(3600):  # an hour at most, and no longer than the tests that started it
    if os.getppid() != parent:
        break
    time.sleep(1)
