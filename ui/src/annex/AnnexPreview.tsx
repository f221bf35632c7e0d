// The preview tab: the bundle as the back-end builds it, page by page. Pages are drawn while they
// are near the visible part of the list, and let go of their pictures once they are far from it.

import { RefreshCw } from "lucide-react";
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { loadBytesPdf, type PDFDocumentProxy, releaseCanvas, renderPageToCanvas } from "../editor/pdf";
import type { AnnexReport } from "../shell/api";
import { IconButton } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";

/** The height of a page's number under its box, with the gap above it (annex.css). */
const PAGE_LABEL = 20;

export interface HeldPreview {
  report: AnnexReport;
  pdf: Uint8Array;
}

/** A page (from 0) to bring to the top of the list; a new `seq` asks again for the same page. */
export interface ScrollRequest {
  page: number;
  seq: number;
}

export const PreviewTab = memo(function PreviewTab(props: {
  preview: HeldPreview | null;
  building: boolean;
  error: string | null;
  scroll: ScrollRequest | null;
  onRefresh: () => void;
}) {
  const t = useTranslate();
  const report = props.preview?.report as { pageCount?: number; tocPages?: number } | undefined;
  const width = Math.min(window.innerWidth * 0.46, 700) - 40;
  return (
    <div className="annex-preview">
      <div className="annex-preview-head">
        <span>
          {props.building ? (
            <>
              {t("annex.building")} <span className="spinner" />
            </>
          ) : report ? (
            t("annex.previewInfo", { n: report.pageCount ?? 0, toc: report.tocPages ?? 0 })
          ) : null}
        </span>
        <IconButton label={t("annex.refresh")} onClick={props.onRefresh} icon={<RefreshCw size={14} />} />
      </div>
      {props.error !== null && <div className="banner danger">{props.error}</div>}
      <PageList pdf={props.preview?.pdf ?? null} width={width} scroll={props.scroll} />
    </div>
  );
});

/** Tells an element's callback whether it is within 600 px of the view; returns the way to stop. */
type NearWatch = (element: Element, onChange: (near: boolean) => void) => () => void;

/**
 * One observer for every page of the list: an observer per page had the view work out hundreds of
 * intersections at every frame. A page that leaves the neighbourhood of the view drops its picture,
 * so a long preview holds a few canvases, and a new preview draws only the pages near the view.
 */
function useNearWatch(): NearWatch {
  const callbacks = useRef(new Map<Element, (near: boolean) => void>());
  const observer = useRef<IntersectionObserver | null>(null);
  useEffect(() => () => observer.current?.disconnect(), []);
  return useCallback<NearWatch>((element, onChange) => {
    if (typeof IntersectionObserver === "undefined") return () => {};
    observer.current ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) callbacks.current.get(entry.target)?.(entry.isIntersecting);
      },
      { rootMargin: "600px 0px" },
    );
    callbacks.current.set(element, onChange);
    observer.current.observe(element);
    return () => {
      callbacks.current.delete(element);
      observer.current?.unobserve(element);
    };
  }, []);
}

/** The nearest element around `element` that scrolls its content. */
function scrollerOf(element: HTMLElement | null): HTMLElement | null {
  for (let at = element; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && at.scrollHeight > at.clientHeight) return at;
  }
  return null;
}

const PageList = memo(function PageList(props: {
  pdf: Uint8Array | null;
  width: number;
  scroll: ScrollRequest | null;
}) {
  const { pdf, width, scroll } = props;
  const [doc, setDoc] = useState<{ proxy: PDFDocumentProxy; sizes: [number, number][] } | null>(null);
  const list = useRef<HTMLDivElement>(null);

  // Only a new request scrolls: a new preview or width leaves the list where the user put it.
  // biome-ignore lint/correctness/useExhaustiveDependencies: keyed on the request alone
  useEffect(() => {
    if (!scroll) return;
    const box = list.current?.querySelector<HTMLElement>(`[data-page-index="${scroll.page}"]`);
    const scroller = scrollerOf(list.current);
    if (!box || !scroller) return;
    const top = box.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    scroller.scrollTo({ top: top - 10, behavior: "smooth" });
  }, [scroll?.seq]);

  useEffect(() => {
    if (!pdf) return;
    let current = true;
    void (async () => {
      try {
        const proxy = await loadBytesPdf(pdf.slice(), true).promise;
        const sizes: [number, number][] = [];
        for (let i = 1; i <= proxy.numPages; i++) {
          const view = (await proxy.getPage(i)).getViewport({ scale: 1 });
          sizes.push([view.width, view.height]);
        }
        if (!current) {
          void proxy.destroy();
          return;
        }
        setDoc((previous) => {
          void previous?.proxy.destroy();
          return { proxy, sizes };
        });
      } catch {
        // A preview that does not load leaves the pages shown before.
      }
    })();
    return () => {
      current = false;
    };
  }, [pdf]);

  useEffect(() => () => void doc?.proxy.destroy(), [doc]);
  const watch = useNearWatch();

  if (!doc) return null;
  return (
    <div className="annex-pages" ref={list}>
      {doc.sizes.map(([w, h], index) => (
        <PreviewPage
          // biome-ignore lint/suspicious/noArrayIndexKey: the pages of one preview never move
          key={index}
          proxy={doc.proxy}
          index={index}
          width={width}
          height={(width * h) / w}
          pageWidth={w}
          watch={watch}
        />
      ))}
    </div>
  );
});

const PreviewPage = memo(function PreviewPage(props: {
  proxy: PDFDocumentProxy;
  index: number;
  width: number;
  height: number;
  pageWidth: number;
  watch: NearWatch;
}) {
  const { watch } = props;
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [near, setNear] = useState(false);

  useEffect(() => (box.current ? watch(box.current, setNear) : undefined), [watch]);

  useEffect(() => {
    const target = canvas.current;
    if (!near || !target) return;
    const flag = { cancelled: false } as { cancelled: boolean; abort?: () => void };
    void props.proxy
      .getPage(props.index + 1)
      .then((page) =>
        renderPageToCanvas(page, target, (props.width / props.pageWidth) * window.devicePixelRatio, flag),
      )
      .catch(() => {});
    return () => {
      flag.cancelled = true;
      flag.abort?.();
      releaseCanvas(target);
    };
  }, [near, props.proxy, props.index, props.width, props.pageWidth]);

  return (
    <div
      className="annex-page"
      data-page-index={props.index}
      style={{ containIntrinsicSize: `auto ${props.width}px auto ${Math.ceil(props.height) + PAGE_LABEL}px` }}
    >
      <div ref={box} className="annex-page-box" style={{ width: props.width, height: props.height }}>
        {near && <canvas ref={canvas} style={{ width: props.width, height: props.height }} />}
      </div>
      <span className="hint">{props.index + 1}</span>
    </div>
  );
});
