import { PX_PER_PT } from "./geometry";

export const ZOOM_STEPS = [
  0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5,
] as const;
export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 5;

/** Within 0.1 to 5, at most two decimals. */
export function clampZoom(z: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(z * 100) / 100));
}

/** The neighbouring step; a zoom between two steps goes to the next one either way. */
export function zoomStep(z: number, direction: number): number {
  if (direction > 0) return ZOOM_STEPS.find((s) => s > z + 0.001) ?? MAX_ZOOM;
  let down: number = ZOOM_STEPS[0];
  for (const s of ZOOM_STEPS) if (s < z - 0.001) down = s;
  return down;
}

/** Ctrl and the wheel: one notch (deltaY 100) zooms by about 14 %. */
export function wheelZoom(z: number, deltaY: number): number {
  return clampZoom(z * Math.exp(-deltaY * 0.0015));
}

/** The zoom at which a page of the shown size fills the area's width (and, for "page", its height). */
export function fitZoom(
  mode: "width" | "page",
  page: { finalW: number; finalH: number },
  area: { clientWidth: number; clientHeight: number },
): number {
  let z = (area.clientWidth - 90) / (page.finalW * PX_PER_PT);
  if (mode === "page") z = Math.min(z, (area.clientHeight - 60) / (page.finalH * PX_PER_PT));
  return clampZoom(z);
}
