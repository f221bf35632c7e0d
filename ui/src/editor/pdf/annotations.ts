// The annotations a source page shows, as pdf.js reads them: their kind, for telling a user what an
// export would leave out.

import { getSourcePage } from "./documents";

// Annotation flags that keep an annotation off the screen (PDF 32000-1, 12.5.3).
const HIDDEN = 1 << 1;
const NO_VIEW = 1 << 5;
// Kinds that are not marks on the page: a link is a region, a popup belongs to its parent, a widget
// is a form field and goes with the forms.
const NOT_MARKS = new Set(["Link", "Popup", "Widget"]);

/** The kinds ("FreeText", "Square") of the marks a page shows, one entry per annotation. */
export async function shownAnnotationKinds(sourceId: string, pageIndex: number): Promise<string[]> {
  const page = await getSourcePage(sourceId, pageIndex);
  const annotations: { subtype?: unknown; annotationFlags?: unknown; rect?: unknown }[] =
    await page.getAnnotations({ intent: "display" });
  const kinds: string[] = [];
  for (const a of annotations) {
    const kind = typeof a.subtype === "string" ? a.subtype : "";
    const flags = typeof a.annotationFlags === "number" ? a.annotationFlags : 0;
    const rect = Array.isArray(a.rect) ? (a.rect as number[]) : [];
    const [x0 = 0, y0 = 0, x1 = 0, y1 = 0] = rect;
    if (!kind || NOT_MARKS.has(kind) || flags & (HIDDEN | NO_VIEW)) continue;
    if (Math.abs(x1 - x0) < 0.5 || Math.abs(y1 - y0) < 0.5) continue;
    kinds.push(kind);
  }
  return kinds;
}
