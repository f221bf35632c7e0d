// The hand (and the middle button): the page follows the pointer by scrolling the page area.

import type { PageContext, PointerInput } from "./context";
import type { Gesture } from "./gesture";

export function pressPan(ctx: PageContext, input: PointerInput): Gesture | null {
  const area = ctx.pageArea();
  if (!area) return null;
  const client = { x: input.clientX, y: input.clientY };
  const scroll = { left: area.scrollLeft, top: area.scrollTop };
  const nothing = () => {};
  return {
    move(next) {
      area.scrollLeft = scroll.left - (next.clientX - client.x);
      area.scrollTop = scroll.top - (next.clientY - client.y);
    },
    up: nothing,
    cancel: nothing,
  };
}
