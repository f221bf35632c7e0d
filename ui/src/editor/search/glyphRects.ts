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
  const wanted = [...str].filter((unit) => !isBlank(unit)).join("");
  for (const ordered of [glyphs, [...glyphs].reverse()]) {
    const units = spell(ordered);
    if (units.map((u) => u.unit).join("") !== wanted) continue;
    const result: (PlacedGlyph | null)[] = [];
    let next = 0;
    for (const char of str) {
      for (let k = 0; k < char.length; k++) result.push(isBlank(char) ? null : (units[next]?.glyph ?? null));
      if (!isBlank(char)) next++;
    }
    return result;
  }
  return null;
}

/**
 * The box in base coordinates of the code units [from, to) of a run's text. When the glyphs cannot
 * be matched to the text, the whole run's box: more than the part, never less.
 */
export function partBox(
  run: RunGeometry,
  runGlyphs: readonly PlacedGlyph[],
  from: number,
  to: number,
  base: (p: Point) => Point,
): Rect | null {
  const units = unitGlyphs(run.str, runGlyphs);
  if (!units) return runBox(run, base);
  const chosen = new Set<PlacedGlyph>();
  for (let i = from; i < to; i++) {
    const glyph = units[i];
    if (glyph) chosen.add(glyph);
  }
  if (chosen.size === 0) return null;
  return bounds([...chosen].flatMap((glyph) => glyph.corners.map(base)));
}
