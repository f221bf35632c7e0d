"""Journeys of the scan views, in Hebrew and in English: a scanned page that leans is straightened
from the editor's menu and the window then shows its lines level; a scan is recognised, found by
search, and its words are read by pdftotext in the export."""

import math
import subprocess
import time
import zlib

import gestures
from harness import (Desktop, Program, check, export_through_dialog, wait_for,
                     write_pdf_objects)
from page_objects import poppler_text
from panels import search_for, wait_css
from person import Person

TILT = 3.0  # degrees, clockwise on the page
TEXTS = {
    "he": {"more": "פעולות נוספות", "straighten": "יישור עמודים סרוקים…", "run_straighten": "יישור",
           "straightened": "יושר", "ocr": "זיהוי טקסט (OCR)", "run_ocr": "זיהוי", "recognised": "זוהו",
           "hebrew_option": "עברית ואנגלית"},
    "en": {"more": "More actions", "straighten": "Straighten scanned pages…", "run_straighten": "Straighten",
           "straightened": "straightened", "ocr": "Recognize text (OCR)", "run_ocr": "Recognize",
           "recognised": "Recognized", "hebrew_option": "Hebrew and English"},
}
BARS = [(80, 120 + 60 * k, 470 - 40 * (k % 3), 12) for k in range(10)]  # left, top, length, thickness


def write_tilted_scan(path):
    """One page holding a grey picture, one pixel a point, of ten black text-like bars turned by
    TILT degrees about the page's centre, as a scanner leaves a page that went in askew."""
    width, height = 595, 842
    cx, cy = width / 2, height / 2
    c, s = math.cos(math.radians(TILT)), math.sin(math.radians(TILT))
    rows = []
    for y in range(height):
        row = bytearray(b"\xff" * width)
        for x in range(width):
            # The point of the level page that the turn brings here.
            u = cx + (x - cx) * c + (y - cy) * s
            v = cy - (x - cx) * s + (y - cy) * c
            for left, top, length, thick in BARS:
                if top <= v < top + thick and left <= u < left + length:
                    row[x] = 0
                    break
        rows.append(bytes(row))
    data = zlib.compress(b"".join(rows), 6)
    content = f"q {width} 0 0 {height} 0 0 cm /Im0 Do Q".encode()
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] /Contents 4 0 R"
        " /Resources << /XObject << /Im0 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
        b" /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream"
        % (width, height, len(data), data),
    ])


def wait_for_the_editor(program, language):
    """Waits for the first page, and in English for the toolbar's labels in that language."""
    wait_css(program, '.page-wrap[data-page-index="0"] canvas')
    if language == "en":
        wait_css(program, '.toolbar button[aria-label="Undo"]')


def choose_further_action(person, language, action):
    """Chooses `action` (a key of TEXTS) from the editor's menu of further actions."""
    texts = TEXTS[language]
    person.click(f'.editor:not([hidden]) .toolbar button[aria-label="{texts["more"]}"]')
    person.click(".ctx-menu .ctx-item .grow", texts[action])


def shown_tilt(program):
    """The tilt in degrees of the first bar as the window shows the page: the top edge's height in a
    band near its left end against one near its right end."""
    css = '.page-wrap[data-page-index="0"] canvas'
    left, top, w, h = gestures.box_of(program, css)
    view_w, view_h = program.js("return [innerWidth, innerHeight]")
    # Only what the window shows of the page can be grabbed; the first bar lies in its top third.
    width, rows = gestures.pixels(program, (max(left, 0), max(top, 0), min(left + w, view_w), min(top + h, view_h)))
    height = h

    def top_edge(x0, x1):
        edges = []
        for x in range(int(x0), int(x1)):
            for y in range(int(height * 0.08), min(int(height * 0.3), len(rows))):
                if rows[y][3 * x] < 100:
                    edges.append(y)
                    break
        edges.sort()
        return edges[len(edges) // 2] if edges else None

    a, b = width * 0.22, width * 0.62
    ya, yb = top_edge(a, a + 10), top_edge(b, b + 10)
    if ya is None or yb is None:
        return None
    return math.degrees(math.atan2(yb - ya, b - a))


def straighten_a_tilted_scan(language, screen):
    texts = TEXTS[language]
    desktop = Desktop(screen=screen)
    try:
        desktop.speak(language)
        pdf = desktop.tmp / "tilted.pdf"
        write_tilted_scan(pdf)
        program = Program(desktop, files=[pdf])
        person = Person(program)
        try:
            wait_for_the_editor(program, language)
            time.sleep(1)
            before = wait_for("the tilted page on screen", lambda: shown_tilt(program), 20)
            check(abs(before - TILT) < 0.8, f"the page is shown tilted by {before:.2f}°, not {TILT}°")
            choose_further_action(person, language, "straighten")
            person.box(".modal .modal-foot .btn.primary")
            time.sleep(0.3)  # the dialog fades in
            program.screenshot(f"straighten-dialog-{language}")
            person.click(".modal .modal-foot .btn.primary", texts["run_straighten"])
            wait_for("the straightened toast", lambda: program.js(
                "return [...document.querySelectorAll('.toast.success')].map(t => t.textContent).join()"
                ".includes(arguments[0])", texts["straightened"]), 60)
            # What the window shows as the word comes: the page already drawn level.
            told = shown_tilt(program)
            check(told is not None and abs(told) < 0.5, f"the page leans by {told}° as the window says it was straightened")
            pages = program.js("return __quirevaleStore.getState().docs[__quirevaleStore.getState().tabs"
                               ".find(t => t.kind === 'editor').docId].model.pages.map(p => p.source.sourceId)")
            check(len(pages) == 1, f"the document holds {pages}")
            seen = []

            def level():
                seen.append(shown_tilt(program))
                return seen[-1] is not None and abs(seen[-1]) < 0.5
            try:
                wait_for("a level page on screen", level, 30)
            finally:
                program.screenshot(f"straighten-done-{language}")
            check(abs(seen[-1]) < 0.5, f"the straightened page still leans by {seen[-1]}°")
        finally:
            program.close()
    finally:
        desktop.close()


def a_tilted_scan_is_straightened_and_shown_level(_desktop):
    straighten_a_tilted_scan("he", "1280x800")


def a_tilted_scan_is_straightened_and_shown_level_in_english(_desktop):
    straighten_a_tilted_scan("en", "900x600")


JOURNEYS = [a_tilted_scan_is_straightened_and_shown_level,
            a_tilted_scan_is_straightened_and_shown_level_in_english]


HEBREW_LINE = "שלום עולם חדש"
ENGLISH_LINE = "Quarterly filings arrived late"


def scanned_picture(path, line, turn=0, size=40):
    """A grey picture of `line` set by Pango at 144 dots an inch, turned clockwise by `turn`
    degrees as a scan fed in sideways or upside down: (width, height, deflated samples)."""
    png = path.with_suffix(".png")
    subprocess.run(["pango-view", "--text", line, "--font", f"Liberation Sans {size}", "--dpi", "144",
                    "--margin", "40", "-q", "-o", str(png)], check=True)
    subprocess.run(["convert", str(png), "-rotate", str(turn), str(png)], check=True)
    size = subprocess.run(["convert", str(png), "-format", "%w %h", "info:"], capture_output=True, text=True,
                          check=True).stdout
    width, height = map(int, size.split())
    gray = subprocess.run(["convert", str(png), "-colorspace", "gray", "-depth", "8", "gray:-"],
                          capture_output=True, check=True).stdout
    return width, height, zlib.compress(gray, 6)


def write_scan(path, line):
    """One page holding a picture, at 144 dots an inch, of a line set by Pango, as a scanner gives
    it: pixels only, no text."""
    width, height, data = scanned_picture(path, line)
    w, h = width / 2, height / 2  # points at 144 dots an inch
    content = f"q {w} 0 0 {h} 40 {842 - 80 - h} cm /Im0 Do Q".encode()
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /XObject << /Im0 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
        b" /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream"
        % (width, height, len(data), data),
    ])


def recognise_search_and_export(desktop, language, line, sought):
    texts = TEXTS[language]
    pdf = desktop.tmp / f"scan-{language}.pdf"
    write_scan(pdf, line)
    check(sought not in poppler_text(pdf), "the scan already carries text")
    program = Program(desktop, files=[pdf])
    person = Person(program)
    try:
        wait_for_the_editor(program, language)
        choose_further_action(person, language, "ocr")
        # The interface's language comes first; Hebrew's recogniser reads Latin words as well.
        tag = "he-IL" if language == "he" else "en-US"
        wait_for(f"{tag} chosen", lambda: program.js(
            "const s = document.querySelector('.modal select'); return s && s.value === arguments[0]", tag), 20)
        time.sleep(0.3)  # the dialog fades in
        # Named in the interface's words alone: a tag in brackets beside a Hebrew name reads mirrored.
        offered = program.js("return [...document.querySelectorAll('.modal select option')].map(o => o.textContent)")
        check(texts["hebrew_option"] in offered and not any("(" in o for o in offered),
              f"the languages are offered as {offered}")
        program.screenshot(f"ocr-dialog-{language}")
        person.click(".modal .modal-foot .btn.primary", texts["run_ocr"])
        wait_for("the recognised words", lambda: program.js(
            "return [...document.querySelectorAll('.toast.success')].some(t => t.textContent.startsWith(arguments[0]))",
            texts["recognised"]), 60)
        search_for(program, sought)
        found = lambda: program.js(  # noqa: E731
            "return [...document.querySelectorAll('.search-result')].some(r => r.textContent.includes(arguments[0]))",
            sought)
        try:
            wait_for("a hit of the recognised word", found, 10)
        except Exception:
            words = program.js("return __quirevaleStore.getState().docs[__quirevaleStore.getState().tabs"
                               ".find(t => t.kind === 'editor').docId].model.pages[0].ocr.map(w => w.text)")
            typed = program.js("return document.querySelector('.search-panel input').value")
            status = person.text(".search-status")
            check(False, f"searching {typed!r} finds nothing ({status!r}) among the words {words}")
        program.screenshot(f"ocr-search-{language}")
        gestures.key(program, "Escape")
        out = export_through_dialog(desktop, program, desktop.tmp / f"searchable-{language}.pdf", close_result=True)
        text = poppler_text(out)
        # In reading order, as Evince's and Okular's search need it; the direction marks Poppler puts
        # around a line's runs count as spaces.
        plain = "".join(" " if c in "\u202a\u202b\u202c\u202d\u202e\u200e\u200f" else c for c in text).split()
        check(all(word in plain for word in line.split()), f"pdftotext reads {text!r} in the export")
    finally:
        program.close()


def a_hebrew_scan_is_recognised_searched_and_exported_searchable(desktop):
    recognise_search_and_export(desktop, "he", HEBREW_LINE, "עולם")


def an_english_scan_is_recognised_searched_and_exported_searchable(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        desktop.speak("en")
        recognise_search_and_export(desktop, "en", ENGLISH_LINE, "filings")
    finally:
        desktop.close()


JOURNEYS += [a_hebrew_scan_is_recognised_searched_and_exported_searchable,
             an_english_scan_is_recognised_searched_and_exported_searchable]


UPSIDE_DOWN_LINES = "The tenant shall pay the rent on the first day\nof each month to the landlord's account\nNotices are sent by registered mail"


def write_turned_scan_and_text_page(path):
    """Three pages: a scan fed in upside down, a page of real text, and an upright scan."""
    pictures = [scanned_picture(path.with_name(f"{path.stem}-{k}.png"), UPSIDE_DOWN_LINES, turn, 20)
                for k, turn in enumerate((180, 0))]
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R 8 0 R] /Count 3 >>"]
    for k, (width, height, data) in enumerate(pictures):
        page, stream, image = (3, 4, 5) if k == 0 else (8, 9, 10)
        w, h = width / 2, height / 2
        content = f"q {w} 0 0 {h} 20 {842 - 40 - h} cm /Im0 Do Q".encode()
        objects_of_page = [
            f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents {stream} 0 R"
            f" /Resources << /XObject << /Im0 {image} 0 R >> >> >>",
            b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
            b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
            b" /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream"
            % (width, height, len(data), data),
        ]
        if k == 0:
            objects += objects_of_page
            text = b"BT /F1 14 Tf 60 760 Td (Typed page: the tenant shall pay the rent) Tj ET"
            objects += ["<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 7 0 R /Resources"
                        " << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)]
        else:
            objects += objects_of_page
    write_pdf_objects(path, objects)


def page_words(program):
    return program.js("const s = __quirevaleStore.getState(); return s.docs[s.tabs.find(t => t.kind === 'editor')"
                      ".docId].model.pages.map(p => p.ocr ? p.ocr.map(w => w.text) : null)")


def a_turned_scan_is_read_upright_a_typed_page_is_left_alone_and_a_run_stops_at_escape(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        desktop.speak("en")
        pdf = desktop.tmp / "mixed-scan.pdf"
        write_turned_scan_and_text_page(pdf)
        program = Program(desktop, files=[pdf])
        person = Person(program)
        try:
            wait_for_the_editor(program, "en")
            choose_further_action(person, "en", "ocr")
            notice = wait_for("the notice of the typed page", lambda: person.text(".modal .ocr-has-text"), 20)
            check("Page 2 already has text" in notice, f"the dialog says {notice!r}")
            time.sleep(0.3)  # the dialog fades in
            program.screenshot("ocr-skips-typed-page-en")
            person.click(".modal .modal-foot .btn.primary", "Recognize")
            wait_for("the recognised words", lambda: program.js(
                "return [...document.querySelectorAll('.toast.success')].some(t => t.textContent.startsWith('Recognized'))"),
                90)
            words = page_words(program)
            check(words[1] is None, f"the typed page was recognised again: {words[1]}")
            check(words[0] is not None and "tenant" in words[0] and "registered" in words[0],
                  f"the upside-down scan reads {words[0]}")

            # Again, the typed page too; Escape while the first page is read stops the run after it.
            choose_further_action(person, "en", "ocr")
            person.click(".modal .ocr-has-text .checkbox")
            person.click(".modal .modal-foot .btn.primary", "Recognize")
            person.box(".modal .ocr-cancel", timeout=10)
            person.keys("Escape")
            wait_for("the stopped run's notice", lambda: program.js(
                "return [...document.querySelectorAll('.toast')].some(t => t.textContent.startsWith('Recognition stopped'))"),
                60)
            program.screenshot("ocr-stopped-en")
            check(not person.shown(".modal .ocr-cancel"), "the progress stays after the run stopped")
            after = page_words(program)
            check(after[1] is None, f"the run went on past the stop: {after}")
        finally:
            program.close()
    finally:
        desktop.close()


JOURNEYS += [a_turned_scan_is_read_upright_a_typed_page_is_left_alone_and_a_run_stops_at_escape]
