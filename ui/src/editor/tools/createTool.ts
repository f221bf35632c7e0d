// The tools that make one object from a drag or a click: text boxes, rectangles, ellipses, lines,
// arrows, redaction areas and placed images or signatures.

import type { Obj } from "../../shell/model";
import { newRedactionObject, newShapeFromPoints, newShapeObject, newTextObject } from "../edit/factories";
import { addObject } from "../edit/objectCommands";
import { normRect, type Point, type Rect } from "../geometry";
import { snapAngle } from "../ink/ink";
import { type ToolId, viewStore } from "../viewState";
import type { PageContext, PointerInput } from "./context";
import type { Gesture } from "./gesture";
import { placedBox, placedObject } from "./placement";
import { cornerFor, uprightBox, uprightRotation } from "./upright";

export type CreateTool = "text" | "rect" | "ellipse" | "line" | "arrow" | "redact" | "place";

const DRAG_PX = 3;

/** The corner that follows the pointer: Shift keeps lines on 45 degrees and boxes square. */
export function createCorner(tool: CreateTool, start: Point, pointer: Point, shift: boolean): Point {
  if (!shift) return pointer;
  if (tool === "line" || tool === "arrow") return snapAngle(start, pointer);
  if (tool === "rect" || tool === "ellipse") {
    const dx = pointer.x - start.x;
    const dy = pointer.y - start.y;
    const side = Math.max(Math.abs(dx), Math.abs(dy));
    return { x: start.x + (dx < 0 ? -side : side), y: start.y + (dy < 0 ? -side : side) };
  }
  return pointer;
}

interface Created {
  obj: Obj;
  select: boolean;
  /** The tool afterwards; the same tool when it stays for the next object. */
  tool: ToolId;
  editing?: boolean;
}

/** What a drag (r wider or higher than the threshold) or a click with the tool makes. */
export function createdObject(ctx: PageContext, tool: CreateTool, start: Point, cur: Point): Created | null {
  const r = normRect({ x: start.x, y: start.y, w: cur.x - start.x, h: cur.y - start.y });
  const dragged = r.w > DRAG_PX * ctx.unit || r.h > DRAG_PX * ctx.unit;
  const options = ctx.options();
  const rotation = uprightRotation(ctx.box.totalRot);
  switch (tool) {
    case "text": {
      if (dragged) {
        const box = uprightBox(r, rotation);
        const obj = { ...newTextObject(options, box.x, box.y, Math.max(box.w, 30)), rotation };
        return { obj, select: true, tool: "select", editing: true };
      }
      // The click is on the first line's baseline, where the line starts: at its right end in a
      // right-to-left interface until the text shows a direction of its own.
      const made = newTextObject(options, 0, 0, null);
      const lineStart = ctx.settings().language === "he" ? made.w : 0;
      const corner = cornerFor(made.w, made.h, rotation, { x: lineStart, y: 0.7 * options.fontSize }, start);
      return { obj: { ...made, ...corner, rotation }, select: true, tool: "select", editing: true };
    }
    case "rect":
    case "ellipse": {
      const box: Rect = dragged ? r : { x: start.x - 60, y: start.y - 40, w: 120, h: 80 };
      return { obj: newShapeObject(options, tool, box), select: true, tool: "select" };
    }
    case "line":
    case "arrow": {
      const end = dragged ? cur : { x: start.x + 100, y: start.y };
      return { obj: newShapeFromPoints(options, tool, start, end), select: true, tool: "select" };
    }
    case "redact":
      return dragged ? { obj: newRedactionObject(options, r), select: false, tool: "redact" } : null;
    case "place": {
      const pending = viewStore.get(ctx.docId).pending;
      if (!pending) return null;
      const frame = uprightBox(r, rotation);
      const fitted = placedBox(pending, dragged ? { frame } : { click: start }, ctx.box.dispW);
      // On a turned page the picture is fitted into the middle of the frame the user sees.
      const box =
        dragged && rotation !== 0
          ? { ...fitted, x: frame.x + (frame.w - fitted.w) / 2, y: frame.y + (frame.h - fitted.h) / 2 }
          : fitted;
      const obj = placedObject(pending, box);
      return obj ? { obj: { ...obj, rotation }, select: true, tool: "select" } : null;
    }
  }
}

export function pressCreate(ctx: PageContext, input: PointerInput, tool: CreateTool): Gesture {
  const start = input.point;
  let cur = start;
  return {
    move(next) {
      cur = createCorner(tool, start, next.point, next.shift);
      ctx.show({ kind: "create", tool, start, cur });
    },
    up() {
      ctx.show(null, null);
      const made = createdObject(ctx, tool, start, cur);
      if (!made) return;
      addObject(ctx.docId, ctx.index, made.obj, made.select);
      viewStore.patch(ctx.docId, {
        tool: made.tool,
        ...(made.editing ? { editingTextId: made.obj.id } : {}),
        ...(tool === "place" ? { pending: null } : {}),
      });
    },
    cancel() {
      ctx.show(null, null);
    },
  };
}
