// The runs of a page put back into lines by where they stand, as a reader sees them. A writer may
// draw every letter with its own show operation (cairo and pango do so for Hebrew), and the
// renderer then gives one run per letter with no spaces between the words: only the runs'
// positions tell which letters make a word and where a space falls.

import type { RunGeometry } from "./glyphRects";

/** A run's place on its line: along the baseline, across it, and its size. */
export interface PlacedRun<T> {
  item: T;
  run: RunGeometry;
}

interface Placed<T> extends PlacedRun<T> {
  direction: number;
  along: number;
  across: number;
  width: number;
  size: number;
  rtl: boolean;
  ltr: boolean;
}

/**
 * A line's runs in two reading orders, each with whether a space stands before each run. Where wide
 * gaps part one baseline into pieces (columns, or a line's parts set apart by tabs), the lines of
 * that baseline hold its pieces from the left in `forward` and from the right in `backward`, so that
 * each reading takes them in its paragraph's order.
 */
export interface ReadLine<T> {
  /** As a line of a left-to-right paragraph: left to right, right-to-left words read backwards. */
  forward: { item: T; spaceBefore: boolean }[];
  /** As a line of a right-to-left paragraph: right to left, left-to-right words read forwards. */
  backward: { item: T; spaceBefore: boolean }[];
}

const RTL_LETTER = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
const LTR_LETTER = /[A-Za-z0-9\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF]/;
/** A gap wider than this share of the size is a space between words. */
const WORD_GAP = 0.15;
/** A gap wider than this share of the size parts two lines that share a baseline (two columns). */
const COLUMN_GAP = 3;
/** Baselines closer than this share of the size are one line. */
const SAME_BASELINE = 0.3;

function place<T>(entry: PlacedRun<T>): Placed<T> {
  const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = entry.run.transform;
  const length = Math.hypot(a, b) || 1;
  const ux = a / length;
  const uy = b / length;
  return {
    ...entry,
    direction: Math.atan2(uy, ux),
    along: e * ux + f * uy,
    across: f * ux - e * uy,
    width: entry.run.width,
    size: Math.hypot(c, d) || length,
    rtl: RTL_LETTER.test(entry.run.str),
    ltr: !RTL_LETTER.test(entry.run.str) && LTR_LETTER.test(entry.run.str),
  };
}

const gapBetween = (p: Placed<unknown>, q: Placed<unknown>) =>
  Math.max(0, q.along - (p.along + p.width), p.along - (q.along + q.width));

/** Reverses each stretch of consecutive runs that `inside` takes, leaving the rest in place. */
function reverseStretches<T>(runs: readonly T[], inside: (run: T) => boolean): T[] {
  const out: T[] = [];
  let stretch: T[] = [];
  for (const run of runs) {
    if (inside(run)) {
      stretch.push(run);
      continue;
    }
    out.push(...stretch.reverse(), run);
    stretch = [];
  }
  out.push(...stretch.reverse());
  return out;
}

function withSpaces<T>(ordered: readonly Placed<T>[]): { item: T; spaceBefore: boolean }[] {
  return ordered.map((run, i) => {
    const before = ordered[i - 1];
    const spaced =
      before !== undefined &&
      !/\s$/.test(before.run.str) &&
      !/^\s/.test(run.run.str) &&
      gapBetween(before, run) > WORD_GAP * Math.min(before.size, run.size);
    return { item: run.item, spaceBefore: spaced };
  });
}

/**
 * The page's runs in lines, lines in the order their first run is drawn: runs of one direction on
 * one baseline, parted where a gap is as wide as a column's.
 */
export function readLines<T>(entries: readonly PlacedRun<T>[]): ReadLine<T>[] {
  const groups: Placed<T>[][] = [];
  // Lines by direction and by the point of the page's height their baseline falls in, so that a
  // page of many lines finds a run's line without trying every line.
  const byBaseline = new Map<string, Placed<T>[][]>();
  const keyOf = (direction: number, across: number) => `${Math.round(direction * 100)}:${Math.floor(across)}`;
  for (const entry of entries) {
    const run = place(entry);
    const reach = Math.ceil(SAME_BASELINE * run.size) + 1;
    let line: Placed<T>[] | undefined;
    for (let k = -reach; k <= reach && !line; k++) {
      line = byBaseline.get(keyOf(run.direction, run.across + k))?.find((group) => {
        const first = group[0] as Placed<T>;
        return (
          Math.abs(first.direction - run.direction) < 0.01 &&
          Math.abs(first.across - run.across) < SAME_BASELINE * Math.min(first.size, run.size)
        );
      });
    }
    if (line) {
      line.push(run);
      continue;
    }
    const group = [run];
    groups.push(group);
    const key = keyOf(run.direction, run.across);
    byBaseline.set(key, [...(byBaseline.get(key) ?? []), group]);
  }
  const lines: ReadLine<T>[] = [];
  for (const group of groups) {
    const sorted = [...group].sort((p, q) => p.along - q.along);
    const parts: Placed<T>[][] = [];
    let start = 0;
    for (let i = 1; i <= sorted.length; i++) {
      const p = sorted[i - 1] as Placed<T>;
      const q = sorted[i];
      if (q && gapBetween(p, q) <= COLUMN_GAP * Math.min(p.size, q.size)) continue;
      parts.push(sorted.slice(start, i));
      start = i;
    }
    parts.forEach((part, k) => {
      const fromRight = parts[parts.length - 1 - k] as Placed<T>[];
      lines.push({
        forward: withSpaces(reverseStretches(part, (run) => run.rtl)),
        backward: withSpaces(reverseStretches([...fromRight].reverse(), (run) => run.ltr)),
      });
    });
  }
  return lines;
}
