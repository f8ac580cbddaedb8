#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wizard as a screen reader user meets it: the real program in a virtual display, found and
driven only through AT-SPI by the accessible names it gives, in the language of the run.

  walk.py ORVEXA PACKAGE

Run under dbus-run-session, which gives the session bus that the accessibility bus hangs off.
Exits with 77 (skipped) when Xvfb, xprop, the accessibility bus or pyatspi are missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

NAMES = {
    "zh": {
        "open file": "打开文件", "file name": "文件名称(N)：", "open": "打开(O)", "next": "下一步",
        "name": "软件名称：", "install": "安装", "installed": "安装完成", "failed": "安装失败",
        "back": "返回", "previous": "上一步", "close": "关闭", "ok": "知道了", "missing": "文件或文件夹不存在",
    },
    "en": {
        "open file": "Open file", "file name": "File name:", "open": "Open", "next": "Next",
        "name": "Name:", "install": "Install", "installed": "Installed", "failed": "Installation failed",
        "back": "Back", "previous": "Previous", "close": "Close", "ok": "OK", "missing": "no such file or folder",
    },
}


class Failure(Exception):
    pass


def start_display():
    """A private X server. -noreset: at-spi-bus-launcher holds an X connection and ends with it,
    and a server that resets when its other clients leave would take the accessibility bus along."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "1280x1024x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        piece = os.read(read_end, 16)
        if not piece:
            raise Failure("Xvfb chose no display")
        number += piece
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address = ""
    deadline = time.monotonic() + 20
    while not address:
        if time.monotonic() > deadline:
            raise Failure("the accessibility bus did not come up")
        answer = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                capture_output=True, text=True)
        address = answer.stdout.strip()
        if not address:
            time.sleep(0.1)
    # Qt 5.15 asks the session bus for this address without waiting for the answer, and may try to
    # register before it has connected; read from the root window, the address is there at once.
    subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address], check=True)
    return launcher


class Run:
    """One start of the program in a sandbox of its own."""

    def __init__(self, orvexa, root, tmpdir=None):
        self.data = os.path.join(root, "data")
        self.tmp = tmpdir or os.path.join(root, "tmp")
        for folder in (self.data, os.path.join(root, "tmp"), os.path.join(root, "home")):
            os.makedirs(folder, exist_ok=True)
        environment = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "LANGUAGE"):
            environment.pop(name, None)
        environment.update({"TMPDIR": self.tmp, "XDG_DATA_HOME": self.data, "HOME": os.path.join(root, "home"),
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.log = open(os.path.join(root, "orvexa.log"), "w")
        self.process = subprocess.Popen([orvexa], env=environment, stdout=self.log, stderr=subprocess.STDOUT)

    def status(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Reader:
    """Finds and works the program's controls as a screen reader does: by role and name."""

    def __init__(self, names):
        import pyatspi
        self.pyatspi = pyatspi
        self.names = names
        self.app = None

    def wait(self, what, find, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            found = find()
            if found is not None:
                return found
            if time.monotonic() > deadline:
                raise Failure("not found within %d s: %s\nshown:\n%s" % (timeout, what, self.shown()))
            time.sleep(0.1)

    def shown(self):
        """What a screen reader finds on the screen now, for the report of a failure."""
        if self.app is None:
            return ""
        self.app.clear_cache()
        lines = []

        def walk(node, depth):
            try:
                if not node.getState().contains(self.pyatspi.STATE_SHOWING) and depth > 1:
                    return
                lines.append("  " * depth + "%s %r" % (node.getRoleName(), node.name))
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is not None:
                        walk(child, depth + 1)
            except Exception:
                return
        walk(self.app, 0)
        return "\n".join(lines)

    def attach(self, process):
        def find():
            if process.poll() is not None:
                raise Failure("the program ended with status %d" % process.returncode)
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == process.pid:
                    return app
            return None
        self.app = self.wait("the program on the accessibility bus", find)

    def _find(self, role, name, contains=False):
        def matches(node):
            if node.getRoleName() != role:
                return False
            if not node.getState().contains(self.pyatspi.STATE_SHOWING):
                return False
            return name in node.name if contains else node.name == name
        found = []
        # libatspi keeps what it learnt of names and states; the pages change under it.
        self.app.clear_cache()

        def walk(node, depth):
            if depth > 40 or found:
                return
            try:
                if matches(node):
                    found.append(node)
                    return
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is not None:
                        walk(child, depth + 1)
            except Exception:
                # A widget may go away while it is being looked at; the next round looks again.
                return
        walk(self.app, 0)
        return found[0] if found else None

    def find(self, role, key, contains=False, timeout=30):
        name = self.names.get(key, key)
        return self.wait("%s %r" % (role, name), lambda: self._find(role, name, contains), timeout)

    def press(self, key, leaves=True):
        """Presses the button and, when it `leaves` (its page or dialog goes), waits for that: Qt
        presses a button for a screen reader with an animated click, a moment later."""
        def pressable():
            button = self._find("push button", self.names[key])
            if button is None or not button.getState().contains(self.pyatspi.STATE_SENSITIVE):
                return None
            return button
        button = self.wait("an enabled button %r" % self.names[key], pressable)
        action = button.queryAction()
        if "Press" not in [action.getName(i) for i in range(action.nActions)]:
            raise Failure("the button %r cannot be pressed" % self.names[key])
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        if leaves:
            self.wait("the button %r to go" % self.names[key], lambda: None if self._showing(button) else True)

    def _showing(self, node):
        try:
            node.clear_cache()
            return node.getState().contains(self.pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def type_into(self, key, text):
        field = self.find("text", key)
        field.queryEditableText().setTextContents(text)


def installs(orvexa, package, names, root):
    """Opens the package through Qt's file dialog, goes a step back and on again, names the program,
    installs it, closes."""
    run = Run(orvexa, root)
    try:
        reader = Reader(names)
        reader.attach(run.process)
        reader.press("open file", leaves=False)
        reader.type_into("file name", package)
        reader.press("open")
        reader.press("next")
        reader.press("previous")
        reader.press("next")
        reader.press("next")
        reader.type_into("name", "Read Aloud")
        reader.press("next")
        reader.press("install")
        reader.find("label", "installed")
        reader.press("close")
        if run.status() != 0:
            raise Failure("the program ended with status %d" % run.process.returncode)
        entry = os.path.join(run.data, "applications", "Read Aloud.desktop")
        if not os.path.isfile(entry):
            raise Failure("no launcher entry at " + entry)
        leftovers = [name for name in os.listdir(run.tmp) if name.startswith("Orvexa_")]
        if leftovers:
            raise Failure("the working folder stayed: %s" % leftovers)
    finally:
        run.stop()


def retries(orvexa, package, names, root):
    """A name that cannot be a file name fails; the reason is read, and the way back leads on."""
    run = Run(orvexa, root)
    try:
        reader = Reader(names)
        reader.attach(run.process)
        reader.press("open file", leaves=False)
        reader.type_into("file name", package)
        reader.press("open")
        reader.press("next")
        reader.press("next")
        reader.type_into("name", "..")
        reader.press("next")
        reader.press("install")
        reader.find("label", "failed")
        reason = reader.find("label", "“..”", contains=True)
        if len(reason.name) < 20:
            raise Failure("the reason is not there in full: %r" % reason.name)
        reader.press("back")
        reader.type_into("name", "Second Try")
        reader.press("next")
        reader.press("install")
        reader.find("label", "installed")
        reader.press("close")
        if run.status() != 0:
            raise Failure("the program ended with status %d" % run.process.returncode)
        if not os.path.isfile(os.path.join(run.data, "applications", "Second Try.desktop")):
            raise Failure("no launcher entry after trying again")
    finally:
        run.stop()


def cannot_start(orvexa, package, names, root):
    """A temporary folder that does not exist: a dialog says why, and the program ends with -1."""
    missing = os.path.join(root, "no-such-folder")
    run = Run(orvexa, root, tmpdir=missing)
    try:
        reader = Reader(names)
        reader.attach(run.process)
        message = reader.find("label", "missing", contains=True)
        if missing not in message.name:
            raise Failure("the message does not name the folder: %r" % message.name)
        reader.press("ok")
        if run.status() != 255:
            raise Failure("the program ended with status %d, not 255" % run.process.returncode)
    finally:
        run.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    orvexa, package = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xprop", "dbus-send"):
        if not shutil.which(tool):
            print("skipped: %s is missing" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher") or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("skipped: no accessibility bus (at-spi2-core) or no session bus (run under dbus-run-session)")
        return SKIP
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("skipped: pyatspi is missing (python3-pyatspi)")
        return SKIP
    language = os.environ.get("LC_ALL", os.environ.get("LANG", ""))[:2]
    names = NAMES.get(language)
    if names is None:
        print("no names for the language %r" % language, file=sys.stderr)
        return 2

    server = start_display()
    launcher = None
    failed = 0
    try:
        launcher = start_accessibility_bus()
        for scenario in (installs, retries, cannot_start):
            with tempfile.TemporaryDirectory(prefix="orvexa-a11y-") as root:
                started = time.monotonic()
                try:
                    scenario(orvexa, package, names, root)
                    print("PASS %s (%.1f s)" % (scenario.__name__, time.monotonic() - started))
                except Failure as failure:
                    failed += 1
                    print("FAIL %s: %s" % (scenario.__name__, failure))
                    log = os.path.join(root, "orvexa.log")
                    if os.path.exists(log):
                        print("--- the program's log ---\n" + open(log, errors="replace").read()[-3000:])
    finally:
        for process in (launcher, server):
            if process is not None:
                process.terminate()
                process.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
