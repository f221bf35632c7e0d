// Where each page sits in the editor's scrolling column, worked out from the pages' sizes
// alone. Long documents depend on this: the view mounts only the pages near the viewport and
// finds the current page without measuring the DOM.
import { PX_PER_PT } from "./geometry";

export const COLUMN_PADDING = { top: 24, side: 40, bottom: 80 } as const;
export const PAGE_GAP = 18;
/** How far above and below the viewport a page still counts as near it. */
export const NEAR_MARGIN = 800;

export interface ColumnLayout {
  /** CSS pixels from the top of the column to the top of each page. */
  tops: number[];
  heights: number[];
  widths: number[];
  totalHeight: number;
  /** The widest page plus the side padding: the least width of the column. */
  minWidth: number;
}

/** `sizes` are the shown sizes in points (finalW × finalH). */
export function layoutColumn(sizes: ReadonlyArray<{ w: number; h: number }>, zoom: number): ColumnLayout {
  const scale = zoom * PX_PER_PT;
  const n = sizes.length;
  const tops: number[] = [];
  const heights: number[] = [];
  const widths: number[] = [];
  let y = COLUMN_PADDING.top;
  let widest = 0;
  sizes.forEach(({ w, h }, i) => {
    tops.push(y);
    heights.push(h * scale);
    widths.push(w * scale);
    widest = Math.max(widest, w * scale);
    y += h * scale + (i < n - 1 ? PAGE_GAP : 0);
  });
  return {
    tops,
    heights,
    widths,
    totalHeight: y + COLUMN_PADDING.bottom,
    minWidth: widest + 2 * COLUMN_PADDING.side,
  };
}

const bottomOf = (layout: ColumnLayout, i: number) => (layout.tops[i] ?? 0) + (layout.heights[i] ?? 0);

/** The first page whose bottom lies below y (binary search; pages are in order). */
function firstEndingBelow(layout: ColumnLayout, y: number): number {
  let lo = 0;
  let hi = layout.tops.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (bottomOf(layout, mid) <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Pages that intersect [from, to): the half-open index range [start, end). */
export function pagesInRange(layout: ColumnLayout, from: number, to: number): { start: number; end: number } {
  const start = firstEndingBelow(layout, from);
  let end = start;
  while (end < layout.tops.length && (layout.tops[end] ?? 0) < to) end++;
  return { start, end };
}

/** At most this many pages are kept beyond those on screen, however small the pages are shown. */
export const MAX_NEAR_PAGES = 24;

/**
 * The pages within NEAR_MARGIN of the viewport, vertically. Pages on screen always count; the
 * ones beyond them are limited, nearest first, so tiny pages at a low zoom don't each keep a canvas.
 */
export function nearPages(layout: ColumnLayout, scrollTop: number, clientHeight: number) {
  const near = pagesInRange(layout, scrollTop - NEAR_MARGIN, scrollTop + clientHeight + NEAR_MARGIN);
  if (near.end - near.start <= MAX_NEAR_PAGES) return near;
  const shown = pagesInRange(layout, scrollTop, scrollTop + clientHeight);
  let { start, end } = shown;
  while (end - start < MAX_NEAR_PAGES && (start > near.start || end < near.end)) {
    if (end < near.end) end++;
    if (start > near.start && end - start < MAX_NEAR_PAGES) start--;
  }
  return { start, end };
}

/**
 * The page whose middle is nearest the middle of the visible area; the first one on a tie.
 * -1 for an empty column.
 */
export function pageAtMiddle(layout: ColumnLayout, scrollTop: number, clientHeight: number): number {
  const n = layout.tops.length;
  if (n === 0) return -1;
  const target = scrollTop + clientHeight / 2;
  const middle = (i: number) => (layout.tops[i] ?? 0) + (layout.heights[i] ?? 0) / 2;
  // Middles grow with the index, so the nearest one is next to the first middle at or past the target.
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (middle(mid) < target) lo = mid + 1;
    else hi = mid;
  }
  if (lo > 0 && Math.abs(middle(lo - 1) - target) <= Math.abs(middle(lo) - target)) return lo - 1;
  return lo;
}

/** A height in the column as a page and a share of that page's height (below 0 or past 1 in a gap). */
export interface ColumnPoint {
  page: number;
  share: number;
}

/**
 * The page at height y of the column, and how far down it y lies. The padding and the gaps keep
 * their size at every zoom, so a share of the whole column would land on another page after a
 * large zoom; a share of the page does not.
 */
export function pointInColumn(layout: ColumnLayout, y: number): ColumnPoint {
  const n = layout.tops.length;
  if (n === 0) return { page: -1, share: 0 };
  const page = Math.min(firstEndingBelow(layout, y), n - 1);
  const top = layout.tops[page] ?? 0;
  return { page, share: (y - top) / (layout.heights[page] || 1) };
}

/** The height in the column of a point found by `pointInColumn`, in another layout of the pages. */
export function heightInColumn(layout: ColumnLayout, point: ColumnPoint): number {
  if (point.page < 0 || point.page >= layout.tops.length) return 0;
  return (layout.tops[point.page] ?? 0) + point.share * (layout.heights[point.page] ?? 0);
}
