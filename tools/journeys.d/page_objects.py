"""Journeys of the objects on a page, driven with the X server's own pointer and keys, each ending
in an export that Poppler (and qpdf for annotations) reads."""

import json
import subprocess
import time

import gestures
from harness import Program, check, export_through_dialog, wait_for, write_pdf

PAGE_DRAWN = """
    const canvas = document.querySelector('.page-wrap[data-page-index="0"] canvas');
    return !!canvas && canvas.width > 0;
"""

BASE_TO_VIEWPORT = """
    const [index, x, y] = arguments;
    const frame = document.querySelector('.page-wrap[data-page-index="' + index + '"] .page');
    const r = frame.getBoundingClientRect();
    const scale = r.width / arguments[3];
    return [r.left + x * scale, r.top + y * scale];
"""

OBJECTS = "return [...document.querySelectorAll('.page-interactive g[data-obj]')].length"


class Page:
    """The first page of an open document, driven with the X server's pointer and keys; points are
    the page's own, from its top left corner."""

    def __init__(self, desktop, program, width=595):
        self.desktop = desktop
        self.program = program
        self.width = width
        wait_for("the page", lambda: program.js(PAGE_DRAWN), timeout=30)
        # The whole page in view, so that every point of it can be reached.
        gestures.click(program, ".zoom button:nth-of-type(4)")
        time.sleep(0.5)

    def at(self, x, y):
        return self.program.js(BASE_TO_VIEWPORT, 0, x, y, self.width)

    def drag(self, points, keys=()):
        """Presses at the first point, moves through the rest in small steps, releases at the last;
        the keys ("shift", "ctrl") are held throughout."""
        shown = [self.at(x, y) for x, y in points]
        path = shown[:1]
        for (x0, y0), (x1, y1) in zip(shown, shown[1:]):
            path += [(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4) for k in range(1, 5)]
        gestures.drag_path(self.program, path, hold=0.05, step_pause=0.01, modifiers=keys)
        time.sleep(0.1)

    def click(self, x, y, keys=()):
        gestures.click_at(self.program, *self.at(x, y), modifiers=keys)
        time.sleep(0.1)

    def double_click(self, x, y):
        gestures.double_click_at(self.program, *self.at(x, y))
        time.sleep(0.1)

    def right_click(self, x, y):
        gestures.click_at(self.program, *self.at(x, y), button=3)
        time.sleep(0.1)

    def keys(self, *names, ctrl=False, shift=False):
        """Presses each key (as xdotool names it) in turn, with Ctrl or Shift held when asked."""
        mods = (["ctrl"] if ctrl else []) + (["shift"] if shift else [])
        gestures.key(self.program, *("+".join([*mods, name]) for name in names))
        time.sleep(0.2)

    def type(self, text):
        gestures.type_text(self.program, text)
        time.sleep(0.2)

    def unit(self):
        """Page points per CSS pixel, the size of the handles' units."""
        return self.width / self.program.js(
            "return document.querySelector('.page-wrap[data-page-index=\"0\"] .page').getBoundingClientRect().width")

    def objects(self):
        return self.program.js(OBJECTS)

    def pixels(self, x0, y0, x1, y1):
        """What the screen shows over the page's box: (width, rows of RGB)."""
        return gestures.pixels(self.program, (*self.at(x0, y0), *self.at(x1, y1)))


def menu_items(program):
    return program.js("return [...document.querySelectorAll('.ctx-menu button')].map(b => b.textContent.trim())")


def choose_from_menu(program, label):
    """Clicks the item of the open context menu whose label is `label`."""
    index = program.js("return [...document.querySelectorAll('.ctx-menu .ctx-item')]"
                       ".findIndex(b => b.querySelector('.grow').textContent.trim() === arguments[0])", label)
    check(index >= 0, f"the menu has no {label!r}")
    gestures.click(program, f".ctx-menu .ctx-item:nth-of-type({index + 1})")


def count_where(rows, wanted):
    return sum(1 for row in rows for i in range(0, len(row) - 2, 3) if wanted(row[i], row[i + 1], row[i + 2]))


ESCAPE = "Escape"
DUPLICATE = "שכפול"


KEEP_EDITABLE = "שמירה כהערות שניתן לערוך"  # the interface speaks Hebrew unless told otherwise


def poppler_text(path):
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout


def poppler_pixels(desktop, path, dpi=72):
    """The first page as Poppler draws it: (width, height, rows of RGB triples)."""
    out = desktop.tmp / f"{path.stem}-poppler"
    subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", str(path), str(out)],
                   check=True)
    data = out.with_suffix(".ppm").read_bytes()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][-w * h * 3:]
    return w, h, pixels


def coloured_near(desktop, path, x, y, wanted, tolerance=60, reach=6):
    """Whether Poppler draws something in about the wanted colour within `reach` points of the page
    point (x, y)."""
    w, h, pixels = poppler_pixels(desktop, path)
    for py in range(int((y - reach) / 842 * h), int((y + reach) / 842 * h) + 1):
        for px in range(int((x - reach) / 595 * w), int((x + reach) / 595 * w) + 1):
            if not (0 <= px < w and 0 <= py < h):
                continue
            at = (py * w + px) * 3
            if all(abs(a - b) <= tolerance for a, b in zip(pixels[at:at + 3], wanted)):
                return True
    return False


def has_words(text, *words):
    """Whether each word is in the extracted text in reading order, the direction marks that Poppler
    puts around the runs of a line counting as spaces."""
    plain = "".join(" " if c in "\u202a\u202b\u202c\u202d\u202e\u200e\u200f" else c for c in text).split()
    return all(word in plain for word in words)


def open_page(desktop, name, text="Journey page"):
    pdf = desktop.tmp / f"{name}.pdf"
    write_pdf(pdf, 1, text=text)
    program = Program(desktop, files=[pdf])
    return program, Page(desktop, program)


def hebrew_is_typed_into_a_text_box(desktop):
    program, page = open_page(desktop, "typing")
    try:
        page.keys("t")
        page.click(100, 300)
        wait_for("the text field", lambda: program.js("return !!document.querySelector('.text-editor')"))
        page.type("שלום עולם 2026")
        typed = lambda: program.js("return document.querySelector('.text-editor').value")  # noqa: E731
        wait_for("the typed words", lambda: typed() == "שלום עולם 2026", timeout=3)
        program.screenshot("typing-hebrew")
        page.keys(ESCAPE)
        check(page.objects() == 1, f"{page.objects()} objects after typing")
        out = desktop.tmp / "typing-out.pdf"
        export_through_dialog(desktop, program, out)
        text = poppler_text(out)
        check(has_words(text, "שלום", "עולם", "2026"), f"pdftotext reads {text!r}")
    finally:
        program.close()



def shapes_are_drawn_moved_resized_turned_and_grouped(desktop):
    program, page = open_page(desktop, "shapes")
    try:
        page.keys("r")
        page.drag([(100, 300), (150, 330), (200, 360)])
        # The new rectangle is selected: a right-click on the handle on its outline offers its menu.
        page.right_click(100, 330)
        check(len(menu_items(program)) > 5, f"the menu on the rectangle's outline offers {menu_items(program)}")
        page.keys(ESCAPE)
        page.keys("o")
        page.drag([(300, 300), (350, 330), (400, 360)])
        check(page.objects() == 2, f"{page.objects()} shapes drawn")
        # The ellipse is selected: move it down, widen it by its east handle, turn it by its knob.
        page.drag([(350, 330), (350, 400), (350, 430)])
        page.drag([(400, 430), (430, 430), (450, 430)])
        knob = 400 - 22 * page.unit()
        page.drag([(375, knob), (450, 400), (480, 430)])
        turned = program.js("return document.querySelectorAll('.page-interactive g[data-obj]')[1]"
                            ".getAttribute('transform')")
        check(turned and not turned.startswith("matrix(1 0 0 1"), f"the ellipse did not turn: {turned}")
        # Group both and move them together.
        page.click(150, 330)
        page.click(375, 460, keys=["shift"])
        page.keys("g", ctrl=True)
        page.drag([(150, 330), (150, 400), (150, 430)])
        program.screenshot("shapes-grouped")
        # Empty page offers Paste alone; a grouped shape offers the object actions for its whole group.
        page.click(500, 700)
        page.right_click(500, 700)
        items = lambda: menu_items(program)  # noqa: E731
        check(len(items()) == 1, f"the menu on empty page offers {items()}")
        page.keys(ESCAPE)
        page.right_click(150, 430)
        check(len(items()) > 5, f"the menu on a shape offers {items()}")
        choose_from_menu(program, DUPLICATE)
        check(page.objects() == 4, f"duplicating the group from its menu left {page.objects()} shapes")
        page.keys("z", ctrl=True)
        out = desktop.tmp / "shapes-out.pdf"
        export_through_dialog(desktop, program, out)
        check(coloured_near(desktop, out, 100, 400 + 30, (0xc0, 0, 0), 90), "the moved rectangle's red edge is not where it went")
    finally:
        program.close()



def ink_and_highlight_are_drawn(desktop):
    program, page = open_page(desktop, "ink")
    try:
        page.keys("p")
        page.drag([(100, 500), (150, 520), (200, 540), (250, 520), (300, 500)])
        page.keys("m")
        page.drag([(72, 140), (200, 140), (300, 140)])
        check(page.objects() == 2, f"{page.objects()} strokes drawn")
        program.screenshot("ink-and-highlight")
        out = desktop.tmp / "ink-out.pdf"
        export_through_dialog(desktop, program, out)
        check(coloured_near(desktop, out, 200, 535, (0x1a, 0x23, 0x7e)), "the pen stroke is not in the export")
        check(coloured_near(desktop, out, 250, 140, (0xfd, 0xd8, 0x35), 90), "the highlighter is not in the export")
    finally:
        program.close()



def annotations_of(path):
    """The annotations qpdf finds in the file, and the pages' lists of them."""
    shown = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", str(path)], capture_output=True, text=True)
    objects = json.loads(shown.stdout)["qpdf"][1]
    values = [entry.get("value") for entry in objects.values() if isinstance(entry, dict)]
    annotations = [v for v in values if isinstance(v, dict) and v.get("/Type") != "/Page" and "/Subtype" in v
                   and "/Rect" in v]
    pages = [v for v in values if isinstance(v, dict) and v.get("/Type") == "/Page"]
    return annotations, pages


PRESSED = """return [...document.querySelectorAll('.toolbar button[aria-pressed="true"]')]
                  .map(b => b.getAttribute('aria-label'))"""


def a_new_note_takes_what_is_typed_and_is_exported_as_an_annotation(desktop):
    program, page = open_page(desktop, "note")
    try:
        page.keys("n")
        page.click(400, 200)
        check(page.objects() == 1, "no note was placed")
        scrolled = program.js("return document.querySelector('.page-area').scrollTop")
        before = program.js(PRESSED)
        # Letters that are tool shortcuts and a space that would scroll the page, typed at once.
        page.type("Call me at 5")
        field = program.js("const f = document.querySelector('.props textarea'); return f && f.value")
        check(field == "Call me at 5", f"the note's field holds {field!r}")
        check(program.js("return document.querySelector('.page-area').scrollTop") == scrolled, "the page scrolled")
        check(program.js(PRESSED) == before, f"typing pressed {program.js(PRESSED)} instead of {before}")
        out = desktop.tmp / "note-out.pdf"
        export_through_dialog(desktop, program, out, keep_editable=KEEP_EDITABLE)
        annotations, pages = annotations_of(out)
        notes = [a for a in annotations if a.get("/Subtype") == "/Text"]
        check(len(notes) == 1 and "Call me at 5" in str(notes[0].get("/Contents")),
              f"qpdf finds the text annotations {notes}")
        check(pages and len(pages[0].get("/Annots", [])) == 1, f"the page lists no annotation: {pages}")
    finally:
        program.close()


def a_word_selected_with_the_markup_tool_is_highlighted(desktop):
    program, page = open_page(desktop, "markup", text="Mark these words")
    try:
        page.keys("u")
        # 36-point Helvetica from x = 72 on a baseline 142 points from the top: "these" runs from
        # 162 to 250 points, its letters from about 116 to 142.
        page.drag([(163, 128), (200, 128), (248, 128)])
        check(page.objects() == 1, f"{page.objects()} objects after the drag over a word")
        _, rows = page.pixels(165, 118, 245, 140)
        # The marker's yellow, multiplied into white paper at its opacity: about (254, 237, 164).
        marker = lambda r, g, b: r > 200 and g > 170 and b < 200 and r - b > 40  # noqa: E731
        yellow = count_where(rows, marker)
        check(yellow > len(rows) * 20, f"the screen shows {yellow} yellow pixels over the word")
        _, rows = page.pixels(75, 118, 155, 140)
        check(count_where(rows, marker) == 0, "the first word is marked")
        # A double click marks the word under it: "words" runs from 260 to 356 points.
        gestures.move_to(program, *page.at(300, 128))
        gestures.xdo(program, "click", "--repeat", "2", "--delay", "120", "1")
        wait_for("the double-clicked word's mark", lambda: page.objects() == 2, timeout=3)
        _, rows = page.pixels(265, 118, 350, 140)
        check(count_where(rows, marker) > len(rows) * 20, "the double-clicked word shows no mark")
        program.screenshot("markup-highlight")
        out = desktop.tmp / "markup-out.pdf"
        export_through_dialog(desktop, program, out, keep_editable=KEEP_EDITABLE)
        annotations, _ = annotations_of(out)
        marks = sorted((a for a in annotations if a.get("/Subtype") == "/Highlight"), key=lambda a: a["/Rect"][0])
        check(len(marks) == 2, f"qpdf finds the annotations {annotations}")
        check(abs(marks[1]["/Rect"][0] - 260) < 4 and abs(marks[1]["/Rect"][2] - 356) < 4,
              f"the double-clicked highlight covers {marks[1]['/Rect']}")
        left, bottom, right, top = marks[0]["/Rect"]
        check(abs(left - 162) < 4 and abs(right - 250) < 4 and bottom < 842 - 130 < top,
              f"the highlight covers {marks[0]['/Rect']}, not the word")
        check(coloured_near(desktop, out, 205, 130, (0xfd, 0xd8, 0x35), 90), "Poppler draws no highlight over the word")
    finally:
        program.close()


def undo_takes_everything_back(desktop):
    program, page = open_page(desktop, "undo", text="Only this")
    try:
        page.keys("r")
        page.drag([(100, 300), (200, 360)])
        page.keys("p")
        page.drag([(100, 500), (200, 540), (300, 500)])
        page.keys("n")
        page.click(400, 200)
        page.drag([(400, 200), (450, 250)])
        check(page.objects() == 3, f"{page.objects()} objects before undoing")
        for _ in range(4):
            page.keys("z", ctrl=True)
        check(page.objects() == 0, f"{page.objects()} objects left after undoing")
        page.keys("y", ctrl=True)
        page.keys("z", ctrl=True)
        out = desktop.tmp / "undo-out.pdf"
        export_through_dialog(desktop, program, out)
        check(poppler_text(out).strip() == "Only this", "the export holds more than the page")
        check(not coloured_near(desktop, out, 100, 330, (0xc0, 0, 0), 90), "a rectangle survived the undo")
    finally:
        program.close()


def existing_text_is_edited(desktop):
    program, page = open_page(desktop, "edit-text", text="Old words")
    try:
        offered = program.js("""const b = [...document.querySelectorAll('.toolbar button')]
            .find(b => (b.getAttribute('aria-label') || '').startsWith('עריכת טקסט קיים'));
            return b ? [!b.disabled, b.getAttribute('aria-label')] : null""")
        check(offered is not None and offered[0], f"the toolbar offers no editing of existing text: {offered}")
        gestures.click(program, '.toolbar button[aria-label="עריכת טקסט קיים"]')
        # The line sits at 72 points from the left with its baseline 142 points from the top.
        page.click(100, 130)
        field = wait_for("the text field", lambda: program.js(
            "const f = document.querySelector('.text-editor'); return f && f.value"))
        check(field == "Old words", f"the field holds {field!r}")
        page.keys("a", ctrl=True)
        page.type("New words")
        check(program.js("return document.querySelector('.text-editor').value") == "New words",
              "typing did not replace the line's words")
        page.keys(ESCAPE)
        check(page.objects() == 2, f"{page.objects()} objects: a cover and the new text were expected")
        program.screenshot("edit-existing-text")
        out = desktop.tmp / "edit-text-out.pdf"
        export_through_dialog(desktop, program, out)
        text = poppler_text(out)
        check("New words" in text and "Old words" not in text, f"pdftotext reads {text!r}")
    finally:
        program.close()


def ink_box(rows, dark=lambda r, g, b: r < 100 and g < 100 and b < 100):
    """The box (left, top, right, bottom) of the dark pixels of the rows, or None."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x in range(0, len(row) // 3):
            if dark(row[3 * x], row[3 * x + 1], row[3 * x + 2]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def text_typed_on_a_turned_page_stands_upright(desktop):
    program, page = open_page(desktop, "turned", text="")
    try:
        gestures.click(program, '.toolbar button[aria-label="סיבוב ימינה"]')
        frame = lambda: program.js(  # noqa: E731
            "const r = document.querySelector('.page-wrap[data-page-index=\"0\"] .page').getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom]")
        wait_for("the page to turn", lambda: (lambda f: f[2] - f[0] > f[3] - f[1])(frame()))
        gestures.click(program, ".zoom button:nth-of-type(4)")
        time.sleep(0.5)
        left, top, right, bottom = frame()
        page.keys("t")
        gestures.click_at(program, left + (right - left) * 0.6, top + (bottom - top) * 0.4)
        wait_for("the text field", lambda: program.js("return !!document.querySelector('.text-editor')"))
        page.type("שורה ישרה")
        page.keys(ESCAPE)
        check(page.objects() == 1, f"{page.objects()} objects after typing")
        program.screenshot("turned-page-text")
        _, rows = gestures.pixels(program, (left + 2, top + 2, right - 2, bottom - 2))
        shown = ink_box(rows)
        check(shown and shown[2] - shown[0] > 3 * (shown[3] - shown[1]),
              f"the words on the screen fill the box {shown}, not a line across the page")
        # Hebrew: the line ends to the left of the click.
        click_x = (right - left) * 0.6 - 2
        check(shown[2] <= click_x + 4 and shown[0] < click_x - 40,
              f"the line {shown} does not end at the click {click_x}")
        out = desktop.tmp / "turned-out.pdf"
        export_through_dialog(desktop, program, out)
        w, h, pixels = poppler_pixels(desktop, out)
        check(w > h, f"Poppler draws the page {w} × {h}, not turned")
        exported = ink_box([pixels[y * w * 3:(y + 1) * w * 3] for y in range(h)])
        check(exported and exported[2] - exported[0] > 3 * (exported[3] - exported[1]),
              f"the words in the export fill the box {exported}, not a line across the page")
        check(has_words(poppler_text(out), "שורה", "ישרה"), "pdftotext does not read the words")
    finally:
        program.close()


JOURNEYS = [
    hebrew_is_typed_into_a_text_box,
    shapes_are_drawn_moved_resized_turned_and_grouped,
    ink_and_highlight_are_drawn,
    a_new_note_takes_what_is_typed_and_is_exported_as_an_annotation,
    a_word_selected_with_the_markup_tool_is_highlighted,
    text_typed_on_a_turned_page_stands_upright,
    undo_takes_everything_back,
    existing_text_is_edited,
]
