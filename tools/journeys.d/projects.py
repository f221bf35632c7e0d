"""Journeys of work that must not be lost: project files, autosave and recovery, versions, settings
that outlive the program, and images that become a PDF."""

import json
import os
import signal
import struct
import time
import zipfile
import zlib
from pathlib import Path

from harness import (Program, answer_open_dialog_with_folder, answer_save_dialog, ask_window_to_close, check,
                     quit_program, wait_for, wait_until_ended, write_pdf)
from person import Person, answer_file_dialog, open_windows
from procs import descendants, name_of

# The pages are drawn only near the screen; the status bar tells how many there are ("page 1 of 2").
PAGE_COUNT = """const t = document.querySelector('.editor:not([hidden]) .statusbar > span')?.textContent || '';
                const m = t.match(/(\\d+)\\D*$/); return m ? Number(m[1]) : -1"""
UNDO = ".editor:not([hidden]) .toolbar .group[dir=ltr] button:first-child"
REDO = ".editor:not([hidden]) .toolbar .group[dir=ltr] button:last-child"
SAVE = ".editor:not([hidden]) .toolbar .save-project"
MORE = ".editor:not([hidden]) .toolbar .group:first-child .icon-btn:last-child"
SETTINGS = ".topbar-actions button:last-child"
# The native file choosers are titled in the interface's language.
OPEN_TITLE = "פתיחת קבצים"
SAVE_PROJECT_TITLE = "שמירת פרויקט"


def write_project(desktop, path):
    """A project saved earlier through the window: a document of two pages (its file's, and another
    file's inserted after it) whose undo history holds the state with the first page only. Its first
    save asks where it goes; the document keeps the name of the file it was made from."""
    first, second = desktop.tmp / "first.pdf", desktop.tmp / "second.pdf"
    write_pdf(first, 1, text="First file")
    write_pdf(second, 1, text="Second file")
    program = Program(desktop, files=[first])
    person = Person(program)
    try:
        pages_shown(program, 1)
        person.click(".editor:not([hidden]) .sidebar-head .icon-btn")  # insert pages
        person.click(".modal button", "מקובץ")  # "From a file"
        person.click(".modal button", "בחירת קובץ…")  # "Choose a file…"
        answer_file_dialog(desktop, OPEN_TITLE, second)
        person.box(".modal .chosen-file", timeout=20)
        person.click(".modal button", "הוספה")  # "Insert"
        pages_shown(program, 2)
        person.keys("ctrl+s")
        answer_save_dialog(desktop, SAVE_PROJECT_TITLE, path)
        wait_for("the save to be reported", lambda: not unsaved_mark(program), 10)
        desktop.window_named("first — Quirevale")  # not renamed after the project
    finally:
        program.close()
    return first, second


def the_doc(manifest):
    """The one document of an editor project's manifest, with its id."""
    check(len(manifest["docs"]) == 1, f"the project holds the documents {list(manifest['docs'])}")
    return next(iter(manifest["docs"].items()))


def program_on_a_project(desktop, name):
    """The program started on a project written earlier, its two pages shown."""
    project = desktop.tmp / name
    write_project(desktop, project)
    program = Program(desktop, files=[project])
    try:
        pages_shown(program, 2)
    except BaseException:
        program.close()
        raise
    return project, program


def pages_shown(program, count, timeout=30):
    wait_for(f"{count} pages", lambda: program.js(PAGE_COUNT) == count, timeout)


def modal_text(program):
    return program.js("const m = document.querySelector('.modal'); return m && m.textContent")


def unsaved_mark(program):
    return program.js("return document.querySelector('.tab.active .dirty-dot') !== null")


def ask_to_quit(desktop, program, title, waiting_for="the quit question"):
    """Closes the window titled `title` as its close button would; answers the question's text once
    it has faded in."""
    ask_window_to_close(desktop.env["DISPLAY"], desktop.window_named(title))
    body = wait_for(waiting_for, lambda: modal_text(program))
    time.sleep(0.5)  # the dialog fades in
    return body


def kill_program(program):
    for pid in descendants(program.driver.pid):
        if name_of(pid) == "quirevale":
            os.kill(pid, signal.SIGKILL)
    program.close()


def manifest_of(path):
    """The manifest as an outside reader of ZIP files finds it."""
    with zipfile.ZipFile(path) as archive:
        check(archive.testzip() is None, f"{path} has a damaged entry")
        return json.loads(archive.read("manifest.json"))


def a_saved_project_reopens_with_its_history_after_its_files_are_gone(desktop):
    project = desktop.tmp / "brief.qvale"
    first, second = write_project(desktop, project)
    program = Program(desktop, files=[project])
    person = Person(program)
    try:
        pages_shown(program, 2)
        person.click(UNDO)
        pages_shown(program, 1)
        check(unsaved_mark(program), "undoing left no unsaved mark on the tab")
        person.keys("ctrl+s")
        wait_for("the save to be reported", lambda: program.js(
            "return document.querySelector('.toast.success') !== null"))
        check(not unsaved_mark(program), "the saved document still shows the unsaved mark")
        program.screenshot("project-saved")
        # Back and forth to the state just saved: each step is a change since the save.
        person.click(REDO)
        pages_shown(program, 2)
        wait_for("the unsaved mark after a redo", lambda: unsaved_mark(program), 5)
        person.click(UNDO)
        pages_shown(program, 1)
        time.sleep(0.5)
        check(unsaved_mark(program), "undoing back to the saved state dropped the unsaved mark")
        person.keys("ctrl+s")
        wait_for("the second save", lambda: not unsaved_mark(program), 10)
        quit_program(desktop, program, "first — Quirevale")
    except BaseException:
        program.close()
        raise
    saved = manifest_of(project)
    doc_id, doc = the_doc(saved)
    history = saved["history"][doc_id]
    check(doc["name"] == "first", f"the document is called {doc['name']!r} in the project")
    check(len(doc["pages"]) == 1 and len(history["future"]) == 1
          and len(history["future"][0]["pages"]) == 2, f"the project holds {json.dumps(history)[:300]}")
    first.unlink()
    second.unlink()

    program = Program(desktop, files=[project])
    person = Person(program)
    try:
        pages_shown(program, 1)
        person.click(REDO)
        pages_shown(program, 2)
        check(program.js(f"return !document.querySelector('{UNDO}').disabled"), "nothing left to undo")
        program.screenshot("project-reopened-without-its-files")
    finally:
        program.close()


def autosave_every_five_seconds(program):
    person = Person(program)
    person.click(SETTINGS)
    person.click(".settings input[inputmode=decimal]")
    person.keys("ctrl+a")
    person.type("5")
    person.keys("Return")
    wait_for("the interval to be saved", lambda: '"autosaveSeconds": 5' in (
        (program.desktop.data_dir / "settings.json").read_text()
        if (program.desktop.data_dir / "settings.json").exists() else ""), 10)


def autosave_files(desktop):
    folder = desktop.data_dir / "autosave"
    return sorted(folder.glob("*.qvale")) if folder.is_dir() else []


def reset_settings(desktop):
    desktop.data_dir.mkdir(parents=True, exist_ok=True)
    (desktop.data_dir / "settings.json").write_text("{}")


def killed_work_is_recovered_from_its_autosave(desktop):
    project, program = program_on_a_project(desktop, "recover.qvale")
    person = Person(program)
    try:
        autosave_every_five_seconds(program)
        person.click(".tabs-scroll .tab:first-child")
        person.click(UNDO)
        pages_shown(program, 1)
        written = wait_for("an autosave file", lambda: autosave_files(desktop), 15)
        check(len(the_doc(manifest_of(written[0]))[1]["pages"]) == 1, "the autosave missed the change")
    finally:
        kill_program(program)

    projects_before = sorted(desktop.tmp.glob("*.qvale"))
    program = Program(desktop)
    person = Person(program)
    try:
        person.box(".recovery .btn.primary", timeout=20)
        offer = person.text(".recovery-list li")
        check('"\u2068first\u2069"' in offer, f"the recovery offer names no document: {offer!r}")
        program.screenshot("recovery-offered")
        person.click(".recovery .btn.primary")
        pages_shown(program, 1)
        check(unsaved_mark(program), "the recovered document is not marked unsaved")
        check(autosave_files(desktop) == written, "the autosave went before the work was written again")
        # The next pass writes the recovered work under its own key; only then does the old file go.
        wait_for("the recovered work's own autosave", lambda: (
            len(autosave_files(desktop)) == 1 and autosave_files(desktop) != written), 20)
        # Saving the recovered work of a saved project writes that project, without asking where.
        person.keys("ctrl+s")
        wait_for("the save to be reported", lambda: program.js(
            "return document.querySelector('.toast.success') !== null"), 10)
        check(open_windows(desktop, SAVE_PROJECT_TITLE) == [] and open_windows(desktop, "Save") == [],
              "saving the recovered project asked for a new file")
        check(not unsaved_mark(program), "the saved document still shows the unsaved mark")
        check(len(the_doc(manifest_of(project))[1]["pages"]) == 1, "the project was not written")
        check(sorted(desktop.tmp.glob("*.qvale")) == projects_before,
              f"a second copy was written: {sorted(desktop.tmp.glob('*.qvale'))}")
        wait_for("the autosaves to go once the work is saved", lambda: autosave_files(desktop) == [], 5)
        person.click(".tab:first-child")
        time.sleep(1)
        check(not person.shown(".recovery"), "the recovered work is offered again")
    finally:
        kill_program(program)
        reset_settings(desktop)
        for leftover in autosave_files(desktop):
            leftover.unlink()


def duplicate_document(person):
    """The copy that "duplicate" opens is unsaved work from the start."""
    person.click(MORE)
    person.click(".ctx-item", "שכפול המסמך")  # "Duplicate document"
    wait_for("the copy", lambda: unsaved_mark(person.program))


def quitting_names_the_unsaved_work_and_enter_keeps_it(desktop):
    pdf = desktop.tmp / "lease.pdf"
    write_pdf(pdf, 1)
    program = Program(desktop, files=[pdf])
    person = Person(program)
    try:
        wait_for("the document", lambda: program.js(PAGE_COUNT) == 1)
        duplicate_document(person)
        body = ask_to_quit(desktop, program, "lease (2) — Quirevale")
        program.screenshot("quit-question")
        check("יש שינויים שלא נשמרו" in body and "נשמרו אוטומטית" in body, f"the question says {body!r}")
        person.keys("Return")
        time.sleep(0.5)
        check(not person.shown(".modal"), "Enter left the question open")
        check(open_windows(desktop, "lease (2) — Quirevale"), "Enter quit with unsaved work")
        check(unsaved_mark(program), "the unsaved work went")
        ask_to_quit(desktop, program, "lease (2) — Quirevale", "the quit question again")
        person.click(".modal .btn.danger")  # quit
        wait_until_ended(program)
    finally:
        program.close()
        for leftover in autosave_files(desktop):
            leftover.unlink()


def quitting_saves_the_work_as_a_project_when_asked(desktop):
    """The quit question offers to save: the work is saved where the user says, and only then does
    the window go."""
    pdf = desktop.tmp / "offer.pdf"
    write_pdf(pdf, 1)
    project = desktop.tmp / "kept" / "offer (2).qvale"
    project.parent.mkdir()
    program = Program(desktop, files=[pdf])
    person = Person(program)
    try:
        wait_for("the document", lambda: program.js(PAGE_COUNT) == 1)
        duplicate_document(person)
        ask_to_quit(desktop, program, "offer (2) — Quirevale")
        person.click(".modal .modal-foot .btn", "שמירה ויציאה")  # "Save and quit"
        answer_save_dialog(desktop, SAVE_PROJECT_TITLE, project)
        wait_until_ended(program)
        docs = manifest_of(project)["docs"]
        check(len(docs) == 1, f"the saved project holds {list(docs)}")
    finally:
        program.close()
        for leftover in autosave_files(desktop):
            leftover.unlink()


def quitting_says_when_the_work_could_not_be_autosaved(desktop):
    pdf = desktop.tmp / "unsaved.pdf"
    write_pdf(pdf, 1)
    folder = desktop.data_dir / "autosave"
    for leftover in autosave_files(desktop):
        leftover.unlink()
    if folder.exists():
        folder.rmdir()
    folder.parent.mkdir(parents=True, exist_ok=True)
    folder.write_text("not a folder")  # every autosave write now fails
    program = Program(desktop, files=[pdf])
    person = Person(program)
    try:
        wait_for("the document", lambda: program.js(PAGE_COUNT) == 1)
        duplicate_document(person)
        body = ask_to_quit(desktop, program, "unsaved (2) — Quirevale")
        program.screenshot("quit-autosave-failed")
        check("unsaved (2)" in body and "נשמרו אוטומטית" not in body, f"the question says {body!r}")
        person.click(".modal .btn:not(.danger)")
        time.sleep(0.5)
        check(not person.shown(".modal"), "cancelling left the question")
        check(open_windows(desktop, "unsaved (2) — Quirevale"), "cancelling quit")
    finally:
        program.close()
        folder.unlink()


def an_older_version_opens_as_an_unsaved_copy(desktop):
    _, program = program_on_a_project(desktop, "versions.qvale")
    person = Person(program)
    try:
        person.click(UNDO)
        pages_shown(program, 1)
        person.click(SAVE)
        wait_for("the save", lambda: not unsaved_mark(program))
        person.click(REDO)  # unsaved again: opening the version must ask first
        pages_shown(program, 2)
        person.click(".tab:first-child")
        person.click(".recent-line .icon-btn")
        wait_for("the versions", lambda: program.js(
            "return document.querySelectorAll('.versions-list .list-item').length") == 1)
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("versions-dialog")
        person.click(".versions-list .list-item")
        wait_for("the unsaved-work question", lambda: program.js(
            "const m = document.querySelector('.modal'); return m && m.querySelector('.btn.danger') !== null"))
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("versions-asks-before-replacing")
        person.click(".modal .btn.danger")  # do not save
        pages_shown(program, 2)
        check(unsaved_mark(program), "the version opened as if it were saved")
    finally:
        program.close()


def language_and_theme_outlive_the_program(desktop):
    program = Program(desktop)
    person = Person(program)
    try:
        person.click(SETTINGS)
        person.click(".settings button", "English")
        wait_for("English", lambda: program.js("return document.documentElement.lang") == "en")
        person.click(".settings button", "Dark")
        wait_for("the dark theme", lambda: program.js("return document.documentElement.dataset.theme") == "dark")
        # The window closes at once, before the settings' own save would have run.
        quit_program(desktop, program, "Quirevale")
    except BaseException:
        program.close()
        raise
    stored = json.loads((desktop.data_dir / "settings.json").read_text())
    check(stored.get("language") == "en" and stored.get("theme") == "dark", f"settings.json holds {stored}")
    program = Program(desktop)
    try:
        wait_for("the stored settings", lambda: program.js(
            "const r = document.documentElement; return [r.lang, r.dir, r.dataset.theme]") == ["en", "ltr", "dark"])
        program.screenshot("settings-after-restart")
    finally:
        program.close()
        reset_settings(desktop)


def write_png(path, width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body
                                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def images_become_one_pdf_document(desktop):
    folder = desktop.tmp / "scans"
    folder.mkdir()
    write_png(folder / "scan-1.png", 300, 400, (200, 40, 40))
    write_png(folder / "scan-2.png", 400, 300, (40, 40, 200))
    program = Program(desktop)
    person = Person(program)
    try:
        person.click(".card .card-title", "תמונות ל-PDF")
        answer_open_dialog_with_folder(desktop, OPEN_TITLE, folder)  # both images in the folder
        wait_for("the layout dialog", lambda: program.js("return document.querySelector('.modal') !== null"))
        title = program.js("return document.querySelector('.modal-head').textContent")
        check("2" in title, f"the dialog counts the images as {title!r}")
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("images-to-pdf-dialog")
        person.click(".modal .btn.primary")
        pages_shown(program, 2)
        check(unsaved_mark(program), "the new document is not marked unsaved")
        check(program.js("return document.querySelector('.tab.active .tab-title').textContent") == "scan-1",
              "the document is not named after the first image")
        program.screenshot("images-became-a-pdf")
    finally:
        program.close()


JOURNEYS = [
    a_saved_project_reopens_with_its_history_after_its_files_are_gone,
    killed_work_is_recovered_from_its_autosave,
    quitting_names_the_unsaved_work_and_enter_keeps_it,
    quitting_says_when_the_work_could_not_be_autosaved,
    quitting_saves_the_work_as_a_project_when_asked,
    an_older_version_opens_as_an_unsaved_copy,
    language_and_theme_outlive_the_program,
    images_become_one_pdf_document,
]
