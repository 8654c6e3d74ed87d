#!/usr/bin/env python3
"""A small FTP server for the client update tests, on 127.0.0.1 only.

Prints the bound port on the first line of standard output. Files whose
name contains "cut" are served with only their first half; files whose name
contains "hidden" are left out of directory listings; files whose name
contains "more" are announced (listing and SIZE) with half their size and
served whole; --throttle limits the download rate in bytes per second;
--mute greets and then never answers a command.
"""
import argparse
import io
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class TestFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if "cut" in filename and "r" in mode:
            data = f.read()
            f.close()
            half = io.BytesIO(data[: len(data) // 2])
            half.name = filename
            return half
        return f

    def listdir(self, path):
        return [n for n in super().listdir(path) if "hidden" not in n]

    def lstat(self, path):
        st = super().lstat(path)
        if "more" in os.path.basename(path):
            fields = list(st)
            fields[6] = st.st_size // 2  # st_size
            return os.stat_result(fields)
        return st

    def getsize(self, path):
        size = super().getsize(path)
        return size // 2 if "more" in os.path.basename(path) else size


class MuteHandler(FTPHandler):
    def process_command(self, cmd, *args, **kwargs):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--mute", action="store_true")
    a = p.parse_args()

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elr")
    handler = MuteHandler if a.mute else FTPHandler
    handler.authorizer = auth
    handler.abstracted_fs = TestFS
    handler.banner = "test server"
    if a.throttle > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = a.throttle  # what the server sends
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
