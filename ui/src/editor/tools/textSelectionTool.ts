// Marking up or redacting the text selected with the mouse. A selection may run over several
// pages: each page takes the part of it that lies in its own text layer.

import type { Obj } from "../../shell/model";
import { mergeTextRects, newHighlightObject, newRedactionObject } from "../edit/factories";
import { addObjectsToPages } from "../edit/objectCommands";
import { normRect, type Point, type Rect } from "../geometry";
import type { ToolOptions } from "../viewState";
import { clientToBase } from "./pagePoint";

export interface PageTextPick {
  index: number;
  /** Rectangles of the selected text in the page's base coordinates. */
  rects: Rect[];
  text: string;
}

/** The part of `range` that lies inside `node`, or null when they do not meet. */
function clipRange(range: Range, node: Node): Range | null {
  if (!range.intersectsNode(node)) return null;
  const inside = document.createRange();
  inside.selectNodeContents(node);
  const clipped = range.cloneRange();
  if (range.compareBoundaryPoints(Range.START_TO_START, inside) < 0)
    clipped.setStart(inside.startContainer, inside.startOffset);
  if (range.compareBoundaryPoints(Range.END_TO_END, inside) > 0)
    clipped.setEnd(inside.endContainer, inside.endOffset);
  return clipped.collapsed ? null : clipped;
}

/** A character of the selection and where it is drawn, in client pixels. */
export interface SelectedChar {
  text: string;
  rect: Rect;
}

/** The pointer's press and release that made the selection, in client pixels. */
export interface TextDrag {
  from: Point;
  to: Point;
}

/**
 * The characters a drag along one line passed over: those on the line both its ends lie on whose
 * middle lies between them. Where a line mixes directions, the selection the browser makes runs in
 * reading order from the character found at each end, which for a Latin name ending beside Hebrew
 * words may be those words instead. Null for a drag that does not stay on one line.
 */
export function charsAlongDrag(chars: readonly SelectedChar[], drag: TextDrag): SelectedChar[] | null {
  const onLine = (c: SelectedChar, p: Point) => p.y >= c.rect.y && p.y <= c.rect.y + c.rect.h;
  const line = chars.filter((c) => onLine(c, drag.from) && onLine(c, drag.to));
  if (!line.some((c) => c.text.trim() !== "")) return null;
  const left = Math.min(drag.from.x, drag.to.x);
  const right = Math.max(drag.from.x, drag.to.x);
  const passed = line.filter((c) => {
    const middle = c.rect.x + c.rect.w / 2;
    return middle >= left && middle <= right;
  });
  return passed.some((c) => c.text.trim() !== "") ? passed : null;
}

/** Each character of the layer's text drawn across the drag's line, with its own box. */
function charsNearDrag(layer: Element, drag: TextDrag): SelectedChar[] {
  const chars: SelectedChar[] = [];
  const top = Math.min(drag.from.y, drag.to.y);
  const bottom = Math.max(drag.from.y, drag.to.y);
  const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const holder = node.parentElement?.getBoundingClientRect();
    if (!holder || holder.top > top || holder.bottom < bottom) continue;
    const text = node.textContent ?? "";
    for (let i = 0; i < text.length; ) {
      const length = (text.codePointAt(i) ?? 0) > 0xffff ? 2 : 1;
      const one = document.createRange();
      one.setStart(node, i);
      one.setEnd(node, i + length);
      const r = one.getBoundingClientRect();
      chars.push({ text: text.slice(i, i + length), rect: { x: r.left, y: r.top, w: r.width, h: r.height } });
      i += length;
    }
  }
  return chars;
}

/** The page of the column whose text a drag along one line passed over, or null. */
function pickAlongDrag(docId: string, layers: readonly Element[], drag: TextDrag): PageTextPick | null {
  for (const layer of layers) {
    const wrap = layer.closest("[data-page-index]");
    if (!wrap) continue;
    const chars = charsAlongDrag(charsNearDrag(layer, drag), drag);
    if (!chars) continue;
    const index = Number(wrap.getAttribute("data-page-index"));
    const frame = wrap.querySelector(".page");
    const rects: Rect[] = [];
    for (const { rect: r } of chars) {
      if (r.w < 1 || r.h < 1) continue;
      const a = clientToBase(docId, index, frame, r.x, r.y);
      const b = clientToBase(docId, index, frame, r.x + r.w, r.y + r.h);
      rects.push(normRect({ x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y }));
    }
    return { index, rects, text: chars.map((c) => c.text).join("") };
  }
  return null;
}

/** Every page's share of the selection, read from the text layers in the column of pages. */
export function pickSelectedText(
  docId: string,
  column: Element,
  selection: Selection,
  drag: TextDrag | null = null,
): PageTextPick[] {
  const picks = new Map<number, PageTextPick>();
  const layers = [...column.querySelectorAll("[data-text-layer]")];
  const along = drag ? pickAlongDrag(docId, layers, drag) : null;
  if (along) return [along];
  for (let i = 0; i < selection.rangeCount; i++) {
    const range = selection.getRangeAt(i);
    for (const layer of layers) {
      const wrap = layer.closest("[data-page-index]");
      const clipped = clipRange(range, layer);
      if (!wrap || !clipped) continue;
      const index = Number(wrap.getAttribute("data-page-index"));
      const frame = wrap.querySelector(".page");
      const toBase = (x: number, y: number): Point => clientToBase(docId, index, frame, x, y);
      const pick = picks.get(index) ?? { index, rects: [], text: "" };
      for (const r of clipped.getClientRects()) {
        if (r.width < 1 || r.height < 1) continue;
        const a = toBase(r.left, r.top);
        const b = toBase(r.right, r.bottom);
        pick.rects.push(normRect({ x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y }));
      }
      pick.text = pick.text ? `${pick.text} ${clipped.toString()}` : clipped.toString();
      picks.set(index, pick);
    }
  }
  return [...picks.values()].sort((a, b) => a.index - b.index);
}

const GROW = 1;

/** The objects each page gets for its share: one markup, or one redaction per line of text. */
export function objectsForPicks(
  picks: readonly PageTextPick[],
  tool: "markup" | "redactText",
  options: Readonly<ToolOptions>,
): Map<number, Obj[]> {
  const byPage = new Map<number, Obj[]>();
  for (const pick of picks) {
    const lines = mergeTextRects(pick.rects);
    if (lines.length === 0) continue;
    if (tool === "markup") {
      const markup = newHighlightObject(options, lines, pick.text);
      if (markup) byPage.set(pick.index, [markup]);
    } else {
      byPage.set(
        pick.index,
        lines.map((r) =>
          newRedactionObject(options, { x: r.x - GROW, y: r.y - GROW, w: r.w + 2 * GROW, h: r.h + 2 * GROW }),
        ),
      );
    }
  }
  return byPage;
}

/** The page frame's mouse release under "markup" or "redactText", with the drag that selected. */
export function applyTextSelection(
  docId: string,
  column: Element | null,
  tool: "markup" | "redactText",
  options: Readonly<ToolOptions>,
  drag: TextDrag | null = null,
): void {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || selection.rangeCount === 0 || !column) return;
  const picks = pickSelectedText(docId, column, selection, drag);
  selection.removeAllRanges();
  const byPage = objectsForPicks(picks, tool, options);
  if (byPage.size > 0) addObjectsToPages(docId, byPage, tool === "redactText");
}
