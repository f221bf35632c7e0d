// Finding a text in a document's pages: in the text of its PDF pages and in the words recognised
// on scanned ones. A page whose text cannot be read is named in the answer, not taken as empty.

import type { OcrWord, PageModel, Rect } from "../../shell/model";
import { appStore } from "../../shell/store";
import { openTextReader, type TextReader } from "../pdf";
import type { PlacedGlyph } from "../textGlyphs";
import type { SearchHit } from "../viewState";
import { glyphsOfRun, partBoxes, type RunGeometry, runBox, toBase } from "./glyphRects";
import { joinHitBoxes } from "./hitAreas";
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

/** The readers of the sources a search meets, each opened at its first page and closed at the end. */
class Readers {
  private readonly open = new Map<string, TextReader>();

  of(sourceId: string): TextReader {
    let reader = this.open.get(sourceId);
    if (!reader) {
      reader = openTextReader(sourceId);
      this.open.set(sourceId, reader);
    }
    return reader;
  }

  close(): void {
    for (const reader of this.open.values()) reader.close();
    this.open.clear();
  }
}

async function readPage(page: PageModel, readers: Readers): Promise<PageText> {
  const words: PageItem[] = (page.ocr ?? [])
    .filter((word: OcrWord) => word.text !== "")
    .map((word) => ({ str: word.text, box: { x: word.x, y: word.y, w: word.w, h: word.h } }));
  const source = page.source;
  if (source.kind !== "pdf") return { items: words, unread: false, glyphs: null, base: (p) => p };
  try {
    const reader = readers.of(source.sourceId);
    const { runs, view } = await reader.text(source.pageIndex);
    const base = toBase(view);
    const items = runs
      .filter((run) => run.str !== "")
      .map((run): PageItem => {
        // Wanted only where a hit falls, so made only then.
        let box: Rect | null = null;
        return {
          str: run.str,
          run,
          get box() {
            box ??= runBox(run, base);
            return box;
          },
        };
      });
    return {
      items: [...items, ...words],
      unread: false,
      glyphs: () => reader.glyphs(source.pageIndex),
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
  /** Where each unit of the normalised text stood in the item's text; none when in place. */
  origin: number[] | null;
  /** Where the item's text starts in the written page text. */
  written: number;
}

type Normalized = ReturnType<typeof normalizeWithOffsets>;

/** A page text: its items' normalised texts, spaced, and where each item lies in it. */
interface JoinedText {
  text: string;
  spans: Span[];
  /** The same text as the page writes it (case, accents and points kept), for the snippets. */
  written: string;
  /** The paragraph direction its lines were read in. */
  direction: "ltr" | "rtl";
}

function join(
  pieces: readonly { item: PageItem; spaceBefore: boolean }[],
  ids: ReadonlyMap<PageItem, number>,
  normalized: (item: PageItem) => Normalized,
  direction: "ltr" | "rtl",
): JoinedText {
  const texts: string[] = [];
  const writtenTexts: string[] = [];
  let length = 0;
  let writtenLength = 0;
  const spans: Span[] = [];
  for (const { item, spaceBefore } of pieces) {
    if (spaceBefore) {
      texts.push(" ");
      writtenTexts.push(" ");
      length++;
      writtenLength++;
    }
    const normal = normalized(item);
    spans.push({
      item,
      id: ids.get(item) ?? -1,
      start: length,
      end: length + normal.text.length,
      origin: normal.origin,
      written: writtenLength,
    });
    texts.push(normal.text);
    writtenTexts.push(item.str);
    length += normal.text.length;
    writtenLength += item.str.length;
  }
  return { text: texts.join(""), spans, written: writtenTexts.join(""), direction };
}

/** The offset in the item's own text of unit k of its normalised text. */
const unitOf = (span: Span, k: number) => (span.origin ? (span.origin[k] ?? 0) : k);

/** Where position i of the normalised page text stands in the written one; spaces stand alike. */
function writtenAt(reading: JoinedText, i: number): number {
  const { spans } = reading;
  let low = 0;
  let high = spans.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if ((spans[middle]?.start ?? 0) <= i) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  const span = spans[found];
  if (!span) return i;
  if (i < span.end) return span.written + unitOf(span, i - span.start);
  return span.written + span.item.str.length + (i - span.end);
}

/** The words around an occurrence [from, to) as the page writes them. */
function snippet(reading: JoinedText, from: number, to: number): string {
  const start = writtenAt(reading, Math.max(0, from - CONTEXT));
  const end = writtenAt(reading, Math.min(reading.text.length, to + CONTEXT));
  return reading.written.slice(start, end).trim();
}

const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/g;
const LEFT_TO_RIGHT = /[A-Za-z\u00c0-\u024f\u0370-\u03ff\u0400-\u04ff]/g;

/** Whether more of a text's letters are written right to left than left to right. */
function mostlyRightToLeft(text: string): boolean {
  return (text.match(RIGHT_TO_LEFT)?.length ?? 0) > (text.match(LEFT_TO_RIGHT)?.length ?? 0);
}

/**
 * The snippet of a hit from the reading that fits its words: a hit that both readings find (a word
 * alone) reads its line as a right-to-left paragraph when most of the line is written that way, and
 * as a left-to-right one otherwise; a hit that one reading alone finds takes that reading's.
 */
function hitSnippet(found: readonly { start: number; text: JoinedText }[], length: number): string {
  const [first, second] = found;
  if (!first) return "";
  const ahead = snippet(first.text, first.start, first.start + length);
  if (!second || mostlyRightToLeft(ahead) !== (second.text.direction === "rtl")) return ahead;
  return snippet(second.text, second.start, second.start + length);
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
  // Both readings hold the same items; each is normalised once.
  const normal = new Map<PageItem, Normalized>();
  const normalized = (item: PageItem) => {
    let found = normal.get(item);
    if (!found) {
      found = normalizeWithOffsets(item.str);
      normal.set(item, found);
    }
    return found;
  };
  const asRead = (order: "forward" | "backward") =>
    join(
      [
        ...lines.flatMap((line) =>
          line[order].map((piece, i) => (i === 0 ? { ...piece, spaceBefore: true } : piece)),
        ),
        ...words,
      ],
      ids,
      normalized,
      order === "forward" ? "ltr" : "rtl",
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

/** The boxes of the occurrence [from, to) of the page text: those of each item it touches. */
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
    const startUnit = unitOf(span, a);
    const endUnit = b < span.end - span.start ? unitOf(span, b) : item.str.length;
    const glyphs = await glyphsOf(item.run);
    if (glyphs) rects.push(...partBoxes(item.run, glyphs, startUnit, endUnit, page.base));
    else rects.push(item.box);
  }
  return rects;
}

/**
 * Whether the page's text could hold the needle in either reading, told from its items alone: the
 * needle lies in one item, or it starts at the end of one item and goes on at the start of another
 * (or over the whole of it). Lines are read only for the pages that could; a needle with a space
 * may meet a space that a reading puts between items, so it is always looked for.
 */
export function mayHold(texts: readonly string[], needle: string): boolean {
  if (/\s/.test(needle)) return true;
  if (texts.some((text) => text.includes(needle))) return true;
  for (let j = 1; j < needle.length; j++) {
    const head = needle.slice(0, j);
    const rest = needle.slice(j);
    const ends = texts.filter((text) => text.endsWith(head));
    if (ends.length === 0) continue;
    const goesOn = (text: string) => text.startsWith(rest) || rest.startsWith(text);
    if (texts.some((text) => goesOn(text) && (ends.length > 1 || ends[0] !== text))) return true;
  }
  return false;
}

type Point = readonly [number, number];

/**
 * The centres of what the page draws, in base coordinates: its glyphs but blanks, and its recognised
 * words. None when the page has text whose glyphs could not be read.
 */
async function drawnCentres(
  page: PageText,
  allGlyphs: () => Promise<PlacedGlyph[] | null>,
): Promise<Point[] | null> {
  const centres: Point[] = page.items
    .filter((item) => !item.run)
    .map((item) => [item.box.x + item.box.w / 2, item.box.y + item.box.h / 2]);
  if (!page.items.some((item) => item.run)) return centres;
  const glyphs = await allGlyphs();
  if (!glyphs) return null;
  for (const glyph of glyphs) {
    if (glyph.text.trim() === "" || glyph.corners.length === 0) continue;
    const points = glyph.corners.map(page.base);
    const x = points.reduce((sum, p) => sum + p[0], 0) / points.length;
    const y = points.reduce((sum, p) => sum + p[1], 0) / points.length;
    centres.push([x, y]);
  }
  return centres;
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
  if (
    !mayHold(
      page.items.map((item) => normalizeWithOffsets(item.str).text),
      needle,
    )
  )
    return [];
  // A hit found in both readings (a line of one direction, a single word) is kept once; hits come
  // in the order of the page's text as the first reading has it.
  const readings = pageTexts(page.items);
  const place = new Map((readings[0]?.spans ?? []).map((span) => [span.id, span.start]));
  const found = new Map<string, { start: number; text: JoinedText; order: number }>();
  const readBy = new Map<string, { start: number; text: JoinedText }[]>();
  for (const reading of readings) {
    for (const start of findAll(reading.text, needle)) {
      const end = start + needle.length;
      const key = coveredKey(reading.spans, start, end);
      const readers = readBy.get(key) ?? [];
      if (readers.every((r) => r.text !== reading)) readers.push({ start, text: reading });
      readBy.set(key, readers);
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
  let drawn: Promise<Point[] | null> | null = null;
  const drawnElsewhere = () => {
    drawn ??= drawnCentres(page, allGlyphs);
    return drawn;
  };
  const hits: Occurrence[] = [];
  for (const [key, { start, text }] of [...found].sort(([, p], [, q]) => p.order - q.order)) {
    await pause();
    const end = start + needle.length;
    const rects = await occurrenceRects(text.spans, start, end, page, glyphsOf);
    const others = rects.length > 1 ? await drawnElsewhere() : null;
    hits.push({
      page: pageIndex,
      pageId,
      rects: others ? joinHitBoxes(rects, others) : rects,
      text: query,
      context: hitSnippet(readBy.get(key) ?? [{ start, text }], needle.length),
    });
  }
  return hits;
}

const SLICE_MS = 12;
/** Pages asked for before their turn: enough to keep every reader's worker busy. */
const READ_AHEAD = 32;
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
  const readers = new Readers();
  // Pages are read ahead of the one being searched, so that the readers' workers never wait for it.
  const reading = new Map<number, Promise<PageText>>();
  const readAhead = (from: number) => {
    for (let next = from; next < Math.min(pages.length, from + READ_AHEAD); next++) {
      const page = pages[next];
      if (page && !reading.has(next)) reading.set(next, readPage(page, readers));
    }
  };
  let told = 0;
  try {
    for (const [index, page] of pages.entries()) {
      if (control.stale?.()) break;
      readAhead(index);
      const text = await (reading.get(index) ?? readPage(page, readers));
      reading.delete(index);
      if (text.unread) result.unreadPages.push(index);
      if (text.items.length > 0)
        result.hits.push(...(await searchPage(text, index, page.id, needle, query, pause)));
      await pause();
      if (performance.now() - told > 100) {
        told = performance.now();
        control.progress?.(index + 1, pages.length);
      }
    }
  } finally {
    readers.close();
  }
  control.progress?.(pages.length, pages.length);
  return result;
}

export type { PageText };
