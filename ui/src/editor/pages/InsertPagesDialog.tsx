import { FilePlus2 } from "lucide-react";
import { useState } from "react";
import { Field, NumberInput, Segmented, SelectBox, TextField } from "../../shell/atoms";
import { fileOps } from "../../shell/fileOps";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import type { SourceInfo } from "../../shell/model";
import { isImagePath } from "../../shell/paths";
import { appStore } from "../../shell/store";
import { insertBlankPages, insertSourcePages } from "../edit/pageCommands";
import { PAPER_SIZES } from "../geometry";
import { parsePageRanges } from "../pageRanges";
import { watchDocView } from "../viewState";
import { blankPageSize, type InsertWhere, imagesAsSource, insertionIndex } from "./insertion";
import "./pages.css";

/** `index`: the page index pages go before; without one the dialog proposes after the current page. */
export function openInsertPagesDialog(docId: string, index?: number): Promise<void> {
  return openModal<void>((close) => <InsertPagesDialog docId={docId} index={index} close={close} />).then(
    () => undefined,
  );
}

/** The file's pages the text names, as indices; all of them for an empty text; null when invalid. */
export function chosenPageIndices(text: string, pageCount: number): number[] | undefined | null {
  if (text.trim() === "") return undefined;
  const pages = parsePageRanges(text, pageCount);
  return pages ? pages.map((n) => n - 1) : null;
}

async function chooseFile(): Promise<SourceInfo | null> {
  const [path] = await fileOps().pickPdfs(false);
  if (path === undefined) return null;
  if (isImagePath(path)) return imagesAsSource([path]);
  const [source] = await fileOps().openSources([path]);
  return source ?? null;
}

function InsertPagesDialog({ docId, index, close }: { docId: string; index?: number; close: Close<void> }) {
  const t = useTranslate();
  const pageCount = appStore((s) => s.docs[docId]?.model.pages.length);
  const currentPage = watchDocView(docId, (v) => v.currentPage);
  const [what, setWhat] = useState<"blank" | "file">("blank");
  const [where, setWhere] = useState<InsertWhere>(index === undefined ? "after" : "custom");
  const [beforePage, setBeforePage] = useState(index === undefined ? currentPage + 2 : index + 1);
  const [size, setSize] = useState("same");
  const [landscape, setLandscape] = useState(false);
  const [count, setCount] = useState(1);
  const [file, setFile] = useState<SourceInfo | null>(null);
  const [pageText, setPageText] = useState("");
  if (pageCount === undefined) return null;

  const insert = () => {
    const at = insertionIndex(where, currentPage, pageCount, beforePage);
    if (what === "blank") {
      const { width, height } = blankPageSize(docId, at, size, landscape);
      insertBlankPages(docId, at, width, height, count);
    } else if (file) {
      const indices = chosenPageIndices(pageText, file.pages.length);
      if (indices === null) {
        appStore.getState().toast("error", translate("export.rangeInvalid"));
        return;
      }
      insertSourcePages(docId, at, file, indices);
    }
    close();
  };

  return (
    <Modal
      title={t("insert.title")}
      icon={<FilePlus2 size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={insert}
          confirm={t("insert.insert")}
          disabled={what === "file" && !file}
        />
      }
    >
      <div className="stack insert-dialog">
        <Field label={t("insert.what")}>
          <Segmented
            value={what}
            onChange={setWhat}
            options={[
              { value: "blank", label: t("insert.blank") },
              { value: "file", label: t("insert.fromFile") },
            ]}
          />
        </Field>
        {what === "blank" ? (
          <>
            <Field label={t("insert.size")}>
              <div className="row">
                <SelectBox
                  value={size}
                  onChange={setSize}
                  aria-label={t("insert.size")}
                  options={[
                    { value: "same", label: t("insert.sameSize") },
                    ...PAPER_SIZES.map((paper) => ({ value: paper.key, label: paper.key })),
                  ]}
                />
                {size !== "same" && (
                  <Segmented
                    value={landscape ? "landscape" : "portrait"}
                    onChange={(value) => setLandscape(value === "landscape")}
                    options={[
                      { value: "portrait", label: t("insert.portrait") },
                      { value: "landscape", label: t("insert.landscape") },
                    ]}
                  />
                )}
              </div>
            </Field>
            <Field label={t("insert.count")}>
              <NumberInput
                value={count}
                onChange={setCount}
                min={1}
                max={500}
                aria-label={t("insert.count")}
              />
            </Field>
          </>
        ) : (
          <Field label={t("insert.file")}>
            <div className="row wrap">
              <button
                type="button"
                className="btn"
                onClick={async () => {
                  const chosen = await chooseFile();
                  if (chosen) setFile(chosen);
                }}
              >
                {t("insert.chooseFile")}
              </button>
              {file && (
                <span className="muted chosen-file" dir="auto">
                  {file.name} · {t("insert.pagesN", { n: file.pages.length })}
                </span>
              )}
            </div>
            <span className="label">{t("insert.pagesToInsert")}</span>
            <TextField
              value={pageText}
              onChange={setPageText}
              dir="ltr"
              placeholder={t("insert.allPages")}
              aria-label={t("insert.pagesToInsert")}
            />
          </Field>
        )}
        <Field label={t("insert.where")}>
          <div className="row wrap">
            <SelectBox
              value={where}
              onChange={setWhere}
              aria-label={t("insert.where")}
              options={[
                { value: "start", label: t("insert.atStart") },
                { value: "after", label: t("insert.afterCurrent", { n: currentPage + 1 }) },
                { value: "end", label: t("insert.atEnd") },
                { value: "custom", label: t("insert.beforePage") },
              ]}
            />
            {where === "custom" && (
              <NumberInput
                value={beforePage}
                onChange={setBeforePage}
                min={1}
                max={pageCount + 1}
                aria-label={t("insert.beforePage")}
              />
            )}
          </div>
        </Field>
      </div>
    </Modal>
  );
}
