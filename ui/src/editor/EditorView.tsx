import { Maximize, MoveHorizontal, ZoomIn, ZoomOut } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslate } from "../shell/i18n/translate";
import { appStore } from "../shell/store";
import { EditorToolbar } from "./EditorToolbar";
import { runEditorKey } from "./editorKeys";
import { pageBox } from "./geometry";
import { InteractivePage } from "./InteractivePage";
import { layoutColumn, nearPages, pageAtMiddle } from "./pageLayout";
import { useViewStore, viewStore, watchDocView } from "./viewState";
import { fitZoom, wheelZoom, zoomStep } from "./zoom";
import "./editor.css";

interface EditorViewProps {
  docId: string;
  active: boolean;
}

interface Anchor {
  ax: number;
  ay: number;
  fx: number;
  fy: number;
}

/** How far a page lands below the top of the area when it is scrolled to. */
const SCROLL_MARGIN = 16;

/** One editor tab: toolbar, the scrolling column of pages, and the status bar with the zoom. */
export function EditorView({ docId, active }: EditorViewProps) {
  const t = useTranslate();
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const sources = appStore((s) => s.sources);
  const zoom = watchDocView(docId, (v) => v.zoom);
  const currentPage = watchDocView(docId, (v) => v.currentPage);
  const scrollRequest = watchDocView(docId, (v) => v.scrollRequest);
  const areaRef = useRef<HTMLDivElement>(null);
  const fitted = useRef(false);
  const anchor = useRef<Anchor | null>(null);
  const centreOnce = useRef(false);
  const [viewport, setViewport] = useState({ top: 0, height: 0 });
  const pageCount = pages?.length ?? 0;

  // Page sizes come from the sources' page lists, so a long document is laid out before pdf.js
  // has opened any of its pages.
  const sizes = useMemo(
    () =>
      (pages ?? []).map((page) => {
        const box = pageBox(page, sources);
        return { w: box.finalW, h: box.finalH };
      }),
    [pages, sources],
  );
  const layout = useMemo(() => layoutColumn(sizes, zoom), [sizes, zoom]);

  const zoomTo = useCallback(
    (value: number, clientPoint?: { x: number; y: number }) => {
      const area = areaRef.current;
      if (area && value !== viewStore.get(docId).zoom) {
        const rect = area.getBoundingClientRect();
        const ax = clientPoint ? clientPoint.x - rect.left : area.clientWidth / 2;
        const ay = clientPoint ? clientPoint.y - rect.top : area.clientHeight / 2;
        anchor.current = {
          ax,
          ay,
          fx: (area.scrollLeft + ax) / area.scrollWidth,
          fy: (area.scrollTop + ay) / area.scrollHeight,
        };
      }
      viewStore.patch(docId, { zoom: value });
    },
    [docId],
  );

  // Keeps the anchored point in place once the column has its new size.
  // biome-ignore lint/correctness/useExhaustiveDependencies: runs after every new layout
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (area && centreOnce.current) {
      // The column may be wider than the fitted page (a turned page further down); show the
      // middle, where the page is, rather than one edge. Right-to-left offsets count negative.
      centreOnce.current = false;
      const rtl = getComputedStyle(area).direction === "rtl";
      area.scrollLeft = ((area.scrollWidth - area.clientWidth) / 2) * (rtl ? -1 : 1);
    }
    const a = anchor.current;
    if (!area || !a) return;
    anchor.current = null;
    area.scrollLeft = a.fx * area.scrollWidth - a.ax;
    area.scrollTop = a.fy * area.scrollHeight - a.ay;
    setViewport({ top: area.scrollTop, height: area.clientHeight });
  }, [layout]);

  const fitTo = useCallback(
    (mode: "width" | "page") => {
      const area = areaRef.current;
      const doc = appStore.getState().docs[docId]?.model;
      if (!area || !doc || doc.pages.length === 0) return;
      const index = Math.min(viewStore.get(docId).currentPage, doc.pages.length - 1);
      const page = doc.pages[index];
      if (!page) return;
      viewStore.patch(docId, { zoom: fitZoom(mode, pageBox(page, appStore.getState().sources), area) });
    },
    [docId],
  );

  // A document is fitted to the width once, when its tab is first shown (a hidden area has no width).
  useEffect(() => {
    const area = areaRef.current;
    if (fitted.current || !area || pageCount === 0 || !active || area.clientWidth === 0) return;
    fitted.current = true;
    centreOnce.current = true;
    fitTo("width");
  }, [pageCount, active, fitTo]);

  const onScroll = useCallback(() => {
    const area = areaRef.current;
    if (!area) return;
    setViewport({ top: area.scrollTop, height: area.clientHeight });
    const middle = pageAtMiddle(layout, area.scrollTop, area.clientHeight);
    if (middle >= 0 && middle !== viewStore.get(docId).currentPage)
      viewStore.patch(docId, { currentPage: middle });
  }, [layout, docId]);

  // The area's height changes with the window and when the tab is shown.
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const observer = new ResizeObserver(() =>
      setViewport({ top: area.scrollTop, height: area.clientHeight }),
    );
    observer.observe(area);
    return () => observer.disconnect();
  }, []);

  // biome-ignore lint/correctness/useExhaustiveDependencies: answers each new request, not each new layout
  useEffect(() => {
    const area = areaRef.current;
    if (!area || !scrollRequest) return;
    const top = layout.tops[scrollRequest.page];
    if (top === undefined) return;
    const y = scrollRequest.y;
    const offset = y === undefined ? 0 : y * zoom * (96 / 72) - area.clientHeight / 3;
    area.scrollTo({ top: top - SCROLL_MARGIN + offset, behavior: y === undefined ? "auto" : "smooth" });
  }, [scrollRequest?.seq]);

  // Ctrl and the wheel zoom about the pointer; the listener must be able to stop the page scrolling.
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      zoomTo(wheelZoom(zoomRef.current, e.deltaY), { x: e.clientX, y: e.clientY });
    };
    area.addEventListener("wheel", onWheel, { passive: false });
    return () => area.removeEventListener("wheel", onWheel);
  }, [zoomTo]);

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) =>
      runEditorKey(e, docId, {
        zoomStep: (direction) => zoomTo(zoomStep(viewStore.get(docId).zoom, direction)),
        fitWidth: () => fitTo("width"),
      });
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, docId, zoomTo, fitTo]);

  const onAreaPointerDown = (e: React.PointerEvent) => {
    const target = e.target as HTMLElement;
    if (target === e.currentTarget || target.classList.contains("pages")) {
      if (useViewStore.getState().byDoc[docId]?.selection.length) viewStore.patch(docId, { selection: [] });
    }
  };

  // The area is never taller than the window; should its height come out otherwise (a parent
  // that does not bound it), every page would count as near.
  const shownHeight = Math.min(viewport.height || window.innerHeight, window.innerHeight);
  const near = nearPages(layout, viewport.top, shownHeight);
  const mounted: number[] = [];
  for (let i = near.start; i < near.end; i++) mounted.push(i);

  return (
    <div className="editor" hidden={!active}>
      <EditorToolbar docId={docId} />
      <aside className="sidebar collapsed" />
      <div
        className="page-area"
        ref={areaRef}
        tabIndex={-1}
        onScroll={onScroll}
        onPointerDown={onAreaPointerDown}
      >
        <div className="pages" style={{ height: layout.totalHeight, minWidth: layout.minWidth }}>
          {mounted.map((i) => {
            const page = pages?.[i];
            if (!page) return null;
            return (
              <div
                key={page.id}
                className="page-slot"
                style={{ top: layout.tops[i], left: `calc(50% - ${(layout.widths[i] ?? 0) / 2}px)` }}
              >
                <InteractivePage docId={docId} index={i} pageCount={pageCount} visible />
              </div>
            );
          })}
        </div>
      </div>
      <div className="props-cell" />
      <div className="statusbar">
        <span>{t("status.page", { n: String(currentPage + 1), total: String(pageCount) })}</span>
        <span className="zoom">
          <button
            type="button"
            className="icon-btn"
            title={t("tool.zoomOut")}
            onClick={() => zoomTo(zoomStep(zoom, -1))}
          >
            <ZoomOut size={15} />
          </button>
          <span className="zoom-value">{Math.round(zoom * 100)}%</span>
          <button
            type="button"
            className="icon-btn"
            title={t("tool.zoomIn")}
            onClick={() => zoomTo(zoomStep(zoom, 1))}
          >
            <ZoomIn size={15} />
          </button>
          <button
            type="button"
            className="icon-btn"
            title={t("tool.fitWidth")}
            onClick={() => fitTo("width")}
          >
            <MoveHorizontal size={15} />
          </button>
          <button type="button" className="icon-btn" title={t("tool.fitPage")} onClick={() => fitTo("page")}>
            <Maximize size={15} />
          </button>
        </span>
      </div>
    </div>
  );
}
