// What a pointer tool knows of the page it works on, and the pointer as a tool reads it. The page
// view supplies the context; tools never read the DOM themselves beyond what it hands them.

import type { Obj } from "../../shell/model";
import type { PageBox, Point, Rect } from "../geometry";
import type { ToolOptions } from "../viewState";

export interface PointerInput {
  /** The pointer in the page's base coordinates. */
  point: Point;
  clientX: number;
  clientY: number;
  button: number;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  /** What the press landed on: an object, one of the selection's handles, or the empty page. */
  hit: PointerHit;
}

export type PointerHit = { kind: "object"; obj: Obj } | { kind: "handle"; name: string } | { kind: "page" };

export interface Guides {
  x: number[];
  y: number[];
}

/** What the page view draws while a gesture runs, in base coordinates. */
export type Feedback =
  | { kind: "marquee"; rect: Rect }
  | { kind: "stroke"; tool: "pen" | "highlighter"; points: readonly Point[] }
  | { kind: "create"; tool: string; start: Point; cur: Point };

export interface PageContext {
  docId: string;
  index: number;
  box: PageBox;
  /** The length in base points of one CSS pixel at the present zoom and resize. */
  unit: number;
  objects(): readonly Obj[];
  options(): Readonly<ToolOptions>;
  settings(): { stabilizer: number; userName: string; language?: string };
  /** The editor's scroller, for panning; null when the page stands outside one. */
  pageArea(): HTMLElement | null;
  show(feedback: Feedback | null, guides?: Guides | null): void;
}

/** The frame of the page's contents: its crop, or the whole base page. */
export function pageFrame(box: PageBox): Rect {
  return box.crop ?? { x: 0, y: 0, w: box.baseW, h: box.baseH };
}
