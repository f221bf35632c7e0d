// Finding the line of existing text under a point, and reading it in its own order.

export interface TextItem {
  x: number;
  y: number;
  w: number;
  h: number;
  str: string;
}

const HIT_MARGIN = 1.5;

/** The items of the line under the point, left to right, or null where no text lies. */
export function findTextLine(items: readonly TextItem[], p: { x: number; y: number }): TextItem[] | null {
  const hit = items.find(
    (it) =>
      p.x >= it.x - HIT_MARGIN &&
      p.x <= it.x + it.w + HIT_MARGIN &&
      p.y >= it.y - HIT_MARGIN &&
      p.y <= it.y + it.h + HIT_MARGIN,
  );
  if (!hit) return null;
  const bottom = hit.y + hit.h;
  const line = items
    .filter((it) => Math.abs(it.y + it.h - bottom) < 0.2 * hit.h && Math.abs(it.h - hit.h) < 0.25 * hit.h)
    .sort((a, b) => a.x - b.x);
  const at = line.indexOf(hit);
  const joins = (left: TextItem, right: TextItem) => right.x - (left.x + left.w) < 1.2 * hit.h;
  let first = at;
  while (first > 0 && joins(line[first - 1] as TextItem, line[first] as TextItem)) first--;
  let last = at;
  while (last < line.length - 1 && joins(line[last] as TextItem, line[last + 1] as TextItem)) last++;
  return line.slice(first, last + 1);
}

const HEBREW = /[\u0590-\u05FF]/;
const LEFT_TO_RIGHT = /[A-Za-z0-9\u00C0-\u024F]/;

export const isHebrewLine = (items: readonly TextItem[]) => items.some((it) => HEBREW.test(it.str));

type Direction = "rtl" | "ltr" | "neutral";

function directionOf(str: string): Direction {
  if (HEBREW.test(str)) return "rtl";
  if (LEFT_TO_RIGHT.test(str)) return "ltr";
  return "neutral";
}

/**
 * The items of a line (left to right on the page) in reading order. A Hebrew line reads from the
 * right, but a Latin phrase or a number inside it reads from its own left: its items keep their
 * order as a run. Punctuation between two such items belongs to their run, elsewhere to the line.
 */
export function readingOrder(items: readonly TextItem[]): TextItem[] {
  if (!isHebrewLine(items)) return [...items];
  const directions = items.map((it) => directionOf(it.str));
  const strongAt = (from: number, step: 1 | -1): Direction => {
    for (let i = from; i >= 0 && i < directions.length; i += step)
      if (directions[i] !== "neutral") return directions[i] as Direction;
    return "rtl";
  };
  const resolved = directions.map((d, i) =>
    d !== "neutral" ? d : strongAt(i - 1, -1) === "ltr" && strongAt(i + 1, 1) === "ltr" ? "ltr" : "rtl",
  );
  const runs: TextItem[][] = [];
  items.forEach((item, i) => {
    const run = runs.at(-1);
    if (resolved[i] === "ltr" && run && resolved[i - 1] === "ltr") run.push(item);
    else runs.push([item]);
  });
  return runs.reverse().flat();
}

const GAP_FACTOR = 0.15;

/**
 * The line's text: its items joined, with a blank wherever a gap between two items shows one and
 * neither item has its own blank there (the reader makes items of the blanks it finds, too).
 */
export function lineText(ordered: readonly TextItem[]): string {
  let text = "";
  ordered.forEach((item, i) => {
    const before = ordered[i - 1];
    if (before) {
      const gap = Math.max(item.x - (before.x + before.w), before.x - (item.x + item.w));
      if (gap > GAP_FACTOR * item.h && !/\s$/.test(text) && !/^\s/.test(item.str)) text += " ";
    }
    text += item.str;
  });
  return text;
}
