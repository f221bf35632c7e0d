import { useEffect, useRef } from "react";
import type { PageModel } from "../shell/model";
import {
  type CancelFlag,
  getSourcePage,
  pageKey,
  releaseCanvas,
  releasePage,
  renderPageToCanvas,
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
}

/**
 * The picture of a source page, drawn unrotated at baseW × baseH points; the caller turns and
 * scales the element around it. Blank pages have none. When the component goes, its pixels go
 * with it, so a long document holds only the canvases of the pages near the view.
 */
export function PageCanvas({ page, baseW, baseH, pixelScale, visible, shownSince = 0 }: PageCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const shown = useRef<{ key: string; scale: number; showing: number } | null>(null);
  const drewBefore = useRef(false);
  const running = useRef<CancelFlag | null>(null);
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
    const timer = setTimeout(
      async () => {
        try {
          const pdfPage = await getSourcePage(sourceId, pageIndex);
          if (flag.cancelled) return;
          await renderPageToCanvas(pdfPage, canvas, scale, flag);
          if (!flag.cancelled) {
            shown.current = { key, scale, showing: shownSince };
            drewBefore.current = true;
          }
        } catch (error) {
          console.warn("render failed", error);
        }
      },
      drewBefore.current ? REDRAW_DELAY_MS : 0,
    );
    return () => {
      flag.cancelled = true;
      clearTimeout(timer);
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
