// The select tool: a press on an object selects it (with its group) and drags the selection with
// snapping; a press on the empty page draws a marquee.

import type { Obj } from "../../shell/model";
import { expandToGroups } from "../edit/objectCommands";
import { normRect, objectBounds, type Point, pointsBounds, rectsIntersect } from "../geometry";
import { viewStore } from "../viewState";
import { type PageContext, type PointerInput, pageFrame } from "./context";
import { type Gesture, liveObjects, undoStepGesture } from "./gesture";
import { snapLines, snapMove } from "./snap";

const MOVE_THRESHOLD = 2;
const SNAP_DISTANCE = 5;

export function pressSelect(ctx: PageContext, input: PointerInput): Gesture | null {
  if (input.hit.kind === "object") return pressObject(ctx, input, input.hit.obj);
  const additive = input.shift || input.ctrl;
  if (!additive) viewStore.patch(ctx.docId, { selection: [] });
  return marquee(ctx, input.point, additive);
}

/** The selection after a press on `obj`: Shift or Ctrl toggles it, a plain press keeps or replaces. */
export function selectionAfterPress(current: readonly string[], id: string, toggle: boolean): string[] {
  const holds = current.includes(id);
  if (!toggle) return holds ? [...current] : [id];
  return holds ? current.filter((other) => other !== id) : [...current, id];
}

function pressObject(ctx: PageContext, input: PointerInput, obj: Obj): Gesture | null {
  const objects = ctx.objects();
  const chosen = selectionAfterPress(viewStore.get(ctx.docId).selection, obj.id, input.shift || input.ctrl);
  const selection = expandToGroups(objects, chosen);
  viewStore.patch(ctx.docId, { selection });
  const listed = new Set(selection);
  const moving = objects.filter((o) => listed.has(o.id) && !o.locked);
  if (moving.length === 0) return null;
  return moveGesture(ctx, input.point, moving);
}

function moveGesture(ctx: PageContext, start: Point, moving: readonly Obj[]): Gesture {
  const ids = new Set(moving.map((o) => o.id));
  const orig = new Map(moving.map((o) => [o.id, { x: o.x, y: o.y }]));
  const bounds = pointsBounds(
    moving.flatMap((o) => {
      const b = objectBounds(o);
      return [
        { x: b.x, y: b.y },
        { x: b.x + b.w, y: b.y + b.h },
      ];
    }),
  );
  // The still objects stay still during the drag: their lines are worked out once.
  const candidates = snapLines(
    pageFrame(ctx.box),
    ctx.objects().filter((o) => !ids.has(o.id)),
  );
  let moved = false;
  return undoStepGesture(ctx, (input) => {
    let dx = input.point.x - start.x;
    let dy = input.point.y - start.y;
    if (!moved && Math.hypot(dx, dy) < MOVE_THRESHOLD * ctx.unit) return;
    moved = true;
    if (input.shift) {
      if (Math.abs(dx) > Math.abs(dy)) dy = 0;
      else dx = 0;
    }
    let guides = null;
    if (!input.alt) {
      const snapped = snapMove(bounds, dx, dy, candidates, SNAP_DISTANCE * ctx.unit);
      dx = snapped.dx;
      dy = snapped.dy;
      guides = snapped.guides;
    }
    ctx.show(null, guides);
    liveObjects(
      ctx,
      (obj) => {
        const at = orig.get(obj.id);
        if (!at) return;
        obj.x = at.x + dx;
        obj.y = at.y + dy;
      },
      ids,
    );
  });
}

function marquee(ctx: PageContext, start: Point, additive: boolean): Gesture {
  const before = viewStore.get(ctx.docId).selection;
  let cur = start;
  const rect = () => normRect({ x: start.x, y: start.y, w: cur.x - start.x, h: cur.y - start.y });
  return {
    move(input) {
      cur = input.point;
      ctx.show({ kind: "marquee", rect: rect() });
    },
    up() {
      ctx.show(null, null);
      const r = rect();
      if (r.w < 2 * ctx.unit && r.h < 2 * ctx.unit) return;
      const objects = ctx.objects();
      const inside = objects.filter((o) => rectsIntersect(objectBounds(o), r)).map((o) => o.id);
      const taken = expandToGroups(objects, inside);
      const selection = additive ? [...new Set([...before, ...taken])] : taken;
      viewStore.patch(ctx.docId, { selection });
    },
    cancel() {
      ctx.show(null, null);
    },
  };
}
