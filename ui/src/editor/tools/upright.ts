// A new object stands upright as the user sees the page: on a turned page its own turn counters the
// page's, so that it reads the right way up on the screen and in the export alike.

import { matApply, normRotation, objectMatrix, type Point, type Rect } from "../geometry";

/** The object's turn that undoes a page shown turned by `pageRotation` (0, 90, 180 or 270). */
export const uprightRotation = (pageRotation: number): number => normRotation(360 - pageRotation);

/**
 * A box drawn on the page (in the page's own unturned units) as the box of an upright object: the
 * same centre, with the sides the user sees, which trade places on a page turned a quarter.
 */
export function uprightBox(drawn: Rect, rotation: number): Rect {
  if (rotation !== 90 && rotation !== 270) return drawn;
  const cx = drawn.x + drawn.w / 2;
  const cy = drawn.y + drawn.h / 2;
  return { x: cx - drawn.h / 2, y: cy - drawn.w / 2, w: drawn.h, h: drawn.w };
}

/** The top left corner that puts the point `local` of a w × h box turned by `rotation` on `at`. */
export function cornerFor(w: number, h: number, rotation: number, local: Point, at: Point): Point {
  const placed = matApply(objectMatrix(0, 0, w, h, rotation), local.x, local.y);
  return { x: at.x - placed.x, y: at.y - placed.y };
}
