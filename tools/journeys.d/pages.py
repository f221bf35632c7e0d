"""Journeys of the editor's pages: thumbnails dragged, pages turned, cropped, deleted and inserted,
and all of it undone, each state read back from an export by Poppler."""

import re
import time

import gestures
from harness import (JourneyFailed, Program, check, export_through_dialog, focus_dialog, wait_for, write_pdf,
                     write_pdf_objects)

# The interface speaks Hebrew unless told otherwise; these are its labels.
ROTATE_RIGHT = "סיבוב ימינה"
CROP = "חיתוך עמוד"
DELETE_PAGE = "מחיקת העמוד"
BLANK_AFTER = "הוספת עמוד ריק אחרי"
FROM_FILE = "מקובץ"
CHOOSE_FILE = "בחירת קובץ…"
INSERT = "הוספה"
DETECT = "זיהוי אוטומטי"


def right_click(program, css):
    gestures.click(program, css, button=3)


def left_click(program, css):
    gestures.click(program, css)


def drag(program, from_css, to_css, to_dy=0):
    """Presses on one element, travels in small steps, and lets go where the other stood before the
    drag began (the others slide away while it goes on)."""
    start = gestures.centre_of(program, from_css)
    x1, y1 = gestures.centre_of(program, to_css, reveal=False)
    gestures.drag(program, start, (x1, y1 + to_dy), steps=12, hold=0.3)


def thumb_order(program):
    """The page ids in the order the thumbnails show them."""
    return program.js("return [...document.querySelectorAll('.thumb')].map(t => t.dataset.pageId)")


def menu_item(program, label):
    selector = ".ctx-menu .ctx-item"
    wait_for("the context menu", lambda: program.js(
        "return document.querySelector(arguments[0]) !== null", selector), 5)
    index = program.js("return [...document.querySelectorAll(arguments[0])]"
                       ".findIndex(b => b.textContent.trim() === arguments[1])", selector, label)
    check(index >= 0, f"no menu item {label!r}")
    left_click(program, f".ctx-menu .ctx-item:nth-of-type({index + 1})")


def button(program, label, within=""):
    """Clicks the button whose text or label is `label` with the X server's pointer."""
    gestures.click_button(program, label, within)


def thumb(n):
    return f'.thumb[data-page-index="{n}"]'


def answer_file_dialog(desktop, title, path):
    focus_dialog(desktop, title)
    # A typed "/" opens the chooser's location field, which takes a moment to take the keys.
    desktop.xdotool("type", "/")
    time.sleep(0.5)
    desktop.xdotool("type", "--delay", "30", str(path)[1:])
    time.sleep(0.5)
    desktop.xdotool("key", "Return")


def pages_read_by_poppler(desktop, path):
    """Each page's text (stripped), rotation and size in points, as Poppler reads them."""
    info = desktop.run(["pdfinfo", "-f", "1", "-l", "99", str(path)], capture_output=True, text=True).stdout
    count = int(re.search(r"^Pages: +(\d+)$", info, re.M).group(1))
    sizes = [tuple(float(v) for v in m) for m in re.findall(r"Page +\d+ size: +([\d.]+) x ([\d.]+)", info)]
    rotations = [int(r) for r in re.findall(r"Page +\d+ rot: +(\d+)", info)]
    texts = []
    for n in range(1, count + 1):
        texts.append(desktop.run(["pdftotext", "-f", str(n), "-l", str(n), str(path), "-"],
                                 capture_output=True, text=True).stdout.strip())
    return list(zip(texts, rotations, sizes))


def pages_are_reordered_turned_cropped_deleted_inserted_and_undone(desktop):
    four = desktop.tmp / "four.pdf"
    write_pdf(four, 4)
    other = desktop.tmp / "other.pdf"
    write_pdf(other, 2, text="Other {n}")
    out = desktop.tmp / "pages-out"
    out.mkdir(exist_ok=True)
    program = Program(desktop, files=[four])
    try:
        wait_for("the thumbnails", lambda: program.js("return document.querySelectorAll('.thumb').length") == 4)
        program.screenshot("pages-thumbnails")

        # Page 1 dragged below page 3: 2 3 1 4.
        ids = thumb_order(program)
        drag(program, thumb(0), thumb(2), to_dy=20)
        reordered = [ids[1], ids[2], ids[0], ids[3]]
        wait_for("the drop to reorder", lambda: thumb_order(program) == reordered, 5)

        # The first page (Page 2) turned from the toolbar.
        left_click(program, thumb(0))
        button(program, ROTATE_RIGHT, ".toolbar")
        wait_for("the badge of the turned page", lambda: program.js(
            "return document.querySelector(arguments[0] + ' .badge')?.textContent", thumb(0)) == "90°")

        # The second page (Page 3) cropped by dragging the frame's corner inwards.
        right_click(program, thumb(1))
        menu_item(program, CROP)
        x, y = gestures.centre_of(program, ".crop-handle[data-grip='se']")
        gestures.drag_path(program, [(x, y), (x - 10, y - 15), (x - 40, y - 60), (x - 100, y - 150)])
        program.screenshot("pages-crop-dialog")
        left_click(program, ".modal .btn.primary")
        wait_for("the crop dialog to close", lambda: program.js("return !document.querySelector('.modal')"))

        # The last page (Page 4) deleted, a blank page inserted after the first.
        right_click(program, thumb(3))
        menu_item(program, DELETE_PAGE)
        wait_for("the page to go", lambda: program.js("return document.querySelectorAll('.thumb').length") == 3)
        right_click(program, thumb(0))
        menu_item(program, BLANK_AFTER)
        wait_for("the blank page", lambda: program.js("return document.querySelectorAll('.thumb').length") == 4)

        # Another file's pages inserted after the current (first) page.
        left_click(program, thumb(0))
        left_click(program, ".sidebar-head .icon-btn")
        button(program, FROM_FILE, ".modal")
        button(program, CHOOSE_FILE, ".modal")
        answer_file_dialog(desktop, "פתיחת קבצים", other)  # the chooser speaks the interface's language
        wait_for("the chosen file", lambda: program.js(
            "return document.querySelector('.modal .chosen-file') !== null"), 20)
        program.screenshot("pages-insert-dialog")
        button(program, INSERT, ".modal")
        wait_for("the inserted pages", lambda: program.js("return document.querySelectorAll('.thumb').length") == 6)

        edited = out / "edited.pdf"
        export_through_dialog(desktop, program, edited, close_result=True)
        pages = pages_read_by_poppler(desktop, edited)
        texts = [text for text, _, _ in pages]
        check(texts == ["Page 2", "Other 1", "Other 2", "", "Page 3", "Page 1"], f"Poppler reads {texts}")
        check(pages[0][1] == 90 and all(rot == 0 for _, rot, _ in pages[1:]), f"rotations {pages}")
        cropped = pages[4][2]
        check(cropped[0] < 560 and cropped[1] < 790, f"the cropped page measures {cropped}")
        # A blank page inserted from a thumbnail takes the size of the page it goes before.
        check(pages[3][2] == cropped, f"the blank page measures {pages[3][2]}")
        check(all(abs(w - 595) < 1 and abs(h - 842) < 1 for _, _, (w, h) in pages[:3] + pages[5:]),
              f"page sizes {pages}")

        # Every step undone with the keyboard: the document is what was opened.
        left_click(program, ".page-area")
        for _ in range(6):
            gestures.key(program, "ctrl+z")
            time.sleep(0.2)
        wait_for("the undo to bring back four pages", lambda: program.js(
            "return document.querySelectorAll('.thumb').length") == 4)
        undone = out / "undone.pdf"
        export_through_dialog(desktop, program, undone, close_result=True)
        pages = pages_read_by_poppler(desktop, undone)
        check([text for text, _, _ in pages] == ["Page 1", "Page 2", "Page 3", "Page 4"], f"after undo {pages}")
        check(all(rot == 0 and abs(w - 595) < 1 and abs(h - 842) < 1 for _, rot, (w, h) in pages),
              f"after undo {pages}")
    except JourneyFailed:
        program.screenshot("pages-failed")
        raise
    finally:
        program.close()


def a_page_is_cropped_to_its_content_found_by_detect(desktop):
    """The crop dialog's "Detect" finds the drawn rectangle, and the export's page is that rectangle
    with the dialog's 8 points around it."""
    boxed = desktop.tmp / "boxed.pdf"
    content = b"0 g 100 200 300 150 re f"
    write_pdf_objects(boxed, [
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"])
    out = desktop.tmp / "detect-out"
    out.mkdir(exist_ok=True)
    program = Program(desktop, files=[boxed])
    try:
        wait_for("the thumbnail", lambda: program.js("return document.querySelectorAll('.thumb').length") == 1)
        right_click(program, thumb(0))
        menu_item(program, CROP)
        handle = "return document.querySelector('.crop-handle[data-grip=\"se\"]')?.getBoundingClientRect().toJSON()"
        wait_for("the crop frame", lambda: program.js(handle) is not None, 10)
        time.sleep(0.5)
        before = program.js(handle)
        button(program, DETECT, ".modal")
        error = "return document.querySelector('.toast.error')?.textContent ?? null"
        wait_for("the frame to move to the content, or an error", lambda: program.js(error) or
                 program.js(handle) != before, 20)
        check(not program.js(error), f"Detect answered {program.js(error)!r}")
        program.screenshot("pages-detected-crop")
        left_click(program, ".modal .btn.primary")
        wait_for("the crop dialog to close", lambda: program.js("return !document.querySelector('.modal')"))

        cropped = out / "cropped.pdf"
        export_through_dialog(desktop, program, cropped, close_result=True)
        (_, _, (width, height)), = pages_read_by_poppler(desktop, cropped)
        check(abs(width - 316) < 2 and abs(height - 166) < 2, f"the cropped page measures {width} x {height}")
    except JourneyFailed:
        program.screenshot("detect-failed")
        raise
    finally:
        program.close()


JOURNEYS = [pages_are_reordered_turned_cropped_deleted_inserted_and_undone,
            a_page_is_cropped_to_its_content_found_by_detect]
