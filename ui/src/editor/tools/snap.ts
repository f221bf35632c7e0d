// Snapping a moved selection onto the page's edges and middle and onto the other objects' ones.

import { objectBounds, type Rect } from "../geometry";
import type { Guides } from "./context";

export interface Snapped {
  dx: number;
  dy: number;
  guides: Guides;
}

const lines = (start: number, size: number) => [start, start + size / 2, start + size];

/** The nearest pair within the threshold on one axis, the first found on equal distances. */
function nearest(
  moving: number[],
  candidates: number[],
  threshold: number,
): { diff: number; at: number } | null {
  let best: { diff: number; at: number } | null = null;
  for (const line of moving)
    for (const candidate of candidates) {
      const diff = candidate - line;
      if (Math.abs(diff) < threshold && (!best || Math.abs(diff) < Math.abs(best.diff)))
        best = { diff, at: candidate };
    }
  return best;
}

export interface SnapLines {
  verticals: number[];
  horizontals: number[];
}

/** What a move can snap to: the frame's edges and middles, then each still object's, in page order. */
export function snapLines(
  frame: Rect,
  still: readonly { x: number; y: number; w: number; h: number; rotation?: number }[],
): SnapLines {
  const boxes = [frame, ...still.map((obj) => objectBounds(obj))];
  return {
    verticals: boxes.flatMap((b) => lines(b.x, b.w)),
    horizontals: boxes.flatMap((b) => lines(b.y, b.h)),
  };
}

export function snapMove(
  bounds: Rect,
  dx: number,
  dy: number,
  candidates: SnapLines,
  threshold: number,
): Snapped {
  const x = nearest(lines(bounds.x + dx, bounds.w), candidates.verticals, threshold);
  const y = nearest(lines(bounds.y + dy, bounds.h), candidates.horizontals, threshold);
  return {
    dx: dx + (x?.diff ?? 0),
    dy: dy + (y?.diff ?? 0),
    guides: { x: x ? [x.at] : [], y: y ? [y.at] : [] },
  };
}
