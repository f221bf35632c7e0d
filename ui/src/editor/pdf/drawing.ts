// Drawing the sources' pages: into canvases for the views and previews, pdf.js's selectable text
// layer, and the count of the page view's pictures in the making that the other drawings wait for.

import type { PDFPageProxy } from "pdfjs-dist";
import * as pdfjs from "pdfjs-dist";
import type { TextContent } from "pdfjs-dist/types/src/display/api";
import { trackedOn } from "./documents";

export interface CancelFlag {
  cancelled: boolean;
  /** Set while a render runs: stops it in the worker, for a view that goes away. */
  abort?: () => void;
}

/** A canvas's pixels go only when its size becomes 0; dropping the element is not enough in WebKit. */
export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

function isCancellation(error: unknown): boolean {
  return error instanceof Error && error.name === "RenderingCancelledException";
}

/**
 * Draws off-screen and copies the finished image, so the visible canvas never shows half a
 * render. The page's own rotation is ignored: the page view turns the element that holds it.
 */
export async function renderPageToCanvas(
  page: PDFPageProxy,
  target: HTMLCanvasElement,
  scale: number,
  flag?: CancelFlag,
): Promise<void> {
  const viewport = page.getViewport({ scale, rotation: 0 });
  const width = Math.max(1, Math.floor(viewport.width));
  const height = Math.max(1, Math.floor(viewport.height));
  const scratch = document.createElement("canvas");
  scratch.width = width;
  scratch.height = height;
  const context = scratch.getContext("2d");
  if (!context) throw new Error("no 2d context");
  try {
    const task = page.render({ canvas: scratch, canvasContext: context, viewport, background: "#ffffff" });
    if (flag) flag.abort = () => task.cancel();
    try {
      await trackedOn(page, task.promise);
    } catch (error) {
      if (isCancellation(error)) return;
      throw error;
    } finally {
      if (flag) flag.abort = undefined;
    }
    if (flag?.cancelled) return;
    target.width = width;
    target.height = height;
    target.getContext("2d")?.drawImage(scratch, 0, 0);
  } finally {
    releaseCanvas(scratch);
  }
}

/**
 * Pictures of the page view in the making. The thumbnails and the text layers wait for them, so
 * that the worker reads first the page the reader looks at: at start-up it would otherwise read
 * every thumbnail's page before it.
 */
let viewPictures = 0;
let waitingForView: Array<() => void> = [];

/** Counts a picture of the page view as in the making until the answer is called. */
export function drawingViewPicture(): () => void {
  viewPictures++;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    if (--viewPictures > 0) return;
    const waiting = waitingForView;
    waitingForView = [];
    for (const go of waiting) go();
  };
}

/** Settles once no picture of the page view is in the making, those asked for in the same turn included. */
export async function viewPicturesDrawn(): Promise<void> {
  await Promise.resolve();
  while (viewPictures > 0) await new Promise<void>((resolve) => waitingForView.push(resolve));
}

export interface TextLayerHandle {
  render(): Promise<unknown>;
  cancel(): void;
}

/** pdf.js's selectable text layer, at scale 1 and unrotated (the container's transform does the rest). */
export function makeTextLayer(
  page: PDFPageProxy,
  content: TextContent,
  container: HTMLElement,
): TextLayerHandle {
  return new pdfjs.TextLayer({
    textContentSource: content,
    container,
    viewport: page.getViewport({ scale: 1, rotation: 0 }),
  });
}

/**
 * The page as a viewer shows it, its own rotation included, drawn on white into a canvas of its
 * own; each side is the page's size at that scale, rounded down. The caller releases the canvas.
 */
export async function renderShownPage(page: PDFPageProxy, scale: number): Promise<HTMLCanvasElement> {
  const viewport = page.getViewport({ scale });
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.floor(viewport.width));
  canvas.height = Math.max(1, Math.floor(viewport.height));
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2d context");
  try {
    await trackedOn(
      page,
      page.render({ canvas, canvasContext: context, viewport, background: "#ffffff" }).promise,
    );
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return canvas;
}
