import { describe, expect, it } from "vitest";
import { formatPageRanges, parsePageRanges } from "./pageRanges";

describe("parsePageRanges", () => {
  it.each<[string, number, number[] | null]>([
    ["1, 4, 12-16", 20, [1, 4, 12, 13, 14, 15, 16]],
    ["1, 4, 12-16", 14, [1, 4, 12, 13, 14]],
    ["16-12", 20, [16, 15, 14, 13, 12]],
    ["3-1", 5, [3, 2, 1]],
    ["15-20", 14, null],
    ["0-3", 20, null],
    ["3-0", 20, null],
    ["-3", 20, [1, 2, 3]],
    ["5-", 7, [5, 6, 7]],
    ["-", 3, [1, 2, 3]],
    ["-", 0, null],
    ["2 – 4", 9, [2, 3, 4]],
    ["1;3،5", 9, [1, 3, 5]],
    ["1,,3,", 9, [1, 3]],
    [",,,", 9, null],
    ["3, 3", 9, [3, 3]],
    ["1 3", 9, null],
    ["a", 9, null],
    ["+2", 9, null],
    ["2.5", 9, null],
    ["007", 9, [7]],
    ["7", 5, null],
    ["   ", 5, null],
  ])("%j of %d pages", (text, count, expected) => {
    expect(parsePageRanges(text, count)).toEqual(expected);
  });
});

describe("formatPageRanges", () => {
  it.each<[number[], string]>([
    [[1, 2, 3, 5], "1-3, 5"],
    [[5, 1, 2, 3], "5, 1-3"],
    [[3, 2, 1], "3, 2, 1"],
    [[], ""],
  ])("%j", (pages, text) => {
    expect(formatPageRanges(pages)).toBe(text);
  });
});
