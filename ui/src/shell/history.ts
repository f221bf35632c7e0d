// One linear undo history of whole immutable snapshots, for documents and annex bundles alike.
// Every step works on plain stored values, never on drafts, so that snapshots keep their identity.

import { type Draft, produce } from "immer";

export const HISTORY_LIMIT = 150;
export const MERGE_WINDOW_MS = 1200;

export type Recipe<T> = (draft: Draft<T>) => void;

/** The fields of a store entry that hold its history. */
export interface History<T> {
  /** Undo snapshots, oldest first. */
  past: T[];
  /** Redo snapshots, next first. */
  future: T[];
  /** Changed since it was opened or saved; every step, undo and redo included, sets it. */
  dirty: boolean;
  lastMergeKey?: string;
  lastMergeAt: number;
}

/** A history with the value it is the history of. */
export type Tracked<T> = History<T> & { value: T };

function withPast<T>(past: T[], snapshot: T): T[] {
  const next = [...past, snapshot];
  return next.length > HISTORY_LIMIT ? next.slice(next.length - HISTORY_LIMIT) : next;
}

/**
 * The recipe applied as one step, or null when it changes nothing. A step with the merge key of
 * the previous one, within the merge window of it, joins that step instead of storing a snapshot.
 */
export function committed<T>(
  tracked: Tracked<T>,
  recipe: Recipe<T>,
  mergeKey: string | undefined,
  now = Date.now(),
): Tracked<T> | null {
  const next = produce(tracked.value, recipe);
  if (next === tracked.value) return null;
  const merges =
    mergeKey !== undefined &&
    mergeKey === tracked.lastMergeKey &&
    now - (tracked.lastMergeAt || 0) < MERGE_WINDOW_MS;
  return {
    ...tracked,
    past: merges ? tracked.past : withPast(tracked.past, tracked.value),
    future: [],
    dirty: true,
    lastMergeKey: mergeKey,
    lastMergeAt: now,
    value: next,
  };
}

/** A change made elsewhere (a whole gesture) recorded as one step that started at `base`. */
export function recordedFrom<T>(tracked: Tracked<T>, base: T): Tracked<T> {
  return {
    ...tracked,
    past: withPast(tracked.past, base),
    future: [],
    dirty: true,
    lastMergeKey: undefined,
  };
}

/** One step back, or null when there is none. */
export function steppedBack<T>(tracked: Tracked<T>): Tracked<T> | null {
  const previous = tracked.past.at(-1);
  if (previous === undefined) return null;
  return {
    ...tracked,
    past: tracked.past.slice(0, -1),
    future: [tracked.value, ...tracked.future],
    dirty: true,
    lastMergeKey: undefined,
    lastMergeAt: tracked.lastMergeAt,
    value: previous,
  };
}

/** One step forward, or null when there is none. */
export function steppedForward<T>(tracked: Tracked<T>): Tracked<T> | null {
  const next = tracked.future[0];
  if (next === undefined) return null;
  return {
    ...tracked,
    past: withPast(tracked.past, tracked.value),
    future: tracked.future.slice(1),
    dirty: true,
    lastMergeKey: undefined,
    lastMergeAt: tracked.lastMergeAt,
    value: next,
  };
}

/** The history fields of a tracked value, to put back over a store entry. */
export function historyOf<T>(tracked: Tracked<T>): History<T> {
  const { value: _value, ...history } = tracked;
  return history;
}
