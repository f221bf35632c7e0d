import { Columns2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { api, errorText } from "../../shell/api";
import { useTranslate } from "../../shell/i18n/translate";
import { type Close, Modal, openModal } from "../../shell/modal";
import { appStore } from "../../shell/store";
import { pageBox } from "../geometry";
import { PageCanvas } from "../PageCanvas";
import { loadBytesPdf, releaseCanvas, renderShownPage } from "../pdf";
import { viewStore } from "../viewState";
import { renderOptions } from "./renderOptions";
import "./extract.css";

/**
 * The reference of both panels: 420 pixels, less where two panels side by side, or one panel's
 * height, would not fit the window with the dialog around them.
 */
function panelSize(): number {
  const dialogWidth = Math.min(1100, window.innerWidth - 40);
  return Math.max(160, Math.min(420, (dialogWidth - 100) / 2, 0.75 * (window.innerHeight - 190)));
}
const panelScale = (w: number, h: number) => panelSize() / Math.max(w, h * 0.75);

export function openCompareDialog(docId: string): Promise<void> {
  const start = viewStore.get(docId).currentPage;
  return openModal<void>((close) => <CompareDialog docId={docId} start={start} close={close} />).then(
    () => undefined,
  );
}

function CompareDialog({ docId, start, close }: { docId: string; start: number; close: Close<void> }) {
  const t = useTranslate();
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const sources = appStore((s) => s.sources);
  const [index, setIndex] = useState(start);
  const page = pages?.[index];
  if (!pages || !page) return null;
  const base = pageBox({ ...page, rotation: 0, resize: null, crop: null }, sources);
  const m = panelScale(base.baseW, base.baseH);
  const shown = pageBox(page, sources);
  const e = panelScale(shown.finalW, shown.finalH);

  return (
    <Modal title={t("compare.title")} icon={<Columns2 size={18} />} size="xwide" onClose={() => close()}>
      <div className="row compare-nav" dir="ltr">
        <button
          type="button"
          className="icon-btn"
          aria-label="‹"
          disabled={index === 0}
          onClick={() => setIndex(index - 1)}
        >
          ‹
        </button>
        <span dir="auto">{t("status.page", { n: index + 1, total: pages.length })}</span>
        <button
          type="button"
          className="icon-btn"
          aria-label="›"
          disabled={index >= pages.length - 1}
          onClick={() => setIndex(index + 1)}
        >
          ›
        </button>
      </div>
      <div className="compare-panels">
        <figure>
          <figcaption className="small muted">{t("compare.original")}</figcaption>
          <div className="compare-page" dir="ltr" style={{ width: base.baseW * m, height: base.baseH * m }}>
            <div
              className="page-content"
              style={{ width: base.baseW, height: base.baseH, transform: `scale(${m})` }}
            >
              <PageCanvas page={page} baseW={base.baseW} baseH={base.baseH} pixelScale={1.5 * m} visible />
            </div>
          </div>
        </figure>
        <figure>
          <figcaption className="small muted">{t("compare.edited")}</figcaption>
          <EditedPage docId={docId} index={index} expected={{ w: shown.finalW * e, h: shown.finalH * e }} />
        </figure>
      </div>
    </Modal>
  );
}

/**
 * The page as the export renders it; a reply or a drawing for a page no longer shown is dropped.
 * Until it is drawn, the panel holds the place of the page at the size it will have.
 */
function EditedPage(props: { docId: string; index: number; expected: { w: number; h: number } }) {
  const { docId, index, expected } = props;
  const holder = useRef<HTMLDivElement>(null);
  const [bytes, setBytes] = useState<{ index: number; data: Uint8Array } | null>(null);
  const [drawn, setDrawn] = useState<{ index: number; w: number; h: number } | null>(null);

  useEffect(() => {
    let current = true;
    const model = appStore.getState().docs[docId]?.model;
    if (!model) return;
    api.renderDocument(model, renderOptions([index])).then(
      (reply) => {
        if (current) setBytes({ index, data: new Uint8Array(reply) });
      },
      (error) => {
        if (current) appStore.getState().toast("error", errorText(error));
      },
    );
    return () => {
      current = false;
    };
  }, [docId, index]);

  useEffect(() => {
    const box = holder.current;
    if (!bytes || !box) return;
    let current = true;
    const task = loadBytesPdf(bytes.data);
    (async () => {
      const pdf = await task.promise;
      const pdfPage = await pdf.getPage(1);
      const { width, height } = pdfPage.getViewport({ scale: 1 });
      const i = panelScale(width, height);
      const canvas = await renderShownPage(pdfPage, 1.5 * i);
      if (!current) {
        releaseCanvas(canvas);
        return;
      }
      canvas.style.width = `${width * i}px`;
      canvas.style.height = `${height * i}px`;
      for (const old of box.querySelectorAll("canvas")) releaseCanvas(old);
      box.replaceChildren(canvas);
      setDrawn({ index: bytes.index, w: width * i, h: height * i });
    })()
      .catch((error) => {
        if (current) appStore.getState().toast("error", errorText(error));
      })
      .finally(() => void task.destroy());
    return () => {
      current = false;
    };
  }, [bytes]);

  useEffect(() => {
    const box = holder.current;
    return () => {
      for (const canvas of box?.querySelectorAll("canvas") ?? []) releaseCanvas(canvas);
    };
  }, []);

  const ready = drawn?.index === index;
  return (
    <div
      className={`compare-page edited${ready ? "" : " waiting"}`}
      ref={holder}
      data-shows={ready ? drawn.index : undefined}
      style={{ width: ready ? drawn.w : expected.w, height: ready ? drawn.h : expected.h }}
    />
  );
}
