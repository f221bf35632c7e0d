import { describe, expect, it } from "vitest";
import type { PageModel } from "../shell/model";

const { exportedLabels, runsWithoutLabels, shownRedactionRects, textUnderRects } = await import(
  "./redactionCheck"
);

const letter = { s: { pages: [{ width: 612, height: 792, rotation: 0 }] } } as never;
const page = (extra: Partial<PageModel>, rect = { x: 100, y: 100, w: 50, h: 20 }): PageModel => ({
  id: "p",
  source: { kind: "pdf", sourceId: "s", pageIndex: 0 },
  rotation: 0,
  objects: [{ id: "r", type: "redaction", ...rect } as never],
  resize: null,
  crop: null,
  ...extra,
});
// pdf.js's viewport at scale 1 for an upright 612 × 792 page.
const UPRIGHT = [1, 0, 0, -1, 0, 792];
/** A 10-point run whose top-down box starts at (x, y − 8): baseline at y. */
const run = (str: string, x: number, y: number, width: number) => ({
  str,
  transform: [10, 0, 0, 10, x, 792 - y],
  width,
});

describe("textUnderRects on an upright page", () => {
  const rects = shownRedactionRects(page({}), letter);

  it("needs a character centre more than a point inside the area", () => {
    // One character of width 2: its centre lies at x + 1.
    expect(textUnderRects([run("A", 150 - 0.5 - 1, 115, 2)], UPRIGHT, rects)).toEqual([]);
    expect(textUnderRects([run("A", 150 - 2 - 1, 115, 2)], UPRIGHT, rects)).toEqual(["A"]);
    expect(textUnderRects([run("A", 100 + 0.5 - 1, 115, 2)], UPRIGHT, rects)).toEqual([]);
  });

  it("ignores a run that meets the area only at its top", () => {
    // The run's box reaches from baseline − 8 to baseline + 2; the area ends at 120.
    expect(textUnderRects([run("hidden", 110, 125, 30)], UPRIGHT, rects)).toEqual([]);
    expect(textUnderRects([run("hidden", 110, 121, 30)], UPRIGHT, rects)).toEqual(["hidden"]);
  });

  it("reports the first 40 characters and skips blanks", () => {
    const long = "x".repeat(60);
    expect(textUnderRects([run(long, 110, 115, 30)], UPRIGHT, rects)).toEqual(["x".repeat(40)]);
    expect(textUnderRects([run("   ", 110, 115, 30)], UPRIGHT, rects)).toEqual([]);
    // Only the blank of "a b" lies inside; it does not count.
    expect(
      textUnderRects([run("a b", 125 - 18, 115, 36)], UPRIGHT, [{ x: 120, y: 100, w: 10, h: 20 }]),
    ).toEqual([]);
  });
});

describe("textUnderRects on pages that were changed on export", () => {
  it("checks a page turned by a quarter", () => {
    const rects = shownRedactionRects(page({ rotation: 90 }), letter);
    // The written page keeps its content and says /Rotate 90: pdf.js shows (x, y) at (y, x).
    const turned = [0, 1, 1, 0, 0, 0];
    // Text at base (110..140, baseline 115) sits at user (110, 677).
    const under = { str: "secret", transform: [10, 0, 0, 10, 110, 677], width: 30 };
    const beside = { str: "public", transform: [10, 0, 0, 10, 300, 677], width: 30 };
    expect(textUnderRects([under, beside], turned, rects)).toEqual(["secret"]);
  });

  it("checks a cropped page", () => {
    const crop = { rect: { x: 50, y: 50, w: 400, h: 500 }, removeOutside: false };
    const rects = shownRedactionRects(page({ crop }), letter);
    expect(rects[0]).toEqual({ x: 50, y: 50, w: 50, h: 20 });
    // The written page's crop box is (50, 242)–(450, 742): pdf.js shows user (x, y) at (x − 50, 742 − y).
    const view = [1, 0, 0, -1, -50, 742];
    const under = { str: "secret", transform: [10, 0, 0, 10, 110, 792 - 115], width: 30 };
    expect(textUnderRects([under], view, rects)).toEqual(["secret"]);
  });

  it("checks a resized page", () => {
    const rects = shownRedactionRects(page({ resize: { width: 306, height: 396 } }), letter);
    expect(rects[0]?.x).toBeCloseTo(50);
    expect(rects[0]?.w).toBeCloseTo(25);
    // The written page is 306 × 396 with the content scaled by one half.
    const view = [1, 0, 0, -1, 0, 396];
    const under = { str: "secret", transform: [5, 0, 0, 5, 55, 396 - 57.5], width: 15 };
    expect(textUnderRects([under], view, rects)).toEqual(["secret"]);
  });
});

describe("runsWithoutLabels", () => {
  const text = (str: string) => ({ str, transform: [10, 0, 0, 10, 0, 0], width: 10 });
  const open = (tag: string, type = "beginMarkedContent") => ({ type, tag });
  const close = { type: "endMarkedContent" };
  // As the export writes it, each line of the label in a span that gives its text.
  const span = open("Span", "beginMarkedContentProps");
  const label = [open("QvRedactLabel"), span, text("RE"), text(" "), text("DACTED"), close, close];
  const kept = (items: unknown[], labels: string[]) =>
    runsWithoutLabels(items as never, labels)
      .map((r) => r.str)
      .join("|");

  it.each([
    ["the label after the page's text", [text("SECRET"), ...label], ["REDACTED"], "SECRET"],
    ["the label, none written", label, [], "RE| |DACTED"],
    ["a label in another order, as right-to-left text is", label, ["DETCA DER"], ""],
    [
      "a section of that name first",
      [open("QvRedactLabel"), text("SECRET"), close, ...label],
      ["REDACTED"],
      "SECRET",
    ],
    [
      "a section holding more than the label",
      [open("QvRedactLabel"), text("SECRETS"), close],
      ["SECRET"],
      "SECRETS",
    ],
    [
      "the label inside a section the page left open",
      [open("Span"), text("SECRET"), ...label],
      ["REDACTED"],
      "SECRET",
    ],
    [
      "a section of that name with properties",
      [open("QvRedactLabel", "beginMarkedContentProps"), text("SECRET"), close],
      ["SECRET"],
      "SECRET",
    ],
    ["a label that was not drawn", [text("SECRET"), ...label], ["REDACTED", "MISSING"], "SECRET"],
  ])("%s", (_, items, labels, expected) => {
    expect(kept(items, labels)).toBe(expected);
  });

  it("takes the labels of redaction boxes only, in their order", () => {
    const objects = [
      { id: "a", type: "redaction", x: 0, y: 0, w: 1, h: 1, overlayText: "ONE" },
      { id: "b", type: "redaction", x: 0, y: 0, w: 1, h: 1, overlayText: "  " },
      { id: "c", type: "redaction", x: 0, y: 0, w: 1, h: 1, overlayText: "COVER", textOnly: true },
      { id: "d", type: "text", x: 0, y: 0, w: 1, h: 1, overlayText: "TEXT" },
      { id: "e", type: "redaction", x: 0, y: 0, w: 1, h: 1, overlayText: " TWO " },
    ];
    expect(exportedLabels(page({ objects: objects as never }))).toEqual(["ONE", " TWO "]);
  });
});
