// Crops for many pages at once: found from each page's content, or one frame for every page of the
// same size. The work goes one page at a time, with its progress in the busy overlay.

import { api } from "../../shell/api";
import { translate } from "../../shell/i18n/translate";
import type { CropSpec, PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { pageBox, type Rect, sourcePageSize } from "../geometry";
import { frameAroundContent } from "./cropFrame";

/** A page's frame from its visible content; null when it has none or is not a PDF page. */
export async function detectFrame(page: PageModel): Promise<Rect | null> {
  if (page.source.kind !== "pdf") return null;
  const bounds = await api.contentBounds(page.source.sourceId, page.source.pageIndex);
  if (!bounds) return null;
  const { width, height } = sourcePageSize(page, appStore.getState().sources);
  return frameAroundContent(bounds, width, height);
}

export interface CropRun {
  crops: Record<string, CropSpec>;
  skipped: number;
}

/** Every page whose base size is within a point of the frame page's gets the same frame. */
export function sameSizeCrops(pages: readonly PageModel[], like: PageModel, crop: CropSpec): CropRun {
  const sources = appStore.getState().sources;
  const base = (page: PageModel) => pageBox({ ...page, crop: null, resize: null, rotation: 0 }, sources);
  const model = base(like);
  const run: CropRun = { crops: {}, skipped: 0 };
  for (const page of pages) {
    const box = base(page);
    if (Math.abs(box.baseW - model.baseW) < 1 && Math.abs(box.baseH - model.baseH) < 1)
      run.crops[page.id] = structuredClone(crop);
    else run.skipped += 1;
  }
  return run;
}

/**
 * Each page's frame from its own content. A failure of the back-end ends the run and is thrown to
 * the caller; pages without content, and blank pages, are skipped.
 */
export async function detectedCrops(pages: readonly PageModel[], removeOutside: boolean): Promise<CropRun> {
  const run: CropRun = { crops: {}, skipped: 0 };
  const { setBusy } = appStore.getState();
  for (const [done, page] of pages.entries()) {
    setBusy(translate("busy.detectingCrops", { done, total: pages.length }));
    const frame = await detectFrame(page);
    if (frame) run.crops[page.id] = { rect: frame, removeOutside };
    else run.skipped += 1;
  }
  return run;
}
