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

from harness import Program, ask_window_to_close, check, wait_for, write_pdf
from procs import descendants, name_of

# The pages are drawn only near the screen; the status bar tells how many there are ("page 1 of 2").
PAGE_COUNT = """const t = document.querySelector('.editor:not([hidden]) .statusbar > span')?.textContent || '';
                const m = t.match(/(\\d+)\\D*$/); return m ? Number(m[1]) : -1"""
UNDO = ".toolbar .group[dir=ltr] button:first-child"
REDO = ".toolbar .group[dir=ltr] button:last-child"


def page(id_, source_id, index):
    return {"id": id_, "source": {"kind": "pdf", "sourceId": source_id, "pageIndex": index},
            "rotation": 0, "objects": [], "resize": None, "crop": None}


def write_project(desktop, path):
    """A project saved earlier, through the real back-end: a document of two pages (one from each
    file) whose undo history holds the state with the first page only."""
    first, second = desktop.tmp / "first.pdf", desktop.tmp / "second.pdf"
    write_pdf(first, 1, text="First file")
    write_pdf(second, 1, text="Second file")
    program = Program(desktop)
    try:
        status, body = program.call("open_paths", {"paths": [str(first), str(second)], "password": None})
        check(status == 200, f"open_paths answered {status} {body}")
        a, b = (entry["source"]["id"] for entry in json.loads(body))
        doc = {"id": "brief", "name": "brief", "metadata": None, "decorations": {}}
        current = dict(doc, pages=[page("p1", a, 0), page("p2", b, 0)])
        earlier = dict(doc, pages=[page("p1", a, 0)])
        manifest = {"version": 1, "kind": "editor", "docs": {"brief": current},
                    "meta": {"brief": {"originPath": str(first)}},
                    "history": {"brief": {"past": [earlier], "future": []}}}
        status, body = program.call("save_project", {"path": str(path), "manifest": manifest,
                                                     "sourceIds": [a, b], "assetIds": []})
        check(status == 200, f"save_project answered {status} {body}")
    finally:
        program.close()
    return first, second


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


def js_click(program, css, timeout=10):
    """Clicks the first element that `css` finds, once it is there and enabled."""
    wait_for(f"something to click at {css}", lambda: program.js(
        "const e = document.querySelector(arguments[0]); const ready = !!e && !e.disabled;"
        "if (ready) e.click(); return ready", css), timeout)


def click_labelled(program, css, text, timeout=10):
    """Clicks the element under `css` whose text is `text`, once there is one."""
    wait_for(f"{text!r} at {css}", lambda: program.js(
        "const e = [...document.querySelectorAll(arguments[0])].find(e => e.textContent === arguments[1]);"
        "if (e) e.click(); return !!e", css, text), timeout)


def pages_shown(program, count, timeout=30):
    wait_for(f"{count} pages", lambda: program.js(PAGE_COUNT) == count, timeout)


def key_chord(program, *keys):
    down = [{"type": "keyDown", "value": k} for k in keys]
    up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
    program.command("POST", "/actions", {"actions": [{"type": "key", "id": "keys", "actions": down + up}]})
    program.command("DELETE", "/actions")


def unsaved_mark(program):
    return program.js("return document.querySelector('.tab.active .dirty-dot') !== null")


def quit_program(desktop, program, title):
    """Closes the window as its close button would, and waits for the program to end."""
    ask_window_to_close(desktop.env["DISPLAY"], desktop.window_named(title))
    wait_for("the program to end", lambda: not [p for p in descendants(program.driver.pid)
                                                 if name_of(p) == "quirevale"], 20)
    program.close()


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
    try:
        pages_shown(program, 2)
        js_click(program, UNDO)
        pages_shown(program, 1)
        check(unsaved_mark(program), "undoing left no unsaved mark on the tab")
        key_chord(program, "\ue009", "s")  # Ctrl+S
        wait_for("the save to be reported", lambda: program.js(
            "return document.querySelector('.toast.success') !== null"))
        check(not unsaved_mark(program), "the saved document still shows the unsaved mark")
        program.screenshot("project-saved")
        quit_program(desktop, program, "brief — Quirevale")
    except BaseException:
        program.close()
        raise
    saved = manifest_of(project)
    history = saved["history"]["brief"]
    check(len(saved["docs"]["brief"]["pages"]) == 1 and len(history["future"]) == 1
          and len(history["future"][0]["pages"]) == 2, f"the project holds {json.dumps(history)[:300]}")
    first.unlink()
    second.unlink()

    program = Program(desktop, files=[project])
    try:
        pages_shown(program, 1)
        js_click(program, REDO)
        pages_shown(program, 2)
        check(program.js(f"return !document.querySelector('{UNDO}').disabled"), "nothing left to undo")
        program.screenshot("project-reopened-without-its-files")
    finally:
        program.close()


def autosave_every_five_seconds(program):
    js_click(program, ".topbar-actions button:last-child")
    field = wait_for("the autosave field", lambda: program.find(".settings input[inputmode=decimal]"))
    element = list(field.values())[0]
    program.command("POST", f"/element/{element}/clear", {})
    program.command("POST", f"/element/{element}/value", {"text": "5\ue007"})
    wait_for("the interval to be saved", lambda: '"autosaveSeconds": 5' in (
        (program.desktop.data_dir / "settings.json").read_text()
        if (program.desktop.data_dir / "settings.json").exists() else ""), 10)


def autosave_files(desktop):
    folder = desktop.data_dir / "autosave"
    return sorted(folder.glob("*.qvale")) if folder.is_dir() else []


def reset_settings(desktop):
    (desktop.data_dir / "settings.json").write_text("{}")


def killed_work_is_recovered_from_its_autosave(desktop):
    _, program = program_on_a_project(desktop, "recover.qvale")
    try:
        autosave_every_five_seconds(program)
        js_click(program, ".tab:nth-child(2)")
        js_click(program, UNDO)
        pages_shown(program, 1)
        written = wait_for("an autosave file", lambda: autosave_files(desktop), 15)
        check(len(manifest_of(written[0])["docs"]["brief"]["pages"]) == 1, "the autosave missed the change")
    finally:
        kill_program(program)

    program = Program(desktop)
    try:
        recover = wait_for("the recovery offer", lambda: program.js(
            "return document.querySelector('.recovery .btn.primary') !== null"))
        check(recover, "no recovery offered")
        program.screenshot("recovery-offered")
        js_click(program, ".recovery .btn.primary")
        pages_shown(program, 1)
        check(unsaved_mark(program), "the recovered document is not marked unsaved")
        check(autosave_files(desktop) == written, "the autosave went before the work was written again")
        # The next pass writes the recovered work under its own key; only then does the old file go.
        wait_for("the recovered work's own autosave", lambda: (
            len(autosave_files(desktop)) == 1 and autosave_files(desktop) != written), 20)
        js_click(program, ".tab:first-child")
        time.sleep(1)
        check(not program.js("return document.querySelector('.recovery') !== null"),
              "the recovered work is offered again")
    finally:
        kill_program(program)
        reset_settings(desktop)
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
    folder.write_text("not a folder")  # every autosave write now fails
    program = Program(desktop, files=[pdf])
    try:
        wait_for("the document", lambda: program.js(PAGE_COUNT) == 1)
        # The copy that "duplicate" opens is unsaved work from the start.
        js_click(program, ".toolbar .group:first-child .icon-btn:last-child")
        wait_for("the menu", lambda: program.js("return document.querySelector('.ctx-item') !== null"))
        program.js("[...document.querySelectorAll('.ctx-item')].find(b => b.textContent.trim() === arguments[0])"
                   ".click()", "שכפול המסמך")  # "Duplicate document"
        wait_for("the copy", lambda: unsaved_mark(program))
        ask_window_to_close(desktop.env["DISPLAY"], desktop.window_named("unsaved (2) — Quirevale"))
        body = wait_for("the quit question", lambda: program.js(
            "const m = document.querySelector('.modal'); return m && m.textContent"))
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("quit-autosave-failed")
        check("unsaved (2)" in body and "נשמרו אוטומטית" not in body, f"the question says {body!r}")
        js_click(program, ".modal .btn:not(.danger)")
        time.sleep(0.5)
        check(program.js("return document.querySelector('.modal') === null"), "cancelling left the question")
    finally:
        program.close()
        folder.unlink()


def an_older_version_opens_as_an_unsaved_copy(desktop):
    _, program = program_on_a_project(desktop, "versions.qvale")
    try:
        js_click(program, UNDO)
        pages_shown(program, 1)
        js_click(program, ".toolbar .save-project")
        wait_for("the save", lambda: not unsaved_mark(program))
        js_click(program, REDO)  # unsaved again: opening the version must ask first
        pages_shown(program, 2)
        js_click(program, ".tab:first-child")
        js_click(program, ".recent-line .icon-btn")
        wait_for("the versions", lambda: program.js(
            "return document.querySelectorAll('.versions-list .list-item').length") == 1)
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("versions-dialog")
        js_click(program, ".versions-list .list-item")
        wait_for("the unsaved-work question", lambda: program.js(
            "const m = document.querySelector('.modal'); return m && m.querySelector('.btn.danger') !== null"))
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("versions-asks-before-replacing")
        js_click(program, ".modal .btn.danger")  # do not save
        pages_shown(program, 2)
        check(unsaved_mark(program), "the version opened as if it were saved")
    finally:
        program.close()


def language_and_theme_outlive_the_program(desktop):
    program = Program(desktop)
    try:
        js_click(program, ".topbar-actions button:last-child")
        click_labelled(program, ".settings button", "English")
        wait_for("English", lambda: program.js("return document.documentElement.lang") == "en")
        click_labelled(program, ".settings button", "Dark")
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
    try:
        click_labelled(program, ".card .card-title", "תמונות ל-PDF")
        dialog = desktop.window_named("Open")
        time.sleep(0.5)
        desktop.xdotool("windowfocus", "--sync", dialog)
        desktop.xdotool("key", "--clearmodifiers", "ctrl+l")
        desktop.xdotool("type", "--delay", "20", str(folder))
        time.sleep(0.5)
        desktop.xdotool("key", "Delete")  # what the entry completed after the folder's name
        desktop.xdotool("key", "Return")
        time.sleep(1)
        desktop.xdotool("key", "--clearmodifiers", "ctrl+a")  # both images in the folder
        desktop.xdotool("key", "Return")
        wait_for("the layout dialog", lambda: program.js("return document.querySelector('.modal') !== null"))
        title = program.js("return document.querySelector('.modal-head').textContent")
        check("2" in title, f"the dialog counts the images as {title!r}")
        time.sleep(0.5)  # the dialog fades in
        program.screenshot("images-to-pdf-dialog")
        js_click(program, ".modal .btn.primary")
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
    quitting_says_when_the_work_could_not_be_autosaved,
    an_older_version_opens_as_an_unsaved_copy,
    language_and_theme_outlive_the_program,
    images_become_one_pdf_document,
]
