#!/usr/bin/env python3
"""Holds the save lock of a notes file as another writer would: hold-lock.py FILE [--no-pid].

Takes an open file description lock (F_OFD_SETLK) on .NAME.lock beside FILE, writes this
process's id into it unless --no-pid, prints "held PID" and keeps the lock until stdin ends or
a signal ends the process."""
import fcntl
import os
import struct
import sys

F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW = 36, 37, 38


def main():
    target = sys.argv[1]
    folder, name = os.path.split(os.path.realpath(target))
    lock_path = os.path.join(folder, "." + name + ".lock")
    fd = os.open(lock_path, os.O_RDWR | os.O_CREAT, 0o600)
    # struct flock on Linux x86-64: l_type, l_whence, l_start, l_len, l_pid (0 for OFD locks)
    fcntl.fcntl(fd, F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
    if "--no-pid" not in sys.argv:
        os.ftruncate(fd, 0)
        os.pwrite(fd, b"%d\n" % os.getpid(), 0)
    print("held", os.getpid(), flush=True)
    sys.stdin.read()
    os.unlink(lock_path)
    os.close(fd)


if __name__ == "__main__":
    main()
