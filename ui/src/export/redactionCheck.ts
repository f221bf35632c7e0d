// The interface's own look at a written file: does any text of a redacted page still lie under
// one of its redaction areas? Everything is compared on the page as shown, so pages that were
// cropped, turned or resized on export are checked like any other.
import {
  type Matrix,
  matApply,
  matMul,
  objectMatrix,
  pageBox,
  type Rect,
  transformRectBounds,
} from "../editor/geometry";
import type { TextRun } from "../editor/pdf";
import type { PageModel, SourceInfo } from "../shell/model";

export interface RedactionCheck {
  /** One line per text found under an area, or the error that stopped the check. */
  messages: string[];
  /** The output pages (from 0) whose text was compared with their areas. */
  checkedPages: number[];
}

/** The page's redaction areas (not the white covers of edited text), on the page as shown. */
export function shownRedactionRects(page: PageModel, sources: Readonly<Record<string, SourceInfo>>): Rect[] {
  const box = pageBox(page, sources);
  const rects: Rect[] = [];
  for (const obj of page.objects) {
    if (obj.type !== "redaction" || obj.textOnly) continue;
    const toShown = matMul(objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0), box.baseToFinal);
    rects.push(transformRectBounds(toShown, { x: 0, y: 0, w: obj.w, h: obj.h }));
  }
  return rects;
}

/** The marked-content tag inside which the export writes a redaction box's label. */
export const LABEL_TAG = "QvRedactLabel";

/** The labels the export writes over the page's redaction boxes, in the order it writes them. */
export function exportedLabels(page: PageModel): string[] {
  const labels: string[] = [];
  for (const obj of page.objects)
    if (obj.type === "redaction" && !obj.textOnly && (obj.overlayText ?? "").trim() !== "")
      labels.push(obj.overlayText ?? "");
  return labels;
}

/** One entry of pdf.js's text content read with its marked content. */
export type MarkedItem =
  { str: string; transform: readonly number[]; width: number } | { type: string; tag?: string };

/**
 * A text's characters but white space, in order of code point: the glyphs of a label stand in the
 * order they are shown, which for right-to-left text is not the order of its characters.
 */
function labelCharacters(text: string): string {
  return Array.from(text.replace(/\s/gu, ""))
    .sort((a, b) => (a.codePointAt(0) ?? 0) - (b.codePointAt(0) ?? 0))
    .join("");
}

/**
 * The page's text runs without the export's own labels: those of the label sections (opened by the
 * label's tag without properties; a run belongs to the innermost one it stands in) that hold the
 * labels written, matched from the page's last such
 * section and its last label back, a label that no section holds passed over. A section of that name
 * earlier in the page, or one whose characters are not a label's, keeps its text.
 */
export function runsWithoutLabels(items: readonly MarkedItem[], labels: readonly string[]): TextRun[] {
  const runs: { run: TextRun; section: number }[] = [];
  const sections: string[] = [];
  const open: number[] = [];
  for (const item of items) {
    if ("str" in item) {
      const section = open.findLast((s) => s >= 0) ?? -1;
      runs.push({ run: { str: item.str, transform: item.transform, width: item.width }, section });
      if (section >= 0) sections[section] += item.str;
    } else if (item.type === "beginMarkedContent" || item.type === "beginMarkedContentProps") {
      const label = item.type === "beginMarkedContent" && item.tag === LABEL_TAG;
      open.push(label ? sections.push("") - 1 : -1);
    } else if (item.type === "endMarkedContent") {
      open.pop();
    }
  }
  const own = new Set<number>();
  let section = sections.length;
  for (let label = labels.length; section > 0 && label > 0; label--) {
    if (labelCharacters(sections[section - 1] ?? "") === labelCharacters(labels[label - 1] ?? "")) {
      own.add(section - 1);
      section--;
    }
  }
  return runs.filter((r) => !own.has(r.section)).map((r) => r.run);
}

/** A character counts only when its centre lies more than this far inside an area. */
const EDGE_MARGIN = 1;
/** The part of a run's height that must lie within an area, across the run's direction. */
const MIN_OVERLAP = 0.4;

function unit(x: number, y: number): { x: number; y: number } | null {
  const length = Math.hypot(x, y);
  return length === 0 ? null : { x: x / length, y: y / length };
}

/**
 * The texts (their first 40 characters) of the runs that have a character under an area; one
 * entry per run at most.
 */
export function textUnderRects(
  runs: readonly TextRun[],
  toDisplay: readonly number[],
  rects: readonly Rect[],
): string[] {
  const found: string[] = [];
  const view = toDisplay as unknown as Matrix;
  for (const run of runs) {
    if (run.str.trim() === "") continue;
    const [a = 0, b = 0, c = 0, d = 0, e = 0, f = 0] = run.transform;
    const h = Math.hypot(c, d) || 10;
    const along = unit(a, b) ?? { x: 1, y: 0 };
    const up = unit(c, d) ?? { x: -along.y, y: along.x };
    const start = matApply(view, e, f);
    const end = matApply(view, e + run.width * along.x, f + run.width * along.y);
    const below = matApply(view, e - 0.2 * h * up.x, f - 0.2 * h * up.y);
    const above = matApply(view, e + 0.8 * h * up.x, f + 0.8 * h * up.y);
    // Runs are upright or turned by a quarter on the shown page; pick the axis they run along.
    const horizontal = Math.abs(end.x - start.x) >= Math.abs(end.y - start.y);
    const pos = (p: { x: number; y: number }) => (horizontal ? p.x : p.y);
    const cross = (p: { x: number; y: number }) => (horizontal ? p.y : p.x);
    const bandLow = Math.min(cross(below), cross(above));
    const bandHigh = Math.max(cross(below), cross(above));
    const chars = Array.from(run.str);
    const hit = rects.some((r) => {
      const rLow = horizontal ? r.y : r.x;
      const rHigh = rLow + (horizontal ? r.h : r.w);
      if (Math.min(bandHigh, rHigh) - Math.max(bandLow, rLow) < MIN_OVERLAP * h) return false;
      const from = (horizontal ? r.x : r.y) + EDGE_MARGIN;
      const to = (horizontal ? r.x + r.w : r.y + r.h) - EDGE_MARGIN;
      return chars.some((ch, k) => {
        if (ch.trim() === "") return false;
        const centre = pos(start) + ((k + 0.5) / chars.length) * (pos(end) - pos(start));
        return centre > from && centre < to;
      });
    });
    if (hit) found.push(chars.slice(0, 40).join(""));
  }
  return found;
}
