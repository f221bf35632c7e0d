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

/** Every page's share of the selection, read from the text layers in the column of pages. */
export function pickSelectedText(docId: string, column: Element, selection: Selection): PageTextPick[] {
  const picks = new Map<number, PageTextPick>();
  const layers = [...column.querySelectorAll("[data-text-layer]")];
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

/** The page frame's mouse release under "markup" or "redactText". */
export function applyTextSelection(
  docId: string,
  column: Element | null,
  tool: "markup" | "redactText",
  options: Readonly<ToolOptions>,
): void {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || selection.rangeCount === 0 || !column) return;
  const picks = pickSelectedText(docId, column, selection);
  selection.removeAllRanges();
  const byPage = objectsForPicks(picks, tool, options);
  if (byPage.size > 0) addObjectsToPages(docId, byPage, tool === "redactText");
}
