// Finding a text in a document's pages: in the text of its PDF pages and in the words recognised
// on scanned ones. A page whose text cannot be read is named in the answer, not taken as empty.

import type { OcrWord, PageModel, Rect } from "../../shell/model";
import { appStore } from "../../shell/store";
import { pageGlyphs, pageTextRuns } from "../pdf";
import type { PlacedGlyph } from "../textGlyphs";
import type { SearchHit } from "../viewState";
import { glyphsOfRun, partBox, type RunGeometry, runBox, toBase } from "./glyphRects";
import { normalizeForSearch, normalizeWithOffsets } from "./normalize";
import { readLines } from "./pageLines";

const CONTEXT = 30;

export interface Occurrence extends SearchHit {
  page: number;
  rects: Rect[];
  text: string;
  context: string;
}

export interface DocumentSearch {
  hits: Occurrence[];
  /** Pages (from 0) whose own text could not be read; their recognised words were still searched. */
  unreadPages: number[];
}

export interface SearchControl {
  /** Called after each page with the pages searched so far and the page count. */
  progress?: (done: number, total: number) => void;
  /** True once a newer search has started; this one then stops and answers what it has. */
  stale?: () => boolean;
}

/** One piece of a page's text: a run of the PDF page or a recognised word, with its box. */
interface PageItem {
  str: string;
  box: Rect;
  run?: RunGeometry;
}

interface PageText {
  items: PageItem[];
  unread: boolean;
  /** The page's glyphs in base coordinates' user space, read only for pages with occurrences. */
  glyphs: (() => Promise<PlacedGlyph[]>) | null;
  base: (p: readonly [number, number]) => readonly [number, number];
}

async function readPage(page: PageModel): Promise<PageText> {
  const words: PageItem[] = (page.ocr ?? [])
    .filter((word: OcrWord) => word.text !== "")
    .map((word) => ({ str: word.text, box: { x: word.x, y: word.y, w: word.w, h: word.h } }));
  const source = page.source;
  if (source.kind !== "pdf") return { items: words, unread: false, glyphs: null, base: (p) => p };
  try {
    const { runs, view } = await pageTextRuns(source.sourceId, source.pageIndex);
    const base = toBase(view);
    const items = runs
      .filter((run) => run.str !== "")
      .map((run) => ({ str: run.str, box: runBox(run, base), run }));
    return {
      items: [...items, ...words],
      unread: false,
      glyphs: () => pageGlyphs(source.sourceId, source.pageIndex),
      base,
    };
  } catch {
    return { items: words, unread: true, glyphs: null, base: (p) => p };
  }
}

interface Span {
  item: PageItem;
  /** The item's place among the page's items. */
  id: number;
  start: number;
  end: number;
  origin: number[];
}

/** A page text: its items' normalised texts, spaced, and where each item lies in it. */
interface JoinedText {
  text: string;
  spans: Span[];
  /** The same text as the page writes it (case, accents and points kept), for the snippets. */
  written: string;
  /** For each code unit of `text`, and its end, the offset in `written`. */
  toWritten: number[];
}

function join(
  pieces: readonly { item: PageItem; spaceBefore: boolean }[],
  ids: ReadonlyMap<PageItem, number>,
): JoinedText {
  let text = "";
  let written = "";
  const toWritten: number[] = [];
  const spans: Span[] = [];
  for (const { item, spaceBefore } of pieces) {
    if (spaceBefore) {
      toWritten.push(written.length);
      text += " ";
      written += " ";
    }
    const normal = normalizeWithOffsets(item.str);
    for (const offset of normal.origin) toWritten.push(written.length + offset);
    written += item.str;
    spans.push({
      item,
      id: ids.get(item) ?? -1,
      start: text.length,
      end: text.length + normal.text.length,
      origin: normal.origin,
    });
    text += normal.text;
  }
  toWritten.push(written.length);
  return { text, spans, written, toWritten };
}

/** The words around an occurrence [from, to) as the page writes them. */
function snippet(reading: JoinedText, from: number, to: number): string {
  const start = reading.toWritten[Math.max(0, from - CONTEXT)] ?? 0;
  const end = reading.toWritten[Math.min(reading.text.length, to + CONTEXT)] ?? reading.written.length;
  return reading.written.slice(start, end).trim();
}

/**
 * The page's text read both ways: its runs put into lines by their positions (in the order of a
 * left-to-right and of a right-to-left paragraph), lines and recognised words parted by spaces.
 */
function pageTexts(items: readonly PageItem[]): JoinedText[] {
  const runs = items.flatMap((item) => (item.run ? [{ item, run: item.run }] : []));
  const words = items.filter((item) => !item.run).map((item) => ({ item, spaceBefore: true }));
  const lines = readLines(runs);
  const ids = new Map(items.map((item, i) => [item, i]));
  const asRead = (order: "forward" | "backward") =>
    join(
      [
        ...lines.flatMap((line) =>
          line[order].map((piece, i) => (i === 0 ? { ...piece, spaceBefore: true } : piece)),
        ),
        ...words,
      ],
      ids,
    );
  return [asRead("forward"), asRead("backward")];
}

/** The items an occurrence [from, to) covers, with the part of each, as one key. */
function coveredKey(spans: readonly Span[], from: number, to: number): string {
  const parts: string[] = [];
  for (const span of spans) {
    if (span.end <= from || span.start >= to) continue;
    parts.push(
      `${span.id}:${Math.max(from, span.start) - span.start}-${Math.min(to, span.end) - span.start}`,
    );
  }
  return parts.sort().join(" ");
}

/** Every occurrence of the needle, from the start and never overlapping. */
export function findAll(haystack: string, needle: string): number[] {
  const found: number[] = [];
  if (needle === "") return found;
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length))
    found.push(at);
  return found;
}

/** The boxes of the occurrence [from, to) of the page text: one per item it touches. */
async function occurrenceRects(
  spans: readonly Span[],
  from: number,
  to: number,
  page: PageText,
  glyphsOf: (run: RunGeometry) => Promise<PlacedGlyph[] | null>,
): Promise<Rect[]> {
  const rects: Rect[] = [];
  for (const span of spans) {
    if (span.end <= from || span.start >= to) continue;
    const { item } = span;
    if (!item.run) {
      // A recognised word has no glyphs of its own: the whole word is covered.
      rects.push(item.box);
      continue;
    }
    const a = Math.max(from, span.start) - span.start;
    const b = Math.min(to, span.end) - span.start;
    const startUnit = span.origin[a] ?? 0;
    const endUnit = b < span.origin.length ? (span.origin[b] ?? item.str.length) : item.str.length;
    const glyphs = await glyphsOf(item.run);
    const box = glyphs ? partBox(item.run, glyphs, startUnit, endUnit, page.base) : item.box;
    if (box) rects.push(box);
  }
  return rects;
}

/** The occurrences on one page, in text order. */
async function searchPage(
  page: PageText,
  pageIndex: number,
  pageId: string,
  needle: string,
  query: string,
  pause: Pause,
) {
  // A hit found in both readings (a line of one direction, a single word) is kept once; hits come
  // in the order of the page's text as the first reading has it.
  const readings = pageTexts(page.items);
  const place = new Map((readings[0]?.spans ?? []).map((span) => [span.id, span.start]));
  const found = new Map<string, { start: number; text: JoinedText; order: number }>();
  for (const reading of readings) {
    for (const start of findAll(reading.text, needle)) {
      const end = start + needle.length;
      const key = coveredKey(reading.spans, start, end);
      if (found.has(key)) continue;
      const covered = reading.spans.filter((span) => span.end > start && span.start < end);
      const order = Math.min(...covered.map((span) => place.get(span.id) ?? 0));
      found.set(key, { start, text: reading, order });
    }
  }
  if (found.size === 0) return [];
  let glyphs: Promise<PlacedGlyph[] | null> | null = null;
  const allGlyphs = () => {
    glyphs ??= page.glyphs ? page.glyphs().catch(() => null) : Promise.resolve(null);
    return glyphs;
  };
  const glyphsOf = async (run: RunGeometry) => {
    const found = await allGlyphs();
    return found ? glyphsOfRun(run, found) : null;
  };
  const hits: Occurrence[] = [];
  for (const { start, text } of [...found.values()].sort((p, q) => p.order - q.order)) {
    await pause();
    const end = start + needle.length;
    hits.push({
      page: pageIndex,
      pageId,
      rects: await occurrenceRects(text.spans, start, end, page, glyphsOf),
      text: query,
      context: snippet(text, start, end),
    });
  }
  return hits;
}

const SLICE_MS = 12;
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Gives the window its turn once the work since the last turn has taken a slice of time. */
type Pause = () => Promise<void>;

function pauser(): Pause {
  let sliceStart = performance.now();
  return async () => {
    // Cached text answers at once; without a pause a long document would hold the window.
    if (performance.now() - sliceStart <= SLICE_MS) return;
    await nextTask();
    sliceStart = performance.now();
  };
}

export async function searchDocument(
  docId: string,
  query: string,
  control: SearchControl = {},
): Promise<DocumentSearch> {
  const result: DocumentSearch = { hits: [], unreadPages: [] };
  const needle = normalizeForSearch(query.trim());
  const pages = appStore.getState().docs[docId]?.model.pages;
  if (!pages || needle === "") return result;
  const pause = pauser();
  let told = 0;
  for (const [index, page] of pages.entries()) {
    if (control.stale?.()) break;
    const text = await readPage(page);
    if (text.unread) result.unreadPages.push(index);
    if (text.items.length > 0)
      result.hits.push(...(await searchPage(text, index, page.id, needle, query, pause)));
    await pause();
    if (performance.now() - told > 100) {
      told = performance.now();
      control.progress?.(index + 1, pages.length);
    }
  }
  control.progress?.(pages.length, pages.length);
  return result;
}

export type { PageText };
