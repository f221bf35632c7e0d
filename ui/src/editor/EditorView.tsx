// The editor of one document: its toolbar, thumbnails, pages and panels. The view is a column of
// hooks of one concern each: useViewport (what is on screen, kept while the tab is hidden), useZoom
// (anchored zoom, fits that follow the area's size, Ctrl and the wheel), useScrollRequests, and the
// StatusBar.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { appStore } from "../shell/store";
import { EditorToolbar } from "./EditorToolbar";
import { runEditorKey } from "./editorKeys";
import { InteractivePage } from "./InteractivePage";
import { type ColumnLayout, layoutColumn, nearPages, pageAtMiddle, pagesInRange } from "./pageLayout";
import { PropertiesPanel } from "./panels/PropertiesPanel";
import { StatusBar } from "./StatusBar";
import { SearchPanel } from "./search/SearchPanel";
import { ThumbnailSidebar } from "./thumbnails/ThumbnailSidebar";
import { usePageSizes } from "./usePageSizes";
import { useScrollRequests } from "./useScrollRequests";
import { useViewport } from "./useViewport";
import { useZoom, type ZoomControls } from "./useZoom";
import { useViewStore, viewStore, watchDocView } from "./viewState";
import { zoomStep } from "./zoom";
import "./editor.css";

interface EditorViewProps {
  docId: string;
  active: boolean;
}

/** One editor tab: toolbar, the scrolling column of pages, and the status bar with the zoom. */
export function EditorView({ docId, active }: EditorViewProps) {
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const sources = appStore((s) => s.sources);
  const zoom = watchDocView(docId, (v) => v.zoom);
  const showProps = watchDocView(docId, (v) => v.showProps);
  const showThumbs = watchDocView(docId, (v) => v.showThumbs);
  const areaRef = useRef<HTMLDivElement>(null);
  const pageCount = pages?.length ?? 0;

  // Page sizes come from the sources' page lists, so a long document is laid out before pdf.js
  // has opened any of its pages.
  const sizes = usePageSizes(pages, sources);
  const layout = useMemo(() => layoutColumn(sizes, zoom), [sizes, zoom]);

  const { viewport, measure } = useViewport(areaRef, active);
  const controls = useZoom(areaRef, docId, layout, measure);
  useScrollRequests(areaRef, docId, layout, zoom);
  useFirstShowing(areaRef, active, pageCount, controls);
  useEditorKeys(active, docId, controls);
  const shownSince = useShownSince(active);

  const onScroll = useCallback(() => {
    const area = areaRef.current;
    if (!area || !active) return;
    measure();
    const middle = pageAtMiddle(layout, area.scrollTop, area.clientHeight);
    if (middle >= 0 && middle !== viewStore.get(docId).currentPage)
      viewStore.patch(docId, { currentPage: middle });
  }, [layout, docId, measure, active]);

  const onAreaPointerDown = (e: React.PointerEvent) => {
    const target = e.target as HTMLElement;
    if (target === e.currentTarget || target.classList.contains("pages")) {
      if (useViewStore.getState().byDoc[docId]?.selection.length) viewStore.patch(docId, { selection: [] });
    }
  };

  // The viewport is this view's state, so every scroll renders it again; the bars and panels
  // around the pages are memoised and watch their own stores, so that only the page column follows.
  return (
    <div className="editor" hidden={!active}>
      <EditorToolbar docId={docId} />
      <aside className={showThumbs ? "sidebar" : "sidebar collapsed"}>
        {showThumbs && <ThumbnailSidebar docId={docId} />}
      </aside>
      <div
        className="page-area"
        ref={areaRef}
        tabIndex={-1}
        onScroll={onScroll}
        onPointerDown={onAreaPointerDown}
      >
        <PageColumn docId={docId} layout={layout} viewport={viewport} shownSince={shownSince} />
      </div>
      <SearchPanel docId={docId} />
      <div className="props-cell">{showProps && <PropertiesPanel docId={docId} />}</div>
      <StatusBar docId={docId} pageCount={pageCount} zoom={controls} />
    </div>
  );
}

/** The pages near the viewport, each at its place in the column. */
function PageColumn(props: {
  docId: string;
  layout: ColumnLayout;
  viewport: { top: number; height: number };
  shownSince: number;
}) {
  const { docId, layout, viewport, shownSince } = props;
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const pageCount = pages?.length ?? 0;
  // The area is never taller than the window; should its height come out otherwise (a parent
  // that does not bound it), every page would count as near.
  const shownHeight = Math.min(viewport.height || window.innerHeight, window.innerHeight);
  const near = nearPages(layout, viewport.top, shownHeight);
  const inView = pagesInRange(layout, viewport.top, viewport.top + shownHeight);
  const mounted: number[] = [];
  for (let i = near.start; i < near.end; i++) mounted.push(i);
  return (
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
            <InteractivePage
              docId={docId}
              index={i}
              pageCount={pageCount}
              visible
              shownSince={shownSince}
              behindView={i < inView.start || i >= inView.end}
            />
          </div>
        );
      })}
    </div>
  );
}

/**
 * When the tab is first shown with its pages, the document is fitted to the width (a hidden area has
 * no width) with the column's middle in view, and the page area takes the keyboard, so that the
 * arrows, Space, Home and End scroll at once. Each later showing gives the keyboard back to it.
 */
function useFirstShowing(
  areaRef: React.RefObject<HTMLDivElement | null>,
  active: boolean,
  pageCount: number,
  controls: ZoomControls,
) {
  const fitted = useRef(false);
  const centre = useRef(false);

  // Before the first paint, so that the pages are laid out and drawn once, at the fitted zoom.
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area || pageCount === 0 || !active) return;
    if (!fitted.current && area.clientWidth > 0) {
      fitted.current = true;
      centre.current = true;
      // The fit keeps the point in the middle of the view where it is: it must be the column's
      // middle already, where the pages stand, or a column wider than the area stays at its edge.
      area.scrollLeft = (area.scrollWidth - area.clientWidth) / 2;
      controls.fitTo("width");
    }
    const focused = document.activeElement;
    if (!focused || focused === document.body || !focused.closest(".modal, input, textarea, select"))
      area.focus({ preventScroll: true });
  }, [areaRef, pageCount, active, controls]);

  // A document opens at its first page's top. The column may be wider than the fitted page (a turned
  // page further down); show its middle, where the page is, rather than one edge.
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area || !centre.current) return;
    centre.current = false;
    area.scrollTop = 0;
    area.scrollLeft = (area.scrollWidth - area.clientWidth) / 2;
  });
}

function useEditorKeys(active: boolean, docId: string, controls: ZoomControls) {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) =>
      runEditorKey(e, docId, {
        zoomStep: (direction) => controls.zoomTo(zoomStep(viewStore.get(docId).zoom, direction)),
        fitWidth: () => controls.fitTo("width"),
      });
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, docId, controls]);
}

/**
 * Counts the showings of the tab. A page drawn before the tab was hidden is drawn again when it
 * shows: WebKit may drop the pixels of a canvas that was out of the layout, and of a large one most.
 */
function useShownSince(active: boolean): number {
  const [showings, setShowings] = useState(0);
  const wasActive = useRef(active);
  useEffect(() => {
    if (active && !wasActive.current) setShowings((n) => n + 1);
    wasActive.current = active;
  }, [active]);
  return showings;
}
