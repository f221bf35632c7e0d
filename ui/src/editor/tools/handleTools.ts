// Presses on the handles of the one selected object: the sides and corners resize it, the stem's
// knob turns it, the ends of a line or arrow move one end while the other stays.

import type { Obj } from "../../shell/model";
import { boxFromPoints } from "../edit/factories";
import { matApply, matInvert, objectMatrix, type Point } from "../geometry";
import { snapAngle } from "../ink/ink";
import type { PageContext, PointerInput } from "./context";
import { type Gesture, liveObjects, undoStepGesture } from "./gesture";

export function pressHandle(ctx: PageContext, obj: Obj, handle: string, p: Point): Gesture {
  if (handle === "rot") return rotateGesture(ctx, obj, p);
  if (handle === "p1" || handle === "p2") return endpointGesture(ctx, obj, handle === "p1" ? 1 : 2);
  return resizeGesture(ctx, structuredClone(obj), handle);
}

const matrixOf = (o: Obj) => objectMatrix(o.x, o.y, o.w, o.h, o.rotation ?? 0);
const only = (id: string) => new Set([id]);
const MIN_SIDE = 4;

/** The box of a resize in the object's own frame, with its opposite sides fixed. */
export function resizedBox(
  obj0: Obj,
  handle: string,
  local: Point,
  keepAspect: boolean,
): { left: number; top: number; right: number; bottom: number } {
  let left = 0;
  let top = 0;
  let right = obj0.w;
  let bottom = obj0.h;
  if (handle.includes("w")) left = Math.min(local.x, right - MIN_SIDE);
  if (handle.includes("e")) right = Math.max(local.x, left + MIN_SIDE);
  if (handle.includes("n")) top = Math.min(local.y, bottom - MIN_SIDE);
  if (handle.includes("s")) bottom = Math.max(local.y, top + MIN_SIDE);
  if (keepAspect && handle.length === 2 && obj0.w > 0 && obj0.h > 0) {
    const ratio = obj0.w / obj0.h;
    if ((right - left) / (bottom - top) > ratio) {
      const width = (bottom - top) * ratio;
      if (handle.includes("w")) left = right - width;
      else right = left + width;
    } else {
      const height = (right - left) / ratio;
      if (handle.includes("n")) top = bottom - height;
      else bottom = top + height;
    }
  }
  return { left, top, right, bottom };
}

function resizeGesture(ctx: PageContext, obj0: Obj, handle: string): Gesture {
  const m = matrixOf(obj0);
  const inverse = matInvert(m);
  const corner = handle.length === 2;
  return undoStepGesture(ctx, (input) => {
    const local = matApply(inverse, input.point.x, input.point.y);
    const keepAspect = obj0.type === "image" ? !input.shift : input.shift;
    const { left, top, right, bottom } = resizedBox(obj0, handle, local, keepAspect);
    const W = right - left;
    const H = bottom - top;
    const g = matApply(m, (left + right) / 2, (top + bottom) / 2);
    liveObjects(
      ctx,
      (obj) => {
        obj.w = W;
        obj.x = g.x - W / 2;
        if (obj.type === "text") {
          // The height follows the laid-out text.
          obj.autoWidth = false;
          obj.y = corner ? obj0.y : g.y - obj.h / 2;
        } else {
          obj.h = H;
          obj.y = g.y - H / 2;
        }
      },
      only(obj0.id),
    );
  });
}

/** An angle in degrees brought into [0, 360) and rounded to a tenth. */
export function storedAngle(degrees: number): number {
  const turned = ((degrees % 360) + 360) % 360;
  return (Math.round(turned * 10) / 10) % 360;
}

function rotateGesture(ctx: PageContext, obj: Obj, p: Point): Gesture {
  const center = matApply(matrixOf(obj), obj.w / 2, obj.h / 2);
  const startAngle = Math.atan2(p.y - center.y, p.x - center.x);
  const rot0 = obj.rotation ?? 0;
  return undoStepGesture(ctx, (input) => {
    let angle =
      rot0 + ((Math.atan2(input.point.y - center.y, input.point.x - center.x) - startAngle) * 180) / Math.PI;
    if (input.shift) angle = Math.round(angle / 15) * 15;
    const rotation = storedAngle(angle);
    liveObjects(
      ctx,
      (o) => {
        o.rotation = rotation;
      },
      only(obj.id),
    );
  });
}

function endpointGesture(ctx: PageContext, obj: Obj, which: 1 | 2): Gesture {
  const m = matrixOf(obj);
  const shape = obj.type === "shape" ? obj : null;
  const p1 = shape?.p1 ?? { x: 0, y: 0 };
  const p2 = shape?.p2 ?? { x: 1, y: 1 };
  const ends = [matApply(m, p1.x * obj.w, p1.y * obj.h), matApply(m, p2.x * obj.w, p2.y * obj.h)];
  const fixed = (which === 1 ? ends[1] : ends[0]) as Point;
  return undoStepGesture(ctx, (input: PointerInput) => {
    const moved = input.shift ? snapAngle(fixed, input.point) : input.point;
    const spanned = which === 1 ? boxFromPoints(moved, fixed) : boxFromPoints(fixed, moved);
    liveObjects(
      ctx,
      (o) => {
        Object.assign(o, spanned.box, { rotation: 0 });
        if (o.type === "shape") {
          o.p1 = spanned.p1;
          o.p2 = spanned.p2;
        }
      },
      only(obj.id),
    );
  });
}
