// The records of every page object the editor adds. Factories only build; adding to a document is
// one edit command, one undo step. Boxes are in the page's base coordinates (points, y downward).

import { newId } from "../../shell/ids";
import type {
  HighlightObj,
  ImageObj,
  InkObj,
  NoteObj,
  Obj,
  Point,
  Rect,
  RedactionObj,
  ShapeKind,
  ShapeObj,
  TextObj,
} from "../../shell/model";
import { appStore } from "../../shell/store";
import { resolveFontId, type ToolOptions } from "../viewState";

/** The tools' current colours, widths, font and styles; besides these a factory reads only settings. */
export type FactoryOptions = Readonly<ToolOptions>;

interface Base {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
  rotation: number;
  opacity: number;
  locked: boolean;
  groupId: string | null;
}

function baseObject(box: Rect, opacity = 1): Base {
  return {
    id: newId(),
    x: box.x,
    y: box.y,
    w: box.w,
    h: box.h,
    rotation: 0,
    opacity,
    locked: false,
    groupId: null,
  };
}

export const TEXT_LINE_HEIGHT = 1.25;
const AUTO_TEXT_WIDTH = 40;

/** A text box at (x, y). Without a width the box is 40 wide and grows with its text. */
export function newTextObject(options: FactoryOptions, x: number, y: number, width: number | null): TextObj {
  const h = options.fontSize * TEXT_LINE_HEIGHT;
  return {
    ...baseObject({ x, y, w: width ?? AUTO_TEXT_WIDTH, h }),
    type: "text",
    text: "",
    fontId: resolveFontId(options, appStore.getState().settings, appStore.getState().defaultFont),
    fontSize: options.fontSize,
    color: options.textColor,
    align: "auto",
    direction: "auto",
    lineHeight: TEXT_LINE_HEIGHT,
    autoWidth: width === null,
    background: null,
    borderColor: null,
    borderWidth: 0,
    padding: 2,
  };
}

const isLinear = (shape: ShapeKind) => shape === "line" || shape === "arrow";

export function newShapeObject(
  options: FactoryOptions,
  shape: ShapeKind,
  box: Rect,
  p1?: Point | null,
  p2?: Point | null,
): ShapeObj {
  const obj: ShapeObj = {
    ...baseObject(box),
    type: "shape",
    shape,
    strokeColor: options.strokeColor,
    strokeWidth: options.strokeWidth,
    fillColor: isLinear(shape) ? null : options.fillColor,
    fillOpacity: options.fillOpacity,
    cornerRadius: 0,
    dash: options.dash,
    arrowStart: false,
  };
  // Absent end points stand for the box's top-left and bottom-right corners.
  if (p1) obj.p1 = p1;
  if (p2) obj.p2 = p2;
  return obj;
}

/** Side lengths at or under this count as zero, so a straight line keeps exact fractions. */
const FLAT = 0.001;

function fraction(value: number, origin: number, length: number): number {
  return length <= FLAT ? 0 : (value - origin) / length;
}

/** The box spanned by two points, and the points as fractions of it, in the order given. */
export function boxFromPoints(a: Point, b: Point): { box: Rect; p1: Point; p2: Point } {
  const box = {
    x: Math.min(a.x, b.x),
    y: Math.min(a.y, b.y),
    w: Math.abs(b.x - a.x),
    h: Math.abs(b.y - a.y),
  };
  const at = (p: Point) => ({ x: fraction(p.x, box.x, box.w), y: fraction(p.y, box.y, box.h) });
  return { box, p1: at(a), p2: at(b) };
}

export function newShapeFromPoints(options: FactoryOptions, shape: ShapeKind, a: Point, b: Point): ShapeObj {
  const { box, p1, p2 } = boxFromPoints(a, b);
  return newShapeObject(options, shape, box, p1, p2);
}

/** An ink object; the box and the strokes (fractions of it) come from normalising the raw strokes. */
export function newInkObject(
  color: string,
  strokeWidth: number,
  highlighter: boolean,
  opacity: number,
  box: Rect,
  strokes: Point[][],
): InkObj {
  return { ...baseObject(box, opacity), type: "ink", strokes, color, strokeWidth, highlighter };
}

export function newImageObject(assetId: string, box: Rect, isSignature = false): ImageObj {
  return { ...baseObject(box), type: "image", assetId, isSignature };
}

const MIN_MARKUP_SIDE = 0.1;
const HIGHLIGHT_OPACITY = 0.45;

/** Markup over text rectangles (page coordinates), or null when there are none. */
export function newHighlightObject(
  options: FactoryOptions,
  rects: readonly Rect[],
  text: string,
): HighlightObj | null {
  if (rects.length === 0) return null;
  const left = Math.min(...rects.map((r) => r.x));
  const top = Math.min(...rects.map((r) => r.y));
  const right = Math.max(...rects.map((r) => r.x + r.w));
  const bottom = Math.max(...rects.map((r) => r.y + r.h));
  const box = {
    x: left,
    y: top,
    w: Math.max(right - left, MIN_MARKUP_SIDE),
    h: Math.max(bottom - top, MIN_MARKUP_SIDE),
  };
  const style = options.markupStyle;
  return {
    ...baseObject(box, style === "highlight" ? HIGHLIGHT_OPACITY : 1),
    type: "highlight",
    rects: rects.map((r) => ({
      x: (r.x - box.x) / box.w,
      y: (r.y - box.y) / box.h,
      w: r.w / box.w,
      h: r.h / box.h,
    })),
    color: options.markupColor,
    style,
    text,
  };
}

export function newRedactionObject(options: FactoryOptions, box: Rect): RedactionObj {
  return {
    ...baseObject(box),
    type: "redaction",
    fillColor: options.redactColor,
    overlayText: options.redactText,
  };
}

const NOTE_SIZE = 22;

export function newNoteObject(options: FactoryOptions, x: number, y: number): NoteObj {
  const box = { x: x - NOTE_SIZE / 2, y: y - NOTE_SIZE / 2, w: NOTE_SIZE, h: NOTE_SIZE };
  return {
    ...baseObject(box),
    type: "note",
    text: "",
    color: options.noteColor,
    author: appStore.getState().settings.userName,
  };
}

/** A deep copy with a new id, moved by (dx, dy); group and lock are copied as they are. */
export function cloneObject<T extends Obj>(obj: T, dx = 0, dy = 0): T {
  const copy = structuredClone(obj);
  copy.id = newId();
  copy.x += dx;
  copy.y += dy;
  return copy;
}

/** Gives the objects fresh group ids, the same new id wherever they shared an old one. */
export function renewGroupIds(objects: Obj[]): void {
  const renewed = new Map<string, string>();
  for (const obj of objects) {
    if (!obj.groupId) continue;
    const id = renewed.get(obj.groupId) ?? newId();
    renewed.set(obj.groupId, id);
    obj.groupId = id;
  }
}

/** A rectangle this thin or thinner is a stray of the text selection, not text. */
const SLIVER = 0.5;
const JOIN_GAP = 4;

/** The rectangles of a text selection merged into one rectangle per run of text on a line. */
export function mergeTextRects(rects: readonly Rect[]): Rect[] {
  const sorted = rects.filter((r) => r.w > SLIVER && r.h > SLIVER).sort((a, b) => a.y - b.y || a.x - b.x);
  const merged: Rect[] = [];
  for (const r of sorted) {
    const last = merged.at(-1);
    const joins =
      last !== undefined &&
      Math.abs(r.y - last.y) < r.h / 2 &&
      Math.abs(r.h - last.h) < 0.6 * r.h &&
      r.x <= last.x + last.w + JOIN_GAP;
    if (!joins) {
      merged.push({ ...r });
      continue;
    }
    const x = Math.min(last.x, r.x);
    const y = Math.min(last.y, r.y);
    last.w = Math.max(last.x + last.w, r.x + r.w) - x;
    last.h = Math.max(last.y + last.h, r.y + r.h) - y;
    last.x = x;
    last.y = y;
  }
  return merged;
}
