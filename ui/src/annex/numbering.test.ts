import { describe, expect, it, vi } from "vitest";
import type { AnnexProject, DocumentModel } from "../shell/model";
import {
  computeRowLabels,
  formatExhibitNumber,
  printedPageCount,
  rangeRejected,
  toHebrewNumeral,
  toLatinLetters,
  toRoman,
} from "./numbering";
import { newAnnexRow } from "./rows";
import { annexDefaultSettings } from "./settings";

// The range parser comes through the editor's entry, which would start pdf.js.
vi.mock("../editor/pdf", () => ({}));

describe("exhibit numbers", () => {
  it.each([
    [4, "IV"],
    [1994, "MCMXCIV"],
    [3999, "MMMCMXCIX"],
    [4000, "4000"],
    [0, "0"],
  ])("roman %i is %s", (n, text) => expect(toRoman(n)).toBe(text));

  it.each([
    [26, "Z"],
    [27, "AA"],
    [52, "AZ"],
    [53, "BA"],
    [703, "AAA"],
    [-3, "-3"],
  ])("letters %i are %s", (n, text) => expect(toLatinLetters(n)).toBe(text));

  it.each([
    [15, false, "טו"],
    [16, false, "טז"],
    [115, false, "קטו"],
    [500, false, "תק"],
    [1, true, "א׳"],
    [11, true, "י״א"],
    [5785, true, "ה'תשפ״ה"],
    [1000, true, "א'"],
    [1000, false, "א'"],
  ])("hebrew %i (punctuated %s) is %s", (n, punctuate, text) =>
    expect(toHebrewNumeral(n, punctuate)).toBe(text),
  );

  it("formats in the lower-case styles", () => {
    expect(formatExhibitNumber(4, "romanLower")).toBe("iv");
    expect(formatExhibitNumber(28, "latinLower")).toBe("ab");
  });
});

const doc = (id: string, pages: number): DocumentModel =>
  ({
    id,
    name: id,
    pages: Array.from({ length: pages }, () => ({})),
    decorations: {},
    metadata: null,
  }) as DocumentModel;

function labelsOf(
  rows: AnnexProject["rows"],
  overrides: Record<string, unknown> = {},
  docs = { d: doc("d", 10) },
) {
  const project: AnnexProject = { name: "", rows, settings: { ...annexDefaultSettings(""), ...overrides } };
  const labels = computeRowLabels(project, docs);
  return rows.map((row) => labels.get(row.id as string)?.full);
}

const file = (fields = {}) => newAnnexRow("file", { docId: "d", ...fields });

describe("row labels", () => {
  it("counts overridden rows, and only rows that will carry a number advance the count", () => {
    expect(labelsOf([file(), file({ labelOverride: " 7 " }), file()])).toEqual([
      "נספח 1",
      "נספח 7",
      "נספח 3",
    ]);
    const skipped = [
      file({ include: false }),
      file({ numbered: false }),
      file({ docId: "gone" }),
      file({ pageRanges: "12" }),
      file(),
    ];
    expect(labelsOf(skipped, { labelPrefix: "" })).toEqual(["", "", "", "", "1"]);
  });

  it("numbers within groups, an excluded group starting none", () => {
    const rows = [
      file(),
      newAnnexRow("group"),
      file(),
      file(),
      newAnnexRow("group", { include: false }),
      file(),
      newAnnexRow("group"),
      file(),
    ];
    expect(labelsOf(rows, { hierarchical: true, labelPrefix: "" })).toEqual([
      "1",
      "",
      "א/1",
      "א/2",
      "",
      "א/3",
      "",
      "ב/1",
    ]);
  });
});

describe("pages the builder prints for a range text", () => {
  // The builder skips single numbers outside the document and clamps the ends of ranges, where the
  // range field rejects the whole text: the label follows the builder.
  it.each([
    ["", 10, 10, false],
    ["5-2", 10, 4, false],
    ["-3", 10, 3, false],
    ["8-", 10, 3, false],
    ["2, 12", 10, 1, true],
    ["15-20", 10, 1, true],
    ["0-2", 10, 2, true],
    ["12", 10, 0, true],
    ["x, 3", 10, 1, true],
    ["+2; 4\u20136", 10, 4, true],
    ["99999999999999999999-2", 10, 2, false],
    ["1-3", 0, 0, true],
  ])("%j of %i pages prints %i (the field marks it: %s)", (text, count, printed, marked) => {
    expect(printedPageCount(text, count)).toBe(printed);
    expect(rangeRejected(text, count)).toBe(marked);
  });

  it("labels a row whose range the field marks but the builder still prints", () => {
    const rows = [file({ pageRanges: "15-20" }), file({ pageRanges: "12" }), file()];
    expect(labelsOf(rows)).toEqual(["נספח 1", "", "נספח 2"]);
  });
});
