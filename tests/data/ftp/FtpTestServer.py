"""FTP server for the fetch tests: 127.0.0.1, a free port, printed as "PORT n" when ready.

Usage: FtpTestServer.py ROOT USER PASSWORD [--inject-names]
  --inject-names  the listing also offers names that try to leave the destination folder.
Files whose names start with "stall" send a first block and then stop sending; files whose
names start with "cut" send a first block and then break the transfer.
"""
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

FIRST_BLOCK = 4096


class MisbehavingFile:
    def __init__(self, f, mode):
        self._f = f
        self._mode = mode
        self._sent = False
        self.name = f.name
        self.closed = False

    def read(self, size=-1):
        if not self._sent:
            self._sent = True
            return self._f.read(FIRST_BLOCK)
        if self._mode == "stall":
            for _ in range(600):  # a server that stops sending; the test kills it
                time.sleep(0.1)
            return b""
        raise OSError("transfer broken by the test server")

    def close(self):
        self.closed = True
        self._f.close()

    def __getattr__(self, name):
        return getattr(self._f, name)


class TestFS(AbstractedFS):
    inject = False

    def open(self, filename, mode):
        f = super().open(filename, mode)
        base = os.path.basename(filename)
        if "r" in mode and base.startswith("stall"):
            return MisbehavingFile(f, "stall")
        if "r" in mode and base.startswith("cut"):
            return MisbehavingFile(f, "cut")
        return f

    def listdir(self, path):
        names = super().listdir(path)
        if TestFS.inject:
            names = names + ["../escape.log", "sub/escape.log", "..\\escape.log", ".."]
        return names


def main():
    root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    TestFS.inject = "--inject-names" in sys.argv[4:]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    handler.auth_failed_timeout = 0
    handler.use_sendfile = False  # the misbehaving files must be read through read()
    handler.banner = "test server ready"
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
