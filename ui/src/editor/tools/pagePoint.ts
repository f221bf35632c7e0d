// From a pointer on screen to a page's base coordinates: the inverse of the page's layer transform
// together with the frame's place on screen.

import { appStore } from "../../shell/store";
import {
  type Matrix,
  matApply,
  matInvert,
  matMul,
  matScale,
  type Point,
  PX_PER_PT,
  pageBox,
} from "../geometry";
import { viewStore } from "../viewState";

/** The transform of a page's layers, from base points to CSS pixels inside its frame. */
export function layerMatrix(docId: string, index: number): Matrix | null {
  const page = appStore.getState().docs[docId]?.model.pages[index];
  if (!page) return null;
  const box = pageBox(page, appStore.getState().sources);
  return matMul(box.baseToFinal, matScale(viewStore.get(docId).zoom * PX_PER_PT));
}

/** (0, 0) when the page or its frame is missing: the action then proceeds there. */
export function clientToBase(
  docId: string,
  index: number,
  frame: Element | null,
  clientX: number,
  clientY: number,
): Point {
  const m = layerMatrix(docId, index);
  if (!m || !frame) return { x: 0, y: 0 };
  const r = frame.getBoundingClientRect();
  return matApply(matInvert(m), clientX - r.left, clientY - r.top);
}
