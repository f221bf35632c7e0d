"""Journeys of the inspector: a file with a script, an attachment, invisible text, white text on the
white page, text under a black box and a hidden layer is inspected from the editor's toolbar, a clean copy is exported from the inspector, and the written
file is inspected from the export's result dialog, in Hebrew and in English; Poppler confirms what
the clean copy still holds."""

import subprocess
import time

from harness import Desktop, Program, answer_save_dialog, check, wait_for, write_pdf_objects
from panels import wait_css
from person import Person

TITLES = {"he": "מידע נסתר ומטא-דאטה", "en": "Hidden information & metadata"}
CLEAN_COPY = {"he": "ייצוא עותק נקי", "en": "Export a clean copy"}
INSPECT_FILE = {"he": "בדיקת הקובץ", "en": "Inspect the file"}
SAVE_TITLES = {"he": "ייצוא PDF", "en": "Export PDF"}
CLEAN = {"he": "לא נמצא מידע נסתר מיוחד.", "en": "No special hidden information was found."}
HIDDEN_KINDS = {
    "he": ["טקסט בצבע הרקע שלו", "טקסט מתחת לתיבה", "טקסט בלתי נראה"],
    "en": ["text in the colour of its background", "text under a box", "invisible text"],
}
# The engine's own sentences and keys, which a Hebrew reader must not meet.
ENGLISH_OF_THE_ENGINE = ["The document runs", "Page 1", "p.1", "Author", "Title"]
LINES = {
    "he": {
        "attachments": "• קבצים מצורפים",
        "scripts": "• סקריפטים או פעולות אוטומטיות",
        "hiddenText": "• טקסט בלתי נראה (שכבת OCR או תוכן מוסתר)",
        "hiddenLayers": "• שכבות מוסתרות (התוכן שלהן מוסר בייצוא)",
        "metadata": "• מטא-דאטה (מחבר, תוכנה, תאריכים)",
    },
    "en": {
        "attachments": "• Attached files",
        "scripts": "• Scripts or automatic actions",
        "hiddenText": "• Invisible text (OCR layer or hidden content)",
        "hiddenLayers": "• Hidden layers (their content is removed on export)",
        "metadata": "• Metadata (author, software, dates)",
    },
}


def write_hiding_pdf(path):
    """One page with a visible line, a line drawn in invisible mode and a line in a layer that is
    off; the document runs a script when opened and carries an attached file."""
    content = (b"BT /F1 30 Tf 72 700 Td (Visible words) Tj ET "
               b"BT 3 Tr /F1 14 Tf 72 600 Td (Invisible words) Tj 0 Tr ET "
               b"1 g BT /F1 14 Tf 72 560 Td (White words) Tj ET 0 g "
               b"BT /F1 14 Tf 72 530 Td (Boxed words) Tj ET 0 0 0 rg 66 524 120 22 re f "
               b"/OC /L1 BDC BT /F1 14 Tf 72 500 Td (Layered words) Tj ET EMC")
    attached = b"minutes of the meeting"
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R /OpenAction 8 0 R"
        " /Names << /EmbeddedFiles << /Names [(minutes.txt) 6 0 R] >> >>"
        " /OCProperties << /OCGs [9 0 R] /D << /BaseState /ON /OFF [9 0 R] >> >> >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 3 0 R >> /Properties << /L1 9 0 R >> >> >>",
        "<< /Type /Filespec /F (minutes.txt) /UF (minutes.txt) /EF << /F 7 0 R >> >>",
        b"<< /Type /EmbeddedFile /Length %d >>\nstream\n%s\nendstream" % (len(attached), attached),
        "<< /S /JavaScript /JS (app.alert\\('opened'\\);) >>",
        "<< /Type /OCG /Name (Draft notes) >>",
        "<< /Author (Dana Levi) /Title (Board minutes) >>",
    ])
    # The information dictionary is named in the trailer, which follows the cross-reference table.
    path.write_bytes(path.read_bytes().replace(b"/Root 1 0 R", b"/Root 1 0 R /Info 10 0 R"))


def run_toolbar_action(person, label):
    """Presses the toolbar's button `label`, from the strip or, when it does not fit, from the
    strip's overflow menu."""
    toolbar = ".editor:not([hidden]) .toolbar"
    button = f'{toolbar} button[aria-label="{label}"]'
    if person.shown(button):
        person.click(button)
        return
    person.click(f"{toolbar} .toolbar-overflow")
    person.click(".ctx-menu .ctx-item .grow", label)


def warning_lines(program):
    """The warnings' lines, each without the pages that follow it."""
    lines = program.js("return [...document.querySelectorAll('.modal:last-of-type .inspector-warnings .small')]"
                       ".map(e => e.textContent)")
    return [line.split(" — ")[0] for line in lines]


def wait_report(program):
    wait_for("the report", lambda: program.js(
        "const m = [...document.querySelectorAll('.modal')].at(-1);"
        "return !!m && !!m.querySelector('.inspector-columns, .banner.danger')"), 30)
    time.sleep(0.3)  # the dialog fades in
    return program.js("const m = [...document.querySelectorAll('.modal')].at(-1);"
                      "return [m.querySelector('.modal-head').textContent,"
                      " [...m.querySelectorAll('.banner')].map(b => b.textContent)]")


def shoot_both_themes(program, name):
    """Screenshots of the open view, light and then dark, grabbed from the X server."""
    for theme in ("light", "dark"):
        program.js("document.documentElement.dataset.theme = arguments[0]", theme)
        time.sleep(0.3)
        program.screenshot(f"{name}-{theme}")
    program.js("document.documentElement.dataset.theme = 'light'")


def attached_names(pdf):
    listing = subprocess.run(["pdfdetach", "-list", str(pdf)], capture_output=True, text=True, check=True).stdout
    return [line.split(":", 1)[1].strip() for line in listing.splitlines()[1:] if ":" in line]


def inspect_then_export_clean(desktop, language, name):
    pdf = desktop.tmp / f"{name}.pdf"
    write_hiding_pdf(pdf)
    check(attached_names(pdf) == ["minutes.txt"], "the fixture carries no attachment for Poppler")
    desktop.speak(language)
    program = Program(desktop, files=[pdf])
    person = Person(program)
    try:
        wait_for("the stores", lambda: program.js("return typeof __quirevaleStore === 'function'"), 20)
        wait_css(program, '.page-wrap[data-page-index="0"] canvas')
        if language == "en":
            wait_css(program, '.toolbar button[aria-label="Undo"]')
        run_toolbar_action(person, TITLES[language])
        title, banners = wait_report(program)
        check(title == TITLES[language], f"the inspector is titled {title!r}")
        lines = warning_lines(program)
        for code in ("attachments", "scripts", "hiddenText", "hiddenLayers", "metadata"):
            check(LINES[language][code] in lines, f"the inspector lists {lines}, without {code}")
        shown = program.js("return document.querySelector('.modal .inspector-columns').textContent")
        check(all(s in shown for s in ("minutes.txt", "Draft notes", "Dana Levi")),
              f"the report shows {shown[:400]!r}")
        for kind in HIDDEN_KINDS[language]:
            check(kind in shown, f"the report does not say {kind!r}: {shown[:600]!r}")
        if language == "he":
            english = [s for s in ENGLISH_OF_THE_ENGINE if s in shown]
            check(not english, f"the Hebrew report shows the engine's English {english}: {shown[:600]!r}")
        shoot_both_themes(program, f"inspector-{name}")

        out = desktop.tmp / f"{name}-clean.pdf"
        person.click(".modal .modal-foot .btn.primary", CLEAN_COPY[language])
        wait_for("the export dialog", lambda: program.js(
            "return !!document.querySelector('.modal') && !document.querySelector('.inspector')"), 10)
        time.sleep(0.3)
        person.click(".modal .modal-foot .btn.primary")
        answer_save_dialog(desktop, SAVE_TITLES[language], out)
        wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 60)
        time.sleep(0.3)
        person.click(".modal .modal-foot .btn", INSPECT_FILE[language])
        title, banners = wait_report(program)
        check(title == f"{TITLES[language]} — {out.name}", f"the written file's inspector is titled {title!r}")
        check(not program.js("return [...document.querySelectorAll('.modal')].at(-1)"
                             ".querySelector('.modal-foot .btn.primary')"), "a written file offers a clean copy")
        lines = warning_lines(program)
        # Nor does it say what wrote it or when.
        for code in ("attachments", "scripts", "hiddenLayers", "metadata"):
            check(LINES[language][code] not in lines, f"the clean copy still lists {code}: {lines}")
        check(attached_names(out) == [], f"Poppler finds attachments in the clean copy: {attached_names(out)}")
        text = subprocess.run(["pdftotext", str(out), "-"], capture_output=True, text=True, check=True).stdout
        check("Visible words" in text and "Layered words" not in text, f"pdftotext reads {text!r}")
        shown = program.js("return [...document.querySelectorAll('.modal')].at(-1)"
                           ".querySelector('.inspector-columns').textContent")
        info = subprocess.run(["pdfinfo", str(out)], capture_output=True, text=True, check=True).stdout
        check("Dana Levi" not in shown and "Dana Levi" not in info, f"the author survives: {info!r}")
        check(not any(line.startswith(("Producer:", "CreationDate:", "ModDate:")) for line in info.splitlines()),
              f"Poppler reads what wrote the clean copy and when: {info!r}")
        # What the clean copy keeps the inspector still names: the white line stays on the page.
        check("White words" in text, f"pdftotext reads {text!r}")
        check(LINES[language]["hiddenText"] in lines, f"the clean copy keeps white text, and the inspector lists {lines}")
        if not lines:
            check(CLEAN[language] in banners, f"the clean copy shows {banners}")
        shoot_both_themes(program, f"inspector-{name}-clean")
        person.keys("Escape")
        wait_for("the written file's inspector to close", lambda: program.js(
            "return !document.querySelector('.inspector') && !!document.querySelector('.modal .kv')"), 10)
        released = program.js("return Object.keys(__quirevaleStore.getState().sources).length")
        check(released >= 1, "the document's own source went away")
    finally:
        program.close()


def a_hiding_file_is_inspected_and_its_clean_copy_inspected_in_hebrew(_desktop):
    desktop = Desktop(screen="1280x800")
    try:
        inspect_then_export_clean(desktop, "he", "hiding-he")
    finally:
        desktop.close()


def a_hiding_file_is_inspected_and_its_clean_copy_inspected_in_english(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        inspect_then_export_clean(desktop, "en", "hiding-en")
    finally:
        desktop.close()


def write_annotated_pdf(path):
    """A page with a note by its author, a link to a web address and a box, and information dated
    as PDF writes dates, with a trapping key."""
    content = b"BT /F1 24 Tf 72 700 Td (Minutes) Tj ET"
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 3 0 R >> >> /Annots [6 0 R 7 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /T (Dana Levi) /Contents (Check the date) >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 690 200 730] /Border [0 0 0]"
        " /A << /S /URI /URI (https://court.example/case/42) >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [72 600 200 650] /C [1 0 0] >>",
        "<< /Title (Minutes) /CreationDate (D:20230305101010+02'00') /Trapped /False >>",
    ])
    path.write_bytes(path.read_bytes().replace(b"/Root 1 0 R", b"/Root 1 0 R /Info 9 0 R"))


def the_inspector_words_a_files_notes_links_dates_and_keys_in_hebrew(_desktop):
    desktop = Desktop(screen="1280x800")
    try:
        pdf = desktop.tmp / "annotated.pdf"
        write_annotated_pdf(pdf)
        program = Program(desktop, files=[pdf])
        person = Person(program)
        try:
            wait_for("the stores", lambda: program.js("return typeof __quirevaleStore === 'function'"), 20)
            wait_css(program, '.page-wrap[data-page-index="0"] canvas')
            run_toolbar_action(person, TITLES["he"])
            wait_report(program)
            shown = program.js("return document.querySelector('.modal .inspector-columns').textContent")
            for wanted in ("Dana Levi", "Check the date", "https://court.example/case/42", "כתובת אינטרנט",
                           "תאריך יצירה", "2023", "הערות", "קישורים", "מלבנים"):
                check(wanted in shown, f"the inspector does not show {wanted!r}: {shown[:700]!r}")
            # The note's line reads from the right, as its Hebrew head does: its words end at the block's right.
            ends = program.js("""const line = document.querySelector('.modal .inspector-comments > *');
                const range = document.createRange(); range.selectNodeContents(line);
                return [range.getBoundingClientRect().right, line.parentElement.getBoundingClientRect().right]""")
            check(ends[1] - ends[0] < 16, f"the note's line ends at {ends[0]:.0f}, its block at {ends[1]:.0f}")
            raw = [r for r in ("D:2023", "CreationDate", "Trapped", "Square", "Link", "Text") if r in shown]
            check(not raw, f"the Hebrew inspector shows the file's raw {raw}: {shown[:700]!r}")
            shoot_both_themes(program, "inspector-annotated-he")
        finally:
            program.close()
    finally:
        desktop.close()


JOURNEYS = [
    the_inspector_words_a_files_notes_links_dates_and_keys_in_hebrew,
    a_hiding_file_is_inspected_and_its_clean_copy_inspected_in_hebrew,
    a_hiding_file_is_inspected_and_its_clean_copy_inspected_in_english,
]
