#!/usr/bin/env python3
"""Start an installed AppImage with a private home folder.

Usage: python3 runapp.py <package> <home folder> [arguments for the package...]
"""
import ctypes.util
import os
import stat
import sys


def fuse_usable():
    if not os.path.exists("/dev/fuse"):
        return False
    return ctypes.util.find_library("fuse") is not None


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: runapp.py <package> <home folder> [arguments...]\n")
        return 1
    package, home = argv[1], argv[2]
    if not os.path.isfile(package):
        sys.stderr.write("runapp.py: the package %r does not exist any more\n" % package)
        return 1
    try:
        os.makedirs(home, exist_ok=True)
    except OSError as error:
        sys.stderr.write("runapp.py: cannot create the home folder %r: %s\n" % (home, error))
        return 1
    mode = os.stat(package).st_mode
    if not mode & stat.S_IXUSR:
        try:
            os.chmod(package, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        except OSError as error:
            sys.stderr.write("runapp.py: cannot make %r executable: %s\n" % (package, error))
            return 1
    environment = dict(os.environ)
    environment["HOME"] = home
    # Without FUSE a type-2 AppImage can still run by extracting itself first.
    if not fuse_usable():
        environment["APPIMAGE_EXTRACT_AND_RUN"] = "1"
    try:
        os.execve(package, [package] + argv[3:], environment)
    except OSError as error:
        sys.stderr.write("runapp.py: cannot start %r: %s\n" % (package, error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
