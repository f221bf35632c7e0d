"""Journeys of the page view as a person meets it: search and its boxes on the screen, the keys that
go through the document, and thumbnails dragged out of their list. Everything is done with the X
server's pointer and keys; what is checked is what the screen shows or the document holds."""

import re
import time

import gestures
from harness import JourneyFailed, Program, check, wait_for, write_pdf_objects

# The interface speaks Hebrew unless told otherwise; these are its labels.
HIGHLIGHT_ALL = "הדגשת כל התוצאות"
ROTATE_RIGHT = "סיבוב ימינה"
BLANK_AFTER = "הוספת עמוד ריק אחרי"


def thumb(n):
    return f'.thumb[data-page-index="{n}"]'


def page_css(n):
    return f'.page-wrap[data-page-index="{n}"]'


def thumb_count(program):
    return program.js("return document.querySelectorAll('.thumb').length")


def write_text_pdf(path, pages, font="/Helvetica"):
    """A PDF whose page n shows the lines pages[n], each (x, y, size, text) in points on A4; the text
    is written as it stands (a Latin font's codes)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               f"<< /Type /Font /Subtype /Type1 /BaseFont {font} /Encoding /WinAnsiEncoding >>"]
    kids = []
    for lines in pages:
        shown = " ".join(f"BT /F1 {size} Tf {x} {y} Td ({text}) Tj ET" for x, y, size, text in lines)
        content = f"1 g 0 0 595 842 re f 0 g {shown}".encode()
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content.decode()}\nendstream")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(objects)} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>"
    write_pdf_objects(path, objects)


def search_for(program, text):
    """Opens the search with Ctrl+F from the pages, types `text` and presses Enter; answers the
    status line once the search has ended."""
    gestures.click(program, ".page-area", dx=0, dy=0)
    gestures.key(program, "ctrl+f")
    wait_for("the search panel", lambda: program.js(
        "return document.activeElement === document.querySelector('.search-panel input')"), 5)
    gestures.type_text(program, text)
    gestures.key(program, "Return")
    status = "return document.querySelector('.search-status')?.textContent ?? ''"
    return wait_for("the search to end", lambda: re.match(
        r"\d+ (מתוך|of) \d+", program.js(status)) and program.js(status), 20)


def visible_box(program, css):
    """The part of the element that the page area shows, in CSS pixels: (left, top, right, bottom)."""
    return program.js("""const e = document.querySelector(arguments[0]);
        const a = document.querySelector('.page-area');
        if (!e || !a) return null;
        const r = e.getBoundingClientRect(), s = a.getBoundingClientRect();
        const box = [Math.max(r.left, s.left), Math.max(r.top, s.top),
                     Math.min(r.right, s.right - 16), Math.min(r.bottom, s.bottom - 16)];
        return box[2] - box[0] > 20 && box[3] - box[1] > 20 ? box.map(Math.round) : null;""", css)


CELL = 12


def is_yellow(r, g, b):
    # The marker's yellow and a search hit's yellow or orange, over white paper.
    return r > 200 and g > 150 and b < 200 and r - b > 50


def is_ink(r, g, b):
    # Black text, also under the orange of the hit shown (which leaves its red channel light).
    return g < 120 and b < 120


def yellow_on_screen(program, css):
    """Cells (CELL pixels square) of the page's shown part that show yellow: (all of them, those with
    no ink within two cells). A highlight lies under its words; a box with no word near is stray."""
    box = visible_box(program, css)
    check(box, f"{css} is not on the screen")
    left, top, right, bottom = box
    _, _, _, rows = program.screen_pixels()
    yellow, ink = set(), set()
    for y in range(top, bottom):
        row = rows[y]
        for x in range(left, right, 2):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            cell = ((x - left) // CELL, (y - top) // CELL)
            if is_yellow(r, g, b):
                yellow.add(cell)
            elif is_ink(r, g, b):
                ink.add(cell)
    stray = {c for c in yellow
             if not any((c[0] + i, c[1] + j) in ink for i in range(-2, 3) for j in range(-2, 3))}
    return yellow, stray


def highlights_stay_on_their_words_when_pages_are_turned_and_moved(desktop):
    pdf = desktop.tmp / "two-words.pdf"
    # The word stands high on the first page and low on the second, so a box drawn on the wrong
    # page falls where that page has no text.
    write_text_pdf(pdf, [[(72, 720, 36, "Alpha")], [(300, 120, 36, "Alpha")]])
    program = Program(desktop, files=[pdf])
    try:
        wait_for("the thumbnails", lambda: thumb_count(program) == 2)
        status = search_for(program, "Alpha")
        check(status.startswith("1 מתוך 2"), f"the search says {status!r}")
        gestures.click_button(program, HIGHLIGHT_ALL, ".search-panel")
        wait_for("the highlights", lambda: program.js(
            "return document.querySelectorAll('.page-wrap .overlay-svg [data-obj]').length") >= 1, 5)

        # The first page turned from the toolbar; a blank page added at the end and dragged to the top.
        gestures.click(program, thumb(0))
        gestures.click_button(program, ROTATE_RIGHT, ".toolbar")
        wait_for("the turned page", lambda: program.js(
            "return document.querySelector(arguments[0] + ' .badge')?.textContent", thumb(0)) == "90°", 5)
        gestures.click(program, thumb(1), button=3)
        gestures.click_button(program, BLANK_AFTER, ".ctx-menu")
        wait_for("the blank page", lambda: thumb_count(program) == 3, 5)
        start = gestures.centre_of(program, thumb(2))
        x, y = gestures.centre_of(program, thumb(0))
        gestures.drag(program, start, (x, y - 20), steps=12, hold=0.3)
        wait_for("the blank page at the top", lambda: program.js(
            "return !document.querySelector(arguments[0] + ' .badge') && "
            "document.querySelector(arguments[1] + ' .badge')?.textContent === '90°'", thumb(0), thumb(1)), 5)

        def looked_at(what):
            for index, name in ((0, "the blank page"), (1, "the turned first page"), (2, "the second page")):
                gestures.click(program, thumb(index))
                time.sleep(0.8)
                yellow, stray = yellow_on_screen(program, page_css(index))
                program.screenshot(f"view-highlights-{what}-{index}")
                check(not stray, f"{what}, {name} shows {len(stray)} yellow cells with no word under them, "
                      f"the first at {sorted(stray)[:3]} (cells of {CELL} px from the shown part's corner)")
                if index == 0:
                    check(not yellow, f"{what}, the blank page shows yellow")
                else:
                    check(len(yellow) > 10, f"{what}, {name} shows no highlight over its word")

        looked_at("after the drag")
        gestures.click(program, thumb(1))
        gestures.move_to(program, *gestures.centre_of(program, ".page-area", reveal=False))
        program.desktop.xdotool("click", "--repeat", "25", "--delay", "20", "5")
        time.sleep(0.5)
        program.desktop.xdotool("click", "--repeat", "25", "--delay", "20", "4")
        time.sleep(0.5)
        looked_at("after scrolling away and back")
    except JourneyFailed:
        program.screenshot("view-highlights-failed")
        raise
    finally:
        program.close()


def pages_in_view(program):
    """The numbers (from 0) of the pages that show at least a third of the page area's height."""
    return program.js("""const a = document.querySelector('.page-area').getBoundingClientRect();
        return [...document.querySelectorAll('.page-wrap')].filter(p => {
            const r = p.getBoundingClientRect();
            return Math.min(r.bottom, a.bottom) - Math.max(r.top, a.top) > a.height / 3;
        }).map(p => Number(p.dataset.pageIndex));""")


def status_page(program):
    return program.js("return document.querySelector('.statusbar, .status-bar')?.textContent ?? ''")


def the_keyboard_goes_to_the_ends_and_escape_closes_the_search(desktop):
    pdf = desktop.tmp / "five.pdf"
    write_text_pdf(pdf, [[(72, 720, 36, f"Page {n}")] for n in range(1, 6)])
    program = Program(desktop, files=[pdf])
    try:
        wait_for("the thumbnails", lambda: thumb_count(program) == 5)
        gestures.click(program, ".page-area")
        gestures.key(program, "ctrl+End")
        wait_for("the last page in view", lambda: 4 in pages_in_view(program), 5)
        check("עמוד 5 מתוך 5" in status_page(program), f"at the end the status bar says {status_page(program)!r}")
        gestures.key(program, "ctrl+Home")
        wait_for("the first page in view", lambda: pages_in_view(program) == [0], 5)
        check("עמוד 1 מתוך 5" in status_page(program), f"at the start the status bar says {status_page(program)!r}")

        panel = "return !!document.querySelector('.search-panel')"
        status = search_for(program, "Page")
        check(status.startswith("1 מתוך 5"), f"the search says {status!r}")
        # The focus leaves the field for the pages; Escape still closes the search.
        gestures.click(program, ".page-area")
        gestures.key(program, "Escape")
        wait_for("Escape to close the search after a click on the page", lambda: not program.js(panel), 3)
        # And from one of the panel's own buttons.
        gestures.key(program, "ctrl+f")
        wait_for("the search panel again", lambda: program.js(panel), 3)
        gestures.click(program, ".search-panel .search-result")
        gestures.key(program, "Escape")
        wait_for("Escape to close the search from its list", lambda: not program.js(panel), 3)
        # The pages have the keyboard again: Ctrl+End goes on working.
        gestures.key(program, "ctrl+End")
        wait_for("the last page after the search closed", lambda: 4 in pages_in_view(program), 5)
    except JourneyFailed:
        program.screenshot("view-keys-failed")
        raise
    finally:
        program.close()


JOURNEYS = [highlights_stay_on_their_words_when_pages_are_turned_and_moved,
            the_keyboard_goes_to_the_ends_and_escape_closes_the_search]
