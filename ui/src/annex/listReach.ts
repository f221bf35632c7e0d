// Which rows of a long bundle's list are near its view, and the labels those out of reach keep until
// the view comes to them: renumbering a bundle of hundreds of rows then relabels a screenful.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";

/** The rows within reach of the list's view, by index: those drawn or a scroll of a screenful away. */
export interface Reach {
  from: number;
  to: number;
}

/**
 * The rows near the view of a list: the view and one and a half of its heights above and below it.
 * The reach moves only once the view comes within half a height of its edge, and it moves before
 * the frame that scrolls or resizes the view is drawn, so no row comes into sight with an old label.
 * Null while the list is not laid out (hidden): then every row counts as within reach.
 */
export function useReach(listRef: React.RefObject<HTMLElement | null>, rowCount: number): Reach | null {
  const [reach, setReach] = useState<Reach | null>(null);
  const covered = useRef<{ top: number; bottom: number } | null>(null);
  const measure = useCallback(
    (force: boolean) => {
      const list = listRef.current;
      const height = list?.clientHeight ?? 0;
      if (!list || height === 0) {
        covered.current = null;
        setReach(null);
        return;
      }
      const view = { top: list.scrollTop, bottom: list.scrollTop + height };
      const now = covered.current;
      if (!force && now && view.top - height / 4 >= now.top && view.bottom + height / 4 <= now.bottom) return;
      const top = view.top - height / 2;
      const bottom = view.bottom + height / 2;
      covered.current = { top, bottom };
      const next = rowsBetween([...list.querySelectorAll<HTMLElement>("[data-row-id]")], top, bottom);
      setReach((old) => (old && old.from === next.from && old.to === next.to ? old : next));
    },
    [listRef],
  );
  // Rows added, removed or laid out anew change which of them are near the view.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the row count is what moves the rows
  useLayoutEffect(() => measure(true), [measure, rowCount]);
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const onScroll = () => flushSync(() => measure(false));
    const resized =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => flushSync(() => measure(true)));
    list.addEventListener("scroll", onScroll, { passive: true });
    resized?.observe(list);
    return () => {
      list.removeEventListener("scroll", onScroll);
      resized?.disconnect();
    };
  }, [listRef, measure]);
  return reach;
}

/** The indices of the first and last of the rows, in order down the list, that reach into [top, bottom]. */
export function rowsBetween(rows: readonly HTMLElement[], top: number, bottom: number): Reach {
  const firstEndingAfter = (y: number) => {
    let low = 0;
    let high = rows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const row = rows[middle] as HTMLElement;
      if (row.offsetTop + row.offsetHeight < y) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  const firstStartingAfter = (y: number) => {
    let low = 0;
    let high = rows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if ((rows[middle] as HTMLElement).offsetTop <= y) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  return { from: firstEndingAfter(top), to: firstStartingAfter(bottom) - 1 };
}

/** How long after the last change the rows out of reach start to catch up, longer than a typing gap. */
const LABEL_CATCH_UP_MS = 150;
/** The rows out of reach given their labels in one step: a few frames' worth of relabelling. */
const LABELS_PER_STEP = 25;

/**
 * The label each row shows. A setting that renumbers every row gives the new labels to the rows
 * within reach of the view alone; the others keep theirs, untouched, until the view comes near
 * them, so that a keystroke changes a screenful of labels and not hundreds. The rows that show an
 * older label than their own catch up a few at a time once the user pauses, so that no row keeps
 * a stale number for assistive technology or for the view that comes to it later.
 *
 * Call the answer once for each row of a render, in order: it gives the label to show.
 */
export function useHeldLabels(reach: Reach | null): (rowId: string, index: number, full: string) => string {
  const heldLabels = useRef(new Map<string, string>());
  const staleLabels = useRef<[string, string][]>([]);
  const [, setCaughtUp] = useState(0);
  useEffect(() => {
    if (staleLabels.current.length === 0) return;
    const step = staleLabels.current.slice(0, LABELS_PER_STEP);
    const timer = setTimeout(() => {
      for (const [id, label] of step) heldLabels.current.set(id, label);
      setCaughtUp((n) => n + 1);
    }, LABEL_CATCH_UP_MS);
    return () => clearTimeout(timer);
  });
  const held = heldLabels.current;
  const givenLabels = new Map<string, string>();
  heldLabels.current = givenLabels;
  staleLabels.current = [];
  return (rowId, index, full) => {
    const shown =
      reach === null || (index >= reach.from && index <= reach.to) ? full : (held.get(rowId) ?? full);
    givenLabels.set(rowId, shown);
    if (shown !== full) staleLabels.current.push([rowId, full]);
    return shown;
  };
}
