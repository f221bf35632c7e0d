"""./bench annex: a bundle of 200 exhibits beside one of 3: typing into a row's title and dragging a row
with the preview shown beside the rows, then typing the numbering prefix in the settings, with the X
server's keys and pointer.
Each event is timed in the page from its arrival to the end of the work it set off (the handlers, the
store, React's drawing and the layout after it). Fails unless, with 200 exhibits, the 95th percentile
of each gesture stays within two frames (33.3 ms); the small bundle's figures are printed beside, with
how long the files took to become rows and the first preview to show."""

import sys
import time

import annex
import gestures
from editor_bench import TIMER, percentile
from harness import Desktop, Program, check, wait_for, write_pdf
from person import Person

SIZES = (3, 200)
KEYS = 30
MOVES = 60
LIMIT_MS = 2 * 1000 / 60
# A quick run: enough rows, keys and moves to see that each gesture still arrives and is timed.
QUICK_SIZES = (3, 12)
QUICK_KEYS = 8
QUICK_MOVES = 16


def bundle_of(desktop, count):
    folder = desktop.tmp / f"exhibits-{count}"
    folder.mkdir()
    for i in range(count):
        write_pdf(folder / f"exhibit-{i:03d}.pdf", 2, text=f"Exhibit {i} page {{n}}")
    return folder


def keys(program, text):
    gestures.focus(program)
    program.desktop.xdotool("type", "--delay", "80", text)
    time.sleep(1)


def measure(desktop, folder, count, keys_typed=KEYS, moves_made=MOVES):
    program = Program(desktop)
    person = Person(program)
    try:
        person.click(".card .card-title", "תיק נספחים חדש")
        person.click(f"{annex.EDITOR} .annex-empty .btn.primary")
        started = time.monotonic()
        annex.add_folder(desktop, folder)
        wait_for(f"{count} rows", lambda: len(annex.rows(program)) == count + 1, 120)
        added = time.monotonic() - started
        annex.side_tab(person, "תצוגה מקדימה")
        started = time.monotonic()
        wait_for("the preview", lambda: annex.preview_pages(program) is not None, 120)
        previewed = time.monotonic() - started
        time.sleep(1)
        program.js(TIMER)
        rows = annex.rows(program)
        first = f'{annex.EDITOR} [data-row-id="{rows[1]["id"]}"]'
        person.click(f"{first} .annex-title")
        time.sleep(1)
        program.js("window.__benchSamples.keydown = []")
        keys(program, "x" * keys_typed)
        titles = program.js("return window.__benchSamples.keydown.splice(0)")

        start = gestures.centre_of(program, f'{annex.EDITOR} [data-row-id="{rows[-1]["id"]}"] .annex-handle')
        program.js("window.__benchSamples.pointermove = []")
        path = [(start[0], start[1] - 150 * abs(((i / moves_made) * 2) % 2 - 1)) for i in range(moves_made)]
        gestures.drag_path(program, [start, *path], hold=0.3, step_pause=0.03)
        time.sleep(1)
        moves = program.js("return window.__benchSamples.pointermove.splice(0)")

        annex.side_tab(person, "הגדרות")
        person.click(f'{annex.EDITOR} .annex-side input[aria-label="קידומת"]')
        time.sleep(1)
        program.js("window.__benchSamples.keydown = []")
        keys(program, "x" * keys_typed)
        prefix = program.js("return window.__benchSamples.keydown.splice(0)")
        check(min(len(titles), len(prefix)) >= keys_typed - 3, f"{len(titles)} and {len(prefix)} keys were timed")
        check(len(moves) >= moves_made // 2, f"only {len(moves)} pointer moves were timed")
        return {"title": titles, "prefix": prefix, "drag": moves}, added, previewed
    finally:
        program.close()


def run(quick=False):
    sizes = QUICK_SIZES if quick else SIZES
    desktop = Desktop()
    try:
        results = {}
        for count in sizes:
            if quick:
                results[count] = measure(desktop, bundle_of(desktop, count), count, QUICK_KEYS, QUICK_MOVES)
            else:
                results[count] = measure(desktop, bundle_of(desktop, count), count)
    finally:
        desktop.close()

    small, large = sizes
    for count in sizes:
        print(f"{count} exhibits: rows in {results[count][1]:.2f} s, first preview in {results[count][2]:.2f} s")
    failures = []
    for what in ("title", "prefix", "drag"):
        s95, l95 = percentile(results[small][0][what], 0.95), percentile(results[large][0][what], 0.95)
        print(f"{what}: 95th percentile {s95:.2f} ms with {small} exhibits, {l95:.2f} ms with {large} "
              f"(limit {LIMIT_MS:.1f}); medians {percentile(results[small][0][what], 0.5):.2f} and "
              f"{percentile(results[large][0][what], 0.5):.2f} ms; slowest with {large}: "
              f"{sorted(results[large][0][what])[-4:]}")
        if l95 > LIMIT_MS and not quick:
            failures.append(f"{what} took {l95:.1f} ms at the 95th percentile with {large} exhibits")
    for failure in failures:
        print(f"bench annex: FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0
