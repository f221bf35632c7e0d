// Adding pages from outside: blank pages, the pages of other files, images turned into pages, and
// files dropped on an open document. Each insertion is one undo step of its own.

import { api, errorText } from "../../shell/api";
import { toastFailure } from "../../shell/failure";
import { fileOps } from "../../shell/fileOps";
import { translate } from "../../shell/i18n/translate";
import { IMAGE_PAGE_OPTIONS, type ImagePdfOptions, type SourceInfo } from "../../shell/model";
import { isImagePath } from "../../shell/paths";
import { appStore } from "../../shell/store";
import { insertBlankPages, insertSourcePages } from "../edit/pageCommands";
import { DEFAULT_PAGE_SIZE, PAPER_SIZES, pageBox } from "../geometry";
import { viewStore } from "../viewState";

const store = () => appStore.getState();

export type InsertWhere = "start" | "after" | "end" | "custom";

/** The index pages go before; `beforePage` counts from 1 and is kept within the document. */
export function insertionIndex(
  where: InsertWhere,
  currentPage: number,
  pageCount: number,
  beforePage: number,
) {
  switch (where) {
    case "start":
      return 0;
    case "end":
      return pageCount;
    case "after":
      return Math.min(pageCount, currentPage + 1);
    case "custom":
      return Math.max(1, Math.min(pageCount + 1, Math.round(beforePage) || 1)) - 1;
  }
}

export type BlankSize = "same" | string;

/**
 * The size of a blank page inserted at `index`: a paper size (turned for landscape), or for "same"
 * the shown size of the page before the insertion point (the first page at the start).
 */
export function blankPageSize(
  docId: string,
  index: number,
  size: BlankSize,
  landscape: boolean,
): { width: number; height: number } {
  if (size !== "same") {
    const paper = PAPER_SIZES.find((entry) => entry.key === size) ?? DEFAULT_PAGE_SIZE;
    return landscape
      ? { width: paper.height, height: paper.width }
      : { width: paper.width, height: paper.height };
  }
  const pages = store().docs[docId]?.model.pages ?? [];
  const neighbour = pages[Math.min(Math.max(index - 1, 0), pages.length - 1)];
  if (!neighbour) return { ...DEFAULT_PAGE_SIZE };
  const box = pageBox(neighbour, store().sources);
  return { width: box.finalW, height: box.finalH };
}

/** One blank page at the index, as large as the page that will follow it. */
export function insertBlankPageAt(docId: string, index: number): void {
  const pages = store().docs[docId]?.model.pages;
  if (!pages) return;
  const follower = pages[Math.min(index, pages.length - 1)];
  const size = follower ? pageBox(follower, store().sources) : null;
  insertBlankPages(
    docId,
    index,
    size?.finalW ?? DEFAULT_PAGE_SIZE.width,
    size?.finalH ?? DEFAULT_PAGE_SIZE.height,
    1,
  );
}

/** Images turned into one registered source; a failure is shown and answers null. */
export async function imagesAsSource(paths: string[], options: ImagePdfOptions = IMAGE_PAGE_OPTIONS) {
  store().setBusy(translate("busy.converting"));
  try {
    const source = await api.imagesToSource(paths, options, null);
    store().addSources([source]);
    return source;
  } catch (error) {
    toastFailure("err.convert", error);
    return null;
  } finally {
    store().setBusy(null);
  }
}

function afterCurrent(docId: string): number {
  const count = store().docs[docId]?.model.pages.length;
  if (count === undefined) return 0;
  return Math.min(count, viewStore.get(docId).currentPage + 1);
}

/** Images chosen by the user, laid out as the images dialog says, inserted as pages. */
export async function insertImages(
  docId: string,
  index: number | undefined,
  askLayout: (count: number) => Promise<ImagePdfOptions | undefined>,
): Promise<void> {
  const paths = await fileOps().pickImages(true);
  if (paths.length === 0) return;
  const options = await askLayout(paths.length);
  if (!options) return;
  const source = await imagesAsSource(paths, options);
  if (!source || !store().docs[docId]) return;
  insertSourcePages(docId, index ?? afterCurrent(docId), source);
}

/** Makes an image file the pending placement: the next click or frame on a page places it. */
export async function armImagePlacement(docId: string, path: string): Promise<void> {
  try {
    const asset = await api.addAssetFromPath(path, false);
    store().addAsset(asset.id, asset.width, asset.height);
    viewStore.patch(docId, {
      tool: "place",
      pending: { kind: "image", assetId: asset.id, width: asset.width, height: asset.height },
      selection: [],
    });
    store().toast("info", translate("hint.place"));
  } catch (error) {
    store().toast("error", errorText(error));
  }
}

/**
 * Files dropped on an open document become pages after the current page, PDFs first in their
 * order, then every image as one page each; a single image alone is placed on a page instead.
 * Answers the paths it did not take (none).
 */
export async function dropFiles(docId: string, paths: string[]): Promise<string[]> {
  const images = paths.filter(isImagePath);
  const others = paths.filter((path) => !isImagePath(path));
  const [onlyImage] = images;
  if (onlyImage !== undefined && images.length === 1 && others.length === 0) {
    await armImagePlacement(docId, onlyImage);
    return [];
  }
  let at = afterCurrent(docId);
  let inserted = 0;
  const insert = (source: SourceInfo) => {
    if (!store().docs[docId]) return;
    insertSourcePages(docId, at, source);
    at += source.pages.length;
    inserted += source.pages.length;
  };
  for (const source of await fileOps().openSources(others)) insert(source);
  if (images.length > 0) {
    const source = await imagesAsSource(images);
    if (source) insert(source);
  }
  // Files that failed have said so themselves; a drop that added nothing does not claim it did.
  if (inserted > 0) store().toast("success", translate("toast.pagesInserted"));
  else store().toast("warning", translate("insert.noneInserted"));
  return [];
}
