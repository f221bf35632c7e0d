"""Journeys of how the window reads to a person at a glance: a Hebrew search's snippets in their
reading order; a toast that stays out of a dialog's buttons in the least window; many tabs; the
keyboard's ring in the dark; a document of mixed orientations centred. Each is driven with
the X server's pointer and keys."""

import time

import gestures
from harness import Desktop, Program, check, headless_driver, wait_for, write_pdf, write_pdf_objects
from page_objects import Page
from panels import search_for, wait_css

CLAIM = ["התובע", "ישראלי", "נחתם", "היום"]


def write_words_apart(desktop, path, words):
    """A page of one Hebrew line whose words were set one by one from the right, each a text of its
    own with a gap of several letters before the next, as tabs part a line of a signature block."""
    scratch = desktop.tmp / "words-driver"
    scratch.mkdir(exist_ok=True)
    with headless_driver(scratch, "to write the page") as call:
        face = next(f["id"] for f in call("list_fonts", {}) if f["hebrew"] and not f["bold"])
        boxes, right = [], 520
        for n, word in enumerate(words):
            width = 26 * len(word) + 10
            boxes.append({"id": f"w{n}", "type": "text", "x": right - width, "y": 200, "w": width, "h": 40,
                          "text": word, "fontId": face, "fontSize": 24, "color": "#000000", "align": "right",
                          "direction": "rtl", "lineHeight": 1.2, "autoWidth": False})
            right -= width + 12
        doc = {"id": "d", "name": "words", "decorations": {}, "metadata": None,
               "pages": [{"id": "p", "source": {"kind": "blank", "width": 595, "height": 842}, "rotation": 0,
                          "objects": boxes, "resize": None, "crop": None}]}
        options = {"flatten": True, "flattenExistingAnnotations": False, "flattenForms": False,
                   "grayscale": False, "sanitize": {k: False for k in ("metadata", "javascript", "embeddedFiles",
                                                                        "comments", "forms", "links")},
                   "compression": {"level": "none", "imageDpi": 150, "jpegQuality": 75}, "pages": None,
                   "keepBookmarks": True, "metadata": None, "pdfa": False, "redactionMode": "precise"}
        call("export_document", {"doc": doc, "options": options, "path": str(path)})


def a_hebrew_search_shows_its_snippet_in_reading_order(desktop):
    pdf = desktop.tmp / "claim.pdf"
    write_words_apart(desktop, pdf, CLAIM)
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        search_for(program, "ישראלי")
        snippet = wait_for("the hit's snippet", lambda: program.js(
            "const r = document.querySelector('.search-result .search-result-text'); return r && r.textContent"), 20)
        program.screenshot("search-hebrew-snippet")
        check(snippet.split() == CLAIM, f"the snippet reads {snippet!r}")
    finally:
        program.close()


# What covers each of a few points across the open dialog's footer, when it is not the dialog.
FOOTER_COVERED = """
    const foot = document.querySelector('.modal .modal-foot');
    const r = foot.getBoundingClientRect();
    const covered = [];
    for (let k = 1; k < 20; k++) {
        const x = r.left + r.width * k / 20, y = r.top + r.height / 2;
        const e = document.elementFromPoint(x, y);
        if (!e || !e.closest('.modal')) covered.push([Math.round(x), e ? e.className : null]);
    }
    return covered;
"""


def a_toast_stays_out_of_the_export_dialogs_buttons_in_the_least_window(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        notes, pdf = desktop.tmp / "notes.pdf", desktop.tmp / "brief.pdf"
        notes.write_text("These are notes, not a PDF.\n")
        write_pdf(pdf, 2, text="Keep Secret {n}")
        program = Program(desktop, files=[notes, pdf])
        try:
            page = Page(desktop, program)
            wait_css(program, ".toast.error")
            page.keys("x")
            page.drag([(160, 108), (220, 130), (276, 150)])
            gestures.click(program, ".editor:not([hidden]) .toolbar .btn.primary")
            wait_css(program, ".modal .modal-foot .btn.primary")
            time.sleep(0.3)  # the dialog fades in
            check(program.js("return !!document.querySelector('.toast.error')"), "the toast went before the dialog came")
            program.screenshot("export-dialog-with-a-toast-900")
            covered = program.js(FOOTER_COVERED)
            check(not covered, f"the dialog's footer is covered at {covered}")
            gestures.click(program, ".modal .modal-foot .btn:not(.primary)")  # Cancel
            wait_for("the dialog to close", lambda: program.js("return !document.querySelector('.modal')"), 5)
            check(program.js("return !!document.querySelector('.toast.error')"), "the toast went with the dialog")
        finally:
            program.close()
    finally:
        desktop.close()


# Each tab's box and whether it is the active one, and the strip's box.
TABS = """
    if (!document.querySelector('.tabs')) return [[0, 0], []];
    const strip = document.querySelector('.tabs').getBoundingClientRect();
    return [[strip.left, strip.right], [...document.querySelectorAll('.tab')].map(t => {
        const r = t.getBoundingClientRect();
        return [t.querySelector('.tab-title').textContent, r.left, r.right, t.classList.contains('active')];
    })];
"""


def shown_whole(strip, tab):
    return tab[1] >= strip[0] - 1 and tab[2] <= strip[1] + 1


def many_tabs_keep_home_in_reach_and_the_active_tab_in_view_across_languages(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        files = []
        for n in range(12):
            files.append(desktop.tmp / f"exhibit {n + 1}.pdf")
            write_pdf(files[-1], 1)
        program = Program(desktop, files=files)
        try:
            wait_for("twelve documents", lambda: len(program.js(TABS)[1]) == 13, 30)
            time.sleep(0.5)
            program.screenshot("many-tabs-he")
            strip, tabs = program.js(TABS)
            home = tabs[0]
            check(shown_whole(strip, home), f"Home is out of the strip {strip}: {home}")
            gestures.click_at(program, (home[1] + home[2]) / 2, 20)
            wait_for("Home to show", lambda: program.js(TABS)[1][0][3], 5)
            gestures.click(program, ".topbar-actions button:last-child")  # the settings
            gestures.click_button(program, "English", ".settings")
            wait_for("the English window", lambda: program.js("return document.documentElement.dir") == "ltr", 5)
            time.sleep(0.5)
            program.screenshot("many-tabs-en")
            strip, tabs = program.js(TABS)
            active = next(t for t in tabs if t[3])
            check(shown_whole(strip, active), f"the active tab lies outside the strip {strip}: {active}")
            check(shown_whole(strip, tabs[0]), f"Home is out of the strip {strip}: {tabs[0]}")
        finally:
            program.close()
    finally:
        desktop.close()


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(p, q):
    a, b = sorted((luminance(p), luminance(q)), reverse=True)
    return (a + 0.05) / (b + 0.05)


def the_focus_ring_stands_out_from_a_primary_button_in_the_dark(desktop):
    """The keyboard's ring around the export dialog's main button, in the dark theme, differs from
    the button it rings and from the dialog behind by at least 3 : 1, as a person must tell it."""
    pdf = desktop.tmp / "ring.pdf"
    write_pdf(pdf, 1)
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        program.js("document.documentElement.dataset.theme = 'dark'")
        gestures.click(program, ".editor:not([hidden]) .toolbar .btn.primary")
        wait_css(program, ".modal .modal-foot .btn.primary")
        time.sleep(0.4)  # the dialog fades in
        gestures.key(program, "shift+Tab")  # from the dialog's first control round to its last, the action
        wait_for("the action to have the keyboard", lambda: program.js(
            "return document.activeElement === document.querySelector('.modal .modal-foot .btn.primary')"), 5)
        time.sleep(0.2)
        left, top, width, height = program.js(
            "const r = document.querySelector('.modal .modal-foot .btn.primary').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]")
        y = top + height / 2
        _, rows = gestures.pixels(program, (left - 8, y, left + 6, y + 1))
        row = rows[0]
        strip = [tuple(row[3 * i:3 * i + 3]) for i in range(len(row) // 3)]
        program.screenshot("focus-ring-dark")
        panel, button = strip[0], strip[-1]
        ring = max(strip[1:-1], key=lambda px: min(contrast(px, panel), contrast(px, button)))
        check(contrast(ring, panel) >= 3 and contrast(ring, button) >= 3,
              f"the ring {ring} stands {contrast(ring, panel):.1f} : 1 from the dialog {panel} and "
              f"{contrast(ring, button):.1f} : 1 from the button {button}")
    finally:
        program.close()


# Where the first page stands in the page area, and the area's visible middle.
FIRST_PAGE_PLACE = """
    const area = document.querySelector('.editor:not([hidden]) .page-area').getBoundingClientRect();
    const page = document.querySelector('.page-wrap[data-page-index="0"] .page').getBoundingClientRect();
    return [(page.left + page.right) / 2, (area.left + area.right) / 2, page.width, area.width];
"""


def a_document_of_mixed_orientations_opens_centred_in_either_language(_desktop):
    """An upright page before a page on its side: the column is as wide as the turned page, and the
    upright page shows in the middle of the area, in Hebrew as in English."""
    desktop = Desktop(screen="1280x800")
    try:
        pdf = desktop.tmp / "mixed.pdf"
        write_pdf_objects(pdf, ["<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>"])
        for language in ("he", "en"):
            desktop.speak(language)
            program = Program(desktop, files=[pdf])
            try:
                wait_css(program, '.page-wrap[data-page-index="0"] canvas', 30)
                time.sleep(1)
                page_middle, area_middle, page_width, area_width = program.js(FIRST_PAGE_PLACE)
                program.screenshot(f"mixed-orientations-{language}")
                check(page_width < area_width, f"the upright page is {page_width} wide in an area of {area_width}")
                check(abs(page_middle - area_middle) < 8,
                      f"in {language} the upright page's middle is at {page_middle:.0f}, the area's at {area_middle:.0f}")
            finally:
                program.close()
    finally:
        desktop.close()


JOURNEYS = [a_document_of_mixed_orientations_opens_centred_in_either_language,
            the_focus_ring_stands_out_from_a_primary_button_in_the_dark,
            many_tabs_keep_home_in_reach_and_the_active_tab_in_view_across_languages,
            a_hebrew_search_shows_its_snippet_in_reading_order,
            a_toast_stays_out_of_the_export_dialogs_buttons_in_the_least_window]
