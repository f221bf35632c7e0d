"""Journeys through the editor's panels and dialogs: a signature, search, decorations, a note's
reply. Each drives the window with the X server's own pointer and keys and reads the export with
Poppler or qpdf. A journey whose export the window still refuses up front stops there as skipped."""

import json
import re

import gestures
from harness import Program, check, export_through_dialog, wait_for, write_pdf

def wait_css(program, css, timeout=20):
    wait_for(f"an element {css}", lambda: program.js("return !!document.querySelector(arguments[0])", css), timeout)


def search_for(program, text):
    """Opens the search with its key over the pages, types `text` and asks for the first hit."""
    gestures.click(program, ".page-area")
    gestures.key(program, "ctrl+f")
    wait_css(program, ".search-panel input")
    gestures.type_text(program, text)
    gestures.key(program, "Return")


def model(program):
    return program.js("return __quirevaleStore.getState().docs["
                      "__quirevaleStore.getState().tabs.find(t => t.kind === 'editor').docId].model")


def doc_id(program):
    return program.js("return __quirevaleStore.getState().tabs.find(t => t.kind === 'editor').docId")


def open_in_english(desktop, pdf):
    desktop.speak("en")
    program = Program(desktop, files=[pdf])
    wait_for("the stores", lambda: program.js("return typeof __quirevaleStore === 'function'"), 20)
    wait_css(program, '.page-wrap[data-page-index="0"] canvas')
    wait_css(program, '.toolbar button[aria-label="Undo"]')
    return program


def export_to(desktop, program, name, editable=False):
    folder = desktop.tmp / name
    folder.mkdir(exist_ok=True)
    return export_through_dialog(desktop, program, folder / "out.pdf",
                                 keep_editable="Keep as editable annotations" if editable else None)


def page_pixels(desktop, pdf, page=1):
    """Page `page` rendered by Poppler at 72 dpi (one pixel a point): (width, rows of RGB)."""
    out = pdf.with_suffix(f".p{page}")
    desktop.run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", str(pdf), str(out)],
                check=True)
    data = out.with_suffix(out.suffix + ".ppm").read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    return width, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def count_pixels(rows, box, wanted):
    x0, y0, x1, y1 = (int(v) for v in box)
    found = 0
    for row in rows[max(y0, 0):y1]:
        for x in range(max(x0, 0), min(x1, len(row) // 3)):
            if wanted(*row[x * 3:x * 3 + 3]):
                found += 1
    return found


PAGE_FRAME = """const r = document.querySelector('.page-wrap[data-page-index="0"] .page').getBoundingClientRect();
                return [r.left, r.top, r.width]"""


def page_point(program, x, y, width=595):
    """The view's pixel over the first page's point (x, y)."""
    left, top, shown = program.js(PAGE_FRAME)
    return left + x * shown / width, top + y * shown / width


def ink_blue(r, g, b):
    return b > r + 40 and b > 90


def a_signature_drawn_in_the_dialog_is_placed_and_exported(desktop):
    pdf = desktop.tmp / "to-sign.pdf"
    write_pdf(pdf, 1, text="Signed here")
    program = open_in_english(desktop, pdf)
    try:
        gestures.click(program, '.toolbar button[aria-label="Signature"]')
        wait_css(program, ".modal .draw-pad")
        left, top, right, bottom = program.js(
            "const r = document.querySelector('.draw-pad').getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom]")
        width, height = right - left, bottom - top
        # Two strokes, as a first name and a family name are written.
        gestures.drag_path(program, [(left + width * (0.1 + 0.04 * i), top + height * (0.3 if i % 2 else 0.6))
                                     for i in range(8)])
        gestures.drag_path(program, [(left + width * (0.5 + 0.04 * i), top + height * (0.6 if i % 2 else 0.3))
                                     for i in range(8)])
        program.screenshot("signature-drawn")
        check(program.js("return !!document.querySelector('.modal .draw-pad')"),
              "the dialog lost its pad: " + (program.js("return document.querySelector('.modal')?.innerText") or ""))
        for name, x0, x1 in (("first", left + 2, left + width / 2), ("second", left + width / 2, right - 2)):
            _, pad = gestures.pixels(program, (x0, top + 2, x1, bottom - 2))
            stroke = count_pixels(pad, (0, 0, x1 - x0, bottom - top), ink_blue)
            check(stroke > 50, f"the pad shows {stroke} pixels of the {name} stroke")
        gestures.click_button(program, "Use", ".modal")
        wait_for("the dialog to close", lambda: not program.js("return !!document.querySelector('.modal')"))
        stored = json.loads(program.call("list_signatures")[1])
        check(len(stored) == 1 and stored[0]["kind"] == "ink", f"the library holds {stored}")
        # A click on the page places it there, 160 points wide and centred on the click.
        gestures.click_at(program, *page_point(program, 300, 400))
        placed = wait_for("the signature on the page", lambda: program.js(OBJECT_BOXES), timeout=5)
        check(len(placed) == 1, f"the page shows {len(placed)} objects after the click")
        x0, y0, x1, y1 = placed[0]
        _, shown = gestures.pixels(program, (x0, y0, x1, y1))
        check(count_pixels(shown, (0, 0, x1 - x0, y1 - y0), ink_blue) > 40,
              "the placed signature shows no ink on the page")
        written = export_to(desktop, program, "signed")
        _, rows = page_pixels(desktop, written)
        ink = count_pixels(rows, (300 - 80, 400 - 40, 300 + 80, 400 + 40), lambda r, g, b: ink_blue(r, g, b))
        check(ink > 40, f"Poppler finds {ink} pixels of ink where the signature was placed")
        check(count_pixels(rows, (0, 0, 595, 842), ink_blue) - ink < 10, "Poppler finds ink away from the signature")
    finally:
        program.close()


OBJECT_BOXES = """return [...document.querySelectorAll('.page-interactive g[data-obj]')].map(g => {
    const r = g.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })"""


def a_search_finds_every_hit_and_highlights_them(desktop):
    pdf = desktop.tmp / "invoices.pdf"
    write_pdf(pdf, 2, text="Invoice number {n}")
    program = open_in_english(desktop, pdf)
    try:
        search_for(program, "NUMBER")
        status = lambda: program.js("return document.querySelector('.search-status').textContent")  # noqa: E731
        wait_for("the first of two hits", lambda: status().startswith("1 of 2"))
        gestures.key(program, "Return")
        wait_for("the second hit", lambda: status().startswith("2 of 2"))
        check(program.js("return document.querySelectorAll('.search-result').length") == 2, "the list of hits")
        program.screenshot("search-hits")
        gestures.click(program, '.search-panel button[aria-label="Highlight all results"]')
        wait_for("the highlights", lambda: program.js(OBJECT_BOXES))
        highlights = [o for p in model(program)["pages"] for o in p["objects"] if o["type"] == "highlight"]
        check(len(highlights) == 2, f"highlight all made {len(highlights)} highlights")
        undo_steps = program.js("return __quirevaleStore.getState().docs[arguments[0]].past.length", doc_id(program))
        check(undo_steps == 2, f"highlighting two pages made {undo_steps} undo steps")
        first = highlights[0]
        # "Invoice " and "number" in 36-point Helvetica from x = 72: the box starts where the glyphs do.
        starts, width = 72 + 3446 * 0.036, 3390 * 0.036
        check(abs(first["x"] - starts) < 1.5 and abs(first["w"] - width) < 1.5,
              f"the highlight runs from {first['x']:.1f} over {first['w']:.1f}, not {starts:.1f} over {width:.1f}")
        written = export_to(desktop, program, "highlighted")
        _, rows = page_pixels(desktop, written)
        yellow = count_pixels(rows, (first["x"], first["y"], first["x"] + first["w"], first["y"] + first["h"]),
                              # the marker's yellow at 45% over white paper: about (254, 237, 164)
                              lambda r, g, b: r > 200 and g > 170 and b < 200 and r - b > 40)
        check(yellow > first["w"] * first["h"] * 0.3, f"Poppler finds {yellow} highlighted pixels over the word")
    finally:
        program.close()


def page_numbers_and_a_header_set_in_the_dialog_are_exported(desktop):
    pdf = desktop.tmp / "numbered.pdf"
    write_pdf(pdf, 3)
    program = open_in_english(desktop, pdf)
    try:
        gestures.click(program, '.toolbar button[aria-label="Page numbers, headers & watermark"]')
        wait_css(program, ".modal .deco-tabs")
        gestures.click(program, ".modal .toggle")
        gestures.click(program, '.modal input[aria-label="Text"]')
        gestures.key(program, "ctrl+a")
        gestures.type_text(program, "Page {n} of {total}")
        gestures.click(program, ".modal .deco-tab:nth-child(2)")
        gestures.click(program, ".modal .toggle")
        gestures.click(program, '.modal input[aria-label="Center"]')
        gestures.type_text(program, "Confidential")
        tabs = program.js("return [...document.querySelectorAll('.deco-tab')].map(t => t.textContent)")
        check(tabs[:2] == ["Page numbers ✓", "Headers ✓"], f"the tabs read {tabs}")
        program.screenshot("decorations-dialog")
        gestures.click_button(program, "Apply", ".modal")
        decorations = model(program)["decorations"]
        check(decorations["pageNumbers"]["format"] == "Page {n} of {total}"
              and decorations["header"]["center"] == "Confidential" and decorations["footer"] is None,
              f"the document's decorations are {decorations}")
        written = export_to(desktop, program, "numbered")
        text = desktop.run(["pdftotext", str(written), "-"], capture_output=True, text=True).stdout
        check(all(f"Page {n} of 3" in text for n in (1, 2, 3)) and text.count("Confidential") == 3,
              f"pdftotext reads {text!r}")
    finally:
        program.close()


def a_note_gets_a_reply_in_the_properties_panel(desktop):
    pdf = desktop.tmp / "noted.pdf"
    write_pdf(pdf, 1)
    program = open_in_english(desktop, pdf)
    try:
        gestures.key(program, "n")
        gestures.click_at(program, *page_point(program, 300, 200))
        wait_css(program, '.props textarea[aria-label="Note text"]')
        # The note just placed has the keyboard.
        gestures.type_text(program, "Check clause 4")
        gestures.click(program, '.props input[aria-label="Author"]')
        gestures.type_text(program, "Dana")
        gestures.click(program, '.props textarea[aria-label="Write a reply…"]')
        gestures.type_text(program, "Agreed")
        gestures.key(program, "ctrl+Return")
        wait_css(program, ".note-reply")
        note = model(program)["pages"][0]["objects"][0]
        check(note["text"] == "Check clause 4", f"the note reads {note['text']!r}")
        check([(r["author"], r["text"]) for r in note.get("replies", [])] == [("Dana", "Agreed")],
              f"the replies are {note.get('replies')}")
        shown = program.js("return document.querySelector('.note-reply').innerText")
        check("Dana" in shown and "Agreed" in shown, f"the reply shows {shown!r}")
        program.screenshot("note-reply")
        # Merged into the page a note is its icon alone; its words travel as an annotation.
        written = export_to(desktop, program, "noted", editable=True)
        shown = desktop.run(["qpdf", "--json", str(written)], capture_output=True, text=True).stdout
        shown += desktop.run(["pdftotext", str(written), "-"], capture_output=True, text=True).stdout
        check("Check clause 4" in shown and "Agreed" in shown, "the note or its reply is not in the export")
    finally:
        program.close()


JOURNEYS = [
    a_signature_drawn_in_the_dialog_is_placed_and_exported,
    a_search_finds_every_hit_and_highlights_them,
    page_numbers_and_a_header_set_in_the_dialog_are_exported,
    a_note_gets_a_reply_in_the_properties_panel,
]
