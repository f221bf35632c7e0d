// The eraser: every ink stroke that comes near the pointer goes at once, locked ones too, one undo
// step for each event that takes something. Other kinds are never erased.

import type { InkObj, Obj } from "../../shell/model";
import { deleteObjects } from "../edit/objectCommands";
import { matApply, objectMatrix, type Point } from "../geometry";
import { segmentDistance } from "../ink/ink";
import type { PageContext, PointerInput } from "./context";
import type { Gesture } from "./gesture";

const TOLERANCE_PX = 6;

export function inkTouches(obj: InkObj, q: Point, tolerance: number): boolean {
  const m = objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0);
  const width = obj.strokeWidth ?? 2;
  return obj.strokes.some((stroke) => {
    const points = stroke.map((p) => matApply(m, p.x * obj.w, p.y * obj.h));
    const [first] = points;
    if (!first) return false;
    if (points.length === 1) return Math.hypot(first.x - q.x, first.y - q.y) < tolerance + width;
    for (let i = 1; i < points.length; i++)
      if (segmentDistance(q, points[i - 1] as Point, points[i] as Point) < tolerance + width / 2) return true;
    return false;
  });
}

function eraseAt(ctx: PageContext, q: Point): void {
  const tolerance = TOLERANCE_PX * ctx.unit;
  const hit = ctx
    .objects()
    .filter((o: Obj): o is InkObj => o.type === "ink" && inkTouches(o, q, tolerance))
    .map((o) => o.id);
  if (hit.length > 0) deleteObjects(ctx.docId, hit);
}

export function pressErase(ctx: PageContext, input: PointerInput): Gesture {
  eraseAt(ctx, input.point);
  const nothing = () => {};
  return { move: (next) => eraseAt(ctx, next.point), up: nothing, cancel: nothing };
}
