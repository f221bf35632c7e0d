// The boxes of one hit joined where they stand side by side on a line, so that a word whose letters
// the page draws one by one, or a phrase of several words, is one box a line and not one a letter.
// Two boxes are joined only when nothing of the page that the hit does not take is drawn in the
// room between them: a Latin name inside a Hebrew line is read in one order and drawn in another,
// and the words between its parts stay outside the hit's boxes.

import type { Rect } from "../../shell/model";

type Point = readonly [number, number];

/** Boxes on one line share this much of the taller one's height (across a turned line, its width). */
const SAME_BAND = 0.75;
/** At most this far apart along the line, in the line's height: a space, or a wide one. */
const MOST_GAP = 1;

const right = (r: Rect) => r.x + r.w;
const bottom = (r: Rect) => r.y + r.h;

function union(p: Rect, q: Rect): Rect {
  const x = Math.min(p.x, q.x);
  const y = Math.min(p.y, q.y);
  return { x, y, w: Math.max(right(p), right(q)) - x, h: Math.max(bottom(p), bottom(q)) - y };
}

/** Whether the two boxes stand side by side on one line, level or turned by a quarter. */
function sideBySide(p: Rect, q: Rect): boolean {
  const level = Math.min(bottom(p), bottom(q)) - Math.max(p.y, q.y);
  const height = Math.max(p.h, q.h);
  if (height > 0 && level >= SAME_BAND * height) {
    const gap = Math.max(q.x - right(p), p.x - right(q));
    if (gap <= MOST_GAP * height) return true;
  }
  const upright = Math.min(right(p), right(q)) - Math.max(p.x, q.x);
  const width = Math.max(p.w, q.w);
  if (width > 0 && upright >= SAME_BAND * width) {
    const gap = Math.max(q.y - bottom(p), p.y - bottom(q));
    if (gap <= MOST_GAP * width) return true;
  }
  return false;
}

const holds = (r: Rect, [x, y]: Point) => x > r.x && x < right(r) && y > r.y && y < bottom(r);

/**
 * The hit's boxes, joined where they stand side by side and no point of `others` (the centres of
 * what else the page draws, in the boxes' coordinates) falls in the joined box outside them.
 */
export function joinHitBoxes(rects: readonly Rect[], others: readonly Point[]): Rect[] {
  if (rects.length < 2) return [...rects];
  const whole = rects.reduce(union);
  // Only what stands inside the hit's reach and outside its own boxes can be covered by a join.
  const beside = others.filter((p) => holds(whole, p) && !rects.some((r) => holds(r, p)));
  const joined: Rect[] = [];
  for (const rect of rects) {
    let box = rect;
    for (let i = 0; i < joined.length; ) {
      const other = joined[i] as Rect;
      const both = union(other, box);
      if (sideBySide(other, box) && !beside.some((p) => holds(both, p))) {
        box = both;
        joined.splice(i, 1);
        i = 0;
      } else i++;
    }
    joined.push(box);
  }
  return joined;
}
