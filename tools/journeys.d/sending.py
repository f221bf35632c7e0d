"""Journeys of the work a person sends on: a redacted export that says which of the file's own
visible annotations it would take off the page and draws them in when asked, under a name that is
not the original's, which it refuses to write over; a Hebrew line clicked for editing and left as
it was; a name typed and another option clicked at once; a secure export of an English form read
as English. Each is driven with the X server's pointer and keys and read with Poppler."""

import hashlib
import subprocess
import time

import gestures
from harness import Desktop, EXPORT_DIALOG_TITLES, Program, check, export_through_dialog, focus_dialog, \
    type_into_save_dialog, wait_for, write_pdf, write_pdf_objects
from page_objects import Page, poppler_text
from panels import model, open_in_english
from person import Person
from redaction import write_hebrew_line

HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def write_corrected_caption(path):
    """A page whose caption misspells a word, corrected as people do it: a white box annotation over
    the typo and a text box annotation with the right word; below it a line to redact."""
    content = b"BT /F1 24 Tf 72 700 Td (tpyo) Tj ET BT /F1 24 Tf 72 600 Td (Secret 1234) Tj ET"
    white = b"1 g 0 0 54 32 re f"
    word = b"BT /F1 24 Tf 2 8 Td (typo) Tj ET"
    form = "/Type /XObject /Subtype /Form /BBox [0 0 54 32] /Resources << /Font << /F1 3 0 R >> >>"
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        HELVETICA,
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 3 0 R >> >> /Annots [6 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [70 692 124 724] /C [1 1 1] /IC [1 1 1] /F 4"
        " /AP << /N 7 0 R >> >>",
        b"<< %s /Length %d >>\nstream\n%s\nendstream" % (form.encode(), len(white), white),
        "<< /Type /Annot /Subtype /FreeText /Rect [70 692 124 724] /Contents (typo) /DA (/Helv 24 Tf 0 g)"
        " /F 4 /AP << /N 9 0 R >> >>",
        b"<< %s /Length %d >>\nstream\n%s\nendstream" % (form.encode(), len(word), word),
    ])


def redact_the_secret(page):
    """Draws a redaction area over "Secret 1234" (baseline 242 points from the top) with its key."""
    page.keys("x")
    page.drag([(64, 214), (150, 235), (228, 250)])
    check(page.objects() == 1, f"{page.objects()} objects after drawing the area")


FORM_LINES = ["APPLICATION FOR A PARKING PERMIT", "Name of applicant: Jonathan Miller",
              "Street address: 14 Harbour Road, Springfield", "Vehicle registration: 42-187-63",
              "Telephone: 555 0143", "Signature of the applicant and the date of the application"]


def write_english_form(path):
    """An English form of six lines of 14-point Helvetica, the fourth 242 points from the top."""
    content = " ".join(f"BT /F1 14 Tf 72 {842 - 140 - 34 * k} Td ({line}) Tj ET" for k, line in enumerate(FORM_LINES))
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        HELVETICA,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R"
        " /Resources << /Font << /F1 3 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content.encode()),
    ])


def a_secure_export_of_an_english_form_reads_it_in_english(_desktop):
    """The redacted page becomes a picture whose words the export reads for its text layer: an
    English page is read as English, with no Hebrew letters made of its Latin ones."""
    desktop = Desktop(screen="1280x800")
    try:
        pdf = desktop.tmp / "permit.pdf"
        write_english_form(pdf)
        program = open_in_english(desktop, pdf)
        try:
            page = Page(desktop, program)
            page.keys("x")
            page.drag([(64, 228), (150, 240), (300, 252)])  # over the vehicle's registration
            check(page.objects() == 1, f"{page.objects()} objects after drawing the area")
            out = desktop.tmp / "permit-redacted.pdf"
            open_export_dialog(program)
            secure = program.js("return [...document.querySelectorAll('.modal .segmented button[aria-pressed=\"true\"]')]"
                                ".map(b => b.textContent)")
            check(any("Secure" in b for b in secure), f"the redacted pages are not exported securely: {secure}")
            Person(program).click(".modal .btn.primary")
            type_into_save_dialog(desktop, EXPORT_DIALOG_TITLES["en"], str(out.with_suffix("")))
            wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 90)
            text = poppler_text(out)
            hebrew = [c for c in text if "\u0590" <= c <= "\u05ff"]
            check(not hebrew, f"the English page's text layer holds Hebrew letters {''.join(hebrew)!r}: {text!r}")
            for word in ("PARKING", "Miller", "Springfield", "Telephone"):
                check(word in text, f"the text layer lacks {word!r}: {text!r}")
            check("187" not in text, f"the redacted registration is in the text layer: {text!r}")
        finally:
            program.close()
    finally:
        desktop.close()


def open_export_dialog(program):
    person = Person(program)
    person.click(".editor:not([hidden]) .toolbar .btn.primary")
    person.box(".modal .btn.primary")
    time.sleep(0.3)  # the dialog fades in
    return person


def a_redacted_export_names_the_annotations_it_removes_and_draws_them_in(_desktop):
    desktop = Desktop(screen="900x600")
    try:
        pdf = desktop.tmp / "caption.pdf"
        write_corrected_caption(pdf)
        original = hashlib.sha256(pdf.read_bytes()).hexdigest()
        program = open_in_english(desktop, pdf)
        try:
            page = Page(desktop, program)
            redact_the_secret(page)
            person = open_export_dialog(program)
            notice = wait_for("the notice of the annotations the export removes", lambda: program.js(
                "const b = document.querySelector('.modal .export-annotations'); return b && b.textContent"), 10)
            check("Text boxes (on page 1)" in notice and "Rectangles (on page 1)" in notice,
                  f"the dialog says {notice!r}")
            name = program.js("return document.querySelector('.modal input[aria-label=\"File name\"]').value")
            check(name == "caption-redacted", f"the redacted copy is proposed as {name!r}")
            program.screenshot("export-annotations-removed-900")
            person.click(".modal .export-annotations .btn")
            drawn = wait_for("the notice that they will be drawn in", lambda: program.js(
                "const b = document.querySelector('.modal .banner.info.export-annotations');"
                " return b && b.textContent"), 5)
            check("drawn into the page" in drawn, f"after the choice the dialog says {drawn!r}")
            program.js("document.documentElement.dataset.theme = 'dark'")
            time.sleep(0.3)
            program.screenshot("export-annotations-drawn-900-dark")
            program.js("document.documentElement.dataset.theme = 'light'")

            # The source's own name, typed over the one proposed, is refused after the replace question.
            person.click(".modal .btn.primary")
            type_into_save_dialog(desktop, EXPORT_DIALOG_TITLES["en"], str(pdf.with_suffix("")))
            focus_dialog(desktop, "Replace the file?")
            desktop.xdotool("key", "alt+r")
            refusal = wait_for("the refusal", lambda: program.js(
                "const t = document.querySelector('.toast.error'); return t && t.textContent"), 20)
            check("not written over its own source" in refusal, f"the window said {refusal!r}")
            check(hashlib.sha256(pdf.read_bytes()).hexdigest() == original, "the original was written over")

            out = desktop.tmp / "sent" / "caption-redacted.pdf"
            out.parent.mkdir()
            open_export_dialog(program)
            wait_for("the notice", lambda: program.js("return !!document.querySelector('.modal .export-annotations')"))
            Person(program).click(".modal .export-annotations .btn")
            Person(program).click(".modal .btn.primary")
            type_into_save_dialog(desktop, EXPORT_DIALOG_TITLES["en"], str(out.with_suffix("")))
            wait_for("the exported file", out.exists, 60)
            wait_for("the export's result", lambda: program.js("return !!document.querySelector('.modal .kv')"), 60)
            text = poppler_text(out)
            check("typo" in text, f"the corrected word was not drawn into the page: pdftotext reads {text!r}")
            check("Secret" not in text and "1234" not in text, f"the redacted words stay: {text!r}")
            plain = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", str(out), "-"],
                                   capture_output=True).stdout
            check(b"/FreeText" not in plain and b"/Square" not in plain,
                  "the written file still carries the annotations rather than their drawing")
        finally:
            program.close()
    finally:
        desktop.close()


def word_boxes(pdf):
    """Poppler's words of the first page, each (text, left, top, right, bottom) in points from the
    top left."""
    import re
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", str(pdf), "-"], capture_output=True,
                          text=True, check=True).stdout
    return [(m.group(5), *(float(m.group(i)) for i in range(1, 5))) for m in re.finditer(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]


def fonts_of(pdf):
    listing = subprocess.run(["pdffonts", str(pdf)], capture_output=True, text=True, check=True).stdout
    return sorted(line.split()[0] for line in listing.splitlines()[2:] if line.strip())


def a_hebrew_line_clicked_for_editing_stays_as_it_was_until_something_is_typed(desktop):
    pdf = desktop.tmp / "haifa.pdf"
    write_hebrew_line(desktop, pdf, "חיפה היא עיר")
    # Poppler gives each letter of such a line as a word of its own; the first word is the rightmost.
    letters = word_boxes(pdf)
    check(len(letters) >= 10, f"Poppler reads the line as {letters}")
    x1, y0, y1 = max(w[3] for w in letters), min(w[2] for w in letters), max(w[4] for w in letters)
    x0 = x1 - 30
    program = Program(desktop, files=[pdf])
    try:
        page = Page(desktop, program)
        steps = lambda: program.js(  # noqa: E731
            "const s = __quirevaleStore.getState(); return s.docs[Object.keys(s.docs)[0]].past.length")
        gestures.click(program, '.toolbar button[aria-label="עריכת טקסט קיים"]')
        page.click((x0 + x1) / 2, (y0 + y1) / 2)
        field = wait_for("the text field", lambda: program.js(
            "const f = document.querySelector('.text-editor'); return f && f.value"))
        check(field == "חיפה היא עיר", f"the field holds {field!r}")
        program.screenshot("edit-hebrew-line-untouched")
        objects = sum(len(p["objects"]) for p in model(program)["pages"])
        check(objects == 0 and steps() == 0,
              f"a click laid {objects} objects over the line and {steps()} undo steps before anything was typed")
        page.keys("Escape")
        wait_for("the field to close", lambda: program.js("return !document.querySelector('.text-editor')"), 5)
        check(page.objects() == 0 and steps() == 0, f"{page.objects()} objects after Escape with nothing typed")
        out = desktop.tmp / "haifa-untouched.pdf"
        export_through_dialog(desktop, program, out, close_result=True)
        check(fonts_of(out) == fonts_of(pdf), f"the export's fonts {fonts_of(out)}, the file's {fonts_of(pdf)}")
        check(poppler_text(out).split() == poppler_text(pdf).split(), f"pdftotext reads {poppler_text(out)!r}")

        # Typing replaces the line: covered and set again, one undo step.
        gestures.click(program, '.toolbar button[aria-label="עריכת טקסט קיים"]')
        page.click((x0 + x1) / 2, (y0 + y1) / 2)
        wait_for("the text field", lambda: program.js("return !!document.querySelector('.text-editor')"))
        page.keys("End")
        page.type(" יפה")
        page.keys("Escape")
        check(page.objects() == 2 and steps() == 1, f"{page.objects()} objects and {steps()} steps after typing")
        program.screenshot("edit-hebrew-line-typed")
        out = desktop.tmp / "haifa-typed.pdf"
        export_through_dialog(desktop, program, out, close_result=True)
        text = poppler_text(out)
        check("יפה" in text and "חיפה" in text, f"pdftotext reads {text!r}")
    finally:
        program.close()


def the_export_name_keeps_every_letter_when_another_option_is_clicked_at_once(desktop):
    """A name typed as fast as a person types and the grayscale box clicked straight after: the name
    keeps every letter and the box is ticked."""
    pdf = desktop.tmp / "letter.pdf"
    write_pdf(pdf, 2)
    program = Program(desktop, files=[pdf])
    try:
        Page(desktop, program)
        open_export_dialog(program)
        field = '.modal input[aria-label="שם הקובץ"]'
        gestures.click(program, field)
        gestures.key(program, "ctrl+a")
        gray = program.js("""const l = [...document.querySelectorAll('.modal label.checkbox')]
                                .find(l => l.textContent.trim() === 'המרה לגווני אפור');
                            const r = l.getBoundingClientRect(); return [r.left + 10, r.top + r.height / 2]""")
        sx, sy = gestures.to_screen(program, *gray)
        desktop.xdotool("mousemove", "--sync", str(sx), str(sy))
        # The keys and the click go to the X server one straight after the other, as a quick hand gives them.
        desktop.xdotool("type", "--delay", "12", "testname")
        desktop.xdotool("click", "1")
        time.sleep(1)
        name = program.js(f"return document.querySelector('{field}').value")
        ticked = program.js("""return [...document.querySelectorAll('.modal label.checkbox')]
            .find(l => l.textContent.trim() === 'המרה לגווני אפור').querySelector('input').checked""")
        check(name == "testname" and ticked, f"after the click the name field holds {name!r}, the box ticked: {ticked}")
    finally:
        program.close()


JOURNEYS = [
    a_secure_export_of_an_english_form_reads_it_in_english,
    the_export_name_keeps_every_letter_when_another_option_is_clicked_at_once,
    a_hebrew_line_clicked_for_editing_stays_as_it_was_until_something_is_typed,
    a_redacted_export_names_the_annotations_it_removes_and_draws_them_in,
]
