import { Crop, FileText, Maximize2, RotateCcw, RotateCw, Undo } from "lucide-react";
import { Fragment } from "react";
import { Field, IconButton, TextField } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import type { PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { decorationSummary, shownTemplate } from "../decorations/decorationDefaults";
import { rotatePages, setPagesResize } from "../edit/pageCommands";
import { PAPER_SIZES, type PageBox, pageBox } from "../geometry";
import { watchDocView } from "../viewState";
import { openCropDialog } from "./CropDialog";
import { openMetadataDialog } from "./MetadataDialog";
import { openPageSizeDialog } from "./PageSizeDialog";
import "./pages.css";

const mm = (points: number) => Math.round((points / 72) * 25.4);

/** "A4 · 210×297 mm": the paper's name when the shown size is one, to 2 points, either way up. */
export function sizeText(box: Pick<PageBox, "finalW" | "finalH">): string {
  const { finalW: w, finalH: h } = box;
  const near = (a: number, b: number) => Math.abs(a - b) < 2;
  const paper = PAPER_SIZES.find(
    (p) => (near(w, p.width) && near(h, p.height)) || (near(w, p.height) && near(h, p.width)),
  );
  return `${paper ? `${paper.key} · ` : ""}${mm(w)}×${mm(h)} mm`;
}

/**
 * What the properties panel shows when nothing is selected: the document and the current page, with
 * the page actions, which act on the selected pages or else on the current one. `decorations`
 * opens the decorations dialog, which lives beside the properties panel.
 */
export function PagePanel({ docId, onDecorations }: { docId: string; onDecorations?: () => void }) {
  const t = useTranslate();
  const model = appStore((s) => s.docs[docId]?.model);
  const currentPage = watchDocView(docId, (v) => v.currentPage);
  const selectedPages = watchDocView(docId, (v) => v.selectedPages);
  const page = model?.pages[currentPage];
  if (!model || !page) return null;
  const targets = selectedPages.length > 0 ? [...selectedPages] : [page.id];
  const commit = appStore.getState().commit;

  return (
    <div className="props page-panel">
      <h3>{t("props.document")}</h3>
      <Field label={t("props.docName")}>
        <TextField
          value={model.name}
          commitOnBlur
          aria-label={t("props.docName")}
          onChange={(name) =>
            commit(docId, (doc) => {
              doc.name = name;
            })
          }
        />
      </Field>
      <div className="kv">
        <span className="k">{t("props.pages")}</span>
        <span className="v">{model.pages.length}</span>
        {decorationSummary(model.decorations).map(([key, text]) => (
          <Fragment key={key}>
            <span className="k">{t(key)}</span>
            <span className="v">
              <bdi dir="auto">{text === "" ? "✓" : shownTemplate(text)}</bdi>
            </span>
          </Fragment>
        ))}
      </div>
      <div className="actions">
        {onDecorations && (
          <button type="button" className="btn sm" onClick={onDecorations}>
            {t("action.decorations")}
          </button>
        )}
        <button type="button" className="btn sm" onClick={() => void openMetadataDialog(docId)}>
          <FileText size={14} />
          {t("action.metadata")}
        </button>
      </div>
      <hr className="ctx-sep" />
      {selectedPages.length > 1 ? (
        <SelectedPages docId={docId} pageIds={selectedPages} />
      ) : (
        <CurrentPage docId={docId} page={page} index={currentPage} />
      )}
      <div className="actions">
        <IconButton
          label={t("action.rotateLeft")}
          onClick={() => rotatePages(docId, targets, -90)}
          icon={<RotateCcw size={16} />}
        />
        <IconButton
          label={t("action.rotateRight")}
          onClick={() => rotatePages(docId, targets, 90)}
          icon={<RotateCw size={16} />}
        />
        <button type="button" className="btn sm" onClick={() => void openPageSizeDialog(docId, targets)}>
          <Maximize2 size={14} />
          {t("action.pageSize")}
        </button>
        <button
          type="button"
          className="btn sm"
          disabled={targets.length > 1}
          onClick={() => void openCropDialog(docId, page.id)}
        >
          <Crop size={14} />
          {t("action.crop")}
        </button>
        {(page.resize || page.crop) && (
          <button
            type="button"
            className="btn sm"
            onClick={() => {
              setPagesResize(docId, targets, null);
              commit(docId, (doc) => {
                for (const p of doc.pages) if (targets.includes(p.id)) p.crop = null;
              });
            }}
          >
            <Undo size={14} />
            {t("action.resetPage")}
          </button>
        )}
      </div>
    </div>
  );
}

/** The current page's details. */
function CurrentPage({ docId, page, index }: { docId: string; page: PageModel; index: number }) {
  const t = useTranslate();
  const sources = appStore((s) => s.sources);
  const box = pageBox(page, sources);
  const source = page.source.kind === "pdf" ? sources[page.source.sourceId] : undefined;
  const commit = appStore.getState().commit;
  return (
    <>
      <h3>{t("props.page", { n: index + 1 })}</h3>
      <div className="kv">
        <span className="k">{t("props.size")}</span>
        <span className="v">
          <bdi dir="ltr">{sizeText(box)}</bdi>
        </span>
        <span className="k">{t("props.rotation")}</span>
        <span className="v">{box.totalRot}°</span>
        {source && page.source.kind === "pdf" && (
          <>
            <span className="k">{t("props.source")}</span>
            <span className="v">
              <bdi title={source.path ?? undefined}>{source.name}</bdi> · {page.source.pageIndex + 1}
            </span>
          </>
        )}
        {page.ocr && (
          <>
            <span className="k">OCR</span>
            <span className="v row">
              {t("ocr.words", { n: page.ocr.length })}
              <button
                type="button"
                className="btn sm"
                onClick={() =>
                  commit(docId, (doc) => {
                    const target = doc.pages.find((p) => p.id === page.id);
                    if (target) target.ocr = undefined;
                  })
                }
              >
                {t("common.remove")}
              </button>
            </span>
          </>
        )}
        {page.objects.length > 0 && (
          <>
            <span className="k">{t("props.objects")}</span>
            <span className="v">{page.objects.length}</span>
          </>
        )}
      </div>
    </>
  );
}

/** The one value every page gives, or null when they differ. */
function shared<T>(values: readonly T[]): T | null {
  const first = values[0];
  return first !== undefined && values.every((value) => value === first) ? first : null;
}

/** Several selected pages: how many, and what they have in common. */
function SelectedPages({ docId, pageIds }: { docId: string; pageIds: readonly string[] }) {
  const t = useTranslate();
  const pages = appStore((s) => s.docs[docId]?.model.pages) ?? [];
  const sources = appStore((s) => s.sources);
  const listed = new Set(pageIds);
  const chosen = pages.filter((page) => listed.has(page.id));
  const boxes = chosen.map((page) => pageBox(page, sources));
  const size = shared(boxes.map((box) => sizeText(box)));
  const rotation = shared(boxes.map((box) => box.totalRot));
  const sourceId = shared(chosen.map((page) => (page.source.kind === "pdf" ? page.source.sourceId : "")));
  const source = sourceId ? sources[sourceId] : undefined;
  const objects = chosen.reduce((sum, page) => sum + page.objects.length, 0);
  const mixed = <span className="v muted">{t("props.mixed")}</span>;
  return (
    <>
      <h3>{t("props.pagesN", { n: chosen.length })}</h3>
      <div className="kv">
        <span className="k">{t("props.size")}</span>
        {size !== null ? (
          <span className="v">
            <bdi dir="ltr">{size}</bdi>
          </span>
        ) : (
          mixed
        )}
        <span className="k">{t("props.rotation")}</span>
        {rotation !== null ? <span className="v">{rotation}°</span> : mixed}
        {source && (
          <>
            <span className="k">{t("props.source")}</span>
            <span className="v" dir="auto" title={source.path ?? undefined}>
              {source.name}
            </span>
          </>
        )}
        {objects > 0 && (
          <>
            <span className="k">{t("props.objects")}</span>
            <span className="v">{objects}</span>
          </>
        )}
      </div>
    </>
  );
}
