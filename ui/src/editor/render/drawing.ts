// The small geometry of drawing page objects: transforms, dashes, arrow heads and ink paths.

import type { Matrix, Point } from "../geometry";

export function svgMatrix(m: Matrix): string {
  return `matrix(${m.join(" ")})`;
}

/** Dashes in multiples of the line's width; dots are zero-length dashes that round caps make round. */
export function dashPattern(style: string | undefined, width: number): string | undefined {
  if (style === "dashed") return `${3 * width} ${2 * width}`;
  if (style === "dotted") return `0 ${2 * width}`;
  return undefined;
}

export interface ArrowHead {
  tip: Point;
  left: Point;
  right: Point;
  /** Where the shaft ends, so that its round cap stays inside the head. */
  shaftEnd: Point;
}

export function arrowHead(from: Point, to: Point, width: number): ArrowHead {
  const length = Math.max(4 * width, 8);
  const distance = Math.max(Math.hypot(to.x - from.x, to.y - from.y), 0.0001);
  const u = { x: (to.x - from.x) / distance, y: (to.y - from.y) / distance };
  const n = { x: -u.y, y: u.x };
  const c = { x: to.x - length * u.x, y: to.y - length * u.y };
  return {
    tip: to,
    left: { x: c.x + 0.5 * length * n.x, y: c.y + 0.5 * length * n.y },
    right: { x: c.x - 0.5 * length * n.x, y: c.y - 0.5 * length * n.y },
    shaftEnd: { x: to.x - 0.9 * length * u.x, y: to.y - 0.9 * length * u.y },
  };
}

const num = (v: number) => String(Math.round(v * 100) / 100);
const pair = (p: Point) => `${num(p.x)} ${num(p.y)}`;

/** A smooth path through the points: quadratic curves through the midpoints between them. */
export function inkPathData(points: readonly Point[]): string {
  const first = points[0];
  if (!first) return "";
  if (points.length === 1) return `M${pair(first)}L${num(first.x + 0.01)} ${num(first.y)}`;
  if (points.length === 2) return `M${pair(first)}L${pair(points[1] as Point)}`;
  let path = `M${pair(first)}`;
  for (let i = 1; i < points.length - 1; i++) {
    const p = points[i] as Point;
    const next = points[i + 1] as Point;
    path += `Q${pair(p)} ${pair({ x: (p.x + next.x) / 2, y: (p.y + next.y) / 2 })}`;
  }
  return `${path}L${pair(points[points.length - 1] as Point)}`;
}
