// The interface's PDF renderer: the only module that talks to pdf.js. It brings a source's bytes
// from the back-end, keeps opened documents, pages and text content per source, and renders
// pages into canvases. Documents leave the caches through `forgetSourcePdf`; what a page needed
// for drawing goes when no view shows it any more (`releasePage`), so that scrolling through a
// long document does not keep every page's data.

import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import * as pdfjs from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { TextContent, TextItem } from "pdfjs-dist/types/src/display/api";
import { api } from "../shell/api";
import { type GlyphFont, type GlyphOps, type PlacedGlyph, placeGlyphs } from "./textGlyphs";

// pdf.js reads text content with `for await` over a ReadableStream, which WebKit lacks.
const streamProto = ReadableStream.prototype as ReadableStream<unknown> & {
  [Symbol.asyncIterator]?: () => AsyncIterator<unknown>;
};
if (!streamProto[Symbol.asyncIterator]) {
  streamProto[Symbol.asyncIterator] = async function* (this: ReadableStream<unknown>) {
    const reader = this.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return;
        yield value;
      }
    } finally {
      reader.releaseLock();
    }
  };
}

pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

// One worker for every document, started with the page so that its script is ready by the time the
// first document arrives. A document's task does not own it, so destroying one leaves it running.
let sharedWorker: pdfjs.PDFWorker | null = null;
function rendererWorker(): pdfjs.PDFWorker {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new pdfjs.PDFWorker();
  return sharedWorker;
}

/** Starts the renderer's worker ahead of the first document. */
export function startRenderer(): void {
  rendererWorker();
}

/** The renderer's data folders, copied into the build output next to the entry document. */
function assetFolder(name: string): string {
  return new URL(`pdfjs/${name}/`, document.baseURI).href;
}

function openDocument(data: Uint8Array): PDFDocumentLoadingTask {
  return pdfjs.getDocument({
    data,
    worker: rendererWorker(),
    isEvalSupported: false,
    cMapUrl: assetFolder("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: assetFolder("standard_fonts"),
    wasmUrl: assetFolder("wasm"),
  });
}

interface DocEntry {
  task: PDFDocumentLoadingTask | null;
  doc: Promise<PDFDocumentProxy>;
  /** Pages asked of this opening of the document. */
  pagesOpened: number;
}

const documents = new Map<string, DocEntry>();
const pages = new Map<string, Promise<PDFPageProxy>>();
const textContents = new Map<string, Promise<TextContent>>();

export const pageKey = (sourceId: string, pageIndex: number) => `${sourceId}:${pageIndex}`;

/**
 * The source's document, its bytes fetched once. Asking early (as soon as a source is opened) lets
 * the transfer run while the views that will draw it are being built; the bytes reach the page, and
 * the worker parses them, once the page's thread is free again.
 */
export function loadSourcePdf(sourceId: string): Promise<PDFDocumentProxy> {
  const cached = documents.get(sourceId);
  if (cached) return cached.doc;
  const entry: DocEntry = { task: null, doc: Promise.resolve(null as never), pagesOpened: 0 };
  entry.doc = api.sourceBytes(sourceId).then((buffer) => {
    entry.task = openDocument(new Uint8Array(buffer));
    return entry.task.promise;
  });
  documents.set(sourceId, entry);
  entry.doc.catch(() => {
    if (documents.get(sourceId) === entry) documents.delete(sourceId);
  });
  return entry.doc;
}

/**
 * For bytes that belong to no registered source (previews). The renderer takes over the array
 * it is given, so it gets a copy. Not cached: the caller destroys the task when done.
 */
export function loadBytesPdf(bytes: Uint8Array): PDFDocumentLoadingTask {
  return openDocument(bytes.slice());
}

export function getSourcePage(sourceId: string, pageIndex: number): Promise<PDFPageProxy> {
  const key = pageKey(sourceId, pageIndex);
  const cached = pages.get(key);
  if (cached) return cached;
  const page = tracked(loadSourcePdf(sourceId).then((doc) => doc.getPage(pageIndex + 1)));
  const entry = documents.get(sourceId);
  if (entry) entry.pagesOpened++;
  pages.set(key, page);
  page.catch(() => {
    if (pages.get(key) === page) pages.delete(key);
  });
  return page;
}

/** A failed read stays cached until the source is forgotten. */
export function getTextContent(sourceId: string, pageIndex: number): Promise<TextContent> {
  const key = pageKey(sourceId, pageIndex);
  const cached = textContents.get(key);
  if (cached) return cached;
  const content = tracked(getSourcePage(sourceId, pageIndex).then((page) => page.getTextContent()));
  content.catch(() => {});
  textContents.set(key, content);
  return content;
}

export function forgetSourcePdf(sourceId: string): void {
  const entry = documents.get(sourceId);
  documents.delete(sourceId);
  if (entry) {
    entry.doc.then(
      () => entry.task?.destroy().catch(() => {}),
      () => {},
    );
  }
  const prefix = `${sourceId}:`;
  for (const key of [...pages.keys()]) if (key.startsWith(prefix)) pages.delete(key);
  for (const key of [...textContents.keys()]) if (key.startsWith(prefix)) textContents.delete(key);
}

/** Renders and text reads in flight; pdf.js must not clean up under them. */
let working = 0;
let releasedSinceCleanup = 0;
let cleanupTimer: ReturnType<typeof setTimeout> | null = null;
/** After this many pages have left the view, the renderer's document caches are emptied. */
export const RELEASES_BEFORE_CLEANUP = 32;
/**
 * pdf.js's worker keeps every page it was asked for, with the objects read for it, for as long as
 * the document is open; a document that has had this many pages is opened afresh at its next
 * cleanup, so that reading a long one through does not end up holding all of it.
 */
export const PAGES_BEFORE_REOPEN = 256;

function tracked<T>(work: Promise<T>): Promise<T> {
  working++;
  const settle = () => {
    working--;
    scheduleCleanup();
  };
  work.then(settle, settle);
  return work;
}

/**
 * pdf.js keeps fonts, images and parsed pages of a document in its worker until told to let go;
 * it is told once enough pages have left the view and nothing is being drawn or asked for. Pages
 * already drawn keep their pixels and text layers when their document is opened afresh.
 */
function scheduleCleanup(): void {
  if (releasedSinceCleanup < RELEASES_BEFORE_CLEANUP || working > 0 || cleanupTimer) return;
  cleanupTimer = setTimeout(() => {
    cleanupTimer = null;
    if (working > 0) return;
    releasedSinceCleanup = 0;
    for (const [sourceId, entry] of [...documents]) {
      if (entry.pagesOpened >= PAGES_BEFORE_REOPEN) forgetSourcePdf(sourceId);
      else entry.doc.then((doc) => doc.cleanup()).catch(() => {});
    }
  }, 250);
}

/**
 * Frees what a page left behind once no view shows it: its operator lists and decoded images,
 * and its text (read again when it is next shown). The page object itself stays cached.
 */
export function releasePage(sourceId: string, pageIndex: number): void {
  const key = pageKey(sourceId, pageIndex);
  pages.get(key)?.then(
    (page) => page.cleanup(),
    () => {},
  );
  textContents.delete(key);
  releasedSinceCleanup++;
  scheduleCleanup();
}

export interface TextBox {
  x: number;
  y: number;
  w: number;
  h: number;
  str: string;
}

function isTextItem(item: TextContent["items"][number]): item is TextItem {
  return "str" in item;
}

/** Text items as boxes in points from the top-left of the page's view box, unrotated. */
export function textBoxesOf(content: TextContent, view: readonly number[]): TextBox[] {
  const [x0 = 0, , , y1 = 0] = view;
  const boxes: TextBox[] = [];
  for (const item of content.items) {
    if (!isTextItem(item) || item.str === "") continue;
    const [, , c, d, e, f] = item.transform;
    const H = Math.hypot(c, d) || item.height || 10;
    const baseline = y1 - f;
    boxes.push({ x: e - x0, y: baseline - 0.85 * H, w: item.width, h: 1.1 * H, str: item.str });
  }
  return boxes;
}

export async function textItems(sourceId: string, pageIndex: number): Promise<TextBox[]> {
  const [page, content] = await Promise.all([
    getSourcePage(sourceId, pageIndex),
    getTextContent(sourceId, pageIndex),
  ]);
  return textBoxesOf(content, page.view);
}

/** One text item as the page holds it: its text matrix and advance width in PDF user space. */
export interface TextRun {
  str: string;
  transform: readonly number[];
  width: number;
}

/**
 * A page's text together with the matrix from PDF user space to the page as shown (top-left
 * origin, y downward, the page's own rotation applied, one unit per point).
 */
export async function displayTextRuns(
  sourceId: string,
  pageIndex: number,
): Promise<{ runs: TextRun[]; toDisplay: readonly number[] }> {
  const { page, runs } = await readRuns(sourceId, pageIndex);
  return { runs, toDisplay: page.getViewport({ scale: 1 }).transform };
}

async function readRuns(
  sourceId: string,
  pageIndex: number,
): Promise<{ page: PDFPageProxy; runs: TextRun[] }> {
  const [page, content] = await Promise.all([
    getSourcePage(sourceId, pageIndex),
    getTextContent(sourceId, pageIndex),
  ]);
  const runs = content.items
    .filter(isTextItem)
    .map((item) => ({ str: item.str, transform: item.transform as number[], width: item.width }));
  return { page, runs };
}

/** A page's text items in PDF user space, with the page's view box to place them. */
export async function pageTextRuns(
  sourceId: string,
  pageIndex: number,
): Promise<{ runs: TextRun[]; view: readonly number[] }> {
  const { page, runs } = await readRuns(sourceId, pageIndex);
  return { runs, view: page.view };
}

/** The renderer's numbers of the operators the glyph walk follows. */
const glyphOps = (): GlyphOps => ({
  save: pdfjs.OPS.save,
  restore: pdfjs.OPS.restore,
  transform: pdfjs.OPS.transform,
  beginText: pdfjs.OPS.beginText,
  setFont: pdfjs.OPS.setFont,
  setCharSpacing: pdfjs.OPS.setCharSpacing,
  setWordSpacing: pdfjs.OPS.setWordSpacing,
  setHScale: pdfjs.OPS.setHScale,
  setLeading: pdfjs.OPS.setLeading,
  setTextRise: pdfjs.OPS.setTextRise,
  moveText: pdfjs.OPS.moveText,
  setLeadingMoveText: pdfjs.OPS.setLeadingMoveText,
  nextLine: pdfjs.OPS.nextLine,
  setTextMatrix: pdfjs.OPS.setTextMatrix,
  showText: pdfjs.OPS.showText,
  paintFormXObjectBegin: pdfjs.OPS.paintFormXObjectBegin,
  paintFormXObjectEnd: pdfjs.OPS.paintFormXObjectEnd,
});

/**
 * Every glyph the page draws, with its corners in PDF user space. Read from the page's operator
 * list, which the renderer keeps for drawing anyway; asked for only where a search found text.
 */
export async function pageGlyphs(sourceId: string, pageIndex: number): Promise<PlacedGlyph[]> {
  const page = await getSourcePage(sourceId, pageIndex);
  const list = await tracked(page.getOperatorList());
  const fontOf = (name: string): GlyphFont | null =>
    page.commonObjs.has(name) ? (page.commonObjs.get(name) as GlyphFont) : null;
  const glyphs = placeGlyphs(list.fnArray, list.argsArray, glyphOps(), fontOf);
  // A search over a long document must not leave every page's operators behind; pdf.js puts
  // this off while the page is being drawn.
  page.cleanup();
  return glyphs;
}

export interface CancelFlag {
  cancelled: boolean;
  /** Set while a render runs: stops it in the worker, for a view that goes away. */
  abort?: () => void;
}

/** A canvas's pixels go only when its size becomes 0; dropping the element is not enough in WebKit. */
export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

function isCancellation(error: unknown): boolean {
  return error instanceof Error && error.name === "RenderingCancelledException";
}

/**
 * Draws off-screen and copies the finished image, so the visible canvas never shows half a
 * render. The page's own rotation is ignored: the page view turns the element that holds it.
 */
export async function renderPageToCanvas(
  page: PDFPageProxy,
  target: HTMLCanvasElement,
  scale: number,
  flag?: CancelFlag,
): Promise<void> {
  const viewport = page.getViewport({ scale, rotation: 0 });
  const width = Math.max(1, Math.floor(viewport.width));
  const height = Math.max(1, Math.floor(viewport.height));
  const scratch = document.createElement("canvas");
  scratch.width = width;
  scratch.height = height;
  const context = scratch.getContext("2d");
  if (!context) throw new Error("no 2d context");
  try {
    const task = page.render({ canvas: scratch, canvasContext: context, viewport, background: "#ffffff" });
    if (flag) flag.abort = () => task.cancel();
    try {
      await tracked(task.promise);
    } catch (error) {
      if (isCancellation(error)) return;
      throw error;
    } finally {
      if (flag) flag.abort = undefined;
    }
    if (flag?.cancelled) return;
    target.width = width;
    target.height = height;
    target.getContext("2d")?.drawImage(scratch, 0, 0);
  } finally {
    releaseCanvas(scratch);
  }
}

export interface TextLayerHandle {
  render(): Promise<unknown>;
  cancel(): void;
}

/** pdf.js's selectable text layer, at scale 1 and unrotated (the container's transform does the rest). */
export function makeTextLayer(
  page: PDFPageProxy,
  content: TextContent,
  container: HTMLElement,
): TextLayerHandle {
  return new pdfjs.TextLayer({
    textContentSource: content,
    container,
    viewport: page.getViewport({ scale: 1, rotation: 0 }),
  });
}

export type { PDFDocumentProxy, PDFPageProxy, TextContent };

/**
 * The page as a viewer shows it, its own rotation included, drawn on white into a canvas of its
 * own; each side is the page's size at that scale, rounded down. The caller releases the canvas.
 */
export async function renderShownPage(page: PDFPageProxy, scale: number): Promise<HTMLCanvasElement> {
  const viewport = page.getViewport({ scale });
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.floor(viewport.width));
  canvas.height = Math.max(1, Math.floor(viewport.height));
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2d context");
  try {
    await tracked(page.render({ canvas, canvasContext: context, viewport, background: "#ffffff" }).promise);
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return canvas;
}
