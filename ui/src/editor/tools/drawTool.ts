// The pen and the highlighter: a stroke smoothed while drawn, straightened with Shift, and on
// release either a recognised shape (pen, with auto-shapes) or a thinned ink object.

import type { Obj } from "../../shell/model";
import { newInkObject, newShapeFromPoints, newShapeObject } from "../edit/factories";
import { addObject } from "../edit/objectCommands";
import type { Point } from "../geometry";
import { normalizeStrokes, recognizeShape, Stabilizer, simplifyPath, snapAngle } from "../ink/ink";
import type { ToolOptions } from "../viewState";
import type { PageContext, PointerInput } from "./context";
import type { Gesture } from "./gesture";

const MIN_STEP_PX = 0.6;
const SIMPLIFY_PX = 0.35;

export type DrawTool = "pen" | "highlighter";

/** The object a finished stroke becomes, or null for a stroke without points. */
export function finishedStroke(
  tool: DrawTool,
  drawn: readonly Point[],
  straight: boolean,
  options: Readonly<ToolOptions>,
  unit: number,
): Obj | null {
  const first = drawn[0];
  const last = drawn[drawn.length - 1];
  if (!first || !last) return null;
  const points = straight && drawn.length > 1 ? [first, snapAngle(first, last)] : [...drawn];
  if (options.autoShapes && tool === "pen" && points.length > 5) {
    const shape = recognizeShape(points);
    const style = {
      ...options,
      strokeColor: options.penColor,
      strokeWidth: options.penWidth,
      fillColor: null,
      dash: "solid" as const,
    };
    if (shape && "a" in shape) return newShapeFromPoints(style, shape.kind, shape.a, shape.b);
    if (shape) return newShapeObject(style, shape.kind, { x: shape.x, y: shape.y, w: shape.w, h: shape.h });
  }
  const { box, strokes } = normalizeStrokes([simplifyPath(points, SIMPLIFY_PX * unit)], 0);
  const pen = tool === "pen";
  return newInkObject(
    pen ? options.penColor : options.hlColor,
    pen ? options.penWidth : options.hlWidth,
    !pen,
    pen ? 1 : options.hlOpacity,
    box,
    strokes,
  );
}

export function pressDraw(ctx: PageContext, input: PointerInput, tool: DrawTool): Gesture {
  const strength = ctx.settings().stabilizer;
  const stab = strength > 0 ? new Stabilizer(strength * 10 * ctx.unit) : null;
  const points: Point[] = [stab ? stab.push(input.point) : input.point];
  let straight = input.shift;
  const shown = () =>
    straight && points.length > 1
      ? [points[0] as Point, snapAngle(points[0] as Point, points.at(-1) as Point)]
      : points;
  ctx.show({ kind: "stroke", tool, points: shown() });
  return {
    move(next) {
      const p = stab ? stab.push(next.point) : next.point;
      const last = points.at(-1) as Point;
      if (Math.hypot(p.x - last.x, p.y - last.y) < MIN_STEP_PX * ctx.unit) return;
      points.push(p);
      straight = next.shift;
      ctx.show({ kind: "stroke", tool, points: shown() });
    },
    up() {
      ctx.show(null, null);
      const obj = finishedStroke(tool, points, straight, ctx.options(), ctx.unit);
      if (obj) addObject(ctx.docId, ctx.index, obj, false);
    },
    cancel() {
      ctx.show(null, null);
    },
  };
}
