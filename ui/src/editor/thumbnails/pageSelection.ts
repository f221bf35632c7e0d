// What a click or a drop on the thumbnails does to the page selection and the page order, as pure
// decisions over page ids.

export interface ClickKeys {
  ctrl: boolean;
  shift: boolean;
}

/**
 * The selection after a click: Ctrl toggles the page (added at the end), Shift selects from the most
 * recently added page to the clicked one in document order, a plain click selects the page alone.
 */
export function clickedSelection(
  order: readonly string[],
  selected: readonly string[],
  clicked: string,
  keys: ClickKeys,
): string[] {
  if (keys.ctrl)
    return selected.includes(clicked) ? selected.filter((id) => id !== clicked) : [...selected, clicked];
  const anchor = selected.at(-1);
  if (keys.shift && anchor !== undefined) {
    const from = order.indexOf(anchor);
    const to = order.indexOf(clicked);
    if (from >= 0 && to >= 0) return order.slice(Math.min(from, to), Math.max(from, to) + 1);
  }
  return [clicked];
}

/** The pages a drag carries: the selection when the dragged page is in a selection of several. */
export function movingSet(selected: readonly string[], dragged: string): string[] {
  return selected.length > 1 && selected.includes(dragged) ? [...selected] : [dragged];
}

export type DropMove =
  { kind: "reorder"; order: string[] } | { kind: "move"; pageIds: string[]; index: number } | null;

/**
 * The change a drop asks for. One page lands at the target's place (after it when dragged down,
 * before it when dragged up); several land before the first page outside the set at or after the
 * target (past it when dragged down).
 */
export function dropMove(
  order: readonly string[],
  selected: readonly string[],
  dragged: string,
  target: string | null,
): DropMove {
  if (target === null || target === dragged) return null;
  const from = order.indexOf(dragged);
  const to = order.indexOf(target);
  if (from < 0 || to < 0) return null;
  const moving = movingSet(selected, dragged);
  if (moving.length === 1) {
    const next = order.filter((id) => id !== dragged);
    next.splice(to, 0, dragged);
    return { kind: "reorder", order: next };
  }
  return { kind: "move", pageIds: moving, index: to > from ? to + 1 : to };
}

/** The pages a right click acts on; a click outside the selection makes that page the selection. */
export function menuTargets(selected: readonly string[], clicked: string): string[] {
  return selected.includes(clicked) ? [...selected] : [clicked];
}
