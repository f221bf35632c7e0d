"""The real program under Xvfb, driven through WebKitWebDriver with plain W3C WebDriver calls.

One `Desktop` per run: an X server, a private session bus (so a second start finds the first and
nothing reaches the user's own session) and a data folder of its own. One `Program` per journey: a
WebDriver session whose browser is build/quirevale started with --automation.
"""

import contextlib
import itertools
import json
import re
import os
import shutil
import signal
import socket
import sys
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BINARY = ROOT / "build" / "quirevale"
OUT = ROOT / "build" / "journeys"


class JourneyFailed(Exception):
    pass


class JourneySkipped(Exception):
    """A journey that cannot run to its end yet; its text names what it waits for."""


def check(condition, message):
    if not condition:
        raise JourneyFailed(message)


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Polls probe() until it answers something true, and answers that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise JourneyFailed(f"timed out waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Desktop:
    def __init__(self, screen="1600x1000"):
        # Stopped from outside, the run still takes its X server, bus and programs down with it.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        self.tmp = Path(tempfile.mkdtemp(prefix="quirevale-journeys-"))
        self.processes = []
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        self.processes.append(xvfb)
        check(display, "Xvfb did not start")
        # A bus that starts no services: nothing it would start (portals, file managers) outlives it.
        (self.tmp / "bus.conf").write_text(BUS_CONFIG)
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={self.tmp / 'bus.conf'}", "--nofork",
                                "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        (self.tmp / "data").mkdir()
        (self.tmp / "home").mkdir()
        self.env = dict(os.environ, DISPLAY=f":{display}", DBUS_SESSION_BUS_ADDRESS=address,
                        XDG_DATA_HOME=str(self.tmp / "data"), GTK_USE_PORTAL="0", NO_AT_BRIDGE="1",
                        GDK_BACKEND="x11",
                        # Xvfb has only Mesa's software GL, whose rasteriser crashed WebKit's GPU
                        # painting thread during long scrolls; WebKit's own CPU painting is steady.
                        WEBKIT_SKIA_ENABLE_CPU_RENDERING="1")
        self.env.pop("WAYLAND_DISPLAY", None)

    @property
    def data_dir(self):
        """The program's own folder of kept files."""
        return self.tmp / "data" / "com.family.quirevale"

    def forget_settings(self):
        """The next start sees the settings of a new user: journeys don't inherit each other's language."""
        (self.data_dir / "settings.json").unlink(missing_ok=True)

    def clear_scratch(self):
        """Takes away what an earlier journey on this desktop left, its files and the program's kept
        ones (projects, autosaves, recent files, the running window's socket), so that each journey
        starts from nothing, as a new user does."""
        for entry in [*self.tmp.iterdir(), *(self.tmp / "data").iterdir(), *(self.tmp / "home").iterdir()]:
            if entry.parent == self.tmp and entry.name in ("bus.conf", "data", "home"):
                continue
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry, ignore_errors=True)
            else:
                entry.unlink(missing_ok=True)

    def speak(self, language):
        """The next start reads its language from the settings the user left, as after a restart."""
        self.data_dir.mkdir(parents=True, exist_ok=True)
        path = self.data_dir / "settings.json"
        settings = json.loads(path.read_text()) if path.exists() else {}
        path.write_text(json.dumps({**settings, "language": language}))

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env, **kwargs)

    def xdotool(self, *args):
        return self.run(["xdotool", *args], capture_output=True, text=True)

    def window_named(self, title, timeout=20.0):
        def probe():
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
            ids = found.stdout.split()
            return ids[-1] if found.returncode == 0 and ids else None
        return wait_for(f'a window titled "{title}"', probe, timeout)

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Program:
    """build/quirevale in a WebDriver session."""

    def __init__(self, desktop, files=(), timeout=60, binary=BINARY):
        self.desktop = desktop
        self.port = free_port()
        OUT.mkdir(parents=True, exist_ok=True)
        self.log = OUT / "program.log"
        with open(self.log, "ab") as log:
            self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=desktop.env,
                                           stdout=log, stderr=log)
        wait_for("WebKitWebDriver", self._driver_up, 10)
        options = {"binary": str(binary), "args": ["--automation", *map(str, files)]}
        answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": options}}}, timeout=timeout)
        self.session = f"/session/{answer['sessionId']}"

    def _driver_up(self):
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{self.port}/status", timeout=1)
            return True
        except OSError:
            return False

    def _call(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"content-type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as r:
                return json.load(r)["value"]
        except urllib.error.HTTPError as e:
            raise JourneyFailed(f"WebDriver {method} {path}: {e.read().decode(errors='replace')}") from None

    def command(self, method, path="", body=None, timeout=60):
        return self._call(method, self.session + path, body, timeout)

    def js(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def js_async(self, script, *args, timeout=60):
        """Runs script with a callback `done` as its last argument."""
        if getattr(self, "_script_timeout", None) != timeout:
            self.command("POST", "/timeouts", {"script": int(timeout * 1000)})
            self._script_timeout = timeout
        body = f"const done = arguments[arguments.length - 1];\n{script}"
        return self.command("POST", "/execute/async", {"script": body, "args": list(args)}, timeout + 5)

    def call(self, name, args=None, timeout=60):
        """A call over the bridge from inside the page: [status, parsed body]."""
        return self.js_async("""
            fetch('quirevale://app/ipc/' + arguments[0], {method: 'POST',
                  headers: {'content-type': 'application/json'}, body: JSON.stringify(arguments[1])})
              .then(async r => done([r.status, await r.text()]), e => done([0, String(e)]));""",
                             name, args if args is not None else {}, timeout=timeout)

    def start_call(self, name, args):
        """Starts a call whose answer waits on the user; collect it with `answer_of`."""
        self.js("""window.__journeyAnswer = undefined;
            const [name, args] = arguments;
            setTimeout(() => fetch('quirevale://app/ipc/' + name, {method: 'POST',
                  headers: {'content-type': 'application/json'}, body: JSON.stringify(args)})
              .then(async r => { window.__journeyAnswer = [r.status, await r.text()]; }), 0);""", name, args)

    def answer_of(self, timeout=20.0):
        answer = wait_for("the call's answer", lambda: self.js("return window.__journeyAnswer || null"), timeout)
        return answer[0], json.loads(answer[1])

    def record_events(self, pass_on=True):
        """Keeps a copy of every event the shell sends from now on; the interface gets them too unless
        pass_on is false."""
        # The interface installs its own receiver as it starts; ours must come after it.
        wait_for("the interface to start", lambda: self.js(
            "return typeof window.__quirevaleEvent === 'function' || !document.getElementById('root')"))
        self.js("""window.__journeyEvents = [];
            const before = arguments[0] ? window.__quirevaleEvent : null;
            window.__quirevaleEvent = (name, payload) => {
                window.__journeyEvents.push([name, payload]);
                if (before) before(name, payload);
            };""", pass_on)

    def events(self):
        return self.js("return window.__journeyEvents || []")

    def url(self):
        return self.command("GET", "/url")

    def window_box(self):
        """Where the program's window is on the screen: (x, y, width, height)."""
        from procs import descendants

        def probe():
            for pid in descendants(self.driver.pid):
                found = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(pid))
                if found.returncode == 0 and found.stdout.split():
                    return found.stdout.split()[-1]
            return None
        window = wait_for("the program's window", probe, timeout=10)
        shown = self.desktop.xdotool("getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in shown.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def screen_pixels(self):
        """The window as the user sees it, grabbed from the X server: (width, height, channels, rows
        of RGB bytes), for checks that the page's own canvas could not make, such as whether a picture
        really reached the screen."""
        from screen import rgb_rows
        box = self.window_box()
        return box[2], box[3], 3, rgb_rows(self.desktop.env["DISPLAY"], box)

    def screenshot(self, name):
        OUT.mkdir(parents=True, exist_ok=True)
        width, height, _, rows = self.screen_pixels()
        (OUT / f"{name}.png").write_bytes(encode_png(width, height, rows))

    def find(self, css):
        return self.command("POST", "/element", {"using": "css selector", "value": css})

    def close(self):
        """Ends the session and waits for the program to end: one still holding the single-instance
        name would take the next journey's start as a second start."""
        from procs import descendants
        try:
            self._call("DELETE", self.session, timeout=20)
        except (JourneyFailed, OSError):
            pass
        try:
            wait_for("the program to end", lambda: not descendants(self.driver.pid), timeout=15)
        except JourneyFailed:
            for pid in descendants(self.driver.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()


EXPORT_DIALOG_TITLES = {"he": "ייצוא PDF", "en": "Export PDF"}


def focus_dialog(desktop, title):
    """Gives the keyboard to the native dialog titled `title` once it has come up; answers its window."""
    dialog = desktop.window_named(title)
    time.sleep(0.5)
    desktop.xdotool("windowfocus", "--sync", dialog)
    return dialog


def type_into_save_dialog(desktop, title, name):
    """Types `name` over the one the native save dialog titled `title` offers, and accepts it."""
    focus_dialog(desktop, title)
    desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
    desktop.xdotool("type", "--delay", "20", name)
    desktop.xdotool("key", "Return")


def answer_save_dialog(desktop, title, path):
    """Types `path` (its extension added by the dialog) into the native save dialog titled `title`
    and waits for the file."""
    type_into_save_dialog(desktop, title, str(path.with_suffix("")))
    wait_for("the exported file", path.exists, timeout=60)


def answer_open_dialog_with_folder(desktop, title, folder):
    """Answers the native open dialog titled `title` with every file of `folder`, as a person does:
    the folder typed into the location, then all its files chosen."""
    focus_dialog(desktop, title)
    desktop.xdotool("key", "--clearmodifiers", "ctrl+l")
    desktop.xdotool("type", "--delay", "20", str(folder))
    time.sleep(0.5)
    desktop.xdotool("key", "Delete")  # what the entry completed after the folder's name
    desktop.xdotool("key", "Return")
    time.sleep(1)
    desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
    desktop.xdotool("key", "Return")


def export_through_dialog(desktop, program, path, keep_editable=None, close_result=False):
    """Exports the open document through the export dialog and the native save dialog to `path`,
    the added objects kept as annotations when `keep_editable` names that choice's button. Stops the
    journey as skipped when the dialog refuses the export up front; closes the result when asked."""
    from person import Person
    person = Person(program)
    path.unlink(missing_ok=True)
    person.click(".editor:not([hidden]) .toolbar .btn.primary")
    person.box(".modal .btn.primary")
    time.sleep(0.3)  # the dialog fades in
    if keep_editable:
        person.click(".modal .segmented button", keep_editable)
        time.sleep(0.3)
    language = program.js("return document.documentElement.lang")
    person.click(".modal .btn.primary")
    answer_save_dialog(desktop, EXPORT_DIALOG_TITLES.get(language, EXPORT_DIALOG_TITLES["he"]), path)
    if close_result:
        wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 30)
        time.sleep(0.3)
        person.keys("Escape")
        wait_for("the result to close", lambda: program.js("return !document.querySelector('.modal')"), 10)
    else:
        time.sleep(1)
    return path


def encode_png(width, height, rows):
    """An 8-bit RGB PNG of the rows, unfiltered."""
    import struct
    import zlib

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    data = zlib.compress(b"".join(b"\0" + row for row in rows), 6)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def write_pdf(path, pages, text="Page {n}", shade=None):
    """A plain PDF of `pages` pages, each with one line of text, written without our engine. With a
    grey level as `shade`, each page is first filled with that grey, so that its picture shows
    wherever the page is."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for n in range(1, pages + 1):
        ground = f"{shade} g 0 0 595 842 re f 0 g " if shade is not None else ""
        content = f"{ground}BT /F1 36 Tf 72 700 Td ({text.format(n=n)}) Tj ET".encode()
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content.decode()}\nendstream")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(objects)} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    write_pdf_objects(path, objects)


def write_pdf_objects(path, objects):
    """A PDF whose object n (from 1) is objects[n - 1], text or bytes; object 1 is the catalog."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{i} 0 obj\n".encode() + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    Path(path).write_bytes(out)


@contextlib.contextmanager
def headless_driver(scratch, purpose):
    """Our headless driver, with `scratch` (an empty folder) for its data: yields `call(command,
    args)`, which answers the command's result and fails the journey, naming `purpose`, when the
    driver refuses it."""
    drive = ROOT / "build" / "quirevale-drive"
    check(drive.exists(), f"{drive} is needed {purpose}; build first")
    driver = subprocess.Popen([str(drive)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                              env=dict(os.environ, XDG_DATA_HOME=str(scratch)))
    numbers = itertools.count(1)

    def call(command, args):
        driver.stdin.write(json.dumps({"id": next(numbers), "command": command, "args": args}) + "\n")
        driver.stdin.flush()
        answer = json.loads(driver.stdout.readline())
        check("ok" in answer, f"{command} failed {purpose}: {answer}")
        return answer["ok"]

    try:
        yield call
    finally:
        driver.stdin.close()
        driver.wait(timeout=30)


def write_project_of_pdf(pdf, target, name, scratch):
    """A project of one document made of every page of `pdf`, saved to `target` by our driver with
    the manifest that the window writes; `scratch` is an empty folder for the driver's data."""
    with headless_driver(scratch, "to write a project") as call:
        source = call("open_paths", {"paths": [str(pdf)], "password": None})[0]["source"]
        doc = {"id": f"doc-{name}", "name": name, "decorations": {}, "metadata": None,
               "pages": [{"id": f"page-{i}", "source": {"kind": "pdf", "sourceId": source["id"], "pageIndex": i},
                          "rotation": 0, "objects": [], "resize": None, "crop": None}
                         for i in range(len(source["pages"]))]}
        manifest = {"version": 1, "kind": "editor", "docs": {doc["id"]: doc},
                    "meta": {doc["id"]: {"originPath": str(pdf)}},
                    "history": {doc["id"]: {"past": [], "future": []}}}
        call("save_project", {"path": str(target), "manifest": manifest, "sourceIds": [source["id"]],
                              "assetIds": []})


def wait_until_ended(program):
    """Waits for the program itself to end, its WebDriver session aside."""
    from procs import descendants, name_of
    wait_for("the program to end", lambda: not [p for p in descendants(program.driver.pid)
                                                 if name_of(p) == "quirevale"], 20)


def quit_program(desktop, program, title):
    """Closes the window titled `title` as its close button would, and waits for the program to end."""
    ask_window_to_close(desktop.env["DISPLAY"], desktop.window_named(title))
    wait_until_ended(program)
    program.close()


def ask_window_to_close(display, window_id):
    """What a window manager sends when the user clicks a window's close button: a WM_DELETE_WINDOW
    client message. xdotool has no command for it."""
    import ctypes

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    check(dpy, f"cannot open display {display}")
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = int(window_id)
    event.client.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, int(window_id), 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
