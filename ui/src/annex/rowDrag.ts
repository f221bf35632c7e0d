// Reordering a bundle's rows by dragging one of them: the drag starts once the pointer has moved a
// few pixels, marks the row it would land on, and moves the row as one step of the bundle's history.

import { type PointerEvent as ReactPointerEvent, type RefObject, useEffect, useRef, useState } from "react";
import { appStore } from "../shell/store";
import { type AnnexRow, moveRow } from "./rows";

const DRAG_START = 5;
/** Within this many pixels of the list's top or bottom edge, a drag scrolls the list that way. */
export const SCROLL_EDGE = 40;
const SCROLL_STEP_MAX = 18;
const SCROLL_TICK_MS = 16;

/** How far a drag held at `y` scrolls the list in one tick: faster the nearer the edge, or past it. */
export function edgeScrollStep(y: number, top: number, bottom: number): number {
  const reach = Math.min(SCROLL_EDGE, (bottom - top) / 3);
  if (y < top + reach) return -Math.ceil(SCROLL_STEP_MAX * Math.min(1, (top + reach - y) / reach));
  if (y > bottom - reach) return Math.ceil(SCROLL_STEP_MAX * Math.min(1, (y - (bottom - reach)) / reach));
  return 0;
}

export interface Drag {
  rowId: string;
  startY: number;
  pointerId: number;
  moving: boolean;
  overId: string | null;
  /** Where the row under the pointer is drawn in the list, for the mark laid over it. */
  over: { top: number; height: number } | null;
}

export interface RowDrag {
  drag: Drag | null;
  startDrag(rowId: string, event: ReactPointerEvent<HTMLElement>): void;
  moveDrag(event: ReactPointerEvent<HTMLElement>): void;
  endDrag(event: ReactPointerEvent<HTMLElement>): void;
  cancelDrag(): void;
}

export function useRowDrag(annexId: string, listRef: RefObject<HTMLElement | null>): RowDrag {
  const [drag, setDrag] = useState<Drag | null>(null);
  const pointerY = useRef(0);

  const rowAt = (y: number): string | null => {
    const list = listRef.current?.getBoundingClientRect();
    if (!list || y < list.top - SCROLL_EDGE || y > list.bottom + SCROLL_EDGE) return null;
    // Just past an edge, where the list scrolls, the row at that edge.
    y = Math.min(Math.max(y, list.top + 1), list.bottom - 1);
    // The row under the pointer, found by the view's own hit test; between rows, the nearest one.
    const hit = document.elementFromPoint?.(list.left + list.width / 2, y);
    const row = hit?.closest<HTMLElement>("[data-row-id]");
    if (row && listRef.current?.contains(row)) return row.dataset.rowId ?? null;
    let best: string | null = null;
    let distance = Number.POSITIVE_INFINITY;
    for (const element of listRef.current?.querySelectorAll<HTMLElement>("[data-row-id]") ?? []) {
      const box = element.getBoundingClientRect();
      if (y >= box.top && y <= box.bottom) return element.dataset.rowId ?? null;
      const d = Math.min(Math.abs(y - box.top), Math.abs(y - box.bottom));
      if (d < distance) {
        distance = d;
        best = element.dataset.rowId ?? null;
      }
    }
    return best;
  };
  const startDrag = (rowId: string, event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({
      rowId,
      startY: event.clientY,
      pointerId: event.pointerId,
      moving: false,
      overId: null,
      over: null,
    });
  };
  const follow = (now: Drag, y: number, moving: boolean) => {
    const overId = moving ? rowAt(y) : null;
    if (moving === now.moving && overId === now.overId) return;
    // The drop target is marked over the list, not on its row: the rows are left as they are, which
    // keeps a drag across hundreds of them from styling and laying them out again at every step.
    const target =
      overId === null || overId === now.rowId
        ? null
        : listRef.current?.querySelector<HTMLElement>(`[data-row-id="${overId}"]`);
    const over = target ? { top: target.offsetTop, height: target.offsetHeight } : null;
    setDrag({ ...now, moving, overId, over });
  };
  const moveDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    pointerY.current = event.clientY;
    follow(drag, event.clientY, drag.moving || Math.abs(event.clientY - drag.startY) >= DRAG_START);
  };
  // A row held near the list's edge scrolls the list, also while the pointer rests there, so that it
  // can be taken to rows out of sight; the mark follows the rows that pass under the pointer.
  const live = useRef({ drag, follow });
  live.current = { drag, follow };
  const moving = drag?.moving === true;
  useEffect(() => {
    if (!moving) return;
    const timer = window.setInterval(() => {
      const list = listRef.current;
      const now = live.current.drag;
      if (!list || !now) return;
      const box = list.getBoundingClientRect();
      const step = edgeScrollStep(pointerY.current, box.top, box.bottom);
      if (step === 0) return;
      const before = list.scrollTop;
      list.scrollTop = before + step;
      if (list.scrollTop !== before) live.current.follow(now, pointerY.current, true);
    }, SCROLL_TICK_MS);
    return () => window.clearInterval(timer);
  }, [moving, listRef]);
  const endDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const overId = drag.moving ? rowAt(event.clientY) : null;
    setDrag(null);
    if (overId === null || overId === drag.rowId) return;
    appStore.getState().commitAnnex(annexId, (project) => {
      const from = project.rows.findIndex((r) => (r as AnnexRow).id === drag.rowId);
      const to = project.rows.findIndex((r) => (r as AnnexRow).id === overId);
      project.rows = moveRow(project.rows, from, to);
    });
  };
  return { drag, startDrag, moveDrag, endDrag, cancelDrag: () => setDrag(null) };
}
