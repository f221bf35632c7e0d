import { Images } from "lucide-react";
import { useState } from "react";
import { api, errorText } from "../../shell/api";
import { Field, Segmented } from "../../shell/atoms";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import { native } from "../../shell/native";
import { appStore } from "../../shell/store";
import { loadBytesPdf, releaseCanvas, renderShownPage } from "../pdf";
import { viewStore } from "../viewState";
import { fileNamePart, inFolder, mayWrite } from "./outputPaths";
import { PageRangeInput } from "./PageRangeInput";
import { renderOptions } from "./renderOptions";

export type ImageFormat = "png" | "jpeg";

interface ImagesChoice {
  pages: number[];
  format: ImageFormat;
  dpi: number;
  folder: string;
}

export function imagePaths(choice: ImagesChoice, docName: string): string[] {
  const ext = choice.format === "png" ? "png" : "jpg";
  return choice.pages.map((n) => inFolder(choice.folder, `${fileNamePart(docName)}_${n}.${ext}`));
}

export async function openPageImagesDialog(docId: string): Promise<void> {
  const count = appStore.getState().docs[docId]?.model.pages.length;
  if (count === undefined) return;
  const initial = String(viewStore.get(docId).currentPage + 1);
  const choice = await openModal<ImagesChoice>((close) => (
    <PageImagesDialog pageCount={count} initial={initial} close={close} />
  ));
  if (choice) await writePageImages(docId, choice);
}

function encode(canvas: HTMLCanvasElement, format: ImageFormat): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (!blob) reject(new Error("the page could not be encoded"));
        else blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
      },
      format === "png" ? "image/png" : "image/jpeg",
      0.92,
    );
  });
}

/**
 * Draws the chosen pages as the export makes them and writes one image each, page by page with
 * the progress in the busy overlay. A failure stops at its page; the images before it stay.
 */
export async function writePageImages(docId: string, choice: ImagesChoice): Promise<void> {
  const model = appStore.getState().docs[docId]?.model;
  if (!model) return;
  const paths = imagePaths(choice, model.name);
  if (!(await mayWrite(paths))) return;
  const { setBusy, toast } = appStore.getState();
  const total = choice.pages.length;
  setBusy(translate("busy.exporting"));
  let task: ReturnType<typeof loadBytesPdf> | null = null;
  try {
    const bytes = await api.renderDocument(model, renderOptions(choice.pages.map((n) => n - 1)));
    task = loadBytesPdf(new Uint8Array(bytes));
    const pdf = await task.promise;
    for (const [k, path] of paths.entries()) {
      setBusy(translate("busy.renderingImages", { done: k + 1, total }));
      const canvas = await renderShownPage(await pdf.getPage(k + 1), choice.dpi / 72);
      try {
        await api.writeBytes(path, await encode(canvas, choice.format));
      } finally {
        releaseCanvas(canvas);
      }
    }
    toast("success", translate("images.exported", { n: total }));
  } catch (error) {
    toast("error", errorText(error));
  } finally {
    void task?.destroy();
    setBusy(null);
  }
}

const DPIS = ["96", "150", "300"] as const;

function PageImagesDialog(props: { pageCount: number; initial: string; close: Close<ImagesChoice> }) {
  const { pageCount, initial, close } = props;
  const t = useTranslate();
  const [text, setText] = useState(initial);
  const [pages, setPages] = useState<number[] | null>(null);
  const [format, setFormat] = useState<ImageFormat>("png");
  const [dpi, setDpi] = useState<(typeof DPIS)[number]>("150");

  const run = async () => {
    if (!pages) return;
    const folder = await native.openDialog({ directory: true, title: translate("exportImages.title") });
    // Without a folder the dialog stays, as it was.
    if (typeof folder === "string") close({ pages, format, dpi: Number(dpi), folder });
  };

  return (
    <Modal
      title={t("exportImages.title")}
      icon={<Images size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => void run()}
          confirm={t("exportImages.run")}
          disabled={!pages || pages.length === 0}
        />
      }
    >
      <div className="stack">
        <Field label={t("extract.pages")} hint={t("extract.hint", { n: pageCount })}>
          <PageRangeInput text={text} pageCount={pageCount} onChange={setText} onPages={setPages} showCount />
        </Field>
        <Field label={t("exportImages.format")}>
          <Segmented
            value={format}
            onChange={setFormat}
            options={[
              { value: "png", label: "PNG" },
              { value: "jpeg", label: "JPEG" },
            ]}
          />
        </Field>
        <Field label={t("exportImages.dpi")}>
          <Segmented value={dpi} onChange={setDpi} options={DPIS.map((value) => ({ value, label: value }))} />
        </Field>
      </div>
    </Modal>
  );
}
