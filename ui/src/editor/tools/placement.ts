// Where a pending image or signature lands: fitted into a dragged frame from its top-left corner,
// or centred on a click.

import type { Obj } from "../../shell/model";
import { newImageObject, newInkObject } from "../edit/factories";
import type { Point, Rect } from "../geometry";
import type { PendingPlacement } from "../viewState";

function aspectOf(pending: PendingPlacement): number {
  if (pending.kind === "signature") return pending.signature.aspect || 1;
  return pending.width && pending.height ? pending.width / pending.height : 1;
}

const SIGNATURE_WIDTH = 160;
const PREVIEW_LIMIT = 300;
const pixelWidth = (pending: PendingPlacement) =>
  pending.kind === "image" && pending.width ? pending.width : 200;

export function placedBox(
  pending: PendingPlacement,
  at: { frame: Rect } | { click: Point },
  pageWidth: number,
): Rect {
  const aspect = aspectOf(pending);
  if ("click" in at) {
    const natural = pending.kind === "signature" ? SIGNATURE_WIDTH : 0.75 * pixelWidth(pending);
    const w = Math.min(natural, pageWidth / 2);
    const h = w / aspect;
    return { x: at.click.x - w / 2, y: at.click.y - h / 2, w, h };
  }
  const f = at.frame;
  let w = f.w;
  let h = w / aspect;
  if (f.h > 0 && f.w / f.h > aspect) {
    h = f.h;
    w = f.h * aspect;
  }
  return { x: f.x, y: f.y, w, h };
}

/** The frame that follows the pointer before the click; wider images are held to 300 points. */
export function placementPreview(pending: PendingPlacement, at: Point): Rect {
  const w =
    pending.kind === "signature" ? SIGNATURE_WIDTH : Math.min(0.75 * pixelWidth(pending), PREVIEW_LIMIT);
  const h = w / aspectOf(pending);
  return { x: at.x - w / 2, y: at.y - h / 2, w, h };
}

/** The object the placement makes, or null when it has nothing to show (then it stays pending). */
export function placedObject(pending: PendingPlacement, box: Rect): Obj | null {
  if (pending.kind === "signature") {
    const sig = pending.signature;
    const strokes = sig.strokes as Point[][] | undefined;
    if (sig.kind === "ink" && strokes?.length)
      return newInkObject(
        (sig.color as string | undefined) ?? "#1a237e",
        (sig.strokeWidth as number | undefined) ?? 2,
        false,
        1,
        box,
        strokes,
      );
    const assetId = sig.assetId as string | undefined;
    return assetId ? newImageObject(assetId, box, true) : null;
  }
  return pending.assetId ? newImageObject(pending.assetId, box) : null;
}
