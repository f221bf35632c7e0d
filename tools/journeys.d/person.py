"""What a person does to the window: the X server's own pointer and keyboard, aimed at what the page
shows. WebDriver is used only to find where something is drawn and what it says."""

import time

import gestures
from harness import focus_dialog, wait_for

# Where an element is drawn, in CSS pixels of the view, once it is there, shown and enabled.
BOX = """
    const want = arguments[1];
    const e = [...document.querySelectorAll(arguments[0])].find(e =>
        (want === null || e.textContent.trim() === want) && e.getClientRects().length > 0 && !e.disabled);
    if (!e) return null;
    e.scrollIntoView({block: 'nearest', inline: 'nearest'});
    const r = e.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
"""


class Person:
    """One program's window, used with the mouse and the keys of the X server (see gestures)."""

    def __init__(self, program):
        self.program = program
        self.desktop = program.desktop

    def _window(self):
        return gestures.window_of(self.program)

    def box(self, css, text=None, timeout=10):
        """Where the first shown, enabled element at `css` (whose text is `text`, when given) is."""
        return wait_for(f"{css} {text or ''} on screen".strip(),
                        lambda: self.program.js(BOX, css, text), timeout)

    def click_at(self, x, y, button=1):
        gestures.click_at(self.program, x, y, button)

    def click(self, css, text=None, timeout=10):
        """Clicks the middle of the first shown element at `css` (whose text is `text`, when given)."""
        left, top, width, height = self.box(css, text, timeout)
        self.click_at(left + width / 2, top + height / 2)

    def keys(self, *chords):
        """Presses each chord in turn, as xdotool names them: "Return", "ctrl+s"."""
        gestures.key(self.program, *chords)

    def type(self, text):
        gestures.type_text(self.program, text)

    def shown(self, css):
        """Whether something at `css` is drawn on the page now."""
        return self.program.js("return [...document.querySelectorAll(arguments[0])]"
                               ".some(e => e.getClientRects().length > 0)", css)

    def text(self, css):
        return self.program.js("const e = document.querySelector(arguments[0]); return e && e.textContent", css)


def open_windows(desktop, title):
    """The shown windows titled exactly `title`."""
    import re
    found = desktop.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
    return found.stdout.split() if found.returncode == 0 else []


def answer_file_dialog(desktop, title, path):
    """Types `path` into the location of the native file chooser titled `title` and accepts it."""
    focus_dialog(desktop, title)
    desktop.xdotool("key", "--clearmodifiers", "ctrl+l")
    desktop.xdotool("type", "--delay", "20", str(path))
    time.sleep(0.3)
    desktop.xdotool("key", "Return")
