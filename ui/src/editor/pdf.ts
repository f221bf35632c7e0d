// The interface's PDF renderer: the only module that talks to pdf.js. It brings a source's bytes
// from the back-end, keeps opened documents, pages and text content per source, and renders
// pages into canvases. Documents leave the caches through `forgetSourcePdf`; what a page needed
// for drawing goes when no view shows it any more (`releasePage`), so that scrolling through a
// long document does not keep every page's data.

import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import * as pdfjs from "pdfjs-dist";
import type { PDFWorkerParameters, TextContent, TextItem } from "pdfjs-dist/types/src/display/api";
import { api } from "../shell/api";
import { takeStartedWorker, workerUrl } from "./startedWorker";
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

// One worker for every document; the first is the one the page's entry started (`port`), which
// pdf.js does not end itself. A document's task does not own it, so destroying one leaves it
// running. When a long document is opened afresh (see `retire`), the fresh opening goes to a new
// worker and the old one ends with the last opening on it: only a worker that ends gives back all
// it held.
interface WorkerUse {
  worker: pdfjs.PDFWorker;
  port: Worker | null;
  openings: number;
  replaced: boolean;
}
let sharedWorker: WorkerUse | null = null;
function rendererWorker(): WorkerUse {
  if (!sharedWorker || sharedWorker.worker.destroyed) {
    const port = takeStartedWorker();
    // The constructor's declared parameter lost its documented type, whose port is a Worker.
    const worker = port
      ? new pdfjs.PDFWorker({ port } satisfies PDFWorkerParameters as never)
      : new pdfjs.PDFWorker();
    sharedWorker = { worker, port, openings: 0, replaced: false };
  }
  return sharedWorker;
}

function endWorker(use: WorkerUse): void {
  use.worker.destroy();
  use.port?.terminate();
}

function replaceWorker(use: WorkerUse): void {
  if (sharedWorker !== use) return;
  use.replaced = true;
  sharedWorker = null;
  if (use.openings === 0) endWorker(use);
}

function openingEnded(use: WorkerUse): void {
  use.openings--;
  if (use.replaced && use.openings === 0) endWorker(use);
}

/** The renderer's data folders, copied into the build output next to the entry document. */
function assetFolder(name: string): string {
  return new URL(`pdfjs/${name}/`, document.baseURI).href;
}

function documentOptions() {
  return {
    isEvalSupported: false,
    cMapUrl: assetFolder("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: assetFolder("standard_fonts"),
    wasmUrl: assetFolder("wasm"),
  };
}

/**
 * A source's bytes opened on the current worker, which counts the opening until `endOpening`.
 * Its text is drawn as outlines, never through fonts added to the page: WebKit keeps each font
 * the page was given, with its bytes and its parsed face, in caches that outlive the font, and
 * every fresh opening and every emptied cache gives it the document's fonts anew: reading a
 * long document through left hundreds of copies of each of its fonts in the web process.
 */
function openDocument(data: Uint8Array): { task: PDFDocumentLoadingTask; use: WorkerUse } {
  const use = rendererWorker();
  use.openings++;
  const task = pdfjs.getDocument({ ...documentOptions(), data, worker: use.worker, disableFontFace: true });
  return { task, use };
}

// Previews are destroyed by the views that asked for them, whenever they like, so they have a worker
// of their own that never ends, made when the first preview is opened.
let previewWorker: pdfjs.PDFWorker | null = null;

interface DocEntry {
  task: PDFDocumentLoadingTask | null;
  use: WorkerUse | null;
  doc: Promise<PDFDocumentProxy>;
  /** Pages asked of this opening of the document. */
  pagesOpened: number;
  /** Settles once the bytes have reached the renderer, or could not be had. */
  bytes: Promise<void>;
  /** Its renders and reads in flight. */
  working: number;
  /** Replaced by a fresh opening: destroyed once its work in flight is done. */
  retired: boolean;
  /** Could not be opened. */
  failed: boolean;
  /** The fresh opening that takes over from this one, made before it is needed. */
  next: DocEntry | null;
}

const documents = new Map<string, DocEntry>();
const pages = new Map<string, Promise<PDFPageProxy>>();
const textContents = new Map<string, Promise<TextContent>>();
/** The opening each page came from, so that its renders count as that opening's work. */
const pageOwners = new WeakMap<PDFPageProxy, DocEntry>();

export const pageKey = (sourceId: string, pageIndex: number) => `${sourceId}:${pageIndex}`;

/**
 * The source's document, its bytes fetched once. Asking early (as soon as a source is opened) lets
 * the transfer run while the views that will draw it are being built; the bytes reach the page, and
 * the worker parses them, once the page's thread is free again.
 */
export function loadSourcePdf(sourceId: string): Promise<PDFDocumentProxy> {
  const cached = documents.get(sourceId);
  if (cached) return cached.doc;
  const entry = openEntry(sourceId);
  documents.set(sourceId, entry);
  return entry.doc;
}

/** A new opening of the source: its bytes fetched and handed to the current worker. */
function openEntry(sourceId: string): DocEntry {
  const entry: DocEntry = {
    task: null,
    use: null,
    bytes: Promise.resolve(),
    doc: Promise.resolve(null as never),
    pagesOpened: 0,
    working: 0,
    retired: false,
    failed: false,
    next: null,
  };
  const fetched = api.sourceBytes(sourceId);
  entry.bytes = fetched.then(
    () => {},
    () => {},
  );
  entry.doc = fetched.then((buffer) => {
    const { task, use } = openDocument(new Uint8Array(buffer));
    entry.task = task;
    entry.use = use;
    return task.promise;
  });
  entry.doc.catch(() => {
    entry.failed = true;
    if (documents.get(sourceId) === entry) documents.delete(sourceId);
    endOpening(entry);
  });
  return entry;
}

/** Settles once the source's bytes have reached the renderer (at once when it is not being opened). */
export function sourceBytesArrived(sourceId: string): Promise<void> {
  return documents.get(sourceId)?.bytes ?? Promise.resolve();
}

/**
 * For bytes that belong to no registered source (previews). The renderer takes over the array
 * it is given, so it gets a copy. Not cached: the caller destroys the task when done.
 * `drawnGlyphs` draws the text as outlines instead of adding the document's fonts to the page: a
 * preview replaced at every change then never makes the whole window restyle and lay out again,
 * as each font added to or taken from the page's fonts does.
 */
export function loadBytesPdf(bytes: Uint8Array, drawnGlyphs = false): PDFDocumentLoadingTask {
  if (!previewWorker || previewWorker.destroyed) previewWorker = new pdfjs.PDFWorker();
  return pdfjs.getDocument({
    ...documentOptions(),
    data: bytes.slice(),
    worker: previewWorker,
    disableFontFace: drawnGlyphs,
  });
}

export function getSourcePage(sourceId: string, pageIndex: number): Promise<PDFPageProxy> {
  const key = pageKey(sourceId, pageIndex);
  const cached = pages.get(key);
  if (cached) return cached;
  const opened = documents.get(sourceId);
  if (opened && opened.pagesOpened >= PAGES_BEFORE_REOPEN) retire(sourceId, opened);
  else if (opened && opened.pagesOpened >= PAGES_BEFORE_REOPEN - PAGES_OPENED_AHEAD)
    prepareNext(sourceId, opened);
  const doc = loadSourcePdf(sourceId);
  const entry = documents.get(sourceId);
  if (entry) entry.pagesOpened++;
  const page = tracked(
    doc.then(async (doc) => {
      const page = await doc.getPage(pageIndex + 1);
      if (entry) pageOwners.set(page, entry);
      return page;
    }),
    entry,
  );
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
  const content = getSourcePage(sourceId, pageIndex).then((page) =>
    tracked(page.getTextContent(), pageOwners.get(page)),
  );
  content.catch(() => {});
  textContents.set(key, content);
  return content;
}

export function forgetSourcePdf(sourceId: string): void {
  closeDocument(sourceId);
  const prefix = `${sourceId}:`;
  for (const key of [...keptTexts.keys()]) if (key.startsWith(prefix)) dropKept(key);
}

/** Lets go of the opened document and what was read of it; the text kept for searches stays. */
function closeDocument(sourceId: string): void {
  const entry = documents.get(sourceId);
  documents.delete(sourceId);
  if (entry) destroyEntry(entry);
  if (entry?.next) destroyEntry(entry.next);
  dropPagesOf(sourceId);
}

function destroyEntry(entry: DocEntry): void {
  const settled = () => endOpening(entry);
  entry.doc.then(settled, settled);
}

function endOpening(entry: DocEntry): void {
  const { task, use } = entry;
  entry.task = null;
  entry.use = null;
  task
    ?.destroy()
    .catch(() => {})
    .finally(() => {
      if (use) openingEnded(use);
    });
}

/**
 * The next page is asked of a fresh opening of the document, and this one goes once what it is
 * drawing or reading is done: a reader who never pauses still lets go of what was read.
 */
function retire(sourceId: string, entry: DocEntry): void {
  documents.delete(sourceId);
  dropPagesOf(sourceId);
  if (entry.use) replaceWorker(entry.use);
  entry.retired = true;
  if (entry.working === 0) destroyEntry(entry);
  if (entry.next && !entry.next.failed) documents.set(sourceId, entry.next);
}

/**
 * Opens the document afresh, on a worker of its own, a few pages before the fresh opening is
 * needed, so that the page that needs it does not wait for the worker to start and read the file.
 */
function prepareNext(sourceId: string, entry: DocEntry): void {
  if (entry.next || !entry.use) return;
  replaceWorker(entry.use);
  entry.next = openEntry(sourceId);
}

function dropPagesOf(sourceId: string): void {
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
 * the document is open, and emptying its caches gives little of that back: only a worker that
 * ends does. A document that has had this many pages is opened afresh for the next one, so that
 * reading a long one through holds no more than about this many pages' worth.
 */
export const PAGES_BEFORE_REOPEN = 32;
/** How many pages before that the fresh opening is made. */
export const PAGES_OPENED_AHEAD = 8;

function tracked<T>(work: Promise<T>, owner?: DocEntry): Promise<T> {
  working++;
  if (owner) owner.working++;
  const settle = () => {
    working--;
    if (owner) {
      owner.working--;
      if (owner.retired && owner.working === 0) destroyEntry(owner);
    }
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
    for (const entry of documents.values()) entry.doc.then((doc) => doc.cleanup()).catch(() => {});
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

/**
 * A page's text items together with the bounds of its marked-content sections, in content order,
 * and the matrix to the page as shown. Read apart from the cached text, which has no sections.
 */
export async function displayMarkedText(
  sourceId: string,
  pageIndex: number,
): Promise<{ items: TextContent["items"]; toDisplay: readonly number[] }> {
  const page = await getSourcePage(sourceId, pageIndex);
  const content = await tracked(page.getTextContent({ includeMarkedContent: true }), pageOwners.get(page));
  return { items: content.items, toDisplay: page.getViewport({ scale: 1 }).transform };
}

async function readRuns(
  sourceId: string,
  pageIndex: number,
): Promise<{ page: PDFPageProxy; runs: TextRun[] }> {
  const [page, content] = await Promise.all([
    getSourcePage(sourceId, pageIndex),
    getTextContent(sourceId, pageIndex),
  ]);
  return { page, runs: runsOf(content) };
}

function runsOf(content: TextContent): TextRun[] {
  return content.items
    .filter(isTextItem)
    .map((item) => ({ str: item.str, transform: item.transform as number[], width: item.width }));
}

/** A page's text items in PDF user space, with the page's view box to place them. */
export async function pageTextRuns(sourceId: string, pageIndex: number): Promise<PageRuns> {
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
  return glyphsOfPage(await getSourcePage(sourceId, pageIndex));
}

async function glyphsOfPage(page: PDFPageProxy): Promise<PlacedGlyph[]> {
  const list = await tracked(page.getOperatorList(), pageOwners.get(page));
  const fontOf = (name: string): GlyphFont | null =>
    page.commonObjs.has(name) ? (page.commonObjs.get(name) as GlyphFont) : null;
  const glyphs = placeGlyphs(list.fnArray, list.argsArray, glyphOps(), fontOf);
  // A search over a long document must not leave every page's operators behind; pdf.js puts
  // this off while the page is being drawn.
  page.cleanup();
  return glyphs;
}

/**
 * Reads the text of many pages of one source at once, for a search: on helper workers of their
 * own, each with its own opening of the source, so that the pages are read side by side while the
 * view's worker keeps drawing. They and everything they read go with `close`.
 */
export interface TextReader {
  text(pageIndex: number): Promise<PageRuns>;
  glyphs(pageIndex: number): Promise<PlacedGlyph[]>;
  close(): void;
}

/** A page's text items in PDF user space, with the page's view box to place them. */
export interface PageRuns {
  runs: TextRun[];
  view: readonly number[];
}

interface Lane {
  worker: pdfjs.PDFWorker;
  task: PDFDocumentLoadingTask | null;
  doc: Promise<PDFDocumentProxy>;
  waiting: number;
}

/** Helper workers a reader starts: each is a core's work, and a copy of the parsed document. */
export function readerLanes(): number {
  const cores = typeof navigator !== "undefined" ? navigator.hardwareConcurrency || 2 : 2;
  return Math.max(1, Math.min(4, cores - 1));
}

export function openTextReader(sourceId: string, laneCount = readerLanes()): TextReader {
  let lanes: Lane[] | null = null;
  let closed = false;
  const start = (): Lane[] => {
    if (lanes) return lanes;
    const bytes = api.sourceBytes(sourceId).then((buffer) => new Uint8Array(buffer));
    lanes = Array.from({ length: laneCount }, () => {
      const worker = new pdfjs.PDFWorker();
      const lane: Lane = { worker, task: null, doc: Promise.resolve(null as never), waiting: 0 };
      lane.doc = bytes.then((data) => {
        if (closed) throw new Error("reader closed");
        // Each worker takes the array it is given; the last lane may have the original.
        lane.task = pdfjs.getDocument({ ...documentOptions(), data: data.slice(), worker });
        return lane.task.promise;
      });
      lane.doc.catch(() => {});
      return lane;
    });
    return lanes;
  };
  const onLane = async <T>(work: (doc: PDFDocumentProxy) => Promise<T>): Promise<T> => {
    const all = start();
    const lane = all.reduce((best, next) => (next.waiting < best.waiting ? next : best));
    lane.waiting++;
    try {
      return await work(await lane.doc);
    } finally {
      lane.waiting--;
    }
  };
  return {
    text(pageIndex) {
      const kept = keptRuns(sourceId, pageIndex);
      if (kept) return Promise.resolve(kept);
      const read = onLane(async (doc) => {
        const page = await doc.getPage(pageIndex + 1);
        return { runs: runsOf(await page.getTextContent()), view: page.view };
      }).catch(() => pageTextRuns(sourceId, pageIndex)); // a reader that would not start, say
      return read.then((runs) => {
        keepRuns(sourceId, pageIndex, runs);
        return runs;
      });
    },
    glyphs(pageIndex) {
      return onLane(async (doc) => glyphsOfPage(await doc.getPage(pageIndex + 1))).catch(() =>
        pageGlyphs(sourceId, pageIndex),
      );
    },
    close() {
      closed = true;
      for (const lane of lanes ?? []) {
        lane.doc.then(
          () => lane.task?.destroy().finally(() => lane.worker.destroy()),
          () => lane.worker.destroy(),
        );
      }
      lanes = null;
    },
  };
}

/**
 * Text read for searches, kept within a bound so that a second search of a long document does not
 * read it again, and a search of a longer one holds no more than this.
 */
export const KEPT_TEXT_BYTES = 48 * 1024 * 1024;
interface KeptRuns {
  strs: string[];
  /** Each run's transform and width, seven numbers a run. */
  numbers: Float64Array;
  view: readonly number[];
  bytes: number;
}
const keptTexts = new Map<string, KeptRuns>();
let keptBytes = 0;

function keptRuns(sourceId: string, pageIndex: number): PageRuns | null {
  const key = pageKey(sourceId, pageIndex);
  const kept = keptTexts.get(key);
  if (!kept) return null;
  // Read again, it becomes the last one to go.
  keptTexts.delete(key);
  keptTexts.set(key, kept);
  const runs = kept.strs.map((str, i) => {
    const n = kept.numbers.subarray(7 * i, 7 * i + 7);
    return {
      str,
      transform: [n[0] ?? 1, n[1] ?? 0, n[2] ?? 0, n[3] ?? 1, n[4] ?? 0, n[5] ?? 0],
      width: n[6] ?? 0,
    };
  });
  return { runs, view: kept.view };
}

function keepRuns(sourceId: string, pageIndex: number, read: PageRuns): void {
  const key = pageKey(sourceId, pageIndex);
  const numbers = new Float64Array(7 * read.runs.length);
  let bytes = 64 + numbers.byteLength;
  read.runs.forEach((run, i) => {
    numbers.set(run.transform.slice(0, 6), 7 * i);
    numbers[7 * i + 6] = run.width;
    bytes += 32 + 2 * run.str.length;
  });
  dropKept(key);
  keptTexts.set(key, { strs: read.runs.map((run) => run.str), numbers, view: read.view, bytes });
  keptBytes += bytes;
  for (const oldest of keptTexts.keys()) {
    if (keptBytes <= KEPT_TEXT_BYTES) break;
    dropKept(oldest);
  }
}

function dropKept(key: string): void {
  const kept = keptTexts.get(key);
  if (!kept) return;
  keptBytes -= kept.bytes;
  keptTexts.delete(key);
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
      await tracked(task.promise, pageOwners.get(page));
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

/**
 * Pictures of the page view in the making. The thumbnails and the text layers wait for them, so
 * that the worker reads first the page the reader looks at: at start-up it would otherwise read
 * every thumbnail's page before it.
 */
let viewPictures = 0;
let waitingForView: Array<() => void> = [];

/** Counts a picture of the page view as in the making until the answer is called. */
export function drawingViewPicture(): () => void {
  viewPictures++;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    if (--viewPictures > 0) return;
    const waiting = waitingForView;
    waitingForView = [];
    for (const go of waiting) go();
  };
}

/** Settles once no picture of the page view is in the making, those asked for in the same turn included. */
export async function viewPicturesDrawn(): Promise<void> {
  await Promise.resolve();
  while (viewPictures > 0) await new Promise<void>((resolve) => waitingForView.push(resolve));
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
    await tracked(
      page.render({ canvas, canvasContext: context, viewport, background: "#ffffff" }).promise,
      pageOwners.get(page),
    );
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return canvas;
}
