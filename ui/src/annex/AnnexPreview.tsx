// The preview tab: the bundle as the back-end builds it, page by page. Pages are drawn only once
// they come near the visible part of the list.

import { RefreshCw } from "lucide-react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useEffect, useRef, useState } from "react";
import { loadBytesPdf, releaseCanvas, renderPageToCanvas } from "../editor";
import type { AnnexReport } from "../shell/api";
import { useTranslate } from "../shell/i18n/translate";

export interface HeldPreview {
  report: AnnexReport;
  pdf: Uint8Array;
}

export function PreviewTab(props: {
  preview: HeldPreview | null;
  building: boolean;
  error: string | null;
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
        <button
          type="button"
          className="icon-btn"
          title={t("annex.refresh")}
          aria-label={t("annex.refresh")}
          onClick={props.onRefresh}
        >
          <RefreshCw size={14} />
        </button>
      </div>
      {props.error !== null && <div className="banner danger">{props.error}</div>}
      <PageList pdf={props.preview?.pdf ?? null} width={width} />
    </div>
  );
}

function PageList({ pdf, width }: { pdf: Uint8Array | null; width: number }) {
  const [doc, setDoc] = useState<{ proxy: PDFDocumentProxy; sizes: [number, number][] } | null>(null);

  useEffect(() => {
    if (!pdf) return;
    let current = true;
    void (async () => {
      try {
        const proxy = await loadBytesPdf(pdf.slice()).promise;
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

  if (!doc) return null;
  return (
    <div className="annex-pages">
      {doc.sizes.map(([w, h], index) => (
        <PreviewPage
          // biome-ignore lint/suspicious/noArrayIndexKey: the pages of one preview never move
          key={index}
          proxy={doc.proxy}
          index={index}
          width={width}
          height={(width * h) / w}
          pageWidth={w}
        />
      ))}
    </div>
  );
}

function PreviewPage(props: {
  proxy: PDFDocumentProxy;
  index: number;
  width: number;
  height: number;
  pageWidth: number;
}) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [near, setNear] = useState(false);

  useEffect(() => {
    const element = box.current;
    if (!element || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => entries.some((e) => e.isIntersecting) && setNear(true),
      {
        rootMargin: "600px 0px",
      },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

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
    <div className="annex-page" data-page-index={props.index}>
      <div ref={box} className="annex-page-box" style={{ width: props.width, height: props.height }}>
        <canvas ref={canvas} style={{ width: props.width, height: props.height }} />
      </div>
      <span className="hint">{props.index + 1}</span>
    </div>
  );
}
