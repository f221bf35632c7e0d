// Openings of the sources' documents in pdf.js: the workers they run on, the bytes fetched from the
// back-end, the pages and text content read of them, and the cleanup that gives back what pages
// left behind once no view shows them.

import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import * as pdfjs from "pdfjs-dist";
import type { PDFWorkerParameters, TextContent } from "pdfjs-dist/types/src/display/api";
import { api } from "../../shell/api";
import { takeStartedWorker, workerUrl } from "../startedWorker";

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

export function documentOptions() {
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
  const content = getSourcePage(sourceId, pageIndex).then((page) => trackedOn(page, page.getTextContent()));
  content.catch(() => {});
  textContents.set(key, content);
  return content;
}

/** Lets go of the opened document and what was read of it; the text kept for searches stays. */
export function closeDocument(sourceId: string): void {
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

/** Counts work in flight on a page, as work of the opening the page came from. */
export function trackedOn<T>(page: PDFPageProxy, work: Promise<T>): Promise<T> {
  return tracked(work, pageOwners.get(page));
}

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
