// Page geometry. Three systems, all with the origin at a top-left corner and y downward:
// base (points on the unrotated source page; objects, crops, text items live here),
// display (points on the page as shown, after crop, rotation and resize) and screen pixels
// (display × zoom × PX_PER_PT). Matrices are [a, b, c, d, e, f]: (x, y) → (ax + cy + e, bx + dy + f).

export type Matrix = readonly [number, number, number, number, number, number];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export const PX_PER_PT = 96 / 72;

export const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

export const PAPER_SIZES: ReadonlyArray<{ key: string; width: number; height: number }> = [
  { key: "A4", width: 595.276, height: 841.89 },
  { key: "A3", width: 841.89, height: 1190.55 },
  { key: "A5", width: 419.53, height: 595.276 },
  { key: "Letter", width: 612, height: 792 },
  { key: "Legal", width: 612, height: 1008 },
];

/** The size the editor takes where it needs a page size and has none. */
export const DEFAULT_PAGE_SIZE = { width: 595.276, height: 841.89 } as const;

/** `sourcePageSize` alone uses this slightly different fallback for a missing source page. */
const MISSING_SOURCE_PAGE = { width: 595.28, height: 841.89 } as const;

/** Applies m first, then n. */
export function matMul(m: Matrix, n: Matrix): Matrix {
  const [a1, b1, c1, d1, e1, f1] = m;
  const [a2, b2, c2, d2, e2, f2] = n;
  return [
    a1 * a2 + b1 * c2,
    a1 * b2 + b1 * d2,
    c1 * a2 + d1 * c2,
    c1 * b2 + d1 * d2,
    e1 * a2 + f1 * c2 + e2,
    e1 * b2 + f1 * d2 + f2,
  ];
}

export function matApply(m: Matrix, x: number, y: number): Point {
  return { x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] };
}

/** Never fails: a singular matrix inverts to very large but finite numbers. */
export function matInvert(m: Matrix): Matrix {
  const [a, b, c, d, e, f] = m;
  let det = a * d - b * c;
  if (det === 0 || Number.isNaN(det)) det = 1e-12;
  const A = d / det;
  const B = -b / det;
  const C = -c / det;
  const D = a / det;
  return [A, B, C, D, -(e * A + f * C), -(e * B + f * D)];
}

export function matTranslate(tx: number, ty: number): Matrix {
  return [1, 0, 0, 1, tx, ty];
}

export function matScale(sx: number, sy: number = sx): Matrix {
  return [sx, 0, 0, sy, 0, 0];
}

export function matRotate(degrees: number): Matrix {
  const t = (degrees * Math.PI) / 180;
  const cos = Math.cos(t);
  const sin = Math.sin(t);
  return [cos, sin, -sin, cos, 0, 0];
}

/** For a style sheet's transform: tiny floating remainders are written as 0. */
export function cssMatrix(m: Matrix): string {
  return `matrix(${m.map((v) => (Math.abs(v) < 1e-9 ? 0 : v)).join(",")})`;
}

/** Maps an object's local box (0..w, 0..h) to base coordinates, turning it about its centre. */
export function objectMatrix(x: number, y: number, w: number, h: number, rotation: number): Matrix {
  return matMul(
    matMul(matTranslate(-w / 2, -h / 2), matRotate(rotation)),
    matTranslate(x + w / 2, y + h / 2),
  );
}

export function pointsBounds(points: readonly Point[]): Rect {
  if (points.length === 0) return { x: 0, y: 0, w: 0, h: 0 };
  let minX = Number.POSITIVE_INFINITY;
  let minY = Number.POSITIVE_INFINITY;
  let maxX = Number.NEGATIVE_INFINITY;
  let maxY = Number.NEGATIVE_INFINITY;
  for (const p of points) {
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x);
    maxY = Math.max(maxY, p.y);
  }
  return { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}

/** The upright bounds of a rectangle mapped through a matrix. */
export function transformRectBounds(m: Matrix, r: Rect): Rect {
  return pointsBounds([
    matApply(m, r.x, r.y),
    matApply(m, r.x + r.w, r.y),
    matApply(m, r.x, r.y + r.h),
    matApply(m, r.x + r.w, r.y + r.h),
  ]);
}

/** The upright box that encloses a turned object. */
export function objectBounds(o: { x: number; y: number; w: number; h: number; rotation?: number }): Rect {
  const m = objectMatrix(o.x, o.y, o.w, o.h, o.rotation ?? 0);
  return transformRectBounds(m, { x: 0, y: 0, w: o.w, h: o.h });
}

export function normRect(r: Rect): Rect {
  const out = { x: r.x, y: r.y, w: r.w, h: r.h };
  if (out.w < 0) {
    out.x += out.w;
    out.w = -out.w;
  }
  if (out.h < 0) {
    out.y += out.h;
    out.h = -out.h;
  }
  return out;
}

/** Rectangles that only touch do not intersect. */
export function rectsIntersect(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** 0, 90, 180 or 270; halves round upward (45 → 90, −45 → 0). */
export function normRotation(r: number): number {
  const q = Math.floor(r / 90 + 0.5) * 90;
  // Adding 0 turns −0 into 0.
  return (((q % 360) + 360) % 360) + 0;
}

/** For a w × h box with its top-left corner at the origin; turns clockwise on screen. */
export function rotationMatrix(rotation: number, w: number, h: number): Matrix {
  switch (rotation) {
    case 90:
      return [0, 1, -1, 0, h, 0];
    case 180:
      return [-1, 0, 0, -1, w, h];
    case 270:
      return [0, -1, 1, 0, 0, w];
    default:
      return IDENTITY;
  }
}

/** Scales a w × h box uniformly into W × H and centres it. */
export function fitMatrix(w: number, h: number, W: number, H: number): Matrix {
  const s = Math.min(W / w, H / h);
  return matMul(matScale(s), matTranslate((W - w * s) / 2, (H - h * s) / 2));
}

/** The parts of the document model that geometry reads. */
export interface GeometryPage {
  source:
    | { kind: "pdf"; sourceId: string; pageIndex: number }
    | { kind: "blank"; width: number; height: number };
  rotation: number;
  crop?: { rect: Rect } | null;
  resize?: { width: number; height: number } | null;
}

export interface GeometrySource {
  pages: ReadonlyArray<{ width: number; height: number; rotation: number }>;
}

export type SourceMap = Readonly<Record<string, GeometrySource | undefined>>;

export function sourcePageSize(
  page: GeometryPage,
  sources: SourceMap,
): { width: number; height: number; rotation: number } {
  const src = page.source;
  if (src.kind === "blank") return { width: src.width, height: src.height, rotation: 0 };
  const info = sources[src.sourceId]?.pages[src.pageIndex];
  if (!info) return { ...MISSING_SOURCE_PAGE, rotation: 0 };
  return { width: info.width, height: info.height, rotation: info.rotation };
}

export interface PageBox {
  baseW: number;
  baseH: number;
  origRot: number;
  totalRot: number;
  crop: Rect | null;
  dispW: number;
  dispH: number;
  finalW: number;
  finalH: number;
  baseToFinal: Matrix;
  reframe: Matrix;
}

export function pageBox(page: GeometryPage, sources: SourceMap): PageBox {
  const { width: baseW, height: baseH, rotation: origRot } = sourcePageSize(page, sources);
  const totalRot = normRotation(origRot + (page.rotation ?? 0));
  const crop = page.crop ? normRect(page.crop.rect) : null;
  const frame = crop ?? { x: 0, y: 0, w: baseW, h: baseH };
  const frameMatrix = matMul(matTranslate(-frame.x, -frame.y), rotationMatrix(totalRot, frame.w, frame.h));
  const turned = totalRot === 90 || totalRot === 270;
  const dispW = turned ? frame.h : frame.w;
  const dispH = turned ? frame.w : frame.h;
  const resize = page.resize;
  const reframe = resize ? fitMatrix(dispW, dispH, resize.width, resize.height) : IDENTITY;
  return {
    baseW,
    baseH,
    origRot,
    totalRot,
    crop,
    dispW,
    dispH,
    finalW: resize ? resize.width : dispW,
    finalH: resize ? resize.height : dispH,
    baseToFinal: matMul(frameMatrix, reframe),
    reframe,
  };
}

/** How much a resize shrinks or grows the page: the square root of |det(reframe)|. */
export function resizeFactor(box: PageBox): number {
  const [a, b, c, d] = box.reframe;
  return Math.sqrt(Math.abs(a * d - b * c));
}
