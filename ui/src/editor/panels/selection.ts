// What the properties panel edits: the selected objects in document order, and one edit of them.

import type { DocumentModel, Obj } from "../../shell/model";
import { updateObjects } from "../edit/objectCommands";

/** The selected objects that still exist, pages in order and each page's objects in order. */
export function selectedObjects(model: DocumentModel | undefined, selection: readonly string[]): Obj[] {
  return findSelected(model, selection).objects;
}

/** Where the selected objects were found: the pages' indices and ids, to look there first next time. */
export interface SelectionPlace {
  selection: readonly string[];
  pages: { index: number; id: string }[];
  objects: Obj[];
}

export function findSelected(model: DocumentModel | undefined, selection: readonly string[]): SelectionPlace {
  const place: SelectionPlace = { selection, pages: [], objects: [] };
  if (!model || selection.length === 0) return place;
  const wanted = new Set(selection);
  for (const [index, page] of model.pages.entries()) {
    const found = page.objects.filter((obj) => wanted.has(obj.id));
    if (found.length === 0) continue;
    place.pages.push({ index, id: page.id });
    place.objects.push(...found);
  }
  return place;
}

/**
 * The selected objects after a change of the model. While the selection stays and every selected
 * object is still on the page it was found on, only those pages are read, so that dragging an
 * object in a long document does not walk every page at each move.
 */
export function refindSelected(
  model: DocumentModel | undefined,
  selection: readonly string[],
  last: SelectionPlace | null,
): SelectionPlace {
  if (!model || !last || last.selection !== selection || last.pages.length === 0)
    return findSelected(model, selection);
  const wanted = new Set(selection);
  const objects: Obj[] = [];
  for (const { index, id } of last.pages) {
    const page = model.pages[index];
    if (!page || page.id !== id) return findSelected(model, selection);
    objects.push(...page.objects.filter((obj) => wanted.has(obj.id)));
  }
  if (objects.length !== last.objects.length) return findSelected(model, selection);
  return { selection, pages: last.pages, objects };
}

/** Stored as ((value mod 360) + 360) mod 360, so −90 is 270 and 450 is 90. */
export function normalAngle(value: number): number {
  return ((value % 360) + 360) % 360;
}

export type Edit = (tag: string, change: Partial<Obj> | ((obj: Obj) => Partial<Obj>)) => void;

/**
 * Edits every listed object; the merge key is the control's tag and the objects, so working one
 * control on the same objects is one undo step and the same control on others starts a new one.
 */
export function editorOf(docId: string, objects: readonly Obj[]): Edit {
  const ids = objects.map((obj) => obj.id);
  return (tag, change) => updateObjects(docId, ids, change, `${tag}${ids.join(",")}`);
}
