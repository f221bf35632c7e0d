"""Journeys of how the window reads to a person at a glance: a Hebrew search's snippets in their
reading order. Each is driven with the X server's pointer and keys."""

from harness import Program, check, headless_driver, wait_for
from page_objects import Page
from panels import search_for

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


JOURNEYS = [a_hebrew_search_shows_its_snippet_in_reading_order]
