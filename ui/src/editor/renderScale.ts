// How densely a page is drawn: a plain rule shared by the page canvases.

/** A canvas never holds more than this many pixels, whatever the zoom. */
export const MAX_PIXELS = 18_000_000;

/** Device pixels per point to draw at: the wanted density, capped by the pixel budget. */
export function canvasScale(pixelScale: number, baseW: number, baseH: number): number {
  return Math.min(pixelScale, Math.sqrt(MAX_PIXELS / Math.max(1, baseW * baseH)));
}

/** A change of scale under 5 % keeps the picture that is shown. */
export function isCloseEnough(shown: number, wanted: number): boolean {
  return Math.abs(shown - wanted) / wanted < 0.05;
}
