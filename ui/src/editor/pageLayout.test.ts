import { describe, expect, it } from "vitest";
import {
  heightInColumn,
  layoutColumn,
  MAX_NEAR_PAGES,
  nearPages,
  pageAtMiddle,
  pagesInRange,
  pointInColumn,
} from "./pageLayout";

// At zoom 0.75 one point is exactly one CSS pixel.
const pages = (n: number, h = 100) => Array.from({ length: n }, () => ({ w: 200, h }));

describe("layoutColumn", () => {
  it("stacks pages with the padding and gaps", () => {
    const layout = layoutColumn(
      [
        { w: 200, h: 100 },
        { w: 400, h: 50 },
        { w: 100, h: 100 },
      ],
      0.75,
    );
    expect(layout.tops).toEqual([24, 142, 210]);
    expect(layout.totalHeight).toBe(210 + 100 + 80);
    expect(layout.minWidth).toBe(480);
  });
});

describe("pagesInRange and nearPages", () => {
  const layout = layoutColumn(pages(2415), 0.75);

  it("finds only the pages that meet the range", () => {
    expect(pagesInRange(layout, 0, 24)).toEqual({ start: 0, end: 0 });
    expect(pagesInRange(layout, 0, 25)).toEqual({ start: 0, end: 1 });
    expect(pagesInRange(layout, 124, 142)).toEqual({ start: 1, end: 1 });
    expect(pagesInRange(layout, 123, 143)).toEqual({ start: 0, end: 2 });
  });

  it("keeps a long document to a handful of pages near the viewport", () => {
    const top = layout.tops[1200] ?? 0;
    const { start, end } = nearPages(layout, top, 900);
    expect(end - start).toBeLessThanOrEqual(Math.ceil((900 + 1600) / 118) + 1);
    expect(start).toBeLessThan(1200);
    expect(end).toBeGreaterThan(1200);
    expect(nearPages(layout, layout.totalHeight, 900).end).toBe(2415);
  });
});

describe("nearPages with tiny pages", () => {
  it("keeps the pages on screen and at most a few more", () => {
    // 20-point pages at zoom 0.75: 20 + 18 pixels apart, so the margins alone would hold ~42 each.
    const layout = layoutColumn(pages(2000, 20), 0.75);
    const top = layout.tops[1000] ?? 0;
    const { start, end } = nearPages(layout, top, 380);
    expect(end - start).toBe(MAX_NEAR_PAGES);
    expect(start).toBeLessThanOrEqual(1000);
    expect(end).toBeGreaterThanOrEqual(1010);
    const onScreen = nearPages(layoutColumn(pages(2000, 20), 0.75), top, 38 * 40);
    expect(onScreen.end - onScreen.start).toBeGreaterThanOrEqual(40);
  });
});

describe("pageAtMiddle", () => {
  const layout = layoutColumn(pages(5), 0.75);

  it("takes the page whose middle is nearest", () => {
    expect(pageAtMiddle(layout, 0, 100)).toBe(0);
    // Page 2's middle is at 24 + 2 × 118 + 50 = 310.
    expect(pageAtMiddle(layout, 310 - 50, 100)).toBe(2);
    expect(pageAtMiddle(layout, 100000, 100)).toBe(4);
  });

  it("takes the first page on a tie", () => {
    // Middles of pages 0 and 1 lie at 74 and 192; halfway is 133.
    expect(pageAtMiddle(layout, 133 - 50, 100)).toBe(0);
    expect(pageAtMiddle(layoutColumn([], 1), 0, 100)).toBe(-1);
  });
});

describe("a point of the column through a zoom", () => {
  it("stays on its page and at its place on it from 25 % to 200 % deep in a long document", () => {
    const sizes = pages(300, 842);
    const small = layoutColumn(sizes, 0.25);
    const large = layoutColumn(sizes, 2);
    const y = (small.tops[150] ?? 0) + (small.heights[150] ?? 0) * 0.4;
    const point = pointInColumn(small, y);
    expect(point.page).toBe(150);
    const after = heightInColumn(large, point);
    expect(pageAtMiddle(large, after - 300, 600)).toBe(150);
    expect(after).toBeCloseTo((large.tops[150] ?? 0) + (large.heights[150] ?? 0) * 0.4, 6);
  });
});
