// Exporting a document: the options dialog, the native save dialog, the back-end's export, our
// own re-check of the redactions in the written file, and the result dialog.

import { displayMarkedText, forgetSourcePdf } from "../editor/pdf";
import { api, type ExportResult, errorText } from "../shell/api";
import { toastFailure } from "../shell/failure";
import { isolate, translate } from "../shell/i18n/translate";
import { newId } from "../shell/ids";
import { type Close, openModal } from "../shell/modal";
import type { DocumentModel, ExportOptions, SourceInfo } from "../shell/model";
import { native } from "../shell/native";
import { appStore } from "../shell/store";
import { ExportDialog } from "./ExportDialog";
import { ExportProgress } from "./ExportProgress";
import { ExportResultDialog } from "./ExportResultDialog";
import { documentFacts, type ExportPreset, folderOf, unannouncedPicturePages } from "./exportOptions";
import {
  exportedLabels,
  type MarkedItem,
  type RedactionCheck,
  runsWithoutLabels,
  shownRedactionRects,
  textUnderRects,
} from "./redactionCheck";

export async function openExportDialog(docId: string, preset?: ExportPreset): Promise<void> {
  const entry = appStore.getState().docs[docId];
  if (!entry) return;
  const choice = await openModal<{ opts: ExportOptions; name: string }>((close) => (
    <ExportDialog model={entry.model} preset={preset} close={close} />
  ));
  if (!choice) return;
  const fileName = choice.name ? `${choice.name}.pdf` : "document.pdf";
  const latest = appStore.getState().docs[docId];
  const folder = folderOf(latest?.exportPath) ?? folderOf(latest?.originPath);
  const defaultPath = folder ? `${folder.replace(/\/$/, "")}/${fileName}` : fileName;
  let path: string | null;
  try {
    path = await native.saveDialog({
      title: translate("export.title"),
      defaultPath,
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
  } catch (error) {
    toastFailure("err.action", error);
    return;
  }
  if (!path) return;
  const own = redactedOverItsSource(entry.model, appStore.getState().sources, path);
  if (own) {
    appStore.getState().toast("error", translate("export.replacesSource", { path: isolate(own) }));
    return;
  }
  await runExport(docId, choice.opts, path);
}

/**
 * The source file that a redacted document's export to `path` would write over, or null: the
 * unredacted original is the one copy a redaction must never replace.
 */
export function redactedOverItsSource(
  model: DocumentModel,
  sources: Readonly<Record<string, SourceInfo>>,
  path: string,
): string | null {
  if (!documentFacts(model, sources).hasRedactions) return null;
  for (const page of model.pages) {
    const own = page.source.kind === "pdf" ? sources[page.source.sourceId]?.path : null;
    if (own && own === path) return own;
  }
  return null;
}

export async function runExport(docId: string, options: ExportOptions, path: string): Promise<void> {
  const entry = appStore.getState().docs[docId];
  if (!entry) return;
  const model = entry.model;
  // The overlay stays until the export has answered, a cancelled one too: the back-end stops at the
  // next page and leaves the file as it was.
  const exportId = newId();
  let cancelled = false;
  let closeProgress: Close<void> = () => {};
  void openModal<void>((close) => {
    closeProgress = close;
    return (
      <ExportProgress
        onCancel={() => {
          cancelled = true;
          api.cancelExport(exportId).catch(() => {});
        }}
      />
    );
  });
  let result: ExportResult;
  try {
    result = await api.exportDocument(model, options, path, exportId);
  } catch (error) {
    if (cancelled) appStore.getState().toast("info", translate("export.cancelled"));
    else toastFailure("err.export", error);
    return;
  } finally {
    closeProgress();
  }
  let check: RedactionCheck = { messages: [], checkedPages: [] };
  if (result.report.redactedPages.length > 0) {
    const { setBusy } = appStore.getState();
    setBusy(translate("busy.exporting"));
    try {
      check = await verifyExportedRedactions(model, options, path);
    } catch (error) {
      check = { messages: [errorText(error)], checkedPages: [] };
    }
    setBusy(null);
  }
  appStore.getState().patchDocState(docId, { exportPath: path });
  const pictures = unannouncedPicturePages(model, options, result.report.flattenedPages);
  void openModal<void>((close) => (
    <ExportResultDialog result={result} check={check} pictures={pictures} path={path} close={close} />
  ));
}

/**
 * Opens the written file with the interface's own renderer and looks for text under the
 * redaction areas of every exported page that has any.
 */
export async function verifyExportedRedactions(
  model: DocumentModel,
  options: ExportOptions,
  path: string,
): Promise<RedactionCheck> {
  const opened = await api.openPaths([path]);
  const written = opened[0]?.source;
  if (!written) return { messages: [], checkedPages: [] };
  const sources: Record<string, SourceInfo> = appStore.getState().sources;
  const check: RedactionCheck = { messages: [], checkedPages: [] };
  try {
    const order = options.pages ?? model.pages.map((_, i) => i);
    for (let t = 0; t < order.length && t < written.pageCount; t++) {
      const page = model.pages[order[t] as number];
      if (!page) continue;
      const rects = shownRedactionRects(page, sources);
      if (rects.length === 0) continue;
      const { items, toDisplay } = await displayMarkedText(written.id, t);
      const runs = runsWithoutLabels(items as MarkedItem[], exportedLabels(page));
      for (const text of textUnderRects(runs, toDisplay, rects)) {
        check.messages.push(translate("verify.textFound", { page: String(t + 1), text: isolate(text) }));
      }
      check.checkedPages.push(t);
    }
  } finally {
    forgetSourcePdf(written.id);
    api.releaseSources([written.id]).catch(() => {});
  }
  return check;
}
