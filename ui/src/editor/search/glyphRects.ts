// The box of a part of a text item, made from the glyphs the item draws, so that it covers every
// glyph of that part whatever the font's widths, the direction of writing or the turn of the text.

import type { Rect } from "../../shell/model";
import type { PlacedGlyph } from "../textGlyphs";

/** A text item as the page holds it: its text, its start matrix and advance in PDF user space. */
export interface RunGeometry {
  str: string;
  transform: readonly number[];
  width: number;
}

type Point = readonly [number, number];

/** Points in user space to the page's base coordinates (top-left of the view box, y downward). */
export function toBase(view: readonly number[]): (p: Point) => Point {
  const x0 = view[0] ?? 0;
  const y1 = view[3] ?? 0;
  return ([x, y]) => [x - x0, y1 - y];
}

function bounds(points: readonly Point[]): Rect {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/** The corners of a run's whole box in user space, turned with its text. */
function runCorners(run: RunGeometry): Point[] {
  const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = run.transform;
  const length = Math.hypot(a, b) || 1;
  const ux = a / length;
  const uy = b / length;
  const height = Math.hypot(c, d) || length;
  // Upward is the run's own up: perpendicular to its baseline, on the side its matrix points to.
  const side = a * d - b * c >= 0 ? 1 : -1;
  const vx = -uy * side;
  const vy = ux * side;
  const at = (along: number, up: number): Point => [
    e + ux * along + vx * up * height,
    f + uy * along + vy * up * height,
  ];
  return [at(0, -0.25), at(run.width, -0.25), at(run.width, 0.9), at(0, 0.9)];
}

/** The whole run's box in base coordinates. */
export function runBox(run: RunGeometry, base: (p: Point) => Point): Rect {
  return bounds(runCorners(run).map(base));
}

/** The glyphs whose advance has its middle on the run's baseline, in the order along it. */
export function glyphsOfRun(run: RunGeometry, glyphs: readonly PlacedGlyph[]): PlacedGlyph[] {
  const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = run.transform;
  const length = Math.hypot(a, b) || 1;
  const ux = a / length;
  const uy = b / length;
  const height = Math.hypot(c, d) || length;
  const slack = 0.01 * height;
  const found: { glyph: PlacedGlyph; along: number }[] = [];
  for (const glyph of glyphs) {
    const mx = (glyph.start[0] + glyph.end[0]) / 2 - e;
    const my = (glyph.start[1] + glyph.end[1]) / 2 - f;
    const along = mx * ux + my * uy;
    const across = my * ux - mx * uy;
    if (Math.abs(across) > 0.35 * height || along < -slack || along > run.width + slack) continue;
    const gx = glyph.end[0] - glyph.start[0];
    const gy = glyph.end[1] - glyph.start[1];
    const glyphLength = Math.hypot(gx, gy);
    if (glyphLength > 0 && (gx * ux + gy * uy) / glyphLength < 0.9) continue;
    found.push({ glyph, along });
  }
  return found.sort((p, q) => p.along - q.along).map((entry) => entry.glyph);
}

const isBlank = (unit: string) => /\s/.test(unit);

type Direction = "R" | "L" | "EN" | "N";
/** A bracket inside right-to-left text is drawn as its mirror image, and may be written so. */
const MIRRORED: Record<string, string> = {
  "(": ")",
  ")": "(",
  "[": "]",
  "]": "[",
  "{": "}",
  "}": "{",
  "<": ">",
  ">": "<",
};
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/u;
const directionOf = (unit: string): Direction =>
  RIGHT_TO_LEFT.test(unit) ? "R" : /\p{Nd}/u.test(unit) ? "EN" : /\p{L}/u.test(unit) ? "L" : "N";

/**
 * The positions of a line's units (blanks left out) in the order they are drawn, left to right,
 * when the line is laid out in the given direction, as the bidirectional algorithm orders a line
 * without embeddings: Hebrew reversed, numbers and Latin words kept in their own order, a mark
 * between two runs of one direction going with them and any other with the line's own direction.
 */
function drawnOrder(units: readonly string[], rtl: boolean): number[] {
  const base: Direction = rtl ? "R" : "L";
  const types = units.map(directionOf);
  let strong: Direction = base;
  for (let i = 0; i < types.length; i++) {
    if (types[i] === "R" || types[i] === "L") strong = types[i] as Direction;
    else if (types[i] === "EN" && strong === "L") types[i] = "L";
  }
  // A number stands for right-to-left text when its marks are placed.
  const side = (t: Direction | undefined) => (t === "EN" ? "R" : t);
  for (let i = 0; i < types.length; ) {
    if (types[i] !== "N") {
      i++;
      continue;
    }
    let end = i;
    while (types[end] === "N") end++;
    const before = i > 0 ? side(types[i - 1]) : base;
    const after = end < types.length ? side(types[end]) : base;
    for (let k = i; k < end; k++) types[k] = before === after ? (before as Direction) : base;
    i = end;
  }
  const levels = types.map((t) => (rtl ? (t === "R" ? 1 : 2) : t === "R" ? 1 : t === "EN" ? 2 : 0));
  const order = units.map((_, i) => i);
  for (let level = Math.max(0, ...levels); level >= 1; level--) {
    for (let i = 0; i < order.length; ) {
      if ((levels[order[i] as number] as number) < level) {
        i++;
        continue;
      }
      let end = i;
      while (end < order.length && (levels[order[end] as number] as number) >= level) end++;
      order.splice(i, end - i, ...order.slice(i, end).reverse());
      i = end;
    }
  }
  return order;
}

/**
 * For each code unit of the run's text that is not blank, the glyph that draws it; null when the
 * glyphs do not spell the text forwards (left to right) or backwards (right to left written
 * visually, as pdf.js gives Hebrew in reading order).
 */
export function unitGlyphs(str: string, glyphs: readonly PlacedGlyph[]): (PlacedGlyph | null)[] | null {
  const spell = (ordered: readonly PlacedGlyph[]) => {
    const units: { unit: string; glyph: PlacedGlyph }[] = [];
    for (const glyph of ordered)
      for (const unit of glyph.text.normalize("NFKC")) if (!isBlank(unit)) units.push({ unit, glyph });
    return units;
  };
  const wantedUnits = [...str].filter((unit) => !isBlank(unit));
  const wanted = wantedUnits.join("");
  const byUnit = (found: readonly (PlacedGlyph | undefined)[]) => {
    const result: (PlacedGlyph | null)[] = [];
    let next = 0;
    for (const char of str) {
      for (let k = 0; k < char.length; k++) result.push(isBlank(char) ? null : (found[next] ?? null));
      if (!isBlank(char)) next++;
    }
    return result;
  };
  for (const ordered of [glyphs, [...glyphs].reverse()]) {
    const units = spell(ordered);
    if (units.map((u) => u.unit).join("") === wanted) return byUnit(units.map((u) => u.glyph));
  }
  // A line that mixes Hebrew with numbers or Latin words is drawn in neither order.
  const drawn = spell(glyphs);
  if (drawn.length !== wantedUnits.length) return null;
  for (const rtl of [true, false]) {
    const order = drawnOrder(wantedUnits, rtl);
    const same = (at: number, logical: number) => {
      const unit = wantedUnits[logical] as string;
      return drawn[at]?.unit === unit || drawn[at]?.unit === MIRRORED[unit];
    };
    if (!order.every((logical, at) => same(at, logical))) continue;
    const found: PlacedGlyph[] = [];
    order.forEach((logical, at) => {
      found[logical] = (drawn[at] as { glyph: PlacedGlyph }).glyph;
    });
    return byUnit(found);
  }
  return null;
}

/**
 * The boxes in base coordinates of the code units [from, to) of a run's text: one for each stretch
 * of the glyphs that draw them that stands together along the run, since a part read in one order
 * may be drawn in pieces with other glyphs between them. When the glyphs cannot be matched to the
 * text, the whole run's box: more than the part, never less.
 */
export function partBoxes(
  run: RunGeometry,
  runGlyphs: readonly PlacedGlyph[],
  from: number,
  to: number,
  base: (p: Point) => Point,
): Rect[] {
  const units = unitGlyphs(run.str, runGlyphs);
  if (!units) return [runBox(run, base)];
  const chosen = new Set<PlacedGlyph>();
  for (let i = from; i < to; i++) {
    const glyph = units[i];
    if (glyph) chosen.add(glyph);
  }
  const boxes: Rect[] = [];
  let stretch: PlacedGlyph[] = [];
  const close = () => {
    if (stretch.length > 0) boxes.push(bounds(stretch.flatMap((glyph) => glyph.corners.map(base))));
    stretch = [];
  };
  // Blanks draw nothing and neither part a stretch nor join one.
  for (const glyph of runGlyphs) {
    if (chosen.has(glyph)) stretch.push(glyph);
    else if (glyph.text === "" || glyph.text.trim() !== "") close();
  }
  close();
  return boxes;
}
