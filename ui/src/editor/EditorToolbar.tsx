import { Copy, Download, MoreHorizontal, Redo2, Save, Undo2, X } from "lucide-react";
import { openExportDialog } from "../export/exportFlow";
import { saveDocProject } from "../projects/save";
import { requestCloseDocument } from "../shell/close";
import { type MenuItem, openMenuFrom } from "../shell/contextMenu";
import { useTranslate } from "../shell/i18n/translate";
import { newId } from "../shell/ids";
import { appStore } from "../shell/store";
import { redoDoc, undoDoc } from "./edit/pageCommands";
import { DecorationsButton, SearchButton, SignatureButton } from "./panels/PanelButtons";

/** Opens a copy of the document in a new tab; pages and objects keep their ids. */
export function duplicateDocument(docId: string): void {
  const store = appStore.getState();
  const entry = store.docs[docId];
  if (!entry) return;
  const copy = structuredClone(entry.model);
  copy.id = newId();
  copy.name = `${entry.model.name} (2)`;
  store.addDoc(copy, { dirty: true });
}

export function toolbarMenuItems(docId: string, t: (key: string) => string): MenuItem[] {
  return [
    { label: t("action.duplicateDoc"), icon: <Copy size={15} />, run: () => duplicateDocument(docId) },
    { label: t("action.closeDoc"), icon: <X size={15} />, run: () => void requestCloseDocument(docId) },
  ];
}

/** The strip across the top of an editor tab, from the start edge to the end edge. */
export function EditorToolbar({ docId }: { docId: string }) {
  const t = useTranslate();
  const canUndo = appStore((s) => (s.docs[docId]?.past.length ?? 0) > 0);
  const canRedo = appStore((s) => (s.docs[docId]?.future.length ?? 0) > 0);

  return (
    <div className="toolbar">
      <div className="group">
        <button
          type="button"
          className="icon-btn save-project"
          title={`${t("action.saveProject")} (Ctrl+S)`}
          aria-label={t("action.saveProject")}
          onClick={() => void saveDocProject(docId)}
        >
          <Save size={16} />
        </button>
        <button
          type="button"
          className="btn primary"
          title={`${t("action.export")} (Ctrl+E)`}
          onClick={() => void openExportDialog(docId)}
        >
          <Download size={16} />
          <span>{t("action.export")}</span>
        </button>
        <button
          type="button"
          className="icon-btn"
          title={t("action.more")}
          aria-label={t("action.more")}
          onClick={(e) => openMenuFrom(e.currentTarget, toolbarMenuItems(docId, t))}
        >
          <MoreHorizontal size={16} />
        </button>
      </div>
      <div className="sep" />
      {/* Undo and redo keep their order and their arrows in Hebrew too: they run along time, as
          playback controls do, not along the line of text. */}
      <div className="group" dir="ltr">
        <button
          type="button"
          className="icon-btn"
          title={`${t("action.undo")} (Ctrl+Z)`}
          aria-label={t("action.undo")}
          disabled={!canUndo}
          onClick={() => undoDoc(docId)}
        >
          <Undo2 size={16} />
        </button>
        <button
          type="button"
          className="icon-btn"
          title={`${t("action.redo")} (Ctrl+Y)`}
          aria-label={t("action.redo")}
          disabled={!canRedo}
          onClick={() => redoDoc(docId)}
        >
          <Redo2 size={16} />
        </button>
      </div>
      <div className="sep" />
      <SignatureButton docId={docId} />
      <DecorationsButton docId={docId} />
      <div className="grow" />
      <SearchButton docId={docId} />
    </div>
  );
}
