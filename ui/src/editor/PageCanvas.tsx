import { useEffect, useRef } from "react";
import type { PageModel } from "../shell/model";
import {
  type CancelFlag,
  drawingViewPicture,
  getSourcePage,
  pageKey,
  releaseCanvas,
  releasePage,
  renderPageToCanvas,
  viewPicturesDrawn,
} from "./pdf";
import { canvasScale, isCloseEnough } from "./renderScale";

/** After the first picture, changes must settle this long before the page is drawn again. */
const REDRAW_DELAY_MS = 160;

interface PageCanvasProps {
  page: PageModel;
  baseW: number;
  baseH: number;
  pixelScale: number;
  visible: boolean;
  /** A new value draws the picture again, whatever was drawn before. */
  shownSince?: number;
  /** Drawn once the page view's pictures in the viewport are (a thumbnail's, a page's out of view). */
  behindView?: boolean;
}

/**
 * The picture of a source page, drawn unrotated at baseW × baseH points; the caller turns and
 * scales the element around it. Blank pages have none. When the component goes, its pixels go
 * with it, so a long document holds only the canvases of the pages near the view.
 */
export function PageCanvas(props: PageCanvasProps) {
  const { page, baseW, baseH, pixelScale, visible, shownSince = 0, behindView = false } = props;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const shown = useRef<{ key: string; scale: number; showing: number } | null>(null);
  const drewBefore = useRef(false);
  const running = useRef<CancelFlag | null>(null);
  // Read when a picture is asked for: a page that scrolls into view does not start it again.
  const behind = useRef(behindView);
  behind.current = behindView;
  const source = page.source.kind === "pdf" ? page.source : null;
  const sourceId = source?.sourceId ?? "";
  const pageIndex = source?.pageIndex ?? -1;
  const key = source ? pageKey(sourceId, pageIndex) : "";

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!visible || !key || !canvas) return;
    const scale = canvasScale(pixelScale, baseW, baseH);
    const last = shown.current;
    if (last && last.key === key && last.showing === shownSince && isCloseEnough(last.scale, scale)) return;
    const flag: CancelFlag = { cancelled: false };
    running.current = flag;
    const waits = behind.current;
    const drawn = waits ? null : drawingViewPicture();
    const draw = async () => {
      try {
        if (waits) await viewPicturesDrawn();
        if (flag.cancelled) return;
        const pdfPage = await getSourcePage(sourceId, pageIndex);
        if (flag.cancelled) return;
        await renderPageToCanvas(pdfPage, canvas, scale, flag);
        if (!flag.cancelled) {
          shown.current = { key, scale, showing: shownSince };
          drewBefore.current = true;
        }
      } catch (error) {
        console.warn("render failed", error);
      } finally {
        drawn?.();
      }
    };
    // The first picture is asked for at once, so that the worker reads the page while the window
    // lays itself out and paints; a change waits until it settles.
    const timer = drewBefore.current ? setTimeout(draw, REDRAW_DELAY_MS) : null;
    if (!timer) void draw();
    return () => {
      flag.cancelled = true;
      if (timer) clearTimeout(timer);
      drawn?.();
    };
  }, [visible, key, sourceId, pageIndex, pixelScale, baseW, baseH, shownSince]);

  useEffect(() => {
    if (!key) return;
    return () => {
      releasePage(sourceId, pageIndex);
    };
  }, [key, sourceId, pageIndex]);

  useEffect(() => {
    const canvas = canvasRef.current;
    return () => {
      running.current?.abort?.();
      if (canvas) releaseCanvas(canvas);
    };
  }, []);

  if (!source) return null;
  return <canvas ref={canvasRef} className="page-canvas" style={{ width: baseW, height: baseH }} />;
}
