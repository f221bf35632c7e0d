import {
  type Announcements,
  closestCenter,
  DndContext,
  type DragEndEvent,
  type DragMoveEvent,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { FilePlus2 } from "lucide-react";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { IconButton } from "../../shell/atoms";
import { openContextMenu } from "../../shell/contextMenu";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { appStore } from "../../shell/store";
import { copyPagesToDoc, movePages, reorderPages } from "../edit/pageCommands";
import { pagesInRange } from "../pageLayout";
import { openInsertPagesDialog } from "../pages/InsertPagesDialog";
import { usePageSizes } from "../usePageSizes";
import { scrollToPage, viewStore, watchDocView } from "../viewState";
import { clickedSelection, dropMove, menuTargets, movingSet } from "./pageSelection";
import { Thumbnail } from "./Thumbnail";
import { layoutThumbs } from "./thumbLayout";
import { thumbMenuItems } from "./thumbMenu";
import "./thumbnails.css";

/** Thumbnails this far above and below the visible part of the list exist and are drawn. */
const NEAR_MARGIN = 400;
/**
 * Pictures are drawn once the list has rested this long: a list that runs past, following the page
 * area's scrolling through a long document, asks the renderer for nothing.
 */
const REST_MS = 300;

/** The start column of an editor tab: the document's pages, to select, reorder and act on. */
export const ThumbnailSidebar = memo(function ThumbnailSidebar({ docId }: { docId: string }) {
  const t = useTranslate();
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const sources = appStore((s) => s.sources);
  const currentPage = watchDocView(docId, (v) => v.currentPage);
  const selectedPages = watchDocView(docId, (v) => v.selectedPages);
  const listRef = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState({ top: 0, height: 0 });
  const [resting, setResting] = useState(true);
  const restTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // The sizes the page column is laid out from: an edit of one page's objects keeps the list's layout.
  const sizes = usePageSizes(pages, sources);
  const layout = useMemo(() => layoutThumbs(sizes), [sizes]);
  const joined = pages?.map((page) => page.id).join(",") ?? "";
  const ids = useMemo(() => (joined === "" ? [] : joined.split(",")), [joined]);

  const measure = useCallback(() => {
    const list = listRef.current;
    if (list)
      setShown((s) =>
        s.top === list.scrollTop && s.height === list.clientHeight
          ? s
          : { top: list.scrollTop, height: list.clientHeight },
      );
  }, []);
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(list);
    return () => observer.disconnect();
  }, [measure]);
  useCurrentInView(listRef, layout, currentPage, measure);

  const onScroll = useCallback(() => {
    measure();
    setResting(false);
    clearTimeout(restTimer.current);
    restTimer.current = setTimeout(() => setResting(true), REST_MS);
  }, [measure]);
  useEffect(() => () => clearTimeout(restTimer.current), []);

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  // Where the pointer is while a page is dragged: a drop outside the list is not a move in it.
  const pointerAt = useRef<{ x: number; y: number } | null>(null);
  const onDragMove = useCallback(({ activatorEvent, delta }: DragMoveEvent) => {
    const start = activatorEvent as PointerEvent;
    pointerAt.current = { x: start.clientX + delta.x, y: start.clientY + delta.y };
  }, []);
  const announcements = useMemo(
    () => dragAnnouncements(docId, () => dropPlace(docId, pointerAt.current, listRef.current)),
    [docId],
  );

  const onClick = useCallback(
    (pageId: string, event: React.MouseEvent | React.KeyboardEvent) => {
      const order = appStore.getState().docs[docId]?.model.pages.map((page) => page.id) ?? [];
      const view = viewStore.get(docId);
      const selection = clickedSelection(order, view.selectedPages, pageId, {
        ctrl: event.ctrlKey || event.metaKey,
        shift: event.shiftKey,
      });
      viewStore.patch(docId, { selectedPages: selection });
      scrollToPage(docId, order.indexOf(pageId));
    },
    [docId],
  );

  const onMenu = useCallback(
    (pageId: string, event: React.MouseEvent) => {
      const targets = menuTargets(viewStore.get(docId).selectedPages, pageId);
      if (!viewStore.get(docId).selectedPages.includes(pageId))
        viewStore.patch(docId, { selectedPages: targets });
      openContextMenu(event, thumbMenuItems(docId, pageId, targets));
    },
    [docId],
  );

  const onDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      showTabTips();
      const place = dropPlace(docId, pointerAt.current, listRef.current);
      const order = appStore.getState().docs[docId]?.model.pages.map((page) => page.id) ?? [];
      if (place.kind === "tab") {
        const moving = movingSet(viewStore.get(docId).selectedPages, String(active.id));
        const copied = copyPagesToDoc(docId, moving, place.docId);
        if (copied > 0)
          appStore
            .getState()
            .toast("success", copiedText(copied, order.indexOf(String(active.id)), place.name));
        return;
      }
      if (place.kind === "outside") return;
      const move = dropMove(
        order,
        viewStore.get(docId).selectedPages,
        String(active.id),
        over ? String(over.id) : null,
      );
      if (move?.kind === "reorder") reorderPages(docId, move.order);
      else if (move?.kind === "move") movePages(docId, move.pageIds, move.index);
    },
    [docId],
  );

  if (!pages) return null;
  const near = pagesInRange(
    layout,
    shown.top - NEAR_MARGIN,
    shown.top + (shown.height || window.innerHeight) + NEAR_MARGIN,
  );
  const selected = new Set(selectedPages);
  const mounted = pages.slice(near.start, near.end);

  return (
    <>
      <div className="sidebar-head row">
        <span className="grow">{t("thumbs.title", { n: pages.length })}</span>
        <IconButton
          label={t("action.insertPages")}
          small
          onClick={() => void openInsertPagesDialog(docId)}
          icon={<FilePlus2 size={15} />}
        />
      </div>
      <div className="thumbs" ref={listRef} onScroll={onScroll}>
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          onDragStart={() => {
            pointerAt.current = null;
            hideTabTips();
          }}
          onDragMove={onDragMove}
          onDragEnd={onDragEnd}
          onDragCancel={showTabTips}
          accessibility={{
            announcements,
            screenReaderInstructions: { draggable: t("thumbs.dragHint") },
          }}
        >
          <SortableContext items={ids} strategy={verticalListSortingStrategy}>
            <div className="thumbs-column" style={{ height: layout.totalHeight }}>
              {mounted.map((page, k) => (
                <Thumbnail
                  key={page.id}
                  page={page}
                  index={near.start + k}
                  top={layout.tops[near.start + k] ?? 0}
                  sources={sources}
                  current={near.start + k === currentPage}
                  selected={selected.has(page.id)}
                  draw={resting}
                  onClick={onClick}
                  onMenu={onMenu}
                />
              ))}
            </div>
          </SortableContext>
        </DndContext>
      </div>
    </>
  );
});

/**
 * When another page becomes current, its thumbnail is brought into the list's view with the least
 * movement; an edit that only changes the list's layout leaves where the user scrolled it.
 */
function useCurrentInView(
  listRef: React.RefObject<HTMLDivElement | null>,
  layout: ReturnType<typeof layoutThumbs>,
  currentPage: number,
  measure: () => void,
) {
  const latest = useRef(layout);
  latest.current = layout;
  useEffect(() => {
    const list = listRef.current;
    const top = latest.current.tops[currentPage];
    const height = latest.current.heights[currentPage];
    if (!list || top === undefined || height === undefined || list.clientHeight === 0) return;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + height > list.scrollTop + list.clientHeight)
      list.scrollTop = top + height - list.clientHeight;
    measure();
  }, [listRef, currentPage, measure]);
}

type DropPlace = { kind: "list" } | { kind: "outside" } | { kind: "tab"; docId: string; name: string };

/**
 * Where a dragged page is let go: over the list, over the tab of another open document (where
 * it is copied), or elsewhere, where nothing happens.
 */
function dropPlace(
  docId: string,
  point: { x: number; y: number } | null,
  list: HTMLElement | null,
): DropPlace {
  if (!point) return { kind: "list" };
  const tabId = document.elementFromPoint(point.x, point.y)?.closest<HTMLElement>("[data-tab-id]")
    ?.dataset.tabId;
  if (tabId) {
    const { tabs, docs } = appStore.getState();
    const tab = tabs.find((candidate) => candidate.id === tabId);
    const target = tab?.kind === "editor" && tab.docId ? docs[tab.docId] : undefined;
    if (tab?.docId && target && tab.docId !== docId)
      return { kind: "tab", docId: tab.docId, name: target.model.name };
    return { kind: "outside" };
  }
  const box = list?.getBoundingClientRect();
  const inside =
    box && point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;
  return inside ? { kind: "list" } : { kind: "outside" };
}

function copiedText(count: number, index: number, name: string): string {
  return count === 1
    ? translate("thumbs.copiedTo", { n: index + 1, name })
    : translate("thumbs.copiedManyTo", { count, name });
}

/** What a screen reader hears of a drag, in the interface's language, pages named by number. */
export function dragAnnouncements(docId: string, place: () => DropPlace): Announcements {
  const numberOf = (id: string | number) =>
    (appStore.getState().docs[docId]?.model.pages.findIndex((page) => page.id === String(id)) ?? -1) + 1;
  return {
    onDragStart: ({ active }) => translate("thumbs.dragStart", { n: numberOf(active.id) }),
    onDragOver: ({ active, over }) =>
      over
        ? translate("thumbs.dragOver", { n: numberOf(active.id), m: numberOf(over.id) })
        : translate("thumbs.dragOverNone", { n: numberOf(active.id) }),
    onDragEnd: ({ active, over }) => {
      const where = place();
      if (where.kind === "tab") return copiedText(1, numberOf(active.id) - 1, where.name);
      if (where.kind === "outside" || !over || over.id === active.id)
        return translate("thumbs.dragEndNone", { n: numberOf(active.id) });
      return translate("thumbs.dragEnd", { n: numberOf(active.id), m: numberOf(over.id) });
    },
    onDragCancel: ({ active }) => translate("thumbs.dragCancel", { n: numberOf(active.id) }),
  };
}

/**
 * The window's tooltips come from the toolkit, which shows a tab's title when the dragged page
 * passes over it and may leave it standing after the drop; the tabs keep no title while a page
 * is dragged.
 */
function hideTabTips(): void {
  for (const element of document.querySelectorAll<HTMLElement>(".tabs [title]")) {
    element.dataset.dragTitle = element.title;
    element.removeAttribute("title");
  }
}

function showTabTips(): void {
  for (const element of document.querySelectorAll<HTMLElement>(".tabs [data-drag-title]")) {
    element.title = element.dataset.dragTitle ?? "";
    delete element.dataset.dragTitle;
  }
}
