// Reading the text of the sources' pages: as boxes for the text tools, as runs in PDF user space for
// searches and redaction checks, and as placed glyphs where a search found text. Text read for
// searches is kept, within a bound, for the next search.

import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import * as pdfjs from "pdfjs-dist";
import type { TextContent, TextItem } from "pdfjs-dist/types/src/display/api";
import { api } from "../../shell/api";
import { type GlyphFont, type GlyphOps, type PlacedGlyph, placeGlyphs } from "../textGlyphs";
import { documentOptions, getSourcePage, getTextContent, pageKey, trackedOn } from "./documents";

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
  const content = await trackedOn(page, page.getTextContent({ includeMarkedContent: true }));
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
  const list = await trackedOn(page, page.getOperatorList());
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

/** Drops the text kept for searches of a source. */
export function dropKeptText(sourceId: string): void {
  const prefix = `${sourceId}:`;
  for (const key of [...keptTexts.keys()]) if (key.startsWith(prefix)) dropKept(key);
}
