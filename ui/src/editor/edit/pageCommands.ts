// Page commands: every change to a document's pages is one of these, one commit, one undo step.
// A document that is closed, or ids that are not found, change nothing and report nothing.

import type { Draft } from "immer";
import { translate } from "../../shell/i18n/translate";
import { newId, pagesFromSource } from "../../shell/ids";
import type { CropSpec, DocumentModel, PageModel, PageResize, SourceInfo } from "../../shell/model";
import { appStore } from "../../shell/store";
import { viewStore } from "../viewState";
import { renewGroupIds } from "./factories";

type DocDraft = Draft<DocumentModel>;

function commit(docId: string, recipe: (doc: DocDraft) => void): void {
  appStore.getState().commit(docId, recipe);
}

function pageCount(docId: string): number | null {
  return appStore.getState().docs[docId]?.model.pages.length ?? null;
}

/** Turns each listed page by the angle (±90), keeping rotations in 0..359. */
export function rotatePages(docId: string, pageIds: readonly string[], angle: number): void {
  const listed = new Set(pageIds);
  commit(docId, (doc) => {
    for (const page of doc.pages)
      if (listed.has(page.id)) page.rotation = (((page.rotation + angle) % 360) + 360) % 360;
  });
}

/** Removes the listed pages; a document always keeps at least one page. */
export function deletePages(docId: string, pageIds: readonly string[]): void {
  const before = pageCount(docId);
  if (before === null) return;
  if (pageIds.length >= before) {
    appStore.getState().toast("warning", translate("warn.cannotDeleteAll"));
    return;
  }
  const listed = new Set(pageIds);
  commit(docId, (doc) => {
    doc.pages = doc.pages.filter((page) => !listed.has(page.id));
  });
  viewStore.patch(docId, (view) => ({
    selectedPages: [],
    currentPage: Math.max(0, Math.min(view.currentPage, before - pageIds.length - 1)),
  }));
}

/**
 * A deep copy of a page: a new page id, new object ids, and new group ids shared as on the original.
 * A group spans pages for the nudging keys, so a copy that kept the ids would move its original too.
 */
export function copyOfPage(page: PageModel): PageModel {
  const copy = structuredClone(page);
  copy.id = newId();
  for (const obj of copy.objects) obj.id = newId();
  renewGroupIds(copy.objects);
  return copy;
}

/**
 * Keeps the view state inside the document after its pages changed under it (a delete, an undo):
 * the current page exists, and selected pages and objects are ones the document still has.
 */
export function keepViewInDocument(docId: string): void {
  const model = appStore.getState().docs[docId]?.model;
  if (!model) return;
  const pages = new Set(model.pages.map((page) => page.id));
  const objects = new Set(model.pages.flatMap((page) => page.objects.map((obj) => obj.id)));
  const view = viewStore.get(docId);
  const currentPage = Math.max(0, Math.min(view.currentPage, model.pages.length - 1));
  const selectedPages = view.selectedPages.filter((id) => pages.has(id));
  const selection = view.selection.filter((id) => objects.has(id));
  const editing = view.editingTextId;
  const editingTextId =
    editing && (objects.has(editing) || view.replacing?.box.id === editing) ? editing : null;
  if (
    currentPage !== view.currentPage ||
    selectedPages.length !== view.selectedPages.length ||
    selection.length !== view.selection.length ||
    editingTextId !== view.editingTextId
  )
    viewStore.patch(docId, { currentPage, selectedPages, selection, editingTextId });
}

/** Undoes the document's last step and keeps the view on what remains. */
export function undoDoc(docId: string): void {
  appStore.getState().undo(docId);
  keepViewInDocument(docId);
}

export function redoDoc(docId: string): void {
  appStore.getState().redo(docId);
  keepViewInDocument(docId);
}

/** Inserts a copy after each listed page. */
export function duplicatePages(docId: string, pageIds: readonly string[]): void {
  const pages = appStore.getState().docs[docId]?.model.pages;
  if (!pages) return;
  const listed = new Set(pageIds);
  const next = pages.flatMap((page) => (listed.has(page.id) ? [page, copyOfPage(page)] : [page]));
  commit(docId, (doc) => {
    doc.pages = next as DocDraft["pages"];
  });
}

/**
 * Takes the listed pages out, in document order, and puts them back as one block before the page
 * that stood at `target` among those not moved (at the end when none is left).
 */
export function movedOrder<T extends { id: string }>(
  pages: readonly T[],
  pageIds: readonly string[],
  target: number,
): T[] {
  const listed = new Set(pageIds);
  const moved = pages.filter((page) => listed.has(page.id));
  const staying = pages.filter((page) => !listed.has(page.id));
  const k = pages.slice(0, Math.max(0, target)).filter((page) => !listed.has(page.id)).length;
  return [...staying.slice(0, k), ...moved, ...staying.slice(k)];
}

export function movePages(docId: string, pageIds: readonly string[], target: number): void {
  commit(docId, (doc) => {
    doc.pages = movedOrder(doc.pages, pageIds, target);
  });
}

/** Puts the pages in the order given; callers pass every page id, since pages not listed are dropped. */
export function reorderPages(docId: string, order: readonly string[]): void {
  commit(docId, (doc) => {
    const byId = new Map(doc.pages.map((page) => [page.id, page]));
    doc.pages = order.flatMap((id) => {
      const page = byId.get(id);
      return page ? [page] : [];
    });
  });
}

function insertAt(doc: DocDraft, index: number, pages: PageModel[]): void {
  const at = Math.max(0, Math.min(index, doc.pages.length));
  doc.pages.splice(at, 0, ...(pages as DocDraft["pages"]));
}

export function insertBlankPages(
  docId: string,
  index: number,
  width: number,
  height: number,
  count: number,
): void {
  const pages: PageModel[] = Array.from({ length: count }, () => ({
    id: newId(),
    source: { kind: "blank", width, height },
    rotation: 0,
    objects: [],
    resize: null,
    crop: null,
  }));
  commit(docId, (doc) => insertAt(doc, index, pages));
}

/** Copies of the listed pages, in document order, added at the end of another document. */
export function copyPagesToDoc(fromDocId: string, pageIds: readonly string[], toDocId: string): number {
  const from = appStore.getState().docs[fromDocId]?.model.pages ?? [];
  const listed = new Set(pageIds);
  const copies = from.filter((page) => listed.has(page.id)).map(copyOfPage);
  if (copies.length === 0 || pageCount(toDocId) === null || fromDocId === toDocId) return 0;
  commit(toDocId, (doc) => insertAt(doc, doc.pages.length, copies));
  return copies.length;
}

export function insertSourcePages(
  docId: string,
  index: number,
  source: SourceInfo,
  pageIndices?: readonly number[],
): void {
  const pages = pagesFromSource(source, pageIndices);
  commit(docId, (doc) => insertAt(doc, index, pages));
}

export function setPagesResize(docId: string, pageIds: readonly string[], resize: PageResize | null): void {
  const listed = new Set(pageIds);
  commit(docId, (doc) => {
    for (const page of doc.pages) if (listed.has(page.id)) page.resize = resize && { ...resize };
  });
}

export function setPageCrop(docId: string, pageId: string, crop: CropSpec | null): void {
  setPageCrops(docId, { [pageId]: crop });
}

/** Sets the crop of every page named in the map, in one step; null removes a crop. */
export function setPageCrops(docId: string, crops: Readonly<Record<string, CropSpec | null>>): void {
  commit(docId, (doc) => {
    for (const page of doc.pages) {
      if (!Object.hasOwn(crops, page.id)) continue;
      const crop = crops[page.id] ?? null;
      page.crop = crop && structuredClone(crop);
    }
  });
}
