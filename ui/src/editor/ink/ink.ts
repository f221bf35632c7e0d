// Freehand strokes: smoothing while drawing, thinning and straightening when done, recognising a
// drawn shape, storing a stroke relative to its box, and the distances the eraser measures.
// Points are (x, y) with y downward, in whatever one system the caller draws in.

import type { Point, Rect } from "../geometry";

/** Trails the pointer at a fixed radius, so small jitters never move the pen. */
export class Stabilizer {
  private position: Point | null = null;

  constructor(private readonly radius: number) {}

  push(p: Point): Point {
    if (!this.position) {
      this.position = { ...p };
      return { ...p };
    }
    const dx = p.x - this.position.x;
    const dy = p.y - this.position.y;
    const d = Math.hypot(dx, dy);
    if (d > this.radius) {
      const k = (d - this.radius) / d;
      this.position = { x: this.position.x + dx * k, y: this.position.y + dy * k };
    }
    return { ...this.position };
  }
}

/** The distance of p from the infinite line through a and b (from a when they coincide). */
export function lineDistance(p: Point, a: Point, b: Point): number {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  if (length === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  return Math.abs((b.y - a.y) * p.x - (b.x - a.x) * p.y + b.x * a.y - b.y * a.x) / length;
}

/** The distance of p from the segment a–b. */
export function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  if (lengthSquared === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** Ramer–Douglas–Peucker: keeps the points that stray more than `tolerance` from the chord. */
export function simplifyPath(points: readonly Point[], tolerance: number): Point[] {
  if (points.length < 3) return [...points];
  const first = points[0] as Point;
  const last = points[points.length - 1] as Point;
  let farthest = 0;
  let index = 0;
  for (let i = 1; i < points.length - 1; i++) {
    const d = lineDistance(points[i] as Point, first, last);
    if (d > farthest) {
      farthest = d;
      index = i;
    }
  }
  if (farthest <= tolerance) return [first, last];
  const head = simplifyPath(points.slice(0, index + 1), tolerance);
  const tail = simplifyPath(points.slice(index), tolerance);
  return [...head.slice(0, -1), ...tail];
}

/** b moved onto the nearest multiple of `step` degrees seen from a, at the same distance. */
export function snapAngle(a: Point, b: Point, step = 45): Point {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  const s = (step * Math.PI) / 180;
  const theta = Math.round(Math.atan2(b.y - a.y, b.x - a.x) / s) * s;
  return { x: a.x + length * Math.cos(theta), y: a.y + length * Math.sin(theta) };
}

export type RecognizedShape =
  | { kind: "arrow" | "line"; a: Point; b: Point }
  | { kind: "rect" | "ellipse"; x: number; y: number; w: number; h: number };

const COS_65 = Math.cos((65 * Math.PI) / 180);

/** A straight shaft from the first point to the tip, then a head drawn from the tip back. */
export function detectArrow(points: readonly Point[]): RecognizedShape | null {
  const a = points[0];
  if (!a) return null;
  let tipIndex = 0;
  let r = 0;
  points.forEach((p, i) => {
    const d = Math.hypot(p.x - a.x, p.y - a.y);
    if (d > r) {
      r = d;
      tipIndex = i;
    }
  });
  const b = points[tipIndex] as Point;
  const head = points.slice(tipIndex + 1);
  if (r < 20 || head.length < 2) return null;
  for (let i = 0; i <= tipIndex; i++) if (lineDistance(points[i] as Point, a, b) > 0.07 * r) return null;
  let headLength = 0;
  for (const q of head) {
    const t = { x: q.x - b.x, y: q.y - b.y };
    const d = Math.hypot(t.x, t.y);
    headLength = Math.max(headLength, d);
    if (d >= 0.03 * r && (t.x * (a.x - b.x) + t.y * (a.y - b.y)) / (d * r) < COS_65) return null;
  }
  if (headLength < 0.08 * r || headLength > 0.5 * r) return null;
  return { kind: "arrow", a, b };
}

/** A pen stroke taken as an arrow, a line, a rectangle or an ellipse, or nothing. */
export function recognizeShape(points: readonly Point[]): RecognizedShape | null {
  if (points.length < 4) return null;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const minX = Math.min(...xs);
  const maxX = Math.max(...xs);
  const minY = Math.min(...ys);
  const maxY = Math.max(...ys);
  const w = maxX - minX;
  const h = maxY - minY;
  const diagonal = Math.hypot(w, h);
  if (diagonal < 8) return null;

  const arrow = detectArrow(points);
  if (arrow) return arrow;

  const first = points[0] as Point;
  const last = points[points.length - 1] as Point;
  const ends = Math.hypot(last.x - first.x, last.y - first.y);
  if (points.every((p) => lineDistance(p, first, last) < 0.06 * diagonal) && ends > 0.8 * diagonal)
    return { kind: "line", a: first, b: last };
  if (ends >= 0.22 * diagonal || w < 10 || h < 10) return null;

  const cx = minX + w / 2;
  const cy = minY + h / 2;
  const rx = w / 2;
  const ry = h / 2;
  let rectError = 0;
  let ellipseError = 0;
  for (const { x, y } of points) {
    rectError += Math.min(Math.abs(x - minX), Math.abs(x - maxX), Math.abs(y - minY), Math.abs(y - maxY));
    ellipseError += Math.abs(Math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * Math.min(rx, ry);
  }
  rectError /= points.length;
  ellipseError /= points.length;
  const threshold = 0.12 * Math.min(w, h);
  const box = { x: minX, y: minY, w, h };
  if (rectError < ellipseError && rectError < threshold) return { kind: "rect", ...box };
  if (ellipseError <= rectError && ellipseError < threshold) return { kind: "ellipse", ...box };
  return null;
}

/** The strokes' box grown by `margin`, and every point as fractions of it. */
export function normalizeStrokes(
  strokes: readonly (readonly Point[])[],
  margin: number,
): { box: Rect; strokes: Point[][] } {
  const all = strokes.flat();
  const minX = Math.min(...all.map((p) => p.x)) - margin;
  const minY = Math.min(...all.map((p) => p.y)) - margin;
  const maxX = Math.max(...all.map((p) => p.x)) + margin;
  const maxY = Math.max(...all.map((p) => p.y)) + margin;
  const box = { x: minX, y: minY, w: Math.max(maxX - minX, 0.01), h: Math.max(maxY - minY, 0.01) };
  return {
    box,
    strokes: strokes.map((stroke) =>
      stroke.map((p) => ({ x: (p.x - box.x) / box.w, y: (p.y - box.y) / box.h })),
    ),
  };
}
