// The pointer on one page: converts events for the tools, keeps the running gesture and what it
// shows, and makes sure a gesture always ends, on release and on a pointer taken away alike.

import { useCallback, useMemo, useRef, useState } from "react";
import { openContextMenu } from "../../shell/contextMenu";
import type { Obj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { editorMenuItems } from "../contextMenu";
import { expandToGroups } from "../edit/objectCommands";
import type { PageBox, Point } from "../geometry";
import { useViewStore, viewStore } from "../viewState";
import type { Feedback, Guides, PageContext, PointerHit, PointerInput } from "./context";
import type { Gesture } from "./gesture";
import { clientToBase } from "./pagePoint";
import { pressPage } from "./pressPage";
import { applyTextSelection } from "./textSelectionTool";

interface PagePointerSetup {
  docId: string;
  index: number;
  box: PageBox;
  unit: number;
}

/** The object or handle under an event, found by walking up to the interactive surface. */
export function hitOf(
  target: EventTarget | null,
  surface: Element | null,
  objects: readonly Obj[],
): PointerHit {
  let el = target instanceof Element ? target : null;
  while (el && el !== surface) {
    const handle = el.getAttribute("data-handle");
    if (handle) return { kind: "handle", name: handle };
    const id = el.getAttribute("data-obj");
    if (id) {
      const obj = objects.find((o) => o.id === id);
      return obj ? { kind: "object", obj } : { kind: "page" };
    }
    el = el.parentElement;
  }
  return { kind: "page" };
}

/**
 * What a right-click's menu acts on: the selection when the click is on it or on one of its handles
 * (they sit on an outline, which is all an unfilled shape shows), the group under the pointer
 * otherwise, and nothing on empty page.
 */
export function menuSelection(
  hit: PointerHit,
  selection: readonly string[],
  objects: readonly Obj[],
): readonly string[] {
  if (hit.kind === "handle") return selection;
  if (hit.kind !== "object") return [];
  return selection.includes(hit.obj.id) ? selection : expandToGroups(objects, [hit.obj.id]);
}

/** Where the last text selection was begun; a drag may end on another page than its own. */
let textPress: { x: number; y: number } | null = null;

export function usePagePointer({ docId, index, box, unit }: PagePointerSetup) {
  const surfaceRef = useRef<SVGSVGElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const [feedback, setFeedback] = useState<Feedback | null>(null);
  const [guides, setGuides] = useState<Guides | null>(null);
  const [placeCursor, setPlaceCursor] = useState<Point | null>(null);

  const ctx = useMemo<PageContext>(
    () => ({
      docId,
      index,
      box,
      unit,
      objects: () => appStore.getState().docs[docId]?.model.pages[index]?.objects ?? [],
      options: () => useViewStore.getState().options,
      settings: () => appStore.getState().settings,
      pageArea: () => surfaceRef.current?.closest(".page-area") ?? null,
      show(next, nextGuides) {
        setFeedback(next);
        if (nextGuides !== undefined) setGuides(nextGuides);
      },
    }),
    [docId, index, box, unit],
  );

  /** The pointer for the tools; what lies under it is looked up only for a press. */
  const input = useCallback(
    (e: React.PointerEvent | React.MouseEvent, press = false): PointerInput => {
      const frame = surfaceRef.current?.closest(".page") ?? null;
      return {
        point: clientToBase(docId, index, frame, e.clientX, e.clientY),
        clientX: e.clientX,
        clientY: e.clientY,
        button: e.button,
        shift: e.shiftKey,
        ctrl: e.ctrlKey || e.metaKey,
        alt: e.altKey,
        hit: press ? hitOf(e.target, surfaceRef.current, ctx.objects()) : { kind: "page" },
      };
    },
    [docId, index, ctx],
  );

  const release = (e: React.PointerEvent) => {
    try {
      surfaceRef.current?.releasePointerCapture(e.pointerId);
    } catch {
      // The capture may already be gone; nothing else depends on it.
    }
  };

  const handlers = {
    onPointerDown(e: React.PointerEvent) {
      if (gesture.current) return;
      const pressed = input(e, true);
      if (pressed.button === 1) e.preventDefault();
      const started = pressPage(ctx, pressed, viewStore.get(docId).tool);
      if (!started) return;
      e.stopPropagation();
      gesture.current = started;
      try {
        surfaceRef.current?.setPointerCapture(e.pointerId);
      } catch {
        // Without a capture the gesture still ends on this surface's release.
      }
    },
    onPointerMove(e: React.PointerEvent) {
      // Without a gesture only the place tool follows the pointer; nothing else is worked out.
      const placing = viewStore.get(docId).tool === "place";
      if (!gesture.current && !placing) return;
      const moved = input(e);
      if (placing) setPlaceCursor(moved.point);
      gesture.current?.move(moved);
    },
    onPointerUp(e: React.PointerEvent) {
      const running = gesture.current;
      if (!running) return;
      gesture.current = null;
      release(e);
      running.up(input(e));
      setGuides(null);
    },
    onPointerCancel() {
      const running = gesture.current;
      gesture.current = null;
      running?.cancel();
      setGuides(null);
    },
    onPointerLeave() {
      setPlaceCursor(null);
    },
    onDoubleClick(e: React.MouseEvent) {
      const under = document.elementsFromPoint(e.clientX, e.clientY);
      const surface = surfaceRef.current;
      const target = under.find((el) => surface?.contains(el) && el.closest("[data-obj]")) ?? e.target;
      const hit = hitOf(target, surface, ctx.objects());
      if (hit.kind !== "object" || hit.obj.type !== "text" || hit.obj.locked) return;
      viewStore.patch(docId, { editingTextId: hit.obj.id, selection: [hit.obj.id] });
    },
    onContextMenu(e: React.MouseEvent) {
      e.preventDefault();
      const objects = ctx.objects();
      const hit = hitOf(e.target, surfaceRef.current, objects);
      const current = viewStore.get(docId).selection;
      const selection = menuSelection(hit, current, objects);
      if (selection !== current && selection.length > 0) viewStore.patch(docId, { selection });
      const onThisPage = new Set(objects.map((obj) => obj.id));
      openContextMenu(
        e,
        editorMenuItems(
          docId,
          index,
          selection.filter((id) => onThisPage.has(id)),
        ),
      );
    },
  };
  // A lost capture (another window took the pointer) ends the gesture like a cancel.
  const onLostPointerCapture = handlers.onPointerCancel;

  // The press that begins a text selection, wherever on the column it was.
  const onFrameMouseDown = useCallback((e: React.MouseEvent) => {
    textPress = { x: e.clientX, y: e.clientY };
  }, []);

  const onFrameMouseUp = useCallback(
    (e: React.MouseEvent) => {
      const tool = viewStore.get(docId).tool;
      if (tool !== "markup" && tool !== "redactText") return;
      const column = surfaceRef.current?.closest(".pages") ?? null;
      const drag = textPress ? { from: textPress, to: { x: e.clientX, y: e.clientY } } : null;
      textPress = null;
      applyTextSelection(docId, column, tool, useViewStore.getState().options, drag);
    },
    [docId],
  );

  return {
    surfaceRef,
    handlers: { ...handlers, onLostPointerCapture },
    onFrameMouseDown,
    onFrameMouseUp,
    feedback,
    guides,
    placeCursor,
  };
}
