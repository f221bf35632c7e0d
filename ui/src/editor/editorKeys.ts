// Carries out the editor's shortcuts for the active tab: undo, saving, export, zoom, the objects
// and the tools. The page panel's keys belong to the view that owns those actions.

import { dialogs } from "../shell/dialogs";
import { anyModalOpen } from "../shell/modal";
import { saveDocProject } from "../shell/project/save";
import { appStore } from "../shell/store";
import {
  arrangeObjects,
  copyObjects,
  deleteObjects,
  duplicateObjects,
  expandToGroups,
  groupObjects,
  pasteObjects,
  ungroupObjects,
  updateObjects,
} from "./edit/objectCommands";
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
  const model = store.docs[docId]?.model;
  const allObjects = () => model?.pages.flatMap((page) => page.objects) ?? [];
  switch (action.kind) {
    case "copy":
      copyObjects(docId, selection, action.cut);
      break;
    case "paste":
      pasteObjects(docId, viewStore.get(docId).currentPage);
      break;
    case "duplicate":
      duplicateObjects(docId, selection);
      break;
    case "selectAll": {
      const page = model?.pages[viewStore.get(docId).currentPage];
      viewStore.patch(docId, { selection: page?.objects.map((obj) => obj.id) ?? [] });
      break;
    }
    case "group":
      groupObjects(docId, selection);
      break;
    case "ungroup":
      ungroupObjects(docId, selection);
      break;
    case "arrange":
      arrangeObjects(docId, selection, action.how);
      break;
    case "delete": {
      const listed = new Set(selection);
      const unlocked = allObjects().filter((obj) => listed.has(obj.id) && !obj.locked);
      deleteObjects(
        docId,
        unlocked.map((obj) => obj.id),
      );
      break;
    }
    case "nudge": {
      const objects = allObjects();
      const moving = new Set(expandToGroups(objects, selection));
      const ids = objects.filter((obj) => moving.has(obj.id) && !obj.locked).map((obj) => obj.id);
      if (ids.length === 0) break;
      const { dx, dy } = action;
      updateObjects(docId, ids, (obj) => ({ x: obj.x + dx, y: obj.y + dy }), "nudge");
      break;
    }
    case "tool":
      viewStore.patch(docId, (current) => ({
        tool: action.tool,
        selection: action.tool === "select" ? current.selection : [],
      }));
      break;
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
      void dialogs.export(docId);
      break;
    case "zoom":
      view.zoomStep(action.direction);
      break;
    case "fitWidth":
      view.fitWidth();
      break;
    case "openSearch":
      viewStore.patch(docId, (view) => ({ search: { ...view.search, open: true } }));
      break;
    case "escape":
      // The search panel closes too when the focus has left it for the pages.
      viewStore.patch(docId, (view) => ({
        selection: [],
        tool: "select",
        pending: null,
        search: view.search.open ? { ...view.search, open: false } : view.search,
      }));
      break;
    case "page": {
      const count = store.docs[docId]?.model.pages.length ?? 0;
      if (count === 0) break;
      const current = viewStore.get(docId).currentPage;
      scrollToPage(docId, Math.min(count - 1, Math.max(0, current + action.delta)));
      break;
    }
    case "pageEdge": {
      const count = store.docs[docId]?.model.pages.length ?? 0;
      if (count > 0) scrollToPage(docId, action.last ? count - 1 : 0);
      break;
    }
  }
}
