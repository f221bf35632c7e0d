import { type RefObject, useCallback, useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { appStore } from "../shell/store";
import { pageBox } from "./geometry";
import type { ColumnLayout } from "./pageLayout";
import { type FitMode, viewStore } from "./viewState";
import { fitZoom, wheelZoom } from "./zoom";

/** A point of the area that a zoom keeps in place: its offset in the area and its share of the content. */
interface Anchor {
  ax: number;
  ay: number;
  fx: number;
  fy: number;
}

export interface ZoomControls {
  /** Zooms about a point in client pixels, or about the middle of the area; ends any fitting. */
  zoomTo(value: number, clientPoint?: { x: number; y: number }): void;
  /** Fits the current page and keeps fitting it as the area changes size. */
  fitTo(mode: "width" | "page"): void;
}

/**
 * Zooming that keeps the anchored point where it was once the column has its new size, a fit that
 * follows the window's size, and Ctrl with the wheel about the pointer.
 */
export function useZoom(
  areaRef: RefObject<HTMLDivElement | null>,
  docId: string,
  layout: ColumnLayout,
  onScrolled: () => void,
): ZoomControls {
  const anchor = useRef<Anchor | null>(null);

  const anchorAt = useCallback(
    (clientPoint?: { x: number; y: number }) => {
      const area = areaRef.current;
      if (!area) return;
      const rect = area.getBoundingClientRect();
      const ax = clientPoint ? clientPoint.x - rect.left : area.clientWidth / 2;
      const ay = clientPoint ? clientPoint.y - rect.top : area.clientHeight / 2;
      anchor.current = {
        ax,
        ay,
        fx: (area.scrollLeft + ax) / area.scrollWidth,
        fy: (area.scrollTop + ay) / area.scrollHeight,
      };
    },
    [areaRef],
  );

  const setZoom = useCallback(
    (value: number, fit: FitMode, clientPoint?: { x: number; y: number }) => {
      if (value !== viewStore.get(docId).zoom) anchorAt(clientPoint);
      viewStore.patch(docId, { zoom: value, fit });
    },
    [docId, anchorAt],
  );

  const zoomTo = useCallback(
    (value: number, clientPoint?: { x: number; y: number }) => setZoom(value, null, clientPoint),
    [setZoom],
  );

  const fitTo = useCallback(
    (mode: "width" | "page") => {
      const area = areaRef.current;
      const doc = appStore.getState().docs[docId]?.model;
      if (!area || !doc || area.clientWidth === 0) return;
      const page = doc.pages[Math.min(viewStore.get(docId).currentPage, doc.pages.length - 1)];
      if (!page) return;
      setZoom(fitZoom(mode, pageBox(page, appStore.getState().sources), area), mode);
    },
    [areaRef, docId, setZoom],
  );

  // biome-ignore lint/correctness/useExhaustiveDependencies: runs after every new layout
  useLayoutEffect(() => {
    const area = areaRef.current;
    const a = anchor.current;
    if (!area || !a) return;
    anchor.current = null;
    area.scrollLeft = a.fx * area.scrollWidth - a.ax;
    area.scrollTop = a.fy * area.scrollHeight - a.ay;
    onScrolled();
  }, [layout]);

  // A fitted zoom follows the area's width (the window's size, a panel opening).
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    let width = area.clientWidth;
    const observer = new ResizeObserver(() => {
      if (area.clientWidth === 0 || area.clientWidth === width) return;
      width = area.clientWidth;
      const fit = viewStore.get(docId).fit;
      if (fit) fitTo(fit);
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, [areaRef, docId, fitTo]);

  // The listener must be able to stop the page scrolling, so it is not a passive React one.
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      zoomTo(wheelZoom(viewStore.get(docId).zoom, e.deltaY), { x: e.clientX, y: e.clientY });
    };
    area.addEventListener("wheel", onWheel, { passive: false });
    return () => area.removeEventListener("wheel", onWheel);
  }, [areaRef, docId, zoomTo]);

  return useMemo(() => ({ zoomTo, fitTo }), [zoomTo, fitTo]);
}
