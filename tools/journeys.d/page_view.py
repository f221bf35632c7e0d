"""Journeys of the page view as a person meets it: search and its boxes on the screen, the keys that
go through the document, and thumbnails dragged out of their list. Everything is done with the X
server's pointer and keys; what is checked is what the screen shows or the document holds."""

import re
import time

import gestures
from harness import JourneyFailed, Program, check, wait_for, write_pdf_objects

# The interface speaks Hebrew unless told otherwise; these are its labels.
HIGHLIGHT_ALL = "הדגשת כל התוצאות"
ROTATE_RIGHT = "סיבוב ימינה"
BLANK_AFTER = "הוספת עמוד ריק אחרי"


# The tab shown: a hidden tab keeps its editor, thumbnails and pages in the page.
SHOWN = ".editor:not([hidden])"


def thumb(n):
    return f'{SHOWN} .thumb[data-page-index="{n}"]'


def page_css(n):
    return f'{SHOWN} .page-wrap[data-page-index="{n}"]'


def thumb_count(program):
    return program.js("return document.querySelectorAll(arguments[0]).length", f"{SHOWN} .thumb")


def write_text_pdf(path, pages, font="/Helvetica"):
    """A PDF whose page n shows the lines pages[n], each (x, y, size, text) in points on A4; the text
    is written as it stands (a Latin font's codes)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               f"<< /Type /Font /Subtype /Type1 /BaseFont {font} /Encoding /WinAnsiEncoding >>"]
    kids = []
    for lines in pages:
        shown = " ".join(f"BT /F1 {size} Tf {x} {y} Td ({text}) Tj ET" for x, y, size, text in lines)
        content = f"1 g 0 0 595 842 re f 0 g {shown}".encode()
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content.decode()}\nendstream")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(objects)} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>"
    write_pdf_objects(path, objects)


def page_margins(program, css):
    """How far the page stands from the left and the right edge of the page area's view, in pixels."""
    return program.js("""const a = document.querySelector('.page-area'), p = document.querySelector(arguments[0]);
        const r = p.getBoundingClientRect(), s = a.getBoundingClientRect();
        return [Math.round(r.left - s.left), Math.round(s.left + a.clientWidth - r.right)];""", css)


def search_for(program, text):
    """Opens the search with Ctrl+F from the pages, types `text` and presses Enter; answers the
    status line once the search has ended."""
    gestures.click(program, ".page-area", dx=0, dy=0)
    gestures.key(program, "ctrl+f")
    wait_for("the search panel", lambda: program.js(
        "return document.activeElement === document.querySelector('.search-panel input')"), 5)
    gestures.type_text(program, text)
    gestures.key(program, "Return")
    status = "return document.querySelector('.search-status')?.textContent ?? ''"
    return wait_for("the search to end", lambda: re.match(
        r"\d+ (מתוך|of) \d+", program.js(status)) and program.js(status), 20)


def visible_box(program, css):
    """The part of the element that the page area shows, in CSS pixels: (left, top, right, bottom)."""
    return program.js("""const e = document.querySelector(arguments[0]);
        const a = document.querySelector('.page-area');
        if (!e || !a) return null;
        const r = e.getBoundingClientRect(), s = a.getBoundingClientRect();
        const box = [Math.max(r.left, s.left), Math.max(r.top, s.top),
                     Math.min(r.right, s.right - 16), Math.min(r.bottom, s.bottom - 16)];
        return box[2] - box[0] > 20 && box[3] - box[1] > 20 ? box.map(Math.round) : null;""", css)


CELL = 12


def is_yellow(r, g, b):
    # The marker's yellow and a search hit's yellow or orange, over white paper.
    return r > 200 and g > 150 and b < 200 and r - b > 50


def is_ink(r, g, b):
    # Black text, also under the orange of the hit shown (which leaves its red channel light).
    return g < 120 and b < 120


def yellow_on_screen(program, css):
    """Cells (CELL pixels square) of the page's shown part that show yellow: (all of them, those with
    no ink within two cells). A highlight lies under its words; a box with no word near is stray."""
    box = visible_box(program, css)
    check(box, f"{css} is not on the screen")
    left, top, right, bottom = box
    _, _, _, rows = program.screen_pixels()
    yellow, ink = set(), set()
    for y in range(top, bottom):
        row = rows[y]
        for x in range(left, right, 2):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            cell = ((x - left) // CELL, (y - top) // CELL)
            if is_yellow(r, g, b):
                yellow.add(cell)
            elif is_ink(r, g, b):
                ink.add(cell)
    stray = {c for c in yellow
             if not any((c[0] + i, c[1] + j) in ink for i in range(-2, 3) for j in range(-2, 3))}
    return yellow, stray


def highlights_stay_on_their_words_when_pages_are_turned_and_moved(desktop):
    pdf = desktop.tmp / "two-words.pdf"
    # The word stands high on the first page and low on the second, so a box drawn on the wrong
    # page falls where that page has no text.
    write_text_pdf(pdf, [[(72, 720, 36, "Alpha")], [(300, 120, 36, "Alpha")]])
    program = Program(desktop, files=[pdf])
    try:
        wait_for("the thumbnails", lambda: thumb_count(program) == 2)
        status = search_for(program, "Alpha")
        check(status.startswith("1 מתוך 2"), f"the search says {status!r}")
        gestures.click_button(program, HIGHLIGHT_ALL, ".search-panel")
        wait_for("the highlights", lambda: program.js(
            "return document.querySelectorAll('.page-wrap .overlay-svg [data-obj]').length") >= 1, 5)

        # The first page turned from the toolbar; a blank page added at the end and dragged to the top.
        gestures.click(program, thumb(0))
        gestures.click_button(program, ROTATE_RIGHT, ".toolbar")
        wait_for("the turned page", lambda: program.js(
            "return document.querySelector(arguments[0] + ' .badge')?.textContent", thumb(0)) == "90°", 5)
        # The page fitted to the width stays fitted once turned, whole and in the middle of the area.
        time.sleep(0.5)
        left, right = page_margins(program, page_css(0))
        check(left >= 0 and right >= 0 and abs(left - right) <= 4,
              f"the turned page stands {left} px from the area's left edge and {right} px from its right")
        gestures.click(program, thumb(1), button=3)
        gestures.click_button(program, BLANK_AFTER, ".ctx-menu")
        wait_for("the blank page", lambda: thumb_count(program) == 3, 5)
        start = gestures.centre_of(program, thumb(2))
        x, y = gestures.centre_of(program, thumb(0))
        gestures.drag(program, start, (x, y - 20), steps=12, hold=0.3)
        wait_for("the blank page at the top", lambda: program.js(
            "return !document.querySelector(arguments[0] + ' .badge') && "
            "document.querySelector(arguments[1] + ' .badge')?.textContent === '90°'", thumb(0), thumb(1)), 5)

        def looked_at(what):
            for index, name in ((0, "the blank page"), (1, "the turned first page"), (2, "the second page")):
                gestures.click(program, thumb(index))
                time.sleep(0.8)
                yellow, stray = yellow_on_screen(program, page_css(index))
                program.screenshot(f"view-highlights-{what}-{index}")
                check(not stray, f"{what}, {name} shows {len(stray)} yellow cells with no word under them, "
                      f"the first at {sorted(stray)[:3]} (cells of {CELL} px from the shown part's corner)")
                if index == 0:
                    check(not yellow, f"{what}, the blank page shows yellow")
                else:
                    check(len(yellow) > 10, f"{what}, {name} shows no highlight over its word")

        looked_at("after the drag")
        gestures.click(program, thumb(1))
        gestures.move_to(program, *gestures.centre_of(program, ".page-area", reveal=False))
        program.desktop.xdotool("click", "--repeat", "25", "--delay", "20", "5")
        time.sleep(0.5)
        program.desktop.xdotool("click", "--repeat", "25", "--delay", "20", "4")
        time.sleep(0.5)
        looked_at("after scrolling away and back")
    except JourneyFailed:
        program.screenshot("view-highlights-failed")
        raise
    finally:
        program.close()


def pages_in_view(program):
    """The numbers (from 0) of the pages that show at least a third of the page area's height."""
    return program.js("""const a = document.querySelector('.page-area').getBoundingClientRect();
        return [...document.querySelectorAll('.page-wrap')].filter(p => {
            const r = p.getBoundingClientRect();
            return Math.min(r.bottom, a.bottom) - Math.max(r.top, a.top) > a.height / 3;
        }).map(p => Number(p.dataset.pageIndex));""")


def status_page(program):
    return program.js("return document.querySelector('.statusbar, .status-bar')?.textContent ?? ''")


def the_keyboard_goes_to_the_ends_and_escape_closes_the_search(desktop):
    pdf = desktop.tmp / "five.pdf"
    write_text_pdf(pdf, [[(72, 720, 36, f"Page {n}")] for n in range(1, 6)])
    program = Program(desktop, files=[pdf])
    try:
        wait_for("the thumbnails", lambda: thumb_count(program) == 5)
        gestures.click(program, ".page-area")
        gestures.key(program, "ctrl+End")
        wait_for("the last page in view", lambda: 4 in pages_in_view(program), 5)
        check("עמוד 5 מתוך 5" in status_page(program), f"at the end the status bar says {status_page(program)!r}")
        gestures.key(program, "ctrl+Home")
        wait_for("the first page in view", lambda: pages_in_view(program) == [0], 5)
        check("עמוד 1 מתוך 5" in status_page(program), f"at the start the status bar says {status_page(program)!r}")

        panel = "return !!document.querySelector('.search-panel')"
        status = search_for(program, "Page")
        check(status.startswith("1 מתוך 5"), f"the search says {status!r}")
        # The focus leaves the field for the pages; Escape still closes the search.
        gestures.click(program, ".page-area")
        gestures.key(program, "Escape")
        wait_for("Escape to close the search after a click on the page", lambda: not program.js(panel), 3)
        # And from one of the panel's own buttons.
        gestures.key(program, "ctrl+f")
        wait_for("the search panel again", lambda: program.js(panel), 3)
        gestures.click(program, ".search-panel .search-result")
        gestures.key(program, "Escape")
        wait_for("Escape to close the search from its list", lambda: not program.js(panel), 3)
        # The pages have the keyboard again: Ctrl+End goes on working.
        gestures.key(program, "ctrl+End")
        wait_for("the last page after the search closed", lambda: 4 in pages_in_view(program), 5)
        # The last page, in view, turned: the fit to the width holds for it too.
        gestures.click_button(program, ROTATE_RIGHT, ".toolbar")
        wait_for("the last page turned", lambda: program.js(
            "return document.querySelector(arguments[0] + ' .badge')?.textContent", thumb(4)) == "90°", 5)
        time.sleep(0.5)
        left, right = page_margins(program, page_css(4))
        check(left >= 0 and right >= 0 and abs(left - right) <= 4,
              f"the turned last page stands {left} px from the area's left edge and {right} px from its right")
    except JourneyFailed:
        program.screenshot("view-keys-failed")
        raise
    finally:
        program.close()


def letters_by_poppler(desktop, pdf, page):
    """Each glyph box Poppler finds on the page, (xMin, yMin, xMax, yMax) in points from the top
    left, with its text."""
    out = desktop.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", str(pdf), "-"],
                      capture_output=True, text=True).stdout
    return [((float(a), float(b), float(c), float(d)), t) for a, b, c, d, t in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out)]


def words_of_line(boxes, rtl):
    """Letters on one baseline grouped into words where the gap between two is a space's; each word
    (its text in reading order, its box)."""
    if not boxes:
        return []
    ordered = sorted(boxes, key=lambda b: -b[0][0] if rtl else b[0][0])
    size = ordered[0][0][3] - ordered[0][0][1]
    words, current = [], [ordered[0]]
    for box in ordered[1:]:
        last = current[-1][0]
        gap = last[0] - box[0][2] if rtl else box[0][0] - last[2]
        if gap > 0.15 * size:
            words.append(current)
            current = []
        current.append(box)
    words.append(current)
    return [("".join(t for _, t in w), (min(b[0] for b, _ in w), min(b[1] for b, _ in w),
                                          max(b[2] for b, _ in w), max(b[3] for b, _ in w))) for w in words]


def coloured_box(program, css):
    """The box in CSS pixels of the view of the yellow and orange shown over the element."""
    box = visible_box(program, css)
    check(box, f"{css} is not on the screen")
    left, top, right, bottom = box
    _, _, _, rows = program.screen_pixels()
    xs, ys = [], []
    for y in range(top, bottom):
        row = rows[y]
        for x in range(left, right):
            if is_yellow(row[3 * x], row[3 * x + 1], row[3 * x + 2]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def on_screen(program, css, points_box, page_size):
    """A box in points from a page's top left, in CSS pixels of the view where the page is shown."""
    left, top, width, height = gestures.box_of(program, css, reveal=False)
    sx, sy = width / page_size[0], height / page_size[1]
    x0, y0, x1, y1 = points_box
    return left + x0 * sx, top + y0 * sy, left + x1 * sx, top + y1 * sy


def check_hit_box(program, css, word_box, page_size, what):
    """The hit shown covers the word's letters across, and nothing beyond a fifth of its height."""
    shown = coloured_box(program, css)
    check(shown, f"{what}: no box is shown")
    x0, y0, x1, y1 = on_screen(program, css, word_box, page_size)
    slack = (y1 - y0) * 0.2
    check(shown[0] >= x0 - slack and shown[2] <= x1 + slack and shown[0] <= x0 + slack and shown[2] >= x1 - slack,
          f"{what}: the box runs across {shown[0]}-{shown[2]}, the word's letters {x0:.0f}-{x1:.0f}")
    check(shown[1] >= y0 - 2 * slack and shown[3] <= y1 + 2 * slack,
          f"{what}: the box runs down {shown[1]}-{shown[3]}, the word's letters {y0:.0f}-{y1:.0f}")


def letter_by_letter_pdf(path, lines, size):
    """A PDF (a page of `size` points, Courier 24) that draws every letter of each (x, y, text) line with its own show
    operation at its own position, nothing drawn for a space."""
    shown = []
    for x, y, text in lines:
        for k, c in enumerate(text):
            if c != " ":
                shown.append(f"BT /F1 24 Tf {x + 14.4 * k:.1f} {y} Td ({c}) Tj ET")
    content = " ".join(shown).encode()
    write_pdf_objects(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {size[0]} {size[1]}] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 5 0 R >>",
        f"<< /Length {len(content)} >>\nstream\n{content.decode()}\nendstream"])


def search_field_shows(program, text):
    gestures.click(program, ".search-panel input")
    gestures.key(program, "ctrl+a", "BackSpace")
    gestures.type_text(program, text)
    wait_for(f"{text!r} in the field", lambda: program.js(
        "return document.querySelector('.search-panel input').value") == text, 5)
    gestures.key(program, "Return")
    status = "return document.querySelector('.search-status')?.textContent ?? ''"
    wait_for("the search to end", lambda: re.match(r"\d+ (מתוך|of) \d+", program.js(status)), 20)
    time.sleep(0.5)
    return program.js(status)


def hebrew_written_letter_by_letter_is_found_and_boxed(desktop):
    # Pango writes each Hebrew letter with its own position, as a program printing through cairo does.
    text = desktop.tmp / "hebrew.txt"
    text.write_text("שלום עולם וחברים\n")
    hebrew = desktop.tmp / "hebrew.pdf"
    made = desktop.run(["pango-view", "--no-display", "--font=DejaVu Sans 24", "-o", str(hebrew), str(text)],
                       capture_output=True, text=True)
    check(made.returncode == 0, f"pango-view: {made.stderr}")
    latin = desktop.tmp / "latin.pdf"
    # The page of the same size as pango's, so that both show whole at one zoom.
    size = tuple(float(v) for v in re.search(r"Page size: +([\d.]+) x ([\d.]+)", desktop.run(
        ["pdfinfo", str(hebrew)], capture_output=True, text=True).stdout).groups())
    letter_by_letter_pdf(latin, [(10, size[1] / 2 - 8, "Hello world")], size)
    both = desktop.tmp / "letters.pdf"
    desktop.run(["qpdf", "--empty", "--pages", str(hebrew), str(latin), "--", str(both)], check=True)
    plain = desktop.run(["pdftotext", str(both), "-"], capture_output=True, text=True).stdout
    check("עולם" in plain and "Hello world" in plain, f"Poppler reads {plain!r}")
    words = words_of_line(letters_by_poppler(desktop, both, 1), rtl=True)
    check([w for w, _ in words] == ["שלום", "עולם", "וחברים"], f"Poppler's letters make {words}")

    program = Program(desktop, files=[both])
    try:
        wait_for("the thumbnails", lambda: thumb_count(program) == 2)
        status = search_for(program, "עולם")
        check(status.startswith("1 מתוך 1"), f"the search for one Hebrew word says {status!r}")
        listed = program.js("return [...document.querySelectorAll('.search-result')].map(b => b.textContent)")
        check(len(listed) == 1 and "עמ׳ 1" in listed[0] and "עולם" in listed[0], f"the list shows {listed}")
        program.screenshot("view-hebrew-letters")
        check_hit_box(program, page_css(0), words[1][1], size, "the Hebrew word's hit")

        status = search_field_shows(program, "לם וחב")
        check(status.startswith("1 מתוך 1"), f"the search across two Hebrew words says {status!r}")
        across = on_screen(program, page_css(0), words[2][1], size)
        shown = coloured_box(program, page_css(0))
        check(shown and shown[0] < across[2] - 5, f"the hit across the space shows at {shown}")

        status = search_field_shows(program, "lo wor")
        check(status.startswith("1 מתוך 1"), f"the search across two English words says {status!r}")
        time.sleep(0.8)
        program.screenshot("view-latin-letters")
        latin_words = words_of_line([b for b in letters_by_poppler(desktop, both, 2)], rtl=False)
        check([w for w, _ in latin_words] == ["Hello", "world"], f"Poppler's Latin letters make {latin_words}")
        (hx0, hy0, _, hy1), (_, _, wx1, _) = latin_words[0][1], latin_words[1][1]
        x0, _, x1, _ = on_screen(program, page_css(1), (hx0, hy0, wx1, hy1), size)
        shown = coloured_box(program, page_css(1))
        letter = (x1 - x0) / 11
        # "lo wor" starts at the fourth letter of "Hello" and ends with the third of "world".
        check(shown and abs(shown[0] - (x0 + 3 * letter)) < letter / 2 and abs(shown[2] - (x0 + 9 * letter)) < letter / 2,
              f"the Latin hit shows across {shown}, the letters from {x0 + 3 * letter:.0f} to {x0 + 9 * letter:.0f}")
    except JourneyFailed:
        program.screenshot("view-letters-failed")
        raise
    finally:
        program.close()


def program_windows(program):
    """The program's windows that the X server shows: its own, and any tooltip or menu over it."""
    from procs import descendants
    shown = set()
    for pid in descendants(program.driver.pid):
        found = program.desktop.xdotool("search", "--onlyvisible", "--pid", str(pid))
        shown.update(found.stdout.split())
    return shown


def texts_by_poppler(desktop, path):
    pages = int(re.search(r"^Pages: +(\d+)$", desktop.run(["pdfinfo", str(path)], capture_output=True,
                                                         text=True).stdout, re.M).group(1))
    return [desktop.run(["pdftotext", "-f", str(n), "-l", str(n), str(path), "-"], capture_output=True,
                        text=True).stdout.strip() for n in range(1, pages + 1)]


def a_thumbnail_dropped_on_another_tab_is_copied_there(desktop):
    ours = desktop.tmp / "ours.pdf"
    write_text_pdf(ours, [[(72, 720, 36, f"Ours {n}")] for n in range(1, 4)])
    theirs = desktop.tmp / "theirs.pdf"
    write_text_pdf(theirs, [[(72, 720, 36, "Theirs 1")]])
    program = Program(desktop, files=[theirs, ours])
    try:
        tabs = wait_for("two documents' tabs", lambda: (lambda names: len(names) == 2 and names)(program.js(
            "return [...document.querySelectorAll('.tab .tab-title')].map(t => t.textContent)"
            ".filter(n => n === 'ours' || n === 'theirs')")), 20)
        check(set(tabs) == {"ours", "theirs"}, f"the tabs are {tabs}")
        # The document shown is "ours"; its second page goes onto the tab of "theirs".
        gestures.click(program, ".tab[title='ours']")
        wait_for("our thumbnails", lambda: thumb_count(program) == 3)
        order = f"return [...document.querySelectorAll('{SHOWN} .thumb')].map(t => t.dataset.pageId)"
        before = program.js(order)
        windows = program_windows(program)
        start = gestures.centre_of(program, thumb(1))
        target = gestures.centre_of(program, ".tab[title='theirs']", reveal=False)
        middle = ((start[0] + target[0]) / 2, (start[1] + target[1]) / 2)
        gestures.drag_path(program, [start, (start[0], start[1] - 10), (start[0] - 20, start[1] - 40), middle,
                                     (target[0] + 20, target[1] + 10), target, (target[0] + 2, target[1])],
                           hold=1.2, step_pause=0.15)
        toast = "return [...document.querySelectorAll('.toast')].map(t => t.textContent).join(' | ')"
        said = wait_for("the drop's message", lambda: (lambda text: "theirs" in text and text)(program.js(toast)), 5)
        check("2" in said, f"the drop says {said!r}")
        time.sleep(1.5)
        program.screenshot("view-tab-drop")
        after = program.js(order)
        check(after == before, "the drop on the other tab moved pages in their own document: "
                               f"{[before.index(p) + 1 if p in before else '?' for p in after]}")
        extra = program_windows(program) - windows
        check(not extra, f"{len(extra)} windows (a tooltip) stay over the program after the drop")

        gestures.click(program, ".tab[title='theirs']")
        wait_for("their thumbnails to count two", lambda: thumb_count(program) == 2, 5)
        from harness import export_through_dialog
        written = export_through_dialog(desktop, program, desktop.tmp / "theirs-out.pdf", close_result=True)
        texts = texts_by_poppler(desktop, written)
        check(texts == ["Theirs 1", "Ours 2"], f"Poppler reads the other document as {texts}")
    except JourneyFailed:
        program.screenshot("view-tab-drop-failed")
        raise
    finally:
        program.close()


def zooming_in_keeps_the_page_in_view(desktop):
    pdf = desktop.tmp / "long.pdf"
    write_text_pdf(pdf, [[(72, 720, 36, f"Page {n}")] for n in range(1, 301)])
    program = Program(desktop, files=[pdf])
    zoom = "return document.querySelector('.zoom-value')?.textContent ?? ''"
    try:
        wait_for("the document", lambda: "מתוך 300" in status_page(program))
        gestures.click(program, ".page-area")
        for _ in range(12):
            gestures.key(program, "ctrl+minus")
        wait_for("the least zoom", lambda: program.js(zoom).startswith("25"), 5)
        # Deep into the document: to its end, and back up a little with the wheel.
        gestures.key(program, "End")
        time.sleep(0.5)
        gestures.move_to(program, *gestures.centre_of(program, ".page-area", reveal=False))
        program.desktop.xdotool("click", "--repeat", "30", "--delay", "15", "4")
        time.sleep(0.5)
        shown = status_page(program)
        page = re.search(r"(\d+) מתוך 300", shown)
        check(page and 200 < int(page.group(1)) < 300, f"after scrolling at 25 % the status bar says {shown!r}")
        # 25 % to 200 % is eleven steps: 33, 50, 67, 75, 90, 100, 110, 125, 150, 175, 200.
        for _ in range(11):
            gestures.key(program, "ctrl+plus")
            time.sleep(0.1)
        wait_for("a zoom of 200 %", lambda: program.js(zoom).startswith("200"), 5)
        time.sleep(0.5)
        after = status_page(program)
        check(page.group(0) in after, f"at 200 % the status bar says {after!r}, not {page.group(0)!r}")
        check(int(page.group(1)) - 1 in pages_in_view(program), "the page is not on the screen at 200 %")
    except JourneyFailed:
        program.screenshot("view-zoom-failed")
        raise
    finally:
        program.close()


JOURNEYS = [highlights_stay_on_their_words_when_pages_are_turned_and_moved,
            zooming_in_keeps_the_page_in_view,
            a_thumbnail_dropped_on_another_tab_is_copied_there,
            hebrew_written_letter_by_letter_is_found_and_boxed,
            the_keyboard_goes_to_the_ends_and_escape_closes_the_search]
