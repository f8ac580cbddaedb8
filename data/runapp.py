#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start an installed AppImage with a private home folder, and watch it start.

Usage: python3 runapp.py <package> <home folder> [arguments for the package...]
       python3 runapp.py --once <package> [arguments for the package...]

What the program's install record (records/<package file name>.json beside the package) asks
for is applied: the real home instead of the private one, no Electron sandbox. The program's
standard error goes to logs/<package file name>.log beside the package (the last runs kept,
each bounded), and to where it went before. When the program fails within its first seconds,
orvexa-launch-doctor (the one Orvexa named in this copy of the script) says why in a desktop
notification; it also learns the class of the program's first window once per install, so that
the dock groups it. A package that is gone because the program renamed it is followed to its new
file first.

With --once, a package that is not installed runs as an installed one would (the FUSE choice, the
doctor on failure), but nothing is read from or written beside it or in the data home: no record
is read, and its private home and log are in a folder of its own in the temporary folder, removed
when the program ends (the log by the doctor, when the doctor was given it).
"""
# Started at every click on the program's icon. Python compiles a script it is given at every start,
# and never keeps it compiled: the work is in runapp_body.py beside this file, kept compiled in
# __pycache__ there. Only modules Python has loaded before this line.
import marshal
import os
import stat
import sys

# The launch doctor of the Orvexa that copied this script into the data home: Orvexa writes its
# path here (as a bytes literal) in the copy. The script as shipped has none.
LAUNCH_DOCTOR = None

BODY = "runapp_body.py"


def _trusted(path, folder):
    """Whether what is at `path` is ours or root's and no one else may write it; True when absent.

    Compiled code is run as it is found: code that another user, or a program of theirs, could put
    there would run as this user.
    """
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return True
    except OSError:
        return False
    kind = stat.S_ISDIR if folder else stat.S_ISREG
    return kind(info.st_mode) and info.st_uid in (0, os.getuid()) and not info.st_mode & 0o022


def _cached_code(cache, stamp):
    """The compiled body in `cache` when it was compiled from the source as it is now, else None."""
    try:
        with open(cache, "rb") as handle:
            data = handle.read()
    except OSError:
        return None
    if len(data) < 16 or data[:16] != stamp:
        return None
    try:
        return marshal.loads(memoryview(data)[16:])
    except (EOFError, ValueError, TypeError):
        return None


def _keep(cache_folder, cache, data):
    """Writes the compiled body aside and renames it over; a folder it makes only we may write."""
    try:
        os.mkdir(cache_folder, 0o755)
    except FileExistsError:
        pass
    except OSError:
        return
    aside = "%s.%d" % (cache, os.getpid())
    try:
        handle = os.open(aside, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
        try:
            os.write(handle, data)
        finally:
            os.close(handle)
        os.replace(aside, cache)
    except OSError:
        try:
            os.unlink(aside)
        except OSError:
            pass


def _body_code():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(here, BODY)
    with open(source, "rb") as handle:
        info = os.fstat(handle.fileno())
        text = handle.read()
    # Kept as the import system keeps modules, beside the body, whatever the environment names (a
    # cache prefix may be a folder others share): the magic number, no flags, the source's time
    # and size.
    external = sys.modules.get("_frozen_importlib_external")
    magic = getattr(external, "MAGIC_NUMBER", None)
    tag = sys.implementation.cache_tag
    cache_folder = os.path.join(here, "__pycache__")
    cache = os.path.join(cache_folder, "runapp_body.%s.pyc" % tag)
    trusted = isinstance(magic, bytes) and tag and _trusted(here, True) and _trusted(cache_folder, True) \
        and _trusted(cache, False)
    if not trusted:
        # A cache someone else could have written is neither read nor written: compiled here.
        return compile(text, source, "exec", dont_inherit=True)
    stamp = magic + bytes(4) + (int(info.st_mtime) & 0xFFFFFFFF).to_bytes(4, "little") \
        + (info.st_size & 0xFFFFFFFF).to_bytes(4, "little")
    code = _cached_code(cache, stamp)
    if code is None:
        code = compile(text, source, "exec", dont_inherit=True)
        if not sys.dont_write_bytecode:
            _keep(cache_folder, cache, stamp + marshal.dumps(code))
    return code


# In this module's own namespace, so that what imports runapp finds the body's functions here.
exec(_body_code(), globals())
main = globals()["main"]  # the body's


if __name__ == "__main__":
    status = main(sys.argv)
    if status is not None and not isinstance(status, int):
        sys.exit(status)
    # The program has ended: Python's own shutdown (its modules, its collector) is not waited for.
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError, AttributeError):
            pass
    os._exit(0 if status is None else status & 0xFF)
