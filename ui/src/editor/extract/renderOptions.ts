import { EXPORT_DEFAULTS } from "../../export/exportOptions";
import type { ExportOptions } from "../../shell/model";

/** What the page images and the comparison are drawn from: the export, uncompressed. */
export function renderOptions(pageIndices: number[]): ExportOptions {
  return {
    ...EXPORT_DEFAULTS,
    pages: pageIndices,
    compression: { level: "none", imageDpi: 150, jpegQuality: 80 },
  };
}
