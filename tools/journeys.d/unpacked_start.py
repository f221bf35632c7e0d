#!/usr/bin/env python3
"""Starts the program at the path given (an unpacked package's copy) under Xvfb with a PDF, and waits
for its first page to show in the window."""

import sys
from pathlib import Path

from harness import Desktop, JourneyFailed, Program, wait_for, write_pdf

PAGE_INKED = """
    const canvas = document.querySelector('.page-wrap[data-page-index="0"] canvas');
    if (!canvas || canvas.width === 0) return false;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4 * 97)
        if (data[i + 3] !== 0 && (data[i] < 200 || data[i + 1] < 200 || data[i + 2] < 200)) return true;
    return false;
"""


def main(binary):
    desktop = Desktop()
    try:
        pdf = desktop.tmp / "packaged.pdf"
        write_pdf(pdf, 2)
        program = Program(desktop, files=[pdf], binary=binary)
        try:
            wait_for("the first page of the PDF", lambda: program.js(PAGE_INKED), 60)
            desktop.window_named("packaged — Quirevale")
        finally:
            program.close()
    finally:
        desktop.close()


if __name__ == "__main__":
    try:
        main(Path(sys.argv[1]).resolve())
    except JourneyFailed as failure:
        print(f"the unpacked program: {failure}", file=sys.stderr)
        sys.exit(1)
