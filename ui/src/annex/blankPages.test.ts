import { describe, expect, it, vi } from "vitest";
import { blankPagesByRow, rangesWithout } from "./blankPages";

vi.mock("../editor/pdf", () => ({}));

describe("removing blank pages from a row", () => {
  it.each([
    ["2-4", 10, [3], "2, 4"],
    ["", 3, [1], "2-3"],
    ["12", 3, [2], "1, 3"], // a rejected text stands for every page
    ["5-3", 6, [4], "5, 3"],
    ["2-3", 3, [2, 3], null],
  ])("%j of %i pages without %j is %j", (ranges, count, blank, expected) => {
    expect(rangesWithout({ pageRanges: ranges }, count, new Set(blank))).toBe(expected);
  });

  it("gathers each row's blank pages and nothing else", () => {
    const found = blankPagesByRow([
      { code: "blankPage", severity: "warning", rowId: "a", detail: "3" },
      { code: "blankPage", severity: "warning", rowId: "a", detail: "5" },
      { code: "blankPage", severity: "warning", rowId: "b", detail: "1" },
      { code: "noTitle", severity: "warning", rowId: "c", detail: "" },
      { code: "blankPage", severity: "warning", rowId: null, detail: "2" },
    ]);
    expect([...found].map(([row, pages]) => [row, [...pages]])).toEqual([
      ["a", [3, 5]],
      ["b", [1]],
    ]);
  });
});
