// @vitest-environment node
// Files this program exported, one for each writer of text (tools/hebrew-fixtures writes them again),
// read as the window reads a page: pdf.js's text content, put into lines by where the runs stand.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import type { TextItem } from "pdfjs-dist/types/src/display/api";
import { describe, expect, it } from "vitest";
import type { RunGeometry } from "./glyphRects";
import { readLines } from "./pageLines";

const LINE = "בית המשפט 2024 של David Cohen נגד 15 אחרים";

/** Every page's lines as read in a right-to-left paragraph, with spaces where the runs stand apart. */
async function readAsTheWindowDoes(name: string): Promise<string[]> {
  const path = fileURLToPath(new URL(`./fixtures/${name}`, import.meta.url));
  const data = new Uint8Array(readFileSync(path));
  const doc = await pdfjs.getDocument({ data, isEvalSupported: false, useSystemFonts: false }).promise;
  const lines: string[] = [];
  try {
    for (let n = 1; n <= doc.numPages; n++) {
      const content = await (await doc.getPage(n)).getTextContent();
      const runs = content.items
        .filter((item): item is TextItem => "str" in item && item.str.length > 0)
        .map((item) => {
          const run: RunGeometry = { str: item.str, transform: item.transform, width: item.width };
          return { item: run, run };
        });
      for (const line of readLines(runs))
        lines.push(
          line.backward.map(({ item, spaceBefore }) => (spaceBefore ? " " : "") + item.str).join(""),
        );
    }
  } finally {
    await doc.destroy();
  }
  return lines;
}

const words = (text: string) => text.split(/\s+/).filter((w) => w.length > 0);

describe("Hebrew exported by each writer", () => {
  it.each([
    ["a text box in a TrueType face", "text-box-truetype.pdf", [LINE]],
    ["a text box in a CFF face", "text-box-cff.pdf", [LINE]],
    ["the text layer of a recognised page", "text-layer.pdf", [LINE]],
    [
      "a header, Hebrew page numbers and a watermark",
      "decorations.pdf",
      [LINE, "עמוד א מתוך א", "טיוטה 2 של Cohen"],
    ],
    ["a bundle's cover, contents and stamp", "annex.pdf", [LINE, "נספח 1", "תוכן עניינים"]],
  ])("reads %s in reading order", async (_writer, file, expected) => {
    const read = (await readAsTheWindowDoes(file)).map((line) => words(line).join(" "));
    for (const line of expected)
      expect(
        read.some((r) => r.includes(line)),
        `${line} in ${read.join(" | ")}`,
      ).toBe(true);
  });
});
