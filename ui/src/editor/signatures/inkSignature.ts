// A drawn signature as the library stores it: strokes as fractions of the box around them.

import type { Signature } from "../../shell/api";

export interface DrawnPoint {
  x: number;
  y: number;
}

/**
 * The strokes in fractions of their bounding box, grown by half the pen's width so the ink at the
 * edges stays inside, and the box's width over its height; null when nothing was drawn.
 */
export function normalizeStrokes(
  strokes: readonly (readonly DrawnPoint[])[],
  strokeWidth: number,
): { strokes: DrawnPoint[][]; aspect: number } | null {
  const points = strokes.flat();
  if (points.length === 0) return null;
  const pad = strokeWidth / 2;
  const left = Math.min(...points.map((p) => p.x)) - pad;
  const top = Math.min(...points.map((p) => p.y)) - pad;
  const width = Math.max(Math.max(...points.map((p) => p.x)) + pad - left, 1);
  const height = Math.max(Math.max(...points.map((p) => p.y)) + pad - top, 1);
  return {
    strokes: strokes
      .filter((stroke) => stroke.length > 0)
      .map((stroke) => stroke.map((p) => ({ x: (p.x - left) / width, y: (p.y - top) / height }))),
    aspect: width / height,
  };
}

export function inkSignature(
  id: string,
  name: string,
  drawn: readonly (readonly DrawnPoint[])[],
  color: string,
  strokeWidth: number,
): Signature | null {
  const normal = normalizeStrokes(drawn, strokeWidth);
  if (!normal) return null;
  return { id, name, kind: "ink", strokes: normal.strokes, color, strokeWidth, aspect: normal.aspect };
}

/** SVG path data of fractional strokes drawn into a box of the given size. */
export function strokesPath(
  strokes: readonly (readonly DrawnPoint[])[],
  width: number,
  height: number,
): string {
  return strokes
    .map((stroke) =>
      stroke
        .map((p, i) => `${i === 0 ? "M" : "L"}${(p.x * width).toFixed(1)} ${(p.y * height).toFixed(1)}`)
        .join(" "),
    )
    .join(" ");
}
