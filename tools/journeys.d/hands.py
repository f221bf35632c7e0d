"""The X server's own pointer and keyboard on the program's window, as a person drives it.

WebDriver's pointer actions are dispatched inside the page and skip what only a real event meets
(the event over before a state updater reads it, a text layer that cannot be selected), so the
journeys press, drag and type through xdotool. Points are the page's CSS pixels (clientX, clientY);
`Hands` finds where the view's top left corner lies on the screen by watching the pointer arrive.
"""

import time

from harness import check, wait_for
from procs import descendants

WATCH = """
    window.__handsSeen = null;
    window.addEventListener('mousemove', e => { window.__handsSeen = [e.clientX, e.clientY]; },
                            {capture: true});
    return window.devicePixelRatio || 1;
"""


def window_of(program):
    """The X window of the program that the WebDriver session started."""
    def probe():
        for pid in descendants(program.driver.pid):
            found = program.desktop.xdotool("search", "--onlyvisible", "--pid", str(pid))
            if found.returncode == 0 and found.stdout.split():
                return found.stdout.split()[-1]
        return None
    return wait_for("the program's window", probe, timeout=10)


class Hands:
    def __init__(self, program):
        self.program = program
        self.desktop = program.desktop
        self.window = window_of(program)
        ratio = program.js(WATCH)
        check(ratio == 1, f"the view draws {ratio} device pixels a CSS pixel")
        self.focus()
        shown = self.desktop.xdotool("getwindowgeometry", "--shell", self.window).stdout
        values = dict(line.split("=", 1) for line in shown.split())
        wx, wy = int(values["X"]), int(values["Y"])
        probe_x, probe_y = wx + 300, wy + 300
        # Two positions, so that the second is a move wherever the pointer was before.
        self._xdotool("mousemove", str(probe_x + 1), str(probe_y + 1), "sleep", "0.1",
                      "mousemove", str(probe_x), str(probe_y), "sleep", "0.2")
        cx, cy = wait_for("the pointer to reach the view", lambda: self.program.js("return window.__handsSeen"),
                          timeout=5)
        self.origin = (probe_x - int(cx), probe_y - int(cy))
        self.window_origin = (wx, wy)

    def _xdotool(self, *args):
        done = self.desktop.xdotool(*args)
        check(done.returncode == 0, f"xdotool {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def focus(self):
        self._xdotool("windowfocus", "--sync", self.window)

    def screen(self, x, y):
        """The screen's pixel under the view's point (x, y)."""
        return int(round(x)) + self.origin[0], int(round(y)) + self.origin[1]

    def move(self, x, y):
        self._xdotool("mousemove", *map(str, self.screen(x, y)))
        time.sleep(0.05)

    def click(self, x, y, button=1, modifiers=(), count=1):
        """Clicks at the view's point, with modifier keys ("shift", "ctrl") held when asked."""
        sx, sy = self.screen(x, y)
        held = [a for m in modifiers for a in ("keydown", m)]
        freed = [a for m in reversed(modifiers) for a in ("keyup", m)]
        self._xdotool("mousemove", str(sx), str(sy), "sleep", "0.05", *held,
                      "click", "--repeat", str(count), "--delay", "80", str(button), *freed)
        time.sleep(0.2)

    def right_click(self, x, y):
        self.click(x, y, button=3)

    def double_click(self, x, y):
        self.click(x, y, count=2)

    def drag(self, points, modifiers=(), steps=6, pause=0.015):
        """Presses at the first point, travels through the others in small steps, lets go at the last."""
        (x0, y0), *rest = points
        sx, sy = self.screen(x0, y0)
        held = [a for m in modifiers for a in ("keydown", m)]
        freed = [a for m in reversed(modifiers) for a in ("keyup", m)]
        args = ["mousemove", str(sx), str(sy), "sleep", "0.05", *held, "mousedown", "1"]
        px, py = x0, y0
        for x, y in rest:
            for k in range(1, steps + 1):
                args += ["mousemove", *map(str, self.screen(px + (x - px) * k / steps, py + (y - py) * k / steps)),
                         "sleep", str(pause)]
            px, py = x, y
        args += ["sleep", "0.05", "mouseup", "1", *freed]
        self._xdotool(*args)
        time.sleep(0.2)

    def key(self, *names):
        """Presses each key (an xdotool key name or chord, "ctrl+z") in turn."""
        self.focus()
        self._xdotool("key", "--clearmodifiers", "--delay", "40", *names)
        time.sleep(0.2)

    def type(self, text):
        """Types text as the keyboard would, Hebrew letters included."""
        self.focus()
        self._xdotool("type", "--delay", "40", text)
        time.sleep(0.2)

    def centre(self, css):
        """The middle of the first visible element matching css, in the view's pixels."""
        wait_for(f"an element {css}", lambda: self.program.js(
            "const e = document.querySelector(arguments[0]); return !!e && e.getClientRects().length > 0", css))
        return self.program.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2]", css)

    def click_css(self, css, **kwargs):
        self.click(*self.centre(css), **kwargs)

    def click_button(self, text, within=""):
        """Clicks the visible button whose text or label is exactly `text`."""
        found = self.program.js("""const b = [...document.querySelectorAll(arguments[1] + ' button')]
            .find(b => (b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0])
                       && b.getClientRects().length > 0);
            if (!b) return null; const r = b.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", text, within)
        check(found, f"no button {text!r}")
        self.click(*found)

    def pixels(self, box):
        """What the screen shows over the view's box (left, top, right, bottom): (width, rows of RGB)."""
        from screen import Screen
        x0, y0 = self.screen(box[0], box[1])
        x1, y1 = self.screen(box[2], box[3])
        screen = Screen(self.desktop.env["DISPLAY"])
        try:
            raw = screen.grab((x0, y0, x1 - x0, y1 - y0))
        finally:
            screen.close()
        width = x1 - x0
        rgb = bytearray(width * (y1 - y0) * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return width, [bytes(rgb[r * width * 3:(r + 1) * width * 3]) for r in range(y1 - y0)]


def count_where(rows, wanted):
    """How many pixels of the rows pass `wanted(r, g, b)`."""
    return sum(1 for row in rows for i in range(0, len(row), 3) if wanted(row[i], row[i + 1], row[i + 2]))
