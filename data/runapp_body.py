# SPDX-License-Identifier: GPL-3.0-or-later
"""The body of the launcher script runapp.py, which runs it in its own namespace.

Kept apart so that Python compiles it once and keeps the compiled code beside it, rather than at
every start of a program as it does for a script. runapp.py sets LAUNCH_DOCTOR before this runs,
and calls main().
"""
# Started at every click on the program's icon: only modules that load in no time. json,
# subprocess, shutil, signal and threading would each add more than the rest of this script takes.
import _signal as signal
import errno
import os
import select
import stat
import struct
import sys
import time

# A program that fails sooner than this did not start; a later failure is the program's own.
QUICK_FAILURE_SECONDS = 10
LOG_LIMIT = 256 * 1024
LOG_RUNS_KEPT = 3
# The runtime comes before the payload; real ones are a few hundred kilobytes.
RUNTIME_READ_LIMIT = 4 * 1024 * 1024
CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGABRT, signal.SIGILL, signal.SIGBUS, signal.SIGFPE,
                 signal.SIGTRAP, signal.SIGSYS}
# The last lines before a program's end arrive with its end; they are waited for this long.
LAST_WORDS_SECONDS = 0.5
USER_DIRS = ("DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS")
DEFAULT_USER_DIRS = {"DESKTOP": "Desktop", "DOCUMENTS": "Documents", "DOWNLOAD": "Downloads",
                     "MUSIC": "Music", "PICTURES": "Pictures", "VIDEOS": "Videos"}
# Where the tools this script runs are looked for: the system's own folders, never the user's PATH,
# where an installed program's command may take any name.
SYSTEM_FOLDERS = ("/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin")
# What the program reads from the user's real home although its home is private: fonts, the
# font settings and the input method's address.
SHARED_WITH_REAL_HOME = (".local/share/fonts", ".fonts", ".config/fontconfig", ".config/ibus")
# A run of a package that is not installed: the doctor is told, so that it offers nothing that
# only an installed program has (removing it, changing its record, going back a version).
RUN_ONCE = False
# Set once a doctor was started with a run-once log: it reads that log and then removes it.
DOCTOR_TAKES_LOG = False


def warn(text):
    try:
        sys.stderr.write("runapp.py: %s\n" % text)
        sys.stderr.flush()
    except (OSError, ValueError):
        pass  # a standard error on a full disk, or closed: the program still starts


def find_program(name):
    for folder in SYSTEM_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def open_regular(path, flags=os.O_RDONLY, mode=0o600):
    """A descriptor of `path` when it is a regular file; OSError otherwise.

    Opening a FIFO waits for its other end, and a device may do anything: what lies in the data
    home or a private home may have been put there by a program.
    """
    descriptor = os.open(path, flags | os.O_NONBLOCK | os.O_CLOEXEC, mode)
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise OSError(errno.EINVAL, "not a regular file", path)
        os.set_blocking(descriptor, True)
    except BaseException:
        os.close(descriptor)
        raise
    return descriptor


def read_regular(path, limit):
    with os.fdopen(open_regular(path), "rb") as file:
        return file.read(limit)


def parse_json(text):
    """Reads a JSON document: the install record, read at every start."""
    position = 0
    escapes = {'"': '"', "\\": "\\", "/": "/", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t"}

    def skip():
        nonlocal position
        while position < len(text) and text[position] in " \t\r\n":
            position += 1

    def string():
        nonlocal position
        position += 1
        parts = []
        while True:
            end = position
            while end < len(text) and text[end] not in '"\\':
                end += 1
            if end >= len(text):
                raise ValueError("unterminated string")
            parts.append(text[position:end])
            position = end + 1
            if text[end] == '"':
                return "".join(parts)
            code = text[position:position + 1]
            if code == "u":
                unit = int(text[position + 1:position + 5], 16)
                position += 5
                if 0xD800 <= unit < 0xDC00 and text[position:position + 2] == "\\u":
                    low = int(text[position + 2:position + 6], 16)
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)
                    position += 6
                parts.append(chr(unit))
            elif code in escapes:
                parts.append(escapes[code])
                position += 1
            else:
                raise ValueError("bad escape")

    def value(depth):
        nonlocal position
        if depth > 64:
            raise ValueError("too deep")
        skip()
        char = text[position:position + 1]
        if char == "{":
            position += 1
            result = {}
            skip()
            if text[position:position + 1] == "}":
                position += 1
                return result
            while True:
                skip()
                if text[position:position + 1] != '"':
                    raise ValueError("expected a key")
                key = string()
                skip()
                if text[position:position + 1] != ":":
                    raise ValueError("expected ':'")
                position += 1
                result[key] = value(depth + 1)
                skip()
                char = text[position:position + 1]
                position += 1
                if char == "}":
                    return result
                if char != ",":
                    raise ValueError("expected ',' or '}'")
        if char == "[":
            position += 1
            result = []
            skip()
            if text[position:position + 1] == "]":
                position += 1
                return result
            while True:
                result.append(value(depth + 1))
                skip()
                char = text[position:position + 1]
                position += 1
                if char == "]":
                    return result
                if char != ",":
                    raise ValueError("expected ',' or ']'")
        if char == '"':
            return string()
        for word, meaning in (("true", True), ("false", False), ("null", None)):
            if text.startswith(word, position):
                position += len(word)
                return meaning
        end = position
        while end < len(text) and text[end] in "+-0123456789.eE":
            end += 1
        number = text[position:end]
        position = end
        return float(number) if any(c in number for c in ".eE") else int(number)

    result = value(0)
    skip()
    if position != len(text):
        raise ValueError("trailing data")
    return result


# ---- FUSE -----------------------------------------------------------------------------------

def runtime_needs_libfuse2(package):
    """Whether the package's runtime loads libfuse.so.2: True, False, or None when unknown.

    The static runtime carries its own FUSE code and has no dynamic section. The older runtime
    is linked dynamically and opens libfuse.so.2 by name, or lists it as a needed library.
    """
    try:
        with os.fdopen(open_regular(package), "rb") as file:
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
    if os.geteuid() != 0 and not (find_program("fusermount3") or find_program("fusermount")):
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
        text = read_regular(os.path.join(config, "user-dirs.dirs"), 1 << 16).decode("utf-8", "replace")
        for line in text.splitlines():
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
    data = text.encode("utf-8")
    try:
        if read_regular(path, len(data) + 1) == data:
            return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    aside = path + ".orvexa-new"
    try:
        with os.fdopen(open_regular(aside, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW), "wb") as file:
            file.write(data)
        os.replace(aside, path)
    except BaseException:
        # A full disk leaves no half-written file behind.
        try:
            os.unlink(aside)
        except OSError:
            pass
        raise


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
    """The program's standard error of this run, bounded; the runs before are kept beside it.

    A log that cannot be written (a full disk) stops there: the program's output still goes
    where it went before, and the program never notices.
    """

    def __init__(self, path):
        self.path = path
        self.size = 0
        # What a program writes there may be private (addresses, tokens): for the user alone.
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        if os.path.exists(path) and os.path.getsize(path) > 0:
            for run in range(LOG_RUNS_KEPT - 1, 0, -1):
                older = "%s.%d" % (path, run)
                newer = path if run == 1 else "%s.%d" % (path, run - 1)
                if os.path.exists(newer):
                    os.replace(newer, older)
        self.descriptor = open_regular(path, os.O_RDWR | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW)
        os.fchmod(self.descriptor, 0o600)

    def write(self, data):
        if self.descriptor is None:
            return
        try:
            if self.size + len(data) > LOG_LIMIT:
                # Keep the newest half: a failure shows at the end.
                tail = os.pread(self.descriptor, LOG_LIMIT // 2, max(0, self.size - LOG_LIMIT // 2))
                os.ftruncate(self.descriptor, 0)
                self.size = 0
                self.put(b"[...]\n" + tail)
            self.put(data)
        except OSError as error:
            warn("cannot write the log %r any more: %s" % (self.path, error.strerror))
            self.close()

    def put(self, data):
        view = memoryview(data)
        while view:
            written = os.pwrite(self.descriptor, view, self.size)
            if written <= 0:
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            self.size += written
            view = view[written:]

    def close(self):
        if self.descriptor is not None:
            try:
                os.close(self.descriptor)
            except OSError:
                pass
            self.descriptor = None


# ---- the launch doctor -----------------------------------------------------------------------

# The script that runs this body sets it, with the doctor's path written in by Orvexa's start.
LAUNCH_DOCTOR = globals().get("LAUNCH_DOCTOR")

def doctor_program():
    # Never looked for on PATH: a program installed as a command named orvexa would run instead.
    if not isinstance(LAUNCH_DOCTOR, bytes) or not LAUNCH_DOCTOR.startswith(b"/"):
        return None
    doctor = os.fsdecode(LAUNCH_DOCTOR)
    return doctor if os.path.isfile(doctor) and os.access(doctor, os.X_OK) else None


def call_doctor(arguments):
    """Starts the doctor on its own: it outlives this script while its notification is shown."""
    doctor = doctor_program()
    if not doctor:
        return
    if RUN_ONCE and arguments[:1] == ["report"]:
        arguments = arguments + ["--once"]
    try:
        pid = os.fork()
    except OSError as error:
        warn("cannot start %s: %s" % (doctor, error))
        return
    if pid != 0 and RUN_ONCE and "--log" in arguments:
        global DOCTOR_TAKES_LOG
        DOCTOR_TAKES_LOG = True
    if pid == 0:
        try:
            os.setsid()
            # Its own lines go to the system's log: none of them into the program's output.
            null = os.open(os.devnull, os.O_RDWR)
            for stream in (0, 1, 2):
                os.dup2(null, stream)
            # Its own child, not this script's: nobody here waits for it.
            if os.fork() == 0:
                os.execv(doctor, [doctor] + arguments)
        except OSError:
            pass
        os._exit(0)
    os.waitpid(pid, 0)


def follow_rename(package):
    """The file a program that renamed its own package now is, once the doctor has pointed its
    record and entry there; None when there is none to follow."""
    doctor = doctor_program()
    if not doctor:
        return None
    try:
        source, sink = os.pipe()
        pid = os.fork()
    except OSError as error:
        warn("cannot start %s: %s" % (doctor, error))
        return None
    if pid == 0:
        try:
            os.close(source)
            os.dup2(sink, 1)
            null = os.open(os.devnull, os.O_RDWR)
            os.dup2(null, 0)
            os.dup2(null, 2)
            os.execv(doctor, [doctor, "follow", "--package", package])
        except OSError:
            pass
        os._exit(127)
    os.close(sink)
    output = []
    while True:
        data = os.read(source, 65536)
        if not data:
            break
        output.append(data)
    os.close(source)
    raw = os.waitpid(pid, 0)[1]
    output = b"".join(output)
    if not os.WIFEXITED(raw) or os.WEXITSTATUS(raw) != 0 or not output.endswith(b"\n"):
        return None
    followed = os.fsdecode(output[:-1])
    if os.path.dirname(followed) != os.path.dirname(package) or not os.path.isfile(followed):
        return None
    return followed


def read_record(package):
    path = os.path.join(os.path.dirname(package), "records", os.path.basename(package) + ".json")
    try:
        record = parse_json(read_regular(path, 1 << 20).decode("utf-8"))
        return record if isinstance(record, dict) else {}
    except (OSError, ValueError, IndexError):
        return {}


def setting(record, key, default):
    """The user's setting `key`, when it is of the kind `default` is; else `default`."""
    settings = record.get("settings")
    value = settings.get(key) if isinstance(settings, dict) else None
    if isinstance(default, list):
        return value if isinstance(value, list) and all(isinstance(item, str) for item in value) else default
    if isinstance(default, dict):
        if not isinstance(value, dict):
            return default
        return {name: text for name, text in value.items()
                if isinstance(text, str) and is_variable_name(name)}
    return value if isinstance(value, bool) else default


def is_variable_name(name):
    return (0 < len(name) <= 255 and not name[0].isdigit()
            and all(char == "_" or ("A" <= char <= "Z") or ("a" <= char <= "z") or ("0" <= char <= "9")
                    for char in name))


# ---- start -----------------------------------------------------------------------------------

def private_temporary_folder():
    """A new folder for a run of a package that is not installed, only the user's to enter."""
    import tempfile
    return tempfile.mkdtemp(prefix="orvexa-once-")


def remove_temporary_folder(folder):
    import shutil
    # Links to the real home's fonts and settings are removed as links: nothing behind them goes.
    shutil.rmtree(os.path.join(folder, "home"), ignore_errors=True)
    if not DOCTOR_TAKES_LOG:
        shutil.rmtree(folder, ignore_errors=True)
        return
    # The doctor may have taken the log first: then the folder is empty now, and goes here.
    try:
        os.rmdir(folder)
    except OSError:
        pass


def main(argv):
    global RUN_ONCE
    # Started as a command on PATH: the program takes this process over, as any command would, and
    # its exit status is the caller's business, not a failure to tell about.
    command = len(argv) > 1 and argv[1] == "--command"
    if command:
        argv = argv[:1] + argv[2:]
    RUN_ONCE = not command and len(argv) > 1 and argv[1] == "--once"
    if RUN_ONCE:
        if len(argv) < 3:
            warn("usage: runapp.py --once <package> [arguments...]")
            return 1
        return run_once(argv[2], argv[3:])
    if len(argv) < 3:
        warn("usage: runapp.py [--command] <package> <home folder> [arguments...]")
        return 1
    package, home = argv[1], argv[2]
    arguments = argv[3:]
    if not os.path.isfile(package):
        # A program that updates itself may have renamed its own file; the same home goes with it.
        followed = follow_rename(package)
        if not followed:
            warn("the package %r does not exist any more" % package)
            call_doctor(["report", "--package", package, "--gone"])
            return 1
        package = followed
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
    # The user's own arguments come before the files the program is asked to open.
    arguments = setting(record, "arguments", []) + arguments
    if setting(record, "noSandbox", False) and "--no-sandbox" not in arguments:
        arguments = ["--no-sandbox"] + arguments
    if setting(record, "preferNonDefaultGpu", False):
        # A launcher that reads PrefersNonDefaultGPU sets these itself; this one may not.
        environment.setdefault("DRI_PRIME", "1")
        if os.path.exists("/proc/driver/nvidia/version"):
            environment.setdefault("__NV_PRIME_RENDER_OFFLOAD", "1")
            environment.setdefault("__GLX_VENDOR_LIBRARY_NAME", "nvidia")
    environment.update(setting(record, "environment", {}))
    if command:
        return run_as_command(package, arguments, environment)

    # In a terminal the user sees the program's errors, and it keeps its terminal.
    log = None
    log_path = os.path.join(os.path.dirname(package), "logs", os.path.basename(package) + ".log")
    if not os.isatty(2):
        try:
            log = Log(log_path)
        except OSError as error:
            warn("cannot write the log %r: %s" % (log_path, error))
    source = sink = None
    if log:
        source, sink = os.pipe()
    started = time.monotonic()
    try:
        pid = spawn_program(package, arguments, environment, sink if log else None)
    except OSError as error:
        warn("cannot start %r: %s" % (package, error))
        if log:
            log.write(("cannot start %s: %s\n" % (package, error.strerror)).encode())
            log.close()
            os.close(source)
            os.close(sink)
        call_doctor(["report", "--package", package, "--exec-error", str(error.errno or errno.EIO)]
                    + (["--log", log_path] if log else []))
        return start_failure_status(error)
    if log:
        os.close(sink)
    pass_stop_signals(pid)

    if (os.environ.get("DISPLAY") and setting(record, "learnWindowClass", True) and record
            and record.get("windowClassLearnedFor") != record.get("installedAt")):
        call_doctor(["learn-class", "--package", package, "--pid", str(pid)])

    status = wait_passing_on(pid, source, log, started, package, log_path, bool(record.get("previous")))
    return status if status >= 0 else 128 - status


def run_once(package, arguments):
    """Runs a package that is not installed: what lies beside it is the user's download folder, and
    a record or log there is none of ours, so neither is read nor written."""
    if not os.path.isfile(package):
        warn("the package %r does not exist any more" % package)
        call_doctor(["report", "--package", package, "--gone"])
        return 1
    mode = os.stat(package).st_mode
    if not mode & stat.S_IXUSR:
        try:
            os.chmod(package, mode | stat.S_IXUSR)
        except OSError as error:
            warn("cannot make %r executable: %s" % (package, error))
            call_doctor(["report", "--package", package, "--exec-error", str(error.errno or errno.EACCES)])
            return 126
    real_home = os.path.expanduser("~")
    environment = dict(os.environ)
    try:
        folder = private_temporary_folder()
    except OSError as error:
        warn("cannot create a home folder in the temporary folder: %s" % error)
        return 1
    home = os.path.join(folder, "home")
    log_path = os.path.join(folder, "log")
    log = source = sink = None
    try:
        try:
            os.mkdir(home, 0o700)
            furnish_home(home, real_home)
        except OSError as error:
            warn("cannot set up the home folder %r: %s" % (home, error))
        environment["HOME"] = home
        xauthority = os.path.join(real_home, ".Xauthority")
        if "XAUTHORITY" not in environment and os.path.isfile(xauthority):
            environment["XAUTHORITY"] = xauthority
        if not fuse_usable(package):
            environment["APPIMAGE_EXTRACT_AND_RUN"] = "1"
        # The doctor tells some failures only from what the program said.
        if not os.isatty(2):
            try:
                log = Log(log_path)
                source, sink = os.pipe()
            except OSError as error:
                warn("cannot write the log %r: %s" % (log_path, error))
                if log:
                    log.close()
                log = None
        started = time.monotonic()
        try:
            pid = spawn_program(package, arguments, environment, sink if log else None)
        except OSError as error:
            warn("cannot start %r: %s" % (package, error))
            if log:
                log.close()
                os.close(source)
                os.close(sink)
            call_doctor(["report", "--package", package, "--exec-error", str(error.errno or errno.EIO)])
            return start_failure_status(error)
        if log:
            os.close(sink)
        pass_stop_signals(pid)
        status = wait_passing_on(pid, source, log, started, package, log_path)
        return status if status >= 0 else 128 - status
    finally:
        remove_temporary_folder(folder)


def spawn_program(package, arguments, environment, sink):
    """Starts the package, its standard error into `sink` when there is one. What Python ignores for
    itself, the program gets as any program does."""
    return os.posix_spawn(package, [package] + arguments, environment,
                          file_actions=[(os.POSIX_SPAWN_DUP2, sink, 2)] if sink is not None else [],
                          setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))


def pass_stop_signals(pid):
    """Asked to stop, the program stops; the script stays until it has. Ctrl+C in a terminal reaches
    the program by itself."""
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda received, frame: os.kill(pid, received))
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def start_failure_status(error):
    """The shell's status for a program that could not be started: 126 found but not runnable."""
    return 126 if error.errno in (errno.ENOEXEC, errno.EACCES) else 127


def run_as_command(package, arguments, environment):
    """Becomes the program: its standard streams, exit status and signals are the caller's own."""
    # What Python ignores for itself would stay ignored in the program.
    for number in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(number, signal.SIG_DFL)
    try:
        os.execve(package, [package] + arguments, environment)
    except OSError as error:
        warn("cannot start %r: %s" % (package, error))
        call_doctor(["report", "--package", package, "--exec-error", str(error.errno or errno.EIO)])
        return start_failure_status(error)


def mark_started(package):
    """Tells that this version started well: the version an update replaced may go a day after."""
    stamp = os.path.join(os.path.dirname(package), "logs", os.path.basename(package) + ".started")
    try:
        os.makedirs(os.path.dirname(stamp), mode=0o700, exist_ok=True)
        descriptor = open_regular(stamp, os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW)
        try:
            os.utime(descriptor)
        finally:
            os.close(descriptor)
    except OSError as error:
        warn("cannot write %r: %s" % (stamp, error))


def exit_status(raw):
    """The exit code, or minus the signal that ended the program."""
    if os.WIFSIGNALED(raw):
        return -os.WTERMSIG(raw)
    return os.WEXITSTATUS(raw)


def wait_passing_on(pid, source, log, started, package, log_path, tell_good_start=False):
    """Waits for the program, passing its standard error on to the log and to where it went before.

    The program's own children may keep writing long after it ended; they are passed on until
    they are done, so that none of them dies of a closed pipe. With `tell_good_start`, a program
    that outlives its first seconds, or ends well sooner, is marked as started well.
    """
    status = None
    ended = None
    told = False
    while True:
        if tell_good_start and status is None and time.monotonic() - started >= QUICK_FAILURE_SECONDS:
            tell_good_start = False
            mark_started(package)
        if source is None and status is None:
            status = exit_status(os.waitpid(pid, 0)[1])
            ended = time.monotonic()
        if source is not None:
            timeout = 0.2 if status is None else max(0.0, ended + LAST_WORDS_SECONDS - time.monotonic())
            if status is None or not told:
                ready = select.select([source], [], [], timeout)[0]
            else:
                ready = [source]
            if ready:
                try:
                    data = os.read(source, 65536)
                except OSError:
                    data = b""
                if data:
                    log.write(data)
                    try:
                        os.write(2, data)
                    except OSError:
                        pass  # nobody reads what went there before: the log still has it
                else:
                    os.close(source)
                    source = None
                    log.close()
        if status is None:
            done, raw = os.waitpid(pid, os.WNOHANG)
            if done:
                status = exit_status(raw)
                ended = time.monotonic()
        if status is not None and not told and (source is None or time.monotonic() >= ended + LAST_WORDS_SECONDS):
            told = True
            failed = status > 0 or (status < 0 and -status in CRASH_SIGNALS)
            if tell_good_start and (not failed or ended - started >= QUICK_FAILURE_SECONDS):
                tell_good_start = False
                mark_started(package)
            if failed and ended - started < QUICK_FAILURE_SECONDS:
                call_doctor(["report", "--package", package, "--exit", str(status)]
                            + (["--log", log_path] if log else []))
        if status is not None and told and source is None:
            return status

