// Object commands: adding, changing, stacking, grouping, aligning and the clipboard. Object ids are
// unique in a document, so commands that take ids look on every page. One commit, one undo step.

import type { Draft } from "immer";
import { newId } from "../../shell/ids";
import type { DocumentModel, Obj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { objectBounds } from "../geometry";
import { useViewStore, viewStore } from "../viewState";
import { cloneObject, renewGroupIds } from "./factories";
import { slotsOf, withObjectsChanged } from "./pageEdit";

type ObjDraft = Draft<Obj>;

/** What a change may be: a partial object, or a function of each object giving one. */
export type ObjectChange = Partial<Obj> | ((obj: Obj) => Partial<Obj>);

function commit(docId: string, recipe: (doc: Draft<DocumentModel>) => void, mergeKey?: string): void {
  appStore.getState().commit(docId, recipe, mergeKey);
}

function modelOf(docId: string): DocumentModel | undefined {
  return appStore.getState().docs[docId]?.model;
}

export function addObject(docId: string, pageIndex: number, obj: Obj, select = true): void {
  commit(docId, (doc) => {
    doc.pages[pageIndex]?.objects.push(obj as ObjDraft);
  });
  if (select) viewStore.patch(docId, { selection: [obj.id] });
}

/** Objects for one page, selected; a step with `mergeKey` takes in the changes that follow under it. */
export function addObjects(docId: string, pageIndex: number, objs: readonly Obj[], mergeKey?: string): void {
  addObjectsToPages(docId, new Map([[pageIndex, objs]]), true, mergeKey);
}

/** Objects for several pages in one undo step, selected when asked. */
export function addObjectsToPages(
  docId: string,
  byPage: ReadonlyMap<number, readonly Obj[]>,
  select: boolean,
  mergeKey?: string,
): void {
  commit(
    docId,
    (doc) => {
      for (const [index, objs] of byPage) doc.pages[index]?.objects.push(...(objs as ObjDraft[]));
    },
    mergeKey,
  );
  if (select) viewStore.patch(docId, { selection: [...byPage.values()].flat().map((obj) => obj.id) });
}

export function updateObjects(
  docId: string,
  ids: readonly string[],
  change: ObjectChange,
  mergeKey?: string,
): void {
  const model = modelOf(docId);
  const slots = slotsOf(model, new Set(ids));
  if (!model || slots.size === 0) return;
  const next = withObjectsChanged(model, slots, (obj) => {
    Object.assign(obj, typeof change === "function" ? change(obj) : change);
  });
  // A recipe that answers a value replaces the model with it; only the changed pages are new.
  commit(docId, () => next as Draft<DocumentModel>, mergeKey);
}

/**
 * Gives each page that holds a listed object the object list `rewrite` makes of its own; pages
 * without one keep their identity, so they are not drawn again.
 */
function rewritePagesHolding(
  docId: string,
  listed: ReadonlySet<string>,
  rewrite: (objects: readonly Obj[]) => Obj[],
): void {
  const model = modelOf(docId);
  const pages = [...slotsOf(model, listed).keys()];
  commit(docId, (doc) => {
    for (const index of pages) {
      const page = doc.pages[index];
      const plain = model?.pages[index];
      if (page && plain) page.objects = rewrite(plain.objects) as ObjDraft[];
    }
  });
}

export function deleteObjects(docId: string, ids: readonly string[]): void {
  if (ids.length === 0) return;
  const listed = new Set(ids);
  rewritePagesHolding(docId, listed, (objects) => objects.filter((obj) => !listed.has(obj.id)));
  viewStore.patch(docId, (view) => ({
    selection: view.selection.filter((id) => !listed.has(id)),
    editingTextId: null,
  }));
}

const DUPLICATE_OFFSET = 12;
const PASTE_OFFSET = 10;

/** A copy of each listed object beside it on its page; the copies stay in the originals' groups. */
export function duplicateObjects(docId: string, ids: readonly string[]): void {
  const listed = new Set(ids);
  const copiesByPage = (modelOf(docId)?.pages ?? []).map((page) =>
    page.objects
      .filter((obj) => listed.has(obj.id))
      .map((obj) => cloneObject(obj, DUPLICATE_OFFSET, DUPLICATE_OFFSET)),
  );
  commit(docId, (doc) => {
    for (const [index, copies] of copiesByPage.entries())
      if (copies.length > 0) doc.pages[index]?.objects.push(...(copies as ObjDraft[]));
  });
  viewStore.patch(docId, { selection: copiesByPage.flat().map((obj) => obj.id) });
}

export type Arrangement = "front" | "back" | "forward" | "backward";

/** The page's objects in their new stacking order; the end of the list is the top. */
export function arranged<T extends { id: string }>(
  objects: readonly T[],
  listed: ReadonlySet<string>,
  how: Arrangement,
): T[] {
  const mine = objects.filter((obj) => listed.has(obj.id));
  const others = objects.filter((obj) => !listed.has(obj.id));
  if (how === "front") return [...others, ...mine];
  if (how === "back") return [...mine, ...others];
  const order = [...objects];
  const swapWith = (i: number, j: number) => {
    const a = order[i] as T;
    const b = order[j];
    if (b === undefined || !listed.has(a.id) || listed.has(b.id)) return;
    order[i] = b;
    order[j] = a;
  };
  if (how === "forward") for (let i = order.length - 1; i >= 0; i--) swapWith(i, i + 1);
  else for (let i = 0; i < order.length; i++) swapWith(i, i - 1);
  return order;
}

export function arrangeObjects(docId: string, ids: readonly string[], how: Arrangement): void {
  const listed = new Set(ids);
  rewritePagesHolding(docId, listed, (objects) => arranged(objects, listed, how));
}

/** One new group for every listed object; groups among them merge into it. */
export function groupObjects(docId: string, ids: readonly string[]): void {
  const groupId = newId();
  updateObjects(docId, ids, { groupId });
}

export function ungroupObjects(docId: string, ids: readonly string[]): void {
  updateObjects(docId, ids, { groupId: null });
}

/** The ids with every object added that shares a group with one of them, given ids first. */
export function expandToGroups(objects: readonly Obj[], ids: readonly string[]): string[] {
  const listed = new Set(ids);
  const groups = new Set(objects.flatMap((obj) => (listed.has(obj.id) && obj.groupId ? [obj.groupId] : [])));
  if (groups.size === 0) return [...ids];
  const result = [...ids];
  for (const obj of objects)
    if (obj.groupId && groups.has(obj.groupId) && !listed.has(obj.id)) {
      listed.add(obj.id);
      result.push(obj.id);
    }
  return result;
}

export type Alignment = "left" | "right" | "hcenter" | "top" | "bottom" | "vcenter" | "hdist" | "vdist";

interface Bounded {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
  rotation?: number;
}

/** How far each object moves to align or distribute them, by the upright boxes around them. */
export function alignmentMoves(
  objects: readonly Bounded[],
  mode: Alignment,
): Map<string, { dx: number; dy: number }> {
  const moves = new Map<string, { dx: number; dy: number }>();
  if (objects.length < 2) return moves;
  const boxes = objects.map((obj) => ({ id: obj.id, b: objectBounds(obj) }));
  const left = Math.min(...boxes.map(({ b }) => b.x));
  const right = Math.max(...boxes.map(({ b }) => b.x + b.w));
  const top = Math.min(...boxes.map(({ b }) => b.y));
  const bottom = Math.max(...boxes.map(({ b }) => b.y + b.h));
  if (mode === "hdist" || mode === "vdist") {
    const across = mode === "hdist";
    const start = (b: (typeof boxes)[number]["b"]) => (across ? b.x : b.y);
    const size = (b: (typeof boxes)[number]["b"]) => (across ? b.w : b.h);
    const sorted = [...boxes].sort((p, q) => start(p.b) - start(q.b));
    const span = across ? right - left : bottom - top;
    const gap = (span - sorted.reduce((sum, { b }) => sum + size(b), 0)) / (sorted.length - 1);
    let position = across ? left : top;
    for (const { id, b } of sorted) {
      const delta = position - start(b);
      moves.set(id, across ? { dx: delta, dy: 0 } : { dx: 0, dy: delta });
      position += size(b) + gap;
    }
    return moves;
  }
  for (const { id, b } of boxes) {
    const dx = {
      left: left - b.x,
      right: right - (b.x + b.w),
      hcenter: (left + right) / 2 - (b.x + b.w / 2),
    }[mode as "left" | "right" | "hcenter"];
    const dy = {
      top: top - b.y,
      bottom: bottom - (b.y + b.h),
      vcenter: (top + bottom) / 2 - (b.y + b.h / 2),
    }[mode as "top" | "bottom" | "vcenter"];
    moves.set(id, { dx: dx ?? 0, dy: dy ?? 0 });
  }
  return moves;
}

/** Aligns or distributes the objects; locked objects move too. */
export function alignObjects(docId: string, ids: readonly string[], mode: Alignment): void {
  const listed = new Set(ids);
  const objects = (modelOf(docId)?.pages ?? []).flatMap((page) =>
    page.objects.filter((obj) => listed.has(obj.id)),
  );
  const moves = alignmentMoves(objects, mode);
  if (moves.size === 0) return;
  updateObjects(docId, [...moves.keys()], (obj) => {
    const move = moves.get(obj.id) ?? { dx: 0, dy: 0 };
    return { x: obj.x + move.dx, y: obj.y + move.dy };
  });
}

/** Copies the listed objects, in page order and then stacking order; with `cut` deletes them too. */
export function copyObjects(docId: string, ids: readonly string[], cut = false): void {
  const listed = new Set(ids);
  const found = (modelOf(docId)?.pages ?? []).flatMap((page) =>
    page.objects.filter((obj) => listed.has(obj.id)),
  );
  if (found.length === 0) return;
  viewStore.setClipboard({ objects: found.map((obj) => structuredClone(obj)) });
  if (cut) deleteObjects(docId, ids);
}

/** Pastes the clipboard onto the page, 10 points further each time, each paste in groups of its own. */
export function pasteObjects(docId: string, pageIndex: number): void {
  const objects = (useViewStore.getState().clipboard?.objects ?? []) as readonly Obj[];
  if (objects.length === 0) return;
  const copies = objects.map((obj) => cloneObject(obj, PASTE_OFFSET, PASTE_OFFSET));
  renewGroupIds(copies);
  addObjects(docId, pageIndex, copies);
  viewStore.setClipboard({ objects: copies.map((obj) => structuredClone(obj)) });
}
