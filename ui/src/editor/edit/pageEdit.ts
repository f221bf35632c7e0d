// Changing a few objects of a few pages of a long document. Drafting the model with immer walks the
// whole page list when it finishes, which in the window's engine cost milliseconds per pointer move
// in a document of thousands of pages. These builders replace only what changed and freeze it, as
// immer leaves its results, so the store takes the new model without walking it again.

import { produce } from "immer";
import type { DocumentModel, Obj, PageModel } from "../../shell/model";

/** Object indices by page index, for the objects to change. */
export type Slots = ReadonlyMap<number, readonly number[]>;

export function slotsOf(
  model: DocumentModel | undefined,
  ids: ReadonlySet<string>,
  onlyPage?: number,
): Map<number, number[]> {
  const slots = new Map<number, number[]>();
  const pages = model?.pages ?? [];
  const visit = (page: PageModel | undefined, pageIndex: number) =>
    page?.objects.forEach((obj, i) => {
      if (!ids.has(obj.id)) return;
      const onPage = slots.get(pageIndex) ?? [];
      onPage.push(i);
      slots.set(pageIndex, onPage);
    });
  if (onlyPage !== undefined) visit(pages[onlyPage], onlyPage);
  else pages.forEach(visit);
  return slots;
}

/**
 * The model with each slotted object changed by the recipe, every other page kept as it is; the
 * model itself when the recipe changed nothing.
 */
export function withObjectsChanged(
  model: DocumentModel,
  slots: Slots,
  recipe: (obj: Obj) => void,
): DocumentModel {
  const pages = model.pages.slice();
  let changed = false;
  for (const [pageIndex, indices] of slots) {
    const page = pages[pageIndex];
    if (!page) continue;
    const objects = page.objects.slice();
    let pageChanged = false;
    for (const i of indices) {
      const obj = objects[i];
      if (!obj) continue;
      const next = produce(obj, (draft) => recipe(draft as Obj));
      pageChanged ||= next !== obj;
      objects[i] = next;
    }
    if (!pageChanged) continue;
    changed = true;
    pages[pageIndex] = Object.freeze({ ...page, objects: Object.freeze(objects) as Obj[] });
  }
  return changed ? Object.freeze({ ...model, pages: Object.freeze(pages) as PageModel[] }) : model;
}
