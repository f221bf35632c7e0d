"""The mouse and keyboard of the X server, as a person uses them on the program's window: xdotool on
the window's own coordinates. Elements are found by CSS selector in the page; every press, move and
key then goes through the X server, so the page gets the events a person's hand would give it."""

import time

from harness import JourneyFailed, check, wait_for


def window_of(program):
    """The X window of the program (found once per program)."""
    found = getattr(program, "_x_window", None)
    if found:
        return found
    from procs import descendants

    def probe():
        for pid in descendants(program.driver.pid):
            listed = program.desktop.xdotool("search", "--onlyvisible", "--pid", str(pid))
            if listed.returncode == 0 and listed.stdout.split():
                return listed.stdout.split()[-1]
        return None
    program._x_window = wait_for("the program's window", probe, timeout=10)
    return program._x_window


def xdo(program, *args):
    done = program.desktop.xdotool(*map(str, args))
    check(done.returncode == 0, f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout


def focus(program):
    """Gives the program's window the keyboard (Xvfb has no window manager to do it)."""
    xdo(program, "windowfocus", "--sync", window_of(program))


def box_of(program, css, timeout=20, reveal=True):
    """The element's box in CSS pixels of the view: (left, top, width, height), once it is shown;
    scrolled into view first when `reveal`."""
    def probe():
        return program.js("""const e = document.querySelector(arguments[0]);
            if (!e) return null;
            if (arguments[1]) e.scrollIntoView({block: 'nearest', inline: 'nearest'});
            const r = e.getBoundingClientRect();
            return r.width > 0 && r.height > 0 ? [r.left, r.top, r.width, r.height] : null;""", css, reveal)
    return wait_for(f"an element {css}", probe, timeout)


def centre_of(program, css, timeout=20, reveal=True):
    left, top, width, height = box_of(program, css, timeout, reveal)
    return left + width / 2, top + height / 2


def to_screen(program, x, y):
    """A point of the view (CSS pixels) on the screen; the view fills the window, which stays where
    it is while the journey runs, so its place is asked once."""
    placed = getattr(program, "_x_origin", None)
    if not placed:
        ratio = program.js("return window.devicePixelRatio || 1")
        out = xdo(program, "getwindowgeometry", "--shell", window_of(program))
        values = dict(line.split("=", 1) for line in out.split())
        placed = program._x_origin = (int(values["X"]), int(values["Y"]), ratio)
    left, top, ratio = placed
    return round(left + x * ratio), round(top + y * ratio)


def move_to(program, x, y):
    sx, sy = to_screen(program, x, y)
    # "--sync" waits for the pointer to move, and so for ever when it is there already.
    where = dict(part.split(":", 1) for part in xdo(program, "getmouselocation").split() if ":" in part)
    if (int(where.get("x", -1)), int(where.get("y", -1))) != (sx, sy):
        xdo(program, "mousemove", "--sync", sx, sy)


def click_at(program, x, y, button=1, modifiers=()):
    """A click at a point of the view; `modifiers` are held meanwhile (e.g. ["ctrl"])."""
    focus(program)
    move_to(program, x, y)
    time.sleep(0.05)
    for key in modifiers:
        xdo(program, "keydown", key)
    xdo(program, "click", button)
    for key in reversed(modifiers):
        xdo(program, "keyup", key)
    time.sleep(0.1)


def double_click_at(program, x, y):
    focus(program)
    move_to(program, x, y)
    time.sleep(0.05)
    xdo(program, "click", "--repeat", 2, "--delay", 120, 1)
    time.sleep(0.1)


def click(program, css, button=1, modifiers=(), dx=0, dy=0):
    """A click in the middle of the element (moved by dx, dy)."""
    x, y = centre_of(program, css)
    click_at(program, x + dx, y + dy, button, modifiers)


def mark_button(program, label, within=""):
    """A selector for the button whose text or label is `label` (inside `within`)."""
    program.js("document.querySelectorAll('[data-journey-mark]').forEach(e => e.removeAttribute('data-journey-mark'))")
    found = program.js("""const b = [...document.querySelectorAll(arguments[1] + ' button')]
                           .find(b => b.textContent.trim() === arguments[0] ||
                                      b.getAttribute('aria-label') === arguments[0] ||
                                      b.getAttribute('title') === arguments[0]);
                         if (!b) return false;
                         b.setAttribute('data-journey-mark', '1'); return true;""", label, within)
    check(found, f"no button {label!r}")
    return "[data-journey-mark='1']"


def click_button(program, label, within=""):
    click(program, mark_button(program, label, within))


def drag_path(program, points, hold=0.25, step_pause=0.03, modifiers=()):
    """Presses the left button at the first point of the view, passes each later one and lets go
    at the last after `hold` seconds; `modifiers` are held throughout (e.g. ["shift"])."""
    focus(program)
    x0, y0 = points[0]
    move_to(program, x0, y0)
    time.sleep(0.05)
    for key in modifiers:
        xdo(program, "keydown", key)
    xdo(program, "mousedown", 1)
    try:
        for x, y in points[1:]:
            move_to(program, x, y)
            time.sleep(step_pause)
        time.sleep(hold)
    finally:
        xdo(program, "mouseup", 1)
        for key in reversed(modifiers):
            xdo(program, "keyup", key)
    time.sleep(0.1)


def drag(program, start, end, steps=10, hold=0.25):
    """A drag in a straight line between two points of the view, in small steps."""
    (x0, y0), (x1, y1) = start, end
    points = [(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps) for k in range(steps + 1)]
    drag_path(program, points, hold)


def key(program, *chords):
    """Key chords as xdotool names them ("ctrl+Home", "Escape"), to whatever has the focus."""
    focus(program)
    for chord in chords:
        xdo(program, "key", "--clearmodifiers", chord)
        time.sleep(0.05)


def type_text(program, text):
    """Types the text; when a field has the keyboard, waits until the page has read every key of it."""
    from screen import give_keys_to
    give_keys_to(program.desktop.env["DISPLAY"], text)
    focus(program)
    xdo(program, "type", "--delay", 30, text)
    # A template field shows its tokens between invisible isolate marks, which are not typed.
    wait_for(f"the field to hold {text!r}", lambda: program.js(
        "const e = document.activeElement;"
        "return !e || !('value' in e) || e.value.replace(/[\u2066-\u2069]/g, '').includes(arguments[0])",
        text), timeout=5)


def element_at_pointer(program, x, y):
    """What the page finds at a point of the view, for a message when a click missed."""
    try:
        return program.js("const e = document.elementFromPoint(arguments[0], arguments[1]);"
                          "return e ? e.outerHTML.slice(0, 160) : null", x, y)
    except JourneyFailed:
        return None


def pixels(program, box):
    """What the X server shows over a box of the view (left, top, right, bottom): (width, rows of RGB)."""
    from screen import rgb_rows
    x0, y0 = to_screen(program, box[0], box[1])
    x1, y1 = to_screen(program, box[2], box[3])
    return x1 - x0, rgb_rows(program.desktop.env["DISPLAY"], (x0, y0, x1 - x0, y1 - y0))
