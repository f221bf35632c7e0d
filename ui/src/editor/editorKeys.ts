// Carries out the editor's shortcuts for the active tab. Object shortcuts (copy, paste, group,
// nudge, ...) and tool letters act once the tools and edit commands that they drive exist.

import { openExportDialog } from "../export/exportFlow";
import { saveDocProject } from "../projects/save";
import { anyModalOpen } from "../shell/modal";
import { appStore } from "../shell/store";
import { redoDoc, undoDoc } from "./edit/pageCommands";
import { decideEditorKey, isTypingTarget } from "./keys";
import { scrollToPage, viewStore } from "./viewState";

export interface ViewControls {
  zoomStep(direction: 1 | -1): void;
  fitWidth(): void;
}

export function runEditorKey(e: KeyboardEvent, docId: string, view: ViewControls): void {
  if (isTypingTarget(e.target) || anyModalOpen()) return;
  const selection = viewStore.get(docId).selection;
  const { action, stop } = decideEditorKey(e, {
    hasSelection: selection.length > 0,
    selectionCount: selection.length,
  });
  if (stop) e.preventDefault();
  if (!action) return;
  const store = appStore.getState();
  switch (action.kind) {
    case "undo":
      undoDoc(docId);
      break;
    case "redo":
      redoDoc(docId);
      break;
    case "save":
      void saveDocProject(docId, action.saveAs);
      break;
    case "export":
      void openExportDialog(docId);
      break;
    case "zoom":
      view.zoomStep(action.direction);
      break;
    case "fitWidth":
      view.fitWidth();
      break;
    case "escape":
      viewStore.patch(docId, { selection: [], tool: "select", pending: null });
      break;
    case "page": {
      const count = store.docs[docId]?.model.pages.length ?? 0;
      if (count === 0) break;
      const current = viewStore.get(docId).currentPage;
      scrollToPage(docId, Math.min(count - 1, Math.max(0, current + action.delta)));
      break;
    }
  }
}
