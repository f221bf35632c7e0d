import { type RefObject, useCallback, useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { appStore } from "../shell/store";
import { pageBox } from "./geometry";
import { type ColumnLayout, type ColumnPoint, heightInColumn, pointInColumn } from "./pageLayout";
import { type FitMode, viewStore } from "./viewState";
import { fitZoom, wheelZoom } from "./zoom";

/**
 * A point of the area that a zoom keeps in place: its offset in the area, where it lies on its
 * page, and its distance from the column's middle in the layout it was taken in.
 */
interface Anchor {
  ax: number;
  ay: number;
  point: ColumnPoint;
  fromMiddle: number;
  layout: ColumnLayout;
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
  /** The page a fit was last made for and its shown size, so that turning that page fits it again. */
  const fitted = useRef<{ id: string; w: number; h: number } | null>(null);
  const columnWidth = useRef(layout.minWidth);
  /** The shown sizes of the pages a fit watches, as the last layout had them. */
  const lastSizes = useRef(new Map<string, { w: number; h: number }>());
  const shownLayout = useRef(layout);
  shownLayout.current = layout;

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
        point: pointInColumn(shownLayout.current, area.scrollTop + ay),
        fromMiddle: area.scrollLeft + ax - area.scrollWidth / 2,
        layout: shownLayout.current,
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
      const box = pageBox(page, appStore.getState().sources);
      fitted.current = { id: page.id, w: box.finalW, h: box.finalH };
      setZoom(fitZoom(mode, box, area), mode);
    },
    [areaRef, docId, setZoom],
  );

  // biome-ignore lint/correctness/useExhaustiveDependencies: runs after every new layout
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const a = anchor.current;
    const widened = layout.minWidth !== columnWidth.current;
    columnWidth.current = layout.minWidth;
    if (a) {
      anchor.current = null;
      // Two zooms before one layout are measured in the layout shown, not in the zoom asked for.
      const page = Math.max(0, a.point.page);
      const ratio = (layout.widths[page] ?? 1) / (a.layout.widths[page] || 1);
      area.scrollLeft = area.scrollWidth / 2 + a.fromMiddle * ratio - a.ax;
      area.scrollTop = heightInColumn(layout, a.point) - a.ay;
      onScrolled();
    } else if (widened) {
      // A page turned or resized made the column wider or narrower: the pages stand in its middle,
      // so the view goes there rather than staying at one edge.
      area.scrollLeft = (area.scrollWidth - area.clientWidth) / 2;
      onScrolled();
    }
    refitTurnedPage();
  }, [layout]);

  /** The shown sizes of the page in view and of the page the fit was made for. */
  const watchedSizes = useCallback(() => {
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    const sources = appStore.getState().sources;
    const current = pages[Math.min(viewStore.get(docId).currentPage, pages.length - 1)];
    const sizes = new Map<string, { w: number; h: number }>();
    for (const id of [fitted.current?.id, current?.id]) {
      const page = id ? pages.find((p) => p.id === id) : undefined;
      if (!page) continue;
      const box = pageBox(page, sources);
      sizes.set(page.id, { w: box.finalW, h: box.finalH });
    }
    return sizes;
  }, [docId]);

  /**
   * While a fit holds, it is made again when the page in view, or the page it was made for,
   * changes its shown size (turned, resized, cropped) since the last render.
   */
  function refitTurnedPage() {
    const fit = viewStore.get(docId).fit;
    if (!fit) return;
    for (const [id, size] of watchedSizes()) {
      const was = lastSizes.current.get(id);
      if (was && (Math.abs(size.w - was.w) > 0.5 || Math.abs(size.h - was.h) > 0.5)) {
        fitTo(fit);
        return;
      }
    }
  }

  // After the check above: what the next render's check compares with.
  useLayoutEffect(() => {
    lastSizes.current = watchedSizes();
  });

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
