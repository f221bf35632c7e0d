// The crop frame: dragging it or its handles within the page, and the frame found from the page's
// content. Frames are in points of the unrotated source page, from its top-left corner.

import type { Rect } from "../geometry";

/** "move" for the frame itself, else the sides a handle drags: n, s, e, w and the corners. */
export type FrameGrip = "move" | "n" | "s" | "e" | "w" | "nw" | "ne" | "sw" | "se";

export const GRIPS: readonly Exclude<FrameGrip, "move">[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

/** The least frame is 10 × 10 points. */
const LEAST = 10;

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

/** The frame after the pointer travelled (dx, dy) points since the drag began on `start`. */
export function dragFrame(
  start: Rect,
  grip: FrameGrip,
  dx: number,
  dy: number,
  baseW: number,
  baseH: number,
): Rect {
  if (grip === "move")
    return {
      ...start,
      x: clamp(start.x + dx, 0, baseW - start.w),
      y: clamp(start.y + dy, 0, baseH - start.h),
    };
  let { x, y, w, h } = start;
  if (grip.includes("w")) {
    x = clamp(start.x + dx, 0, start.x + start.w - LEAST);
    w = start.w + (start.x - x);
  }
  if (grip.includes("e")) w = clamp(start.w + dx, LEAST, baseW - start.x);
  if (grip.includes("n")) {
    y = clamp(start.y + dy, 0, start.y + start.h - LEAST);
    h = start.h + (start.y - y);
  }
  if (grip.includes("s")) h = clamp(start.h + dy, LEAST, baseH - start.y);
  return { x, y, w, h };
}

/** Where a grip sits on the frame, as fractions of its width and height. */
export function gripPlace(grip: Exclude<FrameGrip, "move">): { fx: number; fy: number } {
  return {
    fx: grip.includes("w") ? 0 : grip.includes("e") ? 1 : 0.5,
    fy: grip.includes("n") ? 0 : grip.includes("s") ? 1 : 0.5,
  };
}

/** The frame of a page without a crop: 5 % in from each side. */
export function insetFrame(baseW: number, baseH: number): Rect {
  return { x: 0.05 * baseW, y: 0.05 * baseH, w: 0.9 * baseW, h: 0.9 * baseH };
}

/** The content's box widened by 8 points on each side, within the page. */
export function frameAroundContent(
  bounds: readonly [number, number, number, number],
  baseW: number,
  baseH: number,
): Rect {
  const [bx, by, bw, bh] = bounds;
  const x = Math.max(0, bx - 8);
  const y = Math.max(0, by - 8);
  return { x, y, w: Math.min(baseW, bx + bw + 8) - x, h: Math.min(baseH, by + bh + 8) - y };
}
