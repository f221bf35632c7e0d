// Where a text box holds still while its text grows: the start of its first line, which is its top
// left corner in a left-to-right text and its top right corner in a right-to-left one, wherever the
// box is turned.

import type { TextObj } from "../../shell/model";
import { matApply, objectMatrix, type Rect } from "../geometry";

const RIGHT_TO_LEFT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
const LEFT_TO_RIGHT = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF]/;

/** The text's own direction: the one chosen, else that of its first strong letter, else `fallback`. */
export function textDirection(
  obj: Pick<TextObj, "direction" | "text">,
  fallback: "rtl" | "ltr",
): "rtl" | "ltr" {
  if (obj.direction === "rtl" || obj.direction === "ltr") return obj.direction;
  for (const ch of obj.text) {
    if (RIGHT_TO_LEFT.test(ch)) return "rtl";
    if (LEFT_TO_RIGHT.test(ch)) return "ltr";
  }
  return fallback;
}

/**
 * The box of `obj` once it is w × h, with the start of its first line where it was: the box grows
 * away from where the user clicked, toward the end of the line and down.
 */
export function grownTextBox(
  obj: Pick<TextObj, "x" | "y" | "w" | "h" | "rotation">,
  w: number,
  h: number,
  direction: "rtl" | "ltr",
): Rect {
  const rotation = obj.rotation ?? 0;
  const startOf = (width: number) => (direction === "rtl" ? width : 0);
  const held = matApply(objectMatrix(obj.x, obj.y, obj.w, obj.h, rotation), startOf(obj.w), 0);
  const fresh = matApply(objectMatrix(0, 0, w, h, rotation), startOf(w), 0);
  return { x: held.x - fresh.x, y: held.y - fresh.y, w, h };
}
