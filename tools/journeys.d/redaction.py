"""Journeys of redaction: an area drawn, selected text, every hit of a search, a line of existing
text rewritten and the content outside a crop, each exported through the dialog and read with
Poppler: the words are gone from the text, the areas are black on the page, and the result dialog
says the file was checked, in Hebrew and in English."""

import re
import subprocess
import time
from contextlib import contextmanager

import gestures
from harness import (Desktop, Program, answer_save_dialog, check, headless_driver, wait_for,
                     write_pdf, write_pdf_objects)
from page_objects import Page, has_words, poppler_text
from panels import count_pixels, model, open_in_english, page_pixels, search_for, wait_css
from person import Person

# 36-point Helvetica from x = 72 on a baseline 142 points from the top: "Keep" runs from 72 to 156
# points, "Secret" from 166 to 270, their letters from about 116 to 142.
LINE = "Keep Secret"
SECRET = (166, 116, 270, 142)
# A drag of the area tool over "Secret", from above its letters to below them.
OVER_SECRET = [(160, 108), (220, 130), (276, 150)]

PRECISE = {"he": "שמירת הטקסט המקורי", "en": "Keep original text"}
SAVE_TITLES = {"he": "ייצוא PDF", "en": "Export PDF"}
VERIFIED = {"he": "אומת: לא נותר טקסט", "en": "Verified: no text"}


OFFERED = """const [css, label] = arguments;
    const b = [...document.querySelectorAll(css)].find(b =>
        (b.getAttribute('aria-label') || b.textContent.trim()).startsWith(label));
    return b ? [!b.disabled, b.getAttribute('aria-label') || b.getAttribute('title') || ''] : null"""


def offered(program, css, label):
    """Fails the journey unless the window offers the control, enabled."""
    state = program.js(OFFERED, css, label)
    check(state is not None, f"the window has no {label!r}")
    check(state[0], f"the window offers {label!r} disabled: {state[1]}")


def black(r, g, b):
    return r < 40 and g < 40 and b < 40


def dark_share(desktop, pdf, box, page=1):
    """The share of Poppler's pixels over a box of page points that are black."""
    _, rows = page_pixels(desktop, pdf, page)
    x0, y0, x1, y1 = box
    return count_pixels(rows, box, black) / ((x1 - x0) * (y1 - y0))


def export_and_read_verdict(desktop, program, path, precise=False):
    """Exports through the export dialog and the save dialog (in the redaction mode that keeps the
    original text, when asked) and answers the result dialog's banners' texts once it shows."""
    person = Person(program)
    path.unlink(missing_ok=True)
    person.click(".editor:not([hidden]) .toolbar .btn.primary")
    person.box(".modal .btn.primary")
    time.sleep(0.3)  # the dialog fades in
    language = program.js("return document.documentElement.lang")
    check(person.shown(".modal .banner.danger"), "the dialog gives no warning that the document has redactions")
    if precise:
        person.click(".modal .segmented button", PRECISE[language])
        time.sleep(0.2)
    person.click(".modal .btn.primary")
    answer_save_dialog(desktop, SAVE_TITLES[language], path)
    wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 60)
    time.sleep(0.3)
    banners = program.js("return [...document.querySelectorAll('.modal .banner')].map(b => b.textContent)")
    return banners


def close_result(program):
    Person(program).keys("Escape")
    wait_for("the result to close", lambda: program.js("return !document.querySelector('.modal')"), 10)


def check_verified(banners, language, pages):
    shown = " | ".join(banners)
    check(any(b.startswith(VERIFIED[language]) for b in banners), f"the result dialog shows {shown!r}")
    check(str(pages) in shown or (pages == 1 and ("אחד" in shown or "1 page" in shown)),
          f"the verdict does not count {pages} pages: {shown!r}")


def redactions(program):
    return [o for p in model(program)["pages"] for o in p["objects"] if o["type"] == "redaction"]


@contextmanager
def area_tool_on_the_line(desktop, name):
    """A window on a one-page file of LINE with the area tool taken by its key; closed at the end."""
    pdf = desktop.tmp / f"{name}.pdf"
    write_pdf(pdf, 1, text=LINE)
    program = Program(desktop, files=[pdf])
    try:
        page = Page(desktop, program)
        page.keys("x")
        yield program, page
    finally:
        program.close()


def a_drawn_redaction_removes_the_word_under_it(desktop):
    with area_tool_on_the_line(desktop, "drawn") as (program, page):
        offered(program, ".toolbar button", "השחרת אזור")
        page.click(300, 300)
        check(page.objects() == 0, "a click with the redaction tool made an area")
        page.drag(OVER_SECRET)
        check(page.objects() == 1, f"{page.objects()} objects after drawing an area")
        area = redactions(program)
        check(len(area) == 1 and area[0]["x"] < 166 and area[0]["x"] + area[0]["w"] > 270,
              f"the area drawn is {area}")
        program.screenshot("redaction-drawn")
        out = desktop.tmp / "drawn-out.pdf"
        banners = export_and_read_verdict(desktop, program, out, precise=True)
        program.screenshot("redaction-result-he")
        check_verified(banners, "he", 1)
        close_result(program)
        text = poppler_text(out)
        check("Secret" not in text and "Keep" in text, f"pdftotext reads {text!r}")
        share = dark_share(desktop, out, SECRET)
        check(share > 0.95, f"only {share:.0%} of the area is black in pdftoppm")


def a_labelled_redaction_is_verified_in_both_modes(desktop):
    """The label typed for the area is written over it, and neither check takes it for text left
    under the area, in either mode."""
    with area_tool_on_the_line(desktop, "labelled") as (program, page):
        offered(program, ".toolbar button", "השחרת אזור")
        gestures.click(program, 'input[aria-label="טקסט על ההשחרה"]')
        gestures.type_text(program, "REDACTED")
        page.drag(OVER_SECRET)
        area = redactions(program)
        check(len(area) == 1 and area[0].get("overlayText") == "REDACTED", f"the area drawn is {area}")
        for precise in (False, True):
            out = desktop.tmp / f"labelled-{'precise' if precise else 'secure'}.pdf"
            banners = export_and_read_verdict(desktop, program, out, precise=precise)
            program.screenshot(f"redaction-labelled-{'precise' if precise else 'secure'}")
            check_verified(banners, "he", 1)
            close_result(program)
            text = poppler_text(out)
            check("Secret" not in text and "REDACTED" in text, f"pdftotext reads {text!r}")


def selected_text_is_redacted(desktop):
    pdf = desktop.tmp / "selected.pdf"
    write_pdf(pdf, 1, text=LINE)
    program = open_in_english(desktop, pdf)
    try:
        page = Page(desktop, program)
        offered(program, ".toolbar button", "Redact text")
        gestures.click_button(program, "Redact text", ".toolbar")
        page.drag([(167, 128), (220, 128), (268, 128)])
        area = redactions(program)
        check(len(area) == 1, f"{len(area)} areas after selecting one word")
        left, right = area[0]["x"], area[0]["x"] + area[0]["w"]
        check(abs(left - 165) < 4 and abs(right - 271) < 4, f"the area runs from {left:.1f} to {right:.1f}")
        out = desktop.tmp / "selected-out.pdf"
        banners = export_and_read_verdict(desktop, program, out)
        program.screenshot("redaction-result-en")
        check_verified(banners, "en", 1)
        close_result(program)
        text = poppler_text(out)
        check("Secret" not in text, f"pdftotext reads {text!r}")
        share = dark_share(desktop, out, SECRET)
        check(share > 0.95, f"only {share:.0%} of the area is black in pdftoppm")
    finally:
        program.close()


def every_hit_of_a_search_is_redacted(desktop):
    pdf = desktop.tmp / "hits.pdf"
    write_pdf(pdf, 2, text="Keep Secret {n}")
    program = open_in_english(desktop, pdf)
    try:
        search_for(program, "secret")
        wait_for("two hits", lambda: program.js(
            "return document.querySelector('.search-status').textContent").startswith("1 of 2"))
        offered(program, ".search-panel button", "Redact all")
        gestures.click_button(program, "Redact all", ".search-panel")
        wait_css(program, ".modal .btn.danger")
        # The question's backdrop lies over the search panel too: nothing behind it can be pressed.
        above = program.js("""const r = document.querySelector('.search-panel').getBoundingClientRect();
            const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return e && e.className""")
        check(above == "modal-backdrop", f"over the search panel, while the question is asked, lies {above!r}")
        gestures.click(program, ".modal .btn.danger")
        wait_for("the areas", lambda: len(redactions(program)) == 2, 5)
        pages = [[o for o in p["objects"] if o["type"] == "redaction"] for p in model(program)["pages"]]
        check([len(p) for p in pages] == [1, 1], f"the pages hold {[len(p) for p in pages]} areas")
        gestures.key(program, "Escape")
        out = desktop.tmp / "hits-out.pdf"
        banners = export_and_read_verdict(desktop, program, out, precise=True)
        check_verified(banners, "en", 2)
        close_result(program)
        text = poppler_text(out)
        check("Secret" not in text and text.count("Keep") == 2, f"pdftotext reads {text!r}")
        for n in (1, 2):
            share = dark_share(desktop, out, SECRET, page=n)
            check(share > 0.95, f"only {share:.0%} of page {n}'s area is black in pdftoppm")
    finally:
        program.close()


def every_hit_in_a_line_written_letter_by_letter_is_one_area(desktop):
    # Pango places each Hebrew letter on its own, as a program printing through cairo does.
    text = desktop.tmp / "letters.txt"
    text.write_text("שמור סוד כאן סוד וגם סוד\n")
    pdf = desktop.tmp / "letters.pdf"
    made = desktop.run(["pango-view", "--no-display", "--font=DejaVu Sans 24", "-o", str(pdf), str(text)],
                       capture_output=True, text=True)
    check(made.returncode == 0, f"pango-view: {made.stderr}")
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        search_for(program, "סוד")
        wait_for("three hits", lambda: program.js(
            "return document.querySelector('.search-status').textContent").startswith("1 מתוך 3"))
        gestures.click_button(program, "השחרת הכול", ".search-panel")
        wait_css(program, ".modal .btn.danger")
        gestures.click(program, ".modal .btn.danger")
        wait_for("the areas", lambda: len(redactions(program)) > 0, 5)
        time.sleep(0.3)
        areas = redactions(program)
        check(len(areas) == 3, f"three hits of a word made {len(areas)} areas")
        gestures.key(program, "Escape")
        out = desktop.tmp / "letters-out.pdf"
        banners = export_and_read_verdict(desktop, program, out, precise=True)
        check_verified(banners, "he", 1)
        close_result(program)
        text = poppler_text(out)
        check(not has_words(text, "סוד"), f"pdftotext still reads the word: {text!r}")
        check(has_words(text, "שמור", "כאן", "וגם"), f"the rest of the line is gone too: pdftotext reads {text!r}")
    finally:
        program.close()


def content_outside_a_crop_is_removed(desktop):
    pdf = desktop.tmp / "crop.pdf"
    content = b"BT /F1 36 Tf 72 700 Td (Inside words) Tj ET BT /F1 36 Tf 72 100 Td (Outside words) Tj ET"
    write_pdf_objects(pdf, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
        " /Contents 4 0 R >>",
    ])
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        person = Person(program)
        gestures.click(program, ".thumb", button=3)
        person.click(".ctx-menu .ctx-item .grow", "חיתוך עמוד")
        x, y = gestures.centre_of(program, ".crop-handle[data-grip='s']")
        top = gestures.box_of(program, ".crop-handle[data-grip='n']")[1]
        # The frame's bottom edge dragged up to the middle of the page.
        middle = top + (y - top) / 2
        gestures.drag_path(program, [(x, y), (x, y - 10), (x, (y + middle) / 2), (x, middle)])
        person.click(".modal label.checkbox span", "מחיקת התוכן שמחוץ למסגרת")
        check(program.js("return [...document.querySelectorAll('.modal label.checkbox')].find(l =>"
                         " l.textContent === 'מחיקת התוכן שמחוץ למסגרת').querySelector('input').checked"),
              "the box to delete what lies outside the frame cannot be ticked")
        program.screenshot("crop-remove-outside")
        person.click(".modal .btn.primary")
        wait_for("the crop dialog to close", lambda: program.js("return !document.querySelector('.modal')"))
        crop = model(program)["pages"][0]["crop"]
        check(crop and crop.get("removeOutside") and crop["rect"]["h"] < 600, f"the page's crop is {crop}")
        out = desktop.tmp / "crop-out.pdf"
        person.click(".editor:not([hidden]) .toolbar .btn.primary")
        person.box(".modal .btn.primary")
        time.sleep(0.3)
        person.click(".modal .btn.primary")
        answer_save_dialog(desktop, SAVE_TITLES["he"], out)
        wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 60)
        # The page is exported as a picture of itself, in the secure mode a document without
        # redaction areas keeps: Poppler's text lacks what lay outside the frame, its drawing of
        # the whole media box is painted over there, and it still shows the words inside.
        text = poppler_text(out)
        check("Outside" not in text, f"pdftotext reads {text!r}")
        width, rows = page_pixels(desktop, out)
        check(width == 595, f"Poppler draws the page {width} points wide, not its whole media box")
        inside = count_pixels(rows, (72, 116, 290, 142), black)
        outside = count_pixels(rows, (60, 700, 330, 760), black)
        check(inside > 300 and outside == 270 * 60,
              f"Poppler draws {inside} black pixels over the words inside and {outside} over those outside")
    finally:
        program.close()


def write_hebrew_line(desktop, path, line):
    """A page with one line of Hebrew in an installed Hebrew face, written by our driver from a text
    box (no hand-written PDF embeds such a face), right-aligned near the top."""
    scratch = desktop.tmp / "hebrew-driver"
    scratch.mkdir(exist_ok=True)
    with headless_driver(scratch, "to write the page") as call:
        face = next(f["id"] for f in call("list_fonts", {}) if f["hebrew"] and not f["bold"])
        box = {"id": "t", "type": "text", "x": 60, "y": 200, "w": 450, "h": 50, "text": line, "fontId": face,
               "fontSize": 32, "color": "#000000", "align": "right", "direction": "rtl", "lineHeight": 1.2,
               "autoWidth": False}
        doc = {"id": "d", "name": "line", "decorations": {}, "metadata": None,
               "pages": [{"id": "p", "source": {"kind": "blank", "width": 595, "height": 842}, "rotation": 0,
                          "objects": [box], "resize": None, "crop": None}]}
        options = {"flatten": True, "flattenExistingAnnotations": False, "flattenForms": False,
                   "grayscale": False, "sanitize": {k: False for k in ("metadata", "javascript", "embeddedFiles",
                                                                        "comments", "forms", "links")},
                   "compression": {"level": "none", "imageDpi": 150, "jpegQuality": 75}, "pages": None,
                   "keepBookmarks": True, "metadata": None, "pdfa": False, "redactionMode": "precise"}
        call("export_document", {"doc": doc, "options": options, "path": str(path)})


def a_hebrew_word_found_by_search_is_redacted_and_the_rest_of_its_line_stays(desktop):
    # A line that mixes Hebrew with a number is drawn neither in its reading order nor reversed.
    pdf = desktop.tmp / "hebrew-line.pdf"
    write_hebrew_line(desktop, pdf, "שמור סוד כאן 2024")
    check(has_words(poppler_text(pdf), "שמור", "סוד", "כאן", "2024"), "the page lacks its words")
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        search_for(program, "סוד")
        wait_for("one hit", lambda: program.js(
            "return document.querySelector('.search-status').textContent").startswith("1 "))
        gestures.click_button(program, "השחרת הכול", ".search-panel")
        wait_css(program, ".modal .btn.danger")
        gestures.click(program, ".modal .btn.danger")
        wait_for("the area", lambda: len(redactions(program)) == 1, 5)
        gestures.key(program, "Escape")
        out = desktop.tmp / "hebrew-line-out.pdf"
        banners = export_and_read_verdict(desktop, program, out, precise=True)
        check_verified(banners, "he", 1)
        close_result(program)
        text = poppler_text(out)
        check(not has_words(text, "סוד"), f"pdftotext still reads the word: {text!r}")
        check(has_words(text, "שמור", "כאן", "2024"), f"the rest of the line is gone too: pdftotext reads {text!r}")
    finally:
        program.close()


def poppler_words(path):
    """Each word Poppler reads on the first page, with its box in page points from the top left."""
    html = subprocess.run(["pdftotext", "-bbox", "-l", "1", str(path), "-"], capture_output=True,
                          text=True, check=True).stdout
    found = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', html)
    return [(text, *map(float, box)) for *box, text in found]


def a_latin_name_selected_in_a_hebrew_line_is_redacted_alone(desktop):
    pdf = desktop.tmp / "mixed-line.pdf"
    write_hebrew_line(desktop, pdf, "עם מר John Smith")
    words = poppler_words(pdf)
    check(has_words(poppler_text(pdf), "עם", "מר", "John", "Smith"), f"the page lacks its words: {words}")
    john = next(w for w in words if w[0] == "John")
    smith = next(w for w in words if w[0] == "Smith")
    left, right = min(john[1], smith[1]), max(john[3], smith[3])
    middle = (john[2] + john[4]) / 2
    program = Program(desktop, files=[pdf])
    try:
        page = Page(desktop, program)
        offered(program, ".toolbar button", "השחרת טקסט")
        gestures.click_button(program, "השחרת טקסט", ".toolbar")
        # From the name's first letter to just past its last, as a person sweeps over it.
        page.drag([(left + 1, middle), ((left + right) / 2, middle), (right + 3, middle)])
        area = redactions(program)
        check(len(area) >= 1, "no area after selecting the name")
        x0, x1 = min(a["x"] for a in area), max(a["x"] + a["w"] for a in area)
        check(x0 > left - 4 and x1 < right + 4,
              f"the areas run from {x0:.1f} to {x1:.1f}, the name from {left:.1f} to {right:.1f}")
        out = desktop.tmp / "mixed-line-out.pdf"
        banners = export_and_read_verdict(desktop, program, out, precise=True)
        check_verified(banners, "he", 1)
        close_result(program)
        text = poppler_text(out)
        check(not has_words(text, "John") and not has_words(text, "Smith"), f"pdftotext still reads the name: {text!r}")
        check(has_words(text, "עם", "מר"), f"the Hebrew beside the name is gone too: pdftotext reads {text!r}")
    finally:
        program.close()


# Whether the dialog's body shows all it holds, and whether the button lies wholly inside it.
SHOWN_WHOLE = """const body = document.querySelector('.modal .modal-body');
    const b = [...body.querySelectorAll('.segmented button')].find(b => b.textContent === arguments[0]);
    const r = b.getBoundingClientRect(), v = body.getBoundingClientRect();
    return [body.scrollHeight - body.clientHeight, r.top >= v.top && r.bottom <= v.bottom && r.bottom <= innerHeight]"""


def the_export_dialog_of_a_redacted_document_fits_the_least_window(_desktop):
    for language in ("he", "en"):
        desktop = Desktop(screen="900x600")
        try:
            if language == "en":
                desktop.speak("en")
            with area_tool_on_the_line(desktop, "least") as (program, page):
                page.drag(OVER_SECRET)
                check(len(redactions(program)) == 1, "no area was drawn")
                gestures.click(program, ".editor:not([hidden]) .toolbar .btn.primary")
                wait_css(program, ".modal .export-columns")
                time.sleep(0.4)  # the dialog fades in
                hidden, whole = program.js(SHOWN_WHOLE, PRECISE[language])
                program.screenshot(f"export-dialog-least-{language}")
                check(hidden <= 1 and whole, f"in {language} the dialog hides {hidden} pixels of itself below its"
                      " fold, and with them the choice for the pages with redactions")
                # Keeping the original text shows the longer hint.
                x, y = gestures.centre_of(program, gestures.mark_button(program, PRECISE[language], ".modal"),
                                          reveal=False)
                gestures.click_at(program, x, y)
                time.sleep(0.2)
                hidden, whole = program.js(SHOWN_WHOLE, PRECISE[language])
                check(hidden <= 1 and whole, f"in {language}, with the original text kept, the dialog hides"
                      f" {hidden} pixels of itself")
                check(program.js("return document.querySelector('.modal .modal-foot .btn.primary')"
                                 ".getBoundingClientRect().bottom") <= 600, "the dialog's footer runs off the window")
        finally:
            desktop.close()


JOURNEYS = [
    a_drawn_redaction_removes_the_word_under_it,
    a_labelled_redaction_is_verified_in_both_modes,
    selected_text_is_redacted,
    every_hit_of_a_search_is_redacted,
    every_hit_in_a_line_written_letter_by_letter_is_one_area,
    content_outside_a_crop_is_removed,
    a_hebrew_word_found_by_search_is_redacted_and_the_rest_of_its_line_stays,
    a_latin_name_selected_in_a_hebrew_line_is_redacted_alone,
    the_export_dialog_of_a_redacted_document_fits_the_least_window,
]
