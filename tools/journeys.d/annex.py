"""Journeys of the annex organiser: a bundle put together from files with the pointer and the keys,
checked, previewed, exported with its index, saved as a project and opened again, its pages read back
with Poppler."""

import csv
import io
import json
import re
import subprocess
import time
import zipfile

import gestures
from harness import (OUT, ROOT, Desktop, Program, answer_open_dialog_with_folder, answer_save_dialog, check, quit_program,
                     type_into_save_dialog, wait_for, write_pdf)
from person import Person

OPEN_TITLE = "פתיחת קבצים"
SAVE_TITLE = "שמירה"
SAVE_PROJECT_TITLE = "שמירת פרויקט"
DELETE_PAGE = "מחיקת העמוד"
EDITOR = ".annex-editor:not([hidden])"
MUPDF_TEXT = ROOT / "build" / "engine" / "testing" / "qv_mupdf_text"
ROW = f"{EDITOR} .annex-row"


def rows(program):
    """What each row shows, top to bottom: its kind, label, title or name, and pages line."""
    return program.js("""return [...document.querySelectorAll(arguments[0])].map(r => {
        const kind = r.classList.contains('toc-row') ? 'toc' : r.classList.contains('group-row') ? 'group' : 'file';
        const title = r.querySelector('.annex-title');
        return {kind, id: r.dataset.rowId, label: r.querySelector('.annex-label')?.textContent ?? '',
                title: title ? (title.value || title.placeholder) : '',
                pages: r.querySelector('.annex-details > span:nth-child(2)')?.textContent ?? '',
                inGroup: r.classList.contains('in-group'),
                pills: [...r.querySelectorAll('.pill')].map(p => p.textContent)};
    })""", ROW)


def row_of(program, name):
    """The selector of the file row whose title or document name is `name`."""
    found = [r for r in rows(program) if r["kind"] == "file" and r["title"] == name]
    check(len(found) == 1, f"no single row {name!r} among {rows(program)}")
    return f'{EDITOR} [data-row-id="{found[0]["id"]}"]'


def drag_row(program, moved_css, onto_css):
    """Takes a row by its handle and lets go over another row, in small steps as a hand does."""
    start = gestures.centre_of(program, f"{moved_css} .annex-handle")
    x, y = gestures.centre_of(program, onto_css, reveal=False)
    gestures.drag(program, start, (start[0], y), steps=12, hold=0.3)


def preview_pages(program):
    """The page count the preview's header line gives, or None while it is building or empty."""
    text = program.js(f"return document.querySelector('{EDITOR} .annex-preview-head')?.textContent ?? ''")
    return int(text.split()[0]) if text and text.split()[0].isdigit() else None


def side_tab(person, caption):
    person.click(f"{EDITOR} .annex-side-tabs button", caption)


def toast_texts(program):
    return program.js("return [...document.querySelectorAll('.toast')].map(t => t.textContent)")


def pdf_text(path, page=None):
    pages = ["-f", str(page), "-l", str(page)] if page else []
    return subprocess.run(["pdftotext", "-layout", *pages, str(path), "-"], capture_output=True,
                          text=True, check=True).stdout


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
    return int(next(line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")))


def render(path, page, name):
    """A page of the written file drawn by Poppler, kept beside the screenshots to be looked at."""
    subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", str(page), "-l", str(page), "-singlefile",
                    str(path), str(OUT / name)], check=True)


def add_folder(desktop, folder, title=OPEN_TITLE):
    """Answers the open dialog with every file of `folder`."""
    answer_open_dialog_with_folder(desktop, title, folder)


def a_bundle_is_put_together_checked_exported_saved_and_reopened(desktop):
    folder = desktop.tmp / "exhibits"
    folder.mkdir()
    write_pdf(folder / "agreement.pdf", 3, text="Agreement page {n}")
    write_pdf(folder / "invoice.pdf", 2, text="Invoice page {n}")
    write_pdf(folder / "letter.pdf", 1, text="Letter page {n}")
    out = desktop.tmp / "out"
    out.mkdir()
    target, index = out / "bundle.pdf", out / "bundle.csv"
    index.write_text("left from before\n")
    project = desktop.tmp / "bundle.qvale"

    program = Program(desktop)
    person = Person(program)
    try:
        person.click(".card .card-title", "תיק נספחים חדש")
        untitled = program.js(f"return document.querySelector('{EDITOR} .annex-name').value")
        person.click(f"{EDITOR} .annex-empty .btn.primary")
        add_folder(desktop, folder)
        wait_for("three file rows", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"]
                 == ["agreement", "invoice", "letter"], 30)

        # A group, dragged from the end to the top of the exhibits; then the letter first among them.
        person.click(f"{EDITOR} .annex-toolbar .btn", "קבוצה")
        wait_for("the group row", lambda: rows(program)[-1]["kind"] == "group", 5)
        group = f'{EDITOR} [data-row-id="{rows(program)[-1]["id"]}"]'
        drag_row(program, group, row_of(program, "agreement"))
        wait_for("the group above the exhibits", lambda: [r["kind"] for r in rows(program)]
                 == ["toc", "group", "file", "file", "file"], 5)
        drag_row(program, row_of(program, "letter"), row_of(program, "agreement"))
        wait_for("the letter first", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"]
                 == ["letter", "agreement", "invoice"], 5)
        shown = rows(program)
        check([r["label"] for r in shown[2:]] == ["נספח 1", "נספח 2", "נספח 3"] and
              all(r["inGroup"] for r in shown[2:]), f"the rows after the drags: {shown}")
        person.click(f"{group} .annex-title")
        person.keys("ctrl+a")
        person.type("Contracts")
        person.click(f"{row_of(program, 'letter')} .annex-title")
        person.type("Letter of demand")
        program.screenshot("annex-rows")

        # The invoice edited in the editor: its second page deleted. Its row says so.
        person.click(f"{row_of(program, 'invoice')} .annex-row-end .btn")
        wait_for("the invoice's pages", lambda: program.js(
            "return document.querySelectorAll('.editor:not([hidden]) .thumb').length") == 2, 20)
        gestures.click(program, '.editor:not([hidden]) .thumb[data-page-index="1"]', button=3)
        person.click(".ctx-menu .ctx-item", DELETE_PAGE)
        wait_for("the page to go", lambda: program.js(
            "return document.querySelectorAll('.editor:not([hidden]) .thumb').length") == 1, 5)
        person.click(".tab .tab-title", "תיק נספחים חדש")
        invoice = next(r for r in rows(program) if r["title"] == "invoice")
        check(invoice["pages"] == "1 מתוך 1 עמ׳" and "נערך" in invoice["pills"],
              f"the edited row shows {invoice}")

        # The preview follows a setting and a row's pages.
        side_tab(person, "תצוגה מקדימה")
        wait_for("the preview", lambda: preview_pages(program) is not None, 30)
        first_preview = preview_pages(program)
        check(first_preview == 9, f"the preview has {first_preview} pages, not the contents, three covers and six pages")
        side_tab(person, "הגדרות")
        person.click(f"{EDITOR} .annex-section-head", "עמודי שער")
        person.click(f"{EDITOR} .annex-section-body label.toggle", "עמוד מפריד לכל קבוצה")
        side_tab(person, "תצוגה מקדימה")
        wait_for("the preview with the group's separator", lambda: preview_pages(program) == 10, 30)
        person.click(f"{row_of(program, 'agreement')} .annex-range")
        person.type("1-2")
        wait_for("the preview of two agreement pages", lambda: preview_pages(program) == 9, 30)
        wait_for("the preview's first page drawn", lambda: program.js(f"""
            const c = document.querySelector('{EDITOR} .annex-page canvas');
            return c && c.width > 0""") is True, 20)
        time.sleep(0.5)
        program.screenshot("annex-preview")
        fits = program.js(f"""const page = document.querySelector('{EDITOR} .annex-page-box').getBoundingClientRect();
            const side = document.querySelector('{EDITOR} .annex-side').getBoundingClientRect();
            return [page.left >= side.left && page.right <= side.right, page.width, side.width]""")
        check(fits[0], f"a preview page {fits[1]} pixels wide does not fit the panel of {fits[2]}")
        # Choosing a row brings its cover to the top of the preview.
        person.click(f"{row_of(program, 'invoice')} .annex-label")
        wait_for("the invoice's cover at the top of the preview", lambda: program.js(f"""
            const page = document.querySelector('{EDITOR} .annex-page[data-page-index="7"]');
            let scroller = page.parentElement;
            while (scroller && !(/auto|scroll/.test(getComputedStyle(scroller).overflowY) &&
                                 scroller.scrollHeight > scroller.clientHeight)) scroller = scroller.parentElement;
            const gap = page.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
            return Math.abs(gap - 10) < 3""") is True, 10)

        # A page the letter doesn't have: the check says so and the export stops before its dialog.
        person.click(f"{row_of(program, 'Letter of demand')} .annex-range")
        person.type("7")
        person.click(f"{EDITOR} .annex-toolbar .btn", "בדיקה לפני ייצוא")
        wait_for("the finding", lambda: program.js(
            f"return document.querySelector('{EDITOR} .issue.error')?.textContent ?? ''").startswith(
            'טווח העמודים "7"'), 30)
        person.click(f"{EDITOR} .annex-toolbar .btn.primary", "ייצוא קובץ מאוחד")
        wait_for("the errors toast, in the singular", lambda: any(
            "יש שגיאה אחת שצריך לתקן" in t for t in toast_texts(program)), 20)
        time.sleep(1)
        check(not desktop.xdotool("search", "--onlyvisible", "--name", f"^{SAVE_TITLE}$").stdout.strip(),
              "a save dialog opened for a bundle with errors")
        person.click(f"{row_of(program, 'Letter of demand')} .annex-range")
        person.keys("BackSpace")
        person.click(f"{EDITOR} .annex-checks .btn", "בדיקה חוזרת")
        wait_for("a clean check", lambda: person.shown(f"{EDITOR} .annex-checks .banner.success"), 30)

        # The export with its index: the index already there is replaced only once asked about.
        person.click(f"{EDITOR} .annex-toolbar .annex-more")
        person.click(".ctx-menu .ctx-item", "ייצוא + רשימת נספחים (CSV)")
        type_into_save_dialog(desktop, SAVE_TITLE, str(target.with_suffix("")))
        wait_for("the question about the index", lambda: "bundle.csv" in (program.js(
            "return document.querySelector('.modal')?.textContent ?? ''")), 60)
        check(not target.exists() and index.read_text() == "left from before\n",
              "files were written before the user agreed")
        program.screenshot("annex-replace-question")
        person.click(".modal .btn", "החלפה")
        wait_for("the bundle and its index", lambda: target.exists() and index.read_text() != "left from before\n",
                 60)
        wait_for("the success toast, naming the list", lambda: any(
            "הקובץ המאוחד נוצר" in t and "bundle.csv" in t for t in toast_texts(program)), 20)

        # Saved as a project with the toolbar's button, then the program closed.
        person.click(f"{EDITOR} .annex-toolbar .annex-save")
        answer_save_dialog(desktop, SAVE_PROJECT_TITLE, project)
        wait_for("the save to be reported", lambda: program.js(
            "return document.querySelector('.toast.success') !== null"), 20)
        time.sleep(0.5)
        # The bundle keeps its title, which names its window, whatever the project's file is called.
        title = program.js(f"return document.querySelector('{EDITOR} .annex-name').value")
        check(title == untitled, f"saving the project renamed the bundle {untitled!r} to {title!r}")
        quit_program(desktop, program, f"{untitled} — Quirevale")
    except BaseException:
        program.close()
        raise

    # The written bundle as Poppler reads it: contents, covers without the setting, the pages chosen.
    page_count = pdf_pages(target)
    check(page_count == 9, f"the bundle has {page_count} pages, the preview said 9")
    contents = pdf_text(target, 1)
    for title in ("Letter of demand", "agreement", "invoice", "Contracts"):
        check(title in contents, f"the contents page lacks {title!r}: {contents!r}")
    text = pdf_text(target)
    check("Agreement page 2" in text and "Agreement page 3" not in text and "Invoice page 2" not in text,
          f"the bundle's pages are not the chosen ones: {text!r}")
    check(text.index("Letter page 1") < text.index("Agreement page 1") < text.index("Invoice page 1"),
          "the exhibits are not in the order of the rows")
    found = words(target, 1)
    check(first_word(found, "agreement")[2] < first_word(found, "נספח")[1],
          "the label column is not right of the titles")
    render(target, 1, "annex-contents-he")
    render(target, 2, "annex-separator-he")
    render(target, 3, "annex-cover-he")
    check(first_word(words(target, 3), "נספח")[1] > first_word(words(target, 3), "1")[2],
          f"the first cover's label is not drawn from the right: {words(target, 3)}")
    check(mupdf_lines(target, 3)[0] == "נספח 1", f"MuPDF reads the first cover as {mupdf_lines(target, 3)}")
    listed = list(csv.reader(io.StringIO(index.read_text(encoding="utf-8-sig"))))
    check(len(listed) == 4 and any("Letter of demand" in cell for cell in listed[1]),
          f"the index lists {listed}")
    with zipfile.ZipFile(project) as archive:
        manifest = json.loads(archive.read("manifest.json"))
    check(manifest.get("kind") == "annex", f"the project is a {manifest.get('kind')!r}")

    # Opened again: the rows, their titles, ranges and labels as they were.
    program = Program(desktop, files=[project])
    person = Person(program)
    try:
        wait_for("the reopened rows", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"]
                 == ["Letter of demand", "agreement", "invoice"], 30)
        shown = rows(program)
        check([r["kind"] for r in shown] == ["toc", "group", "file", "file", "file"] and
              shown[1]["title"] == "Contracts" and
              [r["label"] for r in shown[2:]] == ["נספח 1", "נספח 2", "נספח 3"] and
              [r["pages"] for r in shown[2:]] == ["1 מתוך 1 עמ׳", "2 מתוך 3 עמ׳", "1 מתוך 1 עמ׳"],
              f"the reopened bundle shows {shown}")
        program.screenshot("annex-reopened")
    finally:
        program.close()


def words(path, page):
    """The words of a page as Poppler places them: (text, left edge, right edge), left to right along
    a line. Poppler's word list gives each letter of a right-to-left word as a word of its own when the
    file writes the word in reading order, as cairo's do too; letters that touch on one line are
    joined here into the word they make, read from the right."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), str(path), "-"],
                          capture_output=True, text=True, check=True).stdout
    found = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                       html)
    joined = []
    for left, top, right, bottom, text in found:
        box = [float(left), float(top), float(right), float(bottom)]
        last = joined[-1] if joined else None
        if (last and is_hebrew(text) and is_hebrew(last[0]) and abs(last[2] - box[1]) < 0.5 and
                abs(box[0] - last[1][1]) < 0.2 * (box[3] - box[1])):
            joined[-1] = (text + last[0], (last[1][0], box[2]), last[2])
        else:
            joined.append((text, (box[0], box[2]), box[1]))
    return [(text, left, right) for text, (left, right), _ in joined]


def is_hebrew(text):
    return all("\u05d0" <= c <= "\u05ea" for c in text)


def mupdf_lines(path, page):
    """The lines of a page as MuPDF extracts them, in the order the file writes them."""
    single = path.parent / f"{path.stem}-page{page}.pdf"
    subprocess.run(["qpdf", str(path), "--pages", ".", str(page), "--", str(single)], check=True)
    text = subprocess.run([str(MUPDF_TEXT), str(single)], capture_output=True, text=True, check=True).stdout
    return [line for line in text.splitlines() if line.strip()]


def first_word(found, text):
    match = [w for w in found if w[0] == text]
    check(match, f"no word {text!r} among {[w[0] for w in found]}")
    return match[0]


def set_text(person, css, text):
    person.click(css)
    person.keys("ctrl+a")
    person.type(text)


def an_english_bundle_reads_left_to_right_on_its_covers_and_contents(desktop):
    folder = desktop.tmp / "exhibits"
    folder.mkdir()
    write_pdf(folder / "agreement.pdf", 2, text="Agreement page {n}")
    write_pdf(folder / "invoice.pdf", 1, text="Invoice page {n}")
    target = desktop.tmp / "english.pdf"
    desktop.speak("en")
    program = Program(desktop)
    person = Person(program)
    try:
        person.click(".card .card-title", "New annex bundle")
        person.click(f"{EDITOR} .annex-empty .btn.primary")
        add_folder(desktop, folder, "Open files")
        wait_for("two file rows", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"]
                 == ["agreement", "invoice"], 30)
        side = f"{EDITOR} .annex-side"
        set_text(person, f'{side} input[aria-label="Prefix"]', "Exhibit")
        person.click(f"{side} .segmented button", "Left to right")
        person.click(f"{side} .annex-section-head", "Cover pages")
        set_text(person, f'{side} input[aria-label="Page number text on cover"]', "Page {n}")
        person.click(f"{side} .annex-section-head", "Table of contents")
        set_text(person, f'{side} input[aria-label="Title"]', "Contents")
        set_text(person, f'{side} input[aria-label="Annex column header"]', "Exhibit")
        set_text(person, f'{side} input[aria-label="Title column header"]', "Document")
        set_text(person, f'{side} input[aria-label="Page column header"]', "Page")
        check([r["label"] for r in rows(program) if r["kind"] == "file"] == ["Exhibit 1", "Exhibit 2"],
              f"the rows show {rows(program)}")
        side_tab(person, "Preview")
        wait_for("the preview", lambda: preview_pages(program) == 6, 30)  # contents, two covers, three pages
        wait_for("the preview's pages drawn", lambda: program.js(f"""
            const c = document.querySelector('{EDITOR} .annex-page canvas');
            return c && c.width > 0""") is True, 20)
        time.sleep(0.5)
        program.screenshot("annex-preview-en")
        person.click(f"{EDITOR} .annex-toolbar .btn.primary", "Export combined file")
        answer_save_dialog(desktop, "Save", target)
        wait_for("the export's result", lambda: "Export complete" in (program.js(
            "return document.querySelector('.modal')?.textContent ?? ''")), 60)
        program.screenshot("annex-exported-en")
        person.click(".modal .btn", "Inspect the file")
        wait_for("the inspector on the written bundle", lambda: "Hidden information" in (program.js(
            "const m = [...document.querySelectorAll('.modal')].pop(); return m ? m.textContent : ''")), 30)
    finally:
        program.close()

    check(pdf_pages(target) == 6, f"the bundle has {pdf_pages(target)} pages")
    contents, cover = words(target, 1), words(target, 2)
    label, title = first_word(contents, "Exhibit"), first_word(contents, "Document")
    check(label[2] < title[1], f"the label column is not left of the titles: {label} {title}")
    entry = first_word(contents, "agreement")
    check(entry[1] < first_word(contents, "Page")[1], "the page column is not right of the titles")
    check(" ".join(w[0] for w in cover).startswith("Exhibit 1 agreement"),
          f"the first cover reads {[w[0] for w in cover]}")
    render(target, 1, "annex-contents-en")
    render(target, 2, "annex-cover-en")


ORGANISER_TEXTS = {
    "he": {"new": "תיק נספחים חדש", "open": OPEN_TITLE, "group": "קבוצה", "export": "ייצוא קובץ מאוחד",
           "settings": "הגדרות", "checks": "בדיקות", "one_error": "יש שגיאה אחת שצריך לתקן"},
    "en": {"new": "New annex bundle", "open": "Open files", "group": "Group", "export": "Export combined file",
           "settings": "Settings", "checks": "Checks", "one_error": "There is 1 error to fix"},
}


def list_shows(program, css):
    """Whether the row at `css` lies within what the list of rows shows now, without scrolling to it."""
    return program.js(f"""const row = document.querySelector(arguments[0]);
        const list = document.querySelector('{EDITOR} .annex-rows');
        if (!row || !list) return false;
        const r = row.getBoundingClientRect(), l = list.getBoundingClientRect();
        return r.top >= l.top - 1 && r.bottom <= l.bottom + 1""", css)


def tab_caption(program, caption):
    return program.js(f"""return [...document.querySelectorAll('{EDITOR} .annex-side-tabs button')]
        .map(b => b.textContent).find(t => t.startsWith(arguments[0])) ?? ''""", caption)


def the_organiser_follows_what_a_person_mends(language, screen, theme):
    """A long bundle at the window's size: a group added below the rows in sight is brought into view
    with its name ready; a fault found by the check and mended loses its mark and the checks' count
    without their tab; a row held at the list's top edge scrolls the list and lands first; the
    settings fit their panel."""
    words = ORGANISER_TEXTS[language]
    desktop = Desktop(screen=screen)
    try:
        folder = desktop.tmp / "exhibits"
        folder.mkdir()
        names = [f"exhibit{n:02}" for n in range(1, 15)]
        for name in names:
            write_pdf(folder / f"{name}.pdf", 2, text=f"{name} page {{n}}")
        desktop.speak(language)
        kept = desktop.data_dir / "settings.json"
        kept.write_text(json.dumps({**json.loads(kept.read_text()), "theme": theme}))
        program = Program(desktop)
        person = Person(program)
        try:
            person.click(".card .card-title", words["new"])
            person.click(f"{EDITOR} .annex-empty .btn.primary")
            add_folder(desktop, folder, words["open"])
            wait_for("the file rows", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"] == names,
                     30)
            last = row_of(program, names[-1])
            check(not list_shows(program, last), "the list shows every row, so nothing here needs scrolling")

            person.click(f"{EDITOR} .annex-toolbar .btn", words["group"])
            wait_for("the group row", lambda: rows(program)[-1]["kind"] == "group", 5)
            group = f'{EDITOR} [data-row-id="{rows(program)[-1]["id"]}"]'
            wait_for("the new group in sight", lambda: list_shows(program, group), 5)
            check(program.js(f"return document.activeElement === document.querySelector('{group} .annex-title')"),
                  "the new group's name does not have the focus")
            person.type("Contracts")
            check(rows(program)[-1]["title"] == "Contracts", f"the group is named {rows(program)[-1]['title']!r}")
            program.screenshot(f"annex-organiser-{language}-{screen}-{theme}")

            # A range the first exhibit lacks: the export stops, saying so in the singular.
            first = row_of(program, names[0])
            person.click(f"{first} .annex-range")
            person.type("9")
            person.click(f"{EDITOR} .annex-toolbar .btn.primary", words["export"])
            wait_for("the errors toast", lambda: any(words["one_error"] in t for t in toast_texts(program)), 30)
            wait_for("the checks tab's count", lambda: tab_caption(program, words["checks"]).endswith("(1)"), 10)
            person.click(f"{EDITOR} .annex-side-tabs button", words["settings"])
            check(person.shown(f"{first} .pill.err"), "the row does not show its fault")
            # Mended with the settings in view: the mark and the count go by themselves.
            person.click(f"{first} .annex-range")
            person.keys("BackSpace")
            wait_for("the mark to go", lambda: not person.shown(f"{first} .pill.err"), 20)
            wait_for("the count to go", lambda: tab_caption(program, words["checks"]) == words["checks"], 20)

            # The settings' sections opened one by one fit the panel's width.
            for index in range(6):
                heads = f"{EDITOR} .annex-section-head"
                program.js("document.querySelectorAll(arguments[0])[arguments[1]].scrollIntoView({block: 'nearest'})",
                           heads, index)
                head = f"{EDITOR} .annex-section:nth-of-type({index + 1}) .annex-section-head"
                if program.js("return document.querySelector(arguments[0]).getAttribute('aria-expanded')", head) != "true":
                    person.click(head)
                over = program.js(f"""const side = document.querySelector('{EDITOR} .annex-side');
                    const s = side.getBoundingClientRect();
                    const out = e => {{ const r = e.getBoundingClientRect();
                        return r.width > 0 && (r.right > s.right + 1 || r.left < s.left - 1); }};
                    const wide = e => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== 'visible';
                    const shown = s.left >= 0 && s.right <= window.innerWidth ? [] : ['the panel, past the window'];
                    return [...shown, ...[side, ...side.querySelectorAll('*')].filter(e => out(e) || wide(e))
                        .map(e => e.className || e.tagName).slice(0, 5)]""")
                if index in (0, 3) or over:
                    program.screenshot(f"annex-settings-{index + 1}-{language}-{screen}-{theme}")
                check(not over, f"section {index + 1} of the settings overflows its panel: {over}")

            # The last exhibit held at the list's top edge: the list scrolls, and it lands first.
            program.js(f"document.querySelector('{EDITOR} .annex-rows').scrollTop = 1e6")
            time.sleep(0.3)
            start = gestures.centre_of(program, f"{row_of(program, names[-1])} .annex-handle")
            top = program.js(f"return document.querySelector('{EDITOR} .annex-rows').getBoundingClientRect().top")
            gestures.drag(program, start, (start[0], top + 4), steps=12, hold=3)
            wait_for("the last exhibit first", lambda: [r["title"] for r in rows(program) if r["kind"] == "file"][0]
                     == names[-1], 5)
        finally:
            program.close()
    finally:
        desktop.close()


def the_organiser_follows_what_a_person_mends_in_hebrew_at_900_by_600_in_the_dark(_desktop):
    the_organiser_follows_what_a_person_mends("he", "900x600", "dark")


def the_organiser_follows_what_a_person_mends_in_english_at_1280_by_800(_desktop):
    the_organiser_follows_what_a_person_mends("en", "1280x800", "light")


JOURNEYS = [
    a_bundle_is_put_together_checked_exported_saved_and_reopened,
    an_english_bundle_reads_left_to_right_on_its_covers_and_contents,
    the_organiser_follows_what_a_person_mends_in_hebrew_at_900_by_600_in_the_dark,
    the_organiser_follows_what_a_person_mends_in_english_at_1280_by_800,
]
