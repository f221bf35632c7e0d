import { FileOutput } from "lucide-react";
import { useState } from "react";
import { runExport } from "../../export/exportFlow";
import { EXPORT_DEFAULTS } from "../../export/exportOptions";
import { Checkbox, Field } from "../../shell/atoms";
import { toastFailure } from "../../shell/failure";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, modalStore, openModal } from "../../shell/modal";
import { native } from "../../shell/native";
import { appStore } from "../../shell/store";
import { fileNamePart, inFolder, mayWrite } from "./outputPaths";
import { PageRangeInput } from "./PageRangeInput";

interface ExtractChoice {
  pages: number[];
  split: boolean;
}

/** The positions (from 1) of the given pages in the document, those not found left out. */
export function pagePositions(order: readonly string[], pageIds: readonly string[]): number[] {
  return pageIds.map((id) => order.indexOf(id) + 1).filter((n) => n > 0);
}

export async function openExtractDialog(docId: string, pageIds?: readonly string[]): Promise<void> {
  const order = appStore.getState().docs[docId]?.model.pages.map((page) => page.id);
  if (!order) return;
  const initial = pageIds ? pagePositions(order, pageIds).join(", ") : "";
  const choice = await openModal<ExtractChoice>((close) => (
    <ExtractDialog pageCount={order.length} initial={initial} close={close} />
  ));
  if (!choice) return;
  try {
    if (choice.split) await extractEachPage(docId, choice.pages);
    else await extractOneFile(docId, choice.pages);
  } catch (error) {
    toastFailure("err.action", error);
  }
}

const docName = (docId: string) => fileNamePart(appStore.getState().docs[docId]?.model.name ?? "");

/** One file per page, each exported after the previous one's result has been read. */
async function extractEachPage(docId: string, pages: readonly number[]): Promise<void> {
  const folder = await native.openDialog({ directory: true, title: translate("extract.title") });
  if (typeof folder !== "string") return;
  const paths = pages.map((n) => inFolder(folder, `${docName(docId)}_${n}.pdf`));
  if (!(await mayWrite(paths))) return;
  for (const [k, n] of pages.entries()) {
    await runExport(docId, { ...EXPORT_DEFAULTS, pages: [n - 1] }, paths[k] as string);
    await dialogsClosed();
  }
}

/** Settles once no dialog is open: the user has read an export's result. */
function dialogsClosed(): Promise<void> {
  return new Promise((resolve) => {
    if (modalStore.getState().stack.length === 0) return resolve();
    const stop = modalStore.subscribe((state) => {
      if (state.stack.length > 0) return;
      stop();
      resolve();
    });
  });
}

async function extractOneFile(docId: string, pages: readonly number[]): Promise<void> {
  // The save dialog itself asks before it replaces a file.
  const path = await native.saveDialog({
    title: translate("extract.title"),
    defaultPath: `${docName(docId)}_${translate("extract.suffix")}.pdf`,
    filters: [{ name: "PDF", extensions: ["pdf"] }],
  });
  if (!path) return;
  await runExport(docId, { ...EXPORT_DEFAULTS, pages: pages.map((n) => n - 1) }, path);
}

function ExtractDialog(props: { pageCount: number; initial: string; close: Close<ExtractChoice> }) {
  const { pageCount, initial, close } = props;
  const t = useTranslate();
  const [text, setText] = useState(initial);
  const [pages, setPages] = useState<number[] | null>(null);
  const [split, setSplit] = useState(false);
  return (
    <Modal
      title={t("extract.title")}
      icon={<FileOutput size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => pages && close({ pages, split })}
          confirm={t("extract.run")}
          disabled={!pages || pages.length === 0}
        />
      }
    >
      <div className="stack">
        <Field label={t("extract.pages")} hint={t("extract.hint", { n: pageCount })}>
          <PageRangeInput text={text} pageCount={pageCount} onChange={setText} onPages={setPages} showCount />
        </Field>
        <Checkbox checked={split} onChange={setSplit} label={t("extract.split")} />
      </div>
    </Modal>
  );
}
