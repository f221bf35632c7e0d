// Where each thumbnail sits in the sidebar's list, from the pages' shown sizes alone, so that a long
// document keeps a list of the right height while only the thumbnails near the view exist.

import type { ColumnLayout } from "../pageLayout";

/** Every thumbnail fits a box of this reference: at most 140 wide, at most 140 ÷ 0.75 high. */
export const THUMB_SIZE = 140;
/** The picture's frame inside an item: padding, border, the gap and the page number's line. */
const ITEM_CHROME = 6 * 2 + 2 * 2 + 4 + 16;
const ITEM_GAP = 6;
const LIST_PADDING = { top: 10, bottom: 40 };

/** The factor from points to the thumbnail's pixels for a page shown finalW × finalH. */
export function thumbScale(finalW: number, finalH: number): number {
  return THUMB_SIZE / Math.max(finalW, finalH * 0.75);
}

export function layoutThumbs(sizes: ReadonlyArray<{ w: number; h: number }>): ColumnLayout {
  const tops: number[] = [];
  const heights: number[] = [];
  const widths: number[] = [];
  let y = LIST_PADDING.top;
  for (const { w, h } of sizes) {
    const f = thumbScale(w, h);
    tops.push(y);
    heights.push(h * f + ITEM_CHROME);
    widths.push(w * f);
    y += h * f + ITEM_CHROME + ITEM_GAP;
  }
  return { tops, heights, widths, totalHeight: y + LIST_PADDING.bottom, minWidth: THUMB_SIZE };
}
