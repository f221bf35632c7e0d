// What stands in the way of an export today: the chosen options and the parts of the document that
// the back-end cannot write yet, found before the save dialog asks where to write.

import { EXPORT_NOT_YET, type ExportLimit } from "../shell/features";
import type { Decorations, DocumentModel, ExportOptions, PageModel } from "../shell/model";

const hasDecorations = (decorations: Decorations | undefined) =>
  !!decorations &&
  !!(decorations.header || decorations.footer || decorations.watermark || decorations.pageNumbers);

function pageLimits(page: PageModel, found: Set<ExportLimit>): void {
  for (const obj of page.objects) {
    if (obj.type === "redaction") found.add(obj.textOnly ? "editedText" : "redaction");
    else found.add("pageObjects");
  }
  if (page.crop?.removeOutside) found.add("removeOutsideCrop");
  if (page.ocr && page.ocr.length > 0) found.add("searchableText");
}

/** Each limit the export would meet, in a fixed order; empty when it can be done. */
export function exportLimits(model: DocumentModel, options: ExportOptions): ExportLimit[] {
  const found = new Set<ExportLimit>();
  if (options.grayscale) found.add("grayscale");
  if (options.compression.level === "strong") found.add("strongCompression");
  if (options.pdfa) found.add("pdfa");
  const order = options.pages ?? model.pages.map((_, i) => i);
  for (const index of order) {
    const page = model.pages[index];
    if (page) pageLimits(page, found);
  }
  if (hasDecorations(model.decorations)) found.add("decorations");
  return (Object.keys(EXPORT_NOT_YET) as ExportLimit[]).filter(
    (limit) => EXPORT_NOT_YET[limit] && found.has(limit),
  );
}
