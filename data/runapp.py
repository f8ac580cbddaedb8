#!/usr/bin/env python3
"""Start an installed AppImage with a private home folder, and watch it start.

Usage: python3 runapp.py <package> <home folder> [arguments for the package...]

What the program's install record (records/<package file name>.json beside the package) asks
for is applied: the real home instead of the private one, no Electron sandbox. The program's
standard error goes to logs/<package file name>.log beside the package (the last runs kept,
each bounded), and to where it went before. When the program fails within its first seconds,
orvexa-launch-doctor (beside the orvexa command) says why in a desktop notification; it also
learns the class of the program's first window once per install, so that the dock groups it.
"""
import errno
import json
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import threading
import time

# A program that fails sooner than this did not start; a later failure is the program's own.
QUICK_FAILURE_SECONDS = 10
LOG_LIMIT = 256 * 1024
LOG_RUNS_KEPT = 3
# The runtime comes before the payload; real ones are a few hundred kilobytes.
RUNTIME_READ_LIMIT = 4 * 1024 * 1024
CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGABRT, signal.SIGILL, signal.SIGBUS, signal.SIGFPE,
                 signal.SIGTRAP, signal.SIGSYS}
USER_DIRS = ("DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS")
DEFAULT_USER_DIRS = {"DESKTOP": "Desktop", "DOCUMENTS": "Documents", "DOWNLOAD": "Downloads",
                     "MUSIC": "Music", "PICTURES": "Pictures", "VIDEOS": "Videos"}
# What the program reads from the user's real home although its home is private: fonts, the
# font settings and the input method's address.
SHARED_WITH_REAL_HOME = (".local/share/fonts", ".fonts", ".config/fontconfig", ".config/ibus")


def warn(text):
    sys.stderr.write("runapp.py: %s\n" % text)


# ---- FUSE -----------------------------------------------------------------------------------

def runtime_needs_libfuse2(package):
    """Whether the package's runtime loads libfuse.so.2: True, False, or None when unknown.

    The static runtime carries its own FUSE code and has no dynamic section. The older runtime
    is linked dynamically and opens libfuse.so.2 by name, or lists it as a needed library.
    """
    try:
        with open(package, "rb") as file:
            head = file.read(64)
            if len(head) < 52 or head[:4] != b"\x7fELF" or head[4] not in (1, 2) or head[5] not in (1, 2):
                return None
            wide = head[4] == 2
            order = "<" if head[5] == 1 else ">"
            if wide:
                phoff, shoff = struct.unpack_from(order + "QQ", head, 32)
                phentsize, phnum, shentsize, shnum = struct.unpack_from(order + "HHHH", head, 54)
            else:
                phoff, shoff = struct.unpack_from(order + "II", head, 28)
                phentsize, phnum, shentsize, shnum = struct.unpack_from(order + "HHHH", head, 42)
            if phnum == 0 or phentsize < (56 if wide else 32) or phnum > 256:
                return None
            file.seek(phoff)
            table = file.read(phentsize * phnum)
            if len(table) < phentsize * phnum:
                return None
            dynamic = False
            for index in range(phnum):
                kind = struct.unpack_from(order + "I", table, index * phentsize)[0]
                dynamic = dynamic or kind == 2  # PT_DYNAMIC
            if not dynamic:
                return False
            runtime_end = shoff + shentsize * shnum
            if runtime_end <= 0 or runtime_end > RUNTIME_READ_LIMIT:
                runtime_end = RUNTIME_READ_LIMIT
            file.seek(0)
            runtime = file.read(runtime_end)
    except OSError:
        return None
    # A needed library's name and a name given to dlopen() both sit in the runtime's strings.
    return b"libfuse.so.2" in runtime


def libfuse2_present():
    import ctypes
    try:
        ctypes.CDLL("libfuse.so.2")
        return True
    except OSError:
        return False


def fuse_usable(package):
    if not os.path.exists("/dev/fuse"):
        return False
    # An unprivileged mount goes through fusermount; root mounts by itself.
    if os.geteuid() != 0 and not (shutil.which("fusermount3") or shutil.which("fusermount")):
        return False
    needs = runtime_needs_libfuse2(package)
    if needs is None:
        needs = True  # unknown runtime: the older, more common one
    return not needs or libfuse2_present()


# ---- the private home ------------------------------------------------------------------------

def real_user_dirs(real_home):
    """The user's Desktop, Documents, ... as xdg-user-dirs names them, else the usual names."""
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(real_home, ".config")
    found = {}
    try:
        with open(os.path.join(config, "user-dirs.dirs"), encoding="utf-8", errors="replace") as file:
            for line in file:
                line = line.strip()
                if not line.startswith("XDG_") or "_DIR=" not in line:
                    continue
                key, _, value = line[4:].partition("_DIR=")
                if key not in USER_DIRS or len(value) < 2 or value[0] != '"' or value[-1] != '"':
                    continue
                value = value[1:-1]
                unescaped, escape = [], False
                for char in value:
                    if escape or char != "\\":
                        unescaped.append(char)
                        escape = False
                    else:
                        escape = True
                value = "".join(unescaped)
                if value.startswith("$HOME"):
                    value = real_home + value[5:]
                elif not value.startswith("/"):
                    continue
                found[key] = os.path.normpath(value)
    except OSError:
        pass
    for key, name in DEFAULT_USER_DIRS.items():
        if key not in found and os.path.isdir(os.path.join(real_home, name)):
            found[key] = os.path.join(real_home, name)
    # A folder that is the home itself means "not set".
    return {key: path for key, path in found.items() if path != os.path.normpath(real_home)}


def quoted_user_dir(path):
    # The file is read by shells (xdg-user-dir sources it): nothing in a name may run.
    return '"%s"' % "".join("\\" + char if char in '"\\$`' else char for char in path)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as file:
            if file.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    aside = path + ".orvexa-new"
    with open(aside, "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(aside, path)


def furnish_home(home, real_home):
    """Settings stay in the private home, but the user's folders, fonts and input method are the real ones."""
    dirs = real_user_dirs(real_home)
    if dirs:
        lines = ["# The user's own folders, so that what this program saves is found where the user looks."]
        lines += ["XDG_%s_DIR=%s" % (key, quoted_user_dir(dirs[key])) for key in USER_DIRS if key in dirs]
        write_if_changed(os.path.join(home, ".config", "user-dirs.dirs"), "\n".join(lines) + "\n")
        bookmarks = os.path.join(home, ".config", "gtk-3.0", "bookmarks")
        if not os.path.lexists(bookmarks):
            from urllib.parse import quote
            entries = ["file://%s %s" % (quote(dirs[key]), os.path.basename(dirs[key]))
                       for key in USER_DIRS if key in dirs and key != "DESKTOP"]
            write_if_changed(bookmarks, "\n".join(entries) + "\n")
    for relative in SHARED_WITH_REAL_HOME:
        real = os.path.join(real_home, relative)
        private = os.path.join(home, relative)
        if os.path.isdir(real) and not os.path.lexists(private):
            os.makedirs(os.path.dirname(private), exist_ok=True)
            os.symlink(real, private)


# ---- the program's log -----------------------------------------------------------------------

class Log:
    """The program's standard error of this run, bounded; the runs before are kept beside it."""

    def __init__(self, path):
        self.path = path
        self.size = 0
        self.lock = threading.Lock()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.exists(path) and os.path.getsize(path) > 0:
            for run in range(LOG_RUNS_KEPT - 1, 0, -1):
                older = "%s.%d" % (path, run)
                newer = path if run == 1 else "%s.%d" % (path, run - 1)
                if os.path.exists(newer):
                    os.replace(newer, older)
        self.file = open(path, "wb")

    def write(self, data):
        with self.lock:
            if self.size + len(data) > LOG_LIMIT:
                # Keep the newest half: a failure shows at the end.
                self.file.flush()
                with open(self.path, "rb") as current:
                    current.seek(max(0, self.size - LOG_LIMIT // 2))
                    tail = current.read()
                self.file.seek(0)
                self.file.truncate()
                self.file.write(b"[...]\n" + tail)
                self.size = len(tail) + 6
            self.file.write(data)
            self.size += len(data)
            self.file.flush()

    def close(self):
        with self.lock:
            self.file.close()


def pass_on(source, log, destination):
    while True:
        try:
            data = os.read(source, 65536)
        except InterruptedError:
            continue
        except OSError:
            break
        if not data:
            break
        log.write(data)
        try:
            os.write(destination, data)
        except OSError:
            pass  # nobody reads what went there before: the log still has it
    os.close(source)


# ---- the launch doctor -----------------------------------------------------------------------

def doctor_program():
    orvexa = shutil.which("orvexa")
    if not orvexa:
        return None
    doctor = os.path.join(os.path.dirname(os.path.realpath(orvexa)), "orvexa-launch-doctor")
    return doctor if os.access(doctor, os.X_OK) else None


def call_doctor(arguments):
    """Starts the doctor on its own: it outlives this script while its notification is shown."""
    doctor = doctor_program()
    if not doctor:
        return
    try:
        subprocess.Popen([doctor] + arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         start_new_session=True)
    except OSError as error:
        warn("cannot start %s: %s" % (doctor, error))


def read_record(package):
    path = os.path.join(os.path.dirname(package), "records", os.path.basename(package) + ".json")
    try:
        with open(path, "rb") as file:
            record = json.loads(file.read(1 << 20))
        return record if isinstance(record, dict) else {}
    except (OSError, ValueError):
        return {}


def setting(record, key, default):
    settings = record.get("settings")
    value = settings.get(key) if isinstance(settings, dict) else None
    return value if isinstance(value, bool) else default


# ---- start -----------------------------------------------------------------------------------

def main(argv):
    if len(argv) < 3:
        warn("usage: runapp.py <package> <home folder> [arguments...]")
        return 1
    package, home = argv[1], argv[2]
    arguments = argv[3:]
    if not os.path.isfile(package):
        warn("the package %r does not exist any more" % package)
        call_doctor(["report", "--package", package, "--gone"])
        return 1
    record = read_record(package)
    real_home = os.path.expanduser("~")
    environment = dict(os.environ)
    if not setting(record, "realHome", False):
        try:
            os.makedirs(home, exist_ok=True)
        except OSError as error:
            warn("cannot create the home folder %r: %s" % (home, error))
            return 1
        try:
            furnish_home(home, real_home)
        except OSError as error:
            warn("cannot set up the home folder %r: %s" % (home, error))
        environment["HOME"] = home
        # Without it X clients look for the display's key in the private home.
        xauthority = os.path.join(real_home, ".Xauthority")
        if "XAUTHORITY" not in environment and os.path.isfile(xauthority):
            environment["XAUTHORITY"] = xauthority
    mode = os.stat(package).st_mode
    if not mode & stat.S_IXUSR:
        try:
            os.chmod(package, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        except OSError as error:
            warn("cannot make %r executable: %s" % (package, error))
            return 1
    # Without FUSE a type-2 AppImage can still run by extracting itself first.
    if not fuse_usable(package):
        environment["APPIMAGE_EXTRACT_AND_RUN"] = "1"
    if setting(record, "noSandbox", False) and "--no-sandbox" not in arguments:
        arguments = ["--no-sandbox"] + arguments

    # In a terminal the user sees the program's errors, and it keeps its terminal.
    log = None
    log_path = os.path.join(os.path.dirname(package), "logs", os.path.basename(package) + ".log")
    if not os.isatty(2):
        try:
            log = Log(log_path)
        except OSError as error:
            warn("cannot write the log %r: %s" % (log_path, error))
    started = time.monotonic()
    reader = None
    try:
        if log:
            source, sink = os.pipe()
            try:
                child = subprocess.Popen([package] + arguments, env=environment, stderr=sink, close_fds=False)
            finally:
                os.close(sink)
            original = os.dup(2)
            reader = threading.Thread(target=pass_on, args=(source, log, original), daemon=True)
            reader.start()
        else:
            child = subprocess.Popen([package] + arguments, env=environment, close_fds=False)
    except OSError as error:
        warn("cannot start %r: %s" % (package, error))
        if log:
            log.write(("cannot start %s: %s\n" % (package, error.strerror)).encode())
        call_doctor(["report", "--package", package, "--exec-error", str(error.errno or errno.EIO)]
                    + (["--log", log_path] if log else []))
        return 126 if error.errno in (errno.ENOEXEC, errno.EACCES) else 127

    # Asked to stop, the program stops; the script stays until it has.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda received, frame: child.send_signal(received))
    # Ctrl+C in a terminal reaches the program by itself.
    signal.signal(signal.SIGINT, signal.SIG_IGN)

    if (os.environ.get("DISPLAY") and setting(record, "learnWindowClass", True) and record
            and record.get("windowClassLearnedFor") != record.get("installedAt")):
        call_doctor(["learn-class", "--package", package, "--pid", str(child.pid)])

    while True:
        try:
            status = child.wait()
            break
        except InterruptedError:
            continue
    seconds = time.monotonic() - started
    if reader:
        # The last lines before the end arrive with the end; the program's own children may keep
        # writing long after, and are passed on until they are done.
        reader.join(0.5)
    failed = status > 0 or (status < 0 and -status in CRASH_SIGNALS)
    if failed and seconds < QUICK_FAILURE_SECONDS:
        call_doctor(["report", "--package", package, "--exit", str(status)]
                    + (["--log", log_path] if log else []))
    if reader:
        reader.join()
        log.close()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
