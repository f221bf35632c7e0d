// What the properties panel edits: the selected objects in document order, and one edit of them.

import type { DocumentModel, Obj } from "../../shell/model";
import { updateObjects } from "../edit/objectCommands";

/** The selected objects that still exist, pages in order and each page's objects in order. */
export function selectedObjects(model: DocumentModel | undefined, selection: readonly string[]): Obj[] {
  if (!model || selection.length === 0) return [];
  const wanted = new Set(selection);
  return model.pages.flatMap((page) => page.objects.filter((obj) => wanted.has(obj.id)));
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
