"""./bench editor: dragging an object and typing into a text box on a page with 2,000 objects, in a
2,415-page document and in a one-page document holding the same objects. Each event is timed in the
page from its arrival to the end of the work it set off (the handlers, the store, the drawing of
React, and the layout that follows); the long document must stay within 1.5 times the short one at
the 95th percentile, for either event. The two documents take turns over a few rounds, so that a
change in the machine's load falls on both."""

import hashlib
import json
import sys
import time
import zipfile
from typing import NamedTuple

from harness import Desktop, JourneyFailed, Program, check, wait_for, write_pdf
from page_objects import Page

LIMIT = 1.5


class Scale(NamedTuple):
    long_pages: int
    objects: int
    moves: int
    keys: int
    rounds: int


TIMED = Scale(long_pages=2415, objects=2000, moves=120, keys=60, rounds=3)
# Enough to see that every step still works: the documents open, the drag and the keys arrive and are timed.
QUICK = Scale(long_pages=30, objects=200, moves=12, keys=10, rounds=1)

# Times every pointer move and key press from its arrival (a capturing listener on the window runs
# first) until a task after it has run: by then the handlers, the store's subscribers, React's
# rendering and its effects are done. Reading the layout there counts the style and layout work too.
TIMER = """
    window.__benchSamples = {pointermove: [], keydown: []};
    for (const name of ['pointermove', 'keydown']) {
        window.addEventListener(name, () => {
            const started = performance.now();
            setTimeout(() => {
                void document.body.offsetHeight;
                window.__benchSamples[name].push(performance.now() - started);
            }, 0);
        }, {capture: true});
    }
"""


def project_file(desktop, name, pdf, page_count, worked, font_id, count):
    """A project whose page `worked` holds a grid of `count` - 1 small rectangles and one text box."""
    source_id = f"{name}src"
    objects = []
    for i in range(count - 1):
        x, y = 20 + (i % 50) * 11, 60 + (i // 50) * 18
        objects.append({"id": f"o{i}", "type": "shape", "shape": "rect", "x": x, "y": y, "w": 8, "h": 8,
                        "rotation": 0, "opacity": 1, "locked": False, "groupId": None, "strokeColor": "#c00000",
                        "strokeWidth": 1, "fillColor": None, "fillOpacity": 1, "cornerRadius": 0, "dash": "solid",
                        "arrowStart": False})
    objects.append({"id": "typed", "type": "text", "x": 60, "y": 800, "w": 40, "h": 17.5, "rotation": 0,
                    "opacity": 1, "locked": False, "groupId": None, "text": "Typed: ", "fontId": font_id, "fontSize": 14,
                    "color": "#000000", "align": "auto", "direction": "auto", "lineHeight": 1.25,
                    "autoWidth": True, "background": None, "borderColor": None, "borderWidth": 0, "padding": 2})
    pages = [{"id": f"p{i}", "source": {"kind": "pdf", "sourceId": source_id, "pageIndex": i}, "rotation": 0,
              "objects": objects if i == worked else [], "resize": None, "crop": None} for i in range(page_count)]
    doc = {"id": f"{name}doc", "name": name, "pages": pages, "metadata": None, "decorations": {}}
    manifest = {"version": 1, "kind": "editor", "docs": {doc["id"]: doc}, "meta": {}, "history": {}}
    data = pdf.read_bytes()
    meta = [{"id": source_id, "name": pdf.name, "path": str(pdf), "sha256": hashlib.sha256(data).hexdigest(),
             "fileSize": len(data), "wasEncrypted": False, "editingRestricted": False, "fromImage": False}]
    path = desktop.tmp / f"{name}.qvale"
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("manifest.json", json.dumps(manifest), compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr(f"sources/{source_id}.pdf", data)
        archive.writestr("sources.json", json.dumps(meta), compress_type=zipfile.ZIP_DEFLATED)
    return path


def show_page(program, index, count):
    """Scrolls the column until the page is drawn near the top of the view."""
    program.js("""const area = document.querySelector('.page-area');
                  area.scrollTop = area.scrollHeight * arguments[0] / arguments[1];""", index, count)
    selector = f'.page-wrap[data-page-index="{index}"]'
    wait_for(f"page {index + 1}", lambda: program.js("return !!document.querySelector(arguments[0])", selector))
    program.js("document.querySelector(arguments[0]).scrollIntoView({block: 'start'})", selector)
    time.sleep(1)


# Ten keys: Hebrew letters, a blank and digits.
TYPED = "שלום 2026 "


def percentile(samples, share):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class WorkedPage(Page):
    """The page that holds the objects, wherever it stands in the column."""

    def __init__(self, desktop, program, index):
        self.index = index
        super().__init__(desktop, program)

    def at(self, x, y):
        return self.program.js("""
            const [index, x, y, width] = arguments;
            const frame = document.querySelector('.page-wrap[data-page-index="' + index + '"] .page');
            const r = frame.getBoundingClientRect();
            const scale = r.width / width;
            return [Math.round(r.left + x * scale), Math.round(r.top + y * scale)];""", self.index, x, y, self.width)


def measure(desktop, project, worked, count, scale):
    program = Program(desktop, files=[project], timeout=120)
    try:
        page = WorkedPage(desktop, program, 0)
        show_page(program, worked, count)
        page.index = worked
        wait_for("the objects", lambda: program.js(
            "return document.querySelectorAll('.page-wrap[data-page-index=\"' + arguments[0] + '\"] g[data-obj]')"
            ".length", worked) >= scale.objects, timeout=60)
        program.js(TIMER)
        # Drag one rectangle of the grid back and forth.
        dragged = ('const e = document.querySelector(\'.page-wrap[data-page-index="\' + arguments[0] + '
                   '\'"] g[data-obj="o0"]\'); return e && e.getBoundingClientRect().left')
        before = program.js(dragged, worked)
        path = [(25 + 200 * abs(((i / scale.moves) * 2) % 2 - 1), 64 + 40 * (i % 3)) for i in range(scale.moves)]
        page.drag([(24, 64), *path])
        check(program.js(dragged, worked) != before, "the dragged rectangle stayed where it was")
        # Type into the text box: a double click opens it for typing.
        page.double_click(66, 808)
        wait_for("the text field", lambda: program.js("return !!document.querySelector('.text-editor')"))
        moves_done = len(program.js("return window.__benchSamples.pointermove"))
        # The X server and the web view merge moves that come faster than the page takes them.
        check(moves_done >= scale.moves // 4, f"only {moves_done} pointer moves were timed")
        rounds = scale.keys // len(TYPED)
        for _ in range(rounds):
            page.type(TYPED)
        # The keys may arrive faster than a page of many objects takes them: wait for the last one.
        typed = lambda: program.js("return document.querySelector('.text-editor').value")  # noqa: E731
        try:
            wait_for("every key typed", lambda: typed().endswith(TYPED * rounds), timeout=30)
            wait_for("every key timed", lambda: program.js(
                "return window.__benchSamples.keydown.length") >= scale.keys, timeout=10)
        except JourneyFailed:
            timed = program.js("return window.__benchSamples.keydown.length")
            raise JourneyFailed(f"{timed} of {scale.keys} key presses were timed; the text box holds "
                                f"{typed()!r}") from None
        samples = program.js("return window.__benchSamples")
        program.screenshot(f"bench-editor-{project.stem}")
        return samples["pointermove"][:moves_done], samples["keydown"]
    finally:
        program.close()


def run(quick=False):
    scale = QUICK if quick else TIMED
    desktop = Desktop()
    try:
        probe = Program(desktop)
        try:
            status, body = probe.call("app_info")
            font_id = json.loads(body)["defaultFont"]
        finally:
            probe.close()
        long_pdf, short_pdf = desktop.tmp / "long.pdf", desktop.tmp / "short.pdf"
        write_pdf(long_pdf, scale.long_pages)
        write_pdf(short_pdf, 1)
        worked = scale.long_pages // 2
        long_project = project_file(desktop, "long", long_pdf, scale.long_pages, worked, font_id, scale.objects)
        short_project = project_file(desktop, "short", short_pdf, 1, 0, font_id, scale.objects)
        short, long = ([], []), ([], [])
        for _ in range(scale.rounds):
            for pooled, project, page, count in ((short, short_project, 0, 1),
                                                 (long, long_project, worked, scale.long_pages)):
                moves, keys = measure(desktop, project, page, count, scale)
                pooled[0].extend(moves)
                pooled[1].extend(keys)
    finally:
        desktop.close()

    failures = []
    for i, what in enumerate(["dragging an object", "typing in a text box"]):
        s95, l95 = percentile(short[i], 0.95), percentile(long[i], 0.95)
        ratio = l95 / max(s95, 1e-6)
        print(f"{what}: 95th percentile {s95:.2f} ms on one page, {l95:.2f} ms in {scale.long_pages} pages "
              f"({ratio:.2f} times; limit {LIMIT}); {len(short[i])} and {len(long[i])} events, "
              f"medians {percentile(short[i], 0.5):.2f} and {percentile(long[i], 0.5):.2f} ms")
        if ratio > LIMIT and not quick:
            failures.append(f"{what} cost {ratio:.2f} times as much in the long document")
    for failure in failures:
        print(f"bench editor: FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0

