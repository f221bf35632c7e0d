// Writing documents and annex bundles as project files. A save never claims more than it wrote: a
// change made while the file was being written keeps its document marked as changed.

import { api } from "../api";
import { whileBusy } from "../busy";
import { toastFailure } from "../failure";
import { translate } from "../i18n/translate";
import { collectReferencedIds } from "../ids";
import { confirmDiscard } from "../modal";
import { native } from "../native";
import { displayName, PROJECT_EXT } from "../paths";
import { addRecent } from "../recent";
import { appStore } from "../store";
import { discardAutosaves } from "./autosave";
import { annexManifest, annexUnsaved, editorManifest, editorModels } from "./manifest";

const store = () => appStore.getState();

/** The folder of a path, or undefined for a bare name. */
function folderOf(path: string | undefined): string | undefined {
  const cut = path?.lastIndexOf("/") ?? -1;
  return path === undefined || cut < 0 ? undefined : path.slice(0, cut) || "/";
}

/**
 * Where a project goes: its own file, unless there is none or `saveAs` asks for another. The
 * question starts in the project's folder, else beside the file the work came from.
 */
async function projectTarget(current: string | undefined, name: string, saveAs: boolean, near?: string) {
  if (current !== undefined && !saveAs) return current;
  const folder = folderOf(current) ?? folderOf(near);
  const file = `${name}.${PROJECT_EXT}`;
  const picked = await native.saveDialog({
    title: translate("dialog.saveProject"),
    defaultPath: folder === undefined ? file : `${folder.replace(/\/$/, "")}/${file}`,
    filters: [{ name: translate("filter.project"), extensions: [PROJECT_EXT] }],
  });
  return picked ?? undefined;
}

function announceSaved(path: string): void {
  addRecent(path);
  store().toast("success", translate("toast.saved", { name: displayName(path) }));
}

/** Saves one document with its history; asks for a path when it has none or `saveAs` is set. */
export async function saveDocProject(docId: string, saveAs = false): Promise<boolean> {
  const entry = store().docs[docId];
  if (!entry) return false;
  const path = await projectTarget(
    entry.projectPath,
    entry.model.name || "document",
    saveAs,
    entry.originPath,
  );
  if (path === undefined) return false;
  return whileBusy("busy.saving", async () => {
    const saved = store().docs[docId];
    if (!saved) return false;
    try {
      const ids = collectReferencedIds(editorModels(saved));
      await api.saveProject(path, editorManifest(saved), ids.sourceIds, ids.assetIds);
    } catch (error) {
      toastFailure("err.save", error, {}, path);
      return false;
    }
    const now = store().docs[docId];
    if (now) {
      store().patchDocState(docId, {
        projectPath: path,
        dirty: now.model !== saved.model,
        recoveredFrom: undefined,
      });
    }
    discardAutosaves(saved);
    announceSaved(path);
    return true;
  });
}

/** Saves an annex bundle with the documents of its rows and cover template. */
export async function saveAnnexProject(annexId: string, saveAs = false): Promise<boolean> {
  const entry = store().annexes[annexId];
  if (!entry) return false;
  const name = entry.project.name || translate("annex.untitled");
  const path = await projectTarget(entry.projectPath, name, saveAs);
  if (path === undefined) return false;
  // A bundle keeps its title, which its PDF carries as its title and its export takes as its name:
  // the project's file is named for the folder it is kept in, not for the court.
  return whileBusy("busy.saving", async () => {
    const saved = store().annexes[annexId];
    const built = annexManifest(annexId);
    if (!saved || !built) return false;
    try {
      const ids = collectReferencedIds(built.docs);
      await api.saveProject(path, built.manifest, ids.sourceIds, ids.assetIds);
    } catch (error) {
      toastFailure("err.save", error, {}, path);
      return false;
    }
    const now = store().annexes[annexId];
    if (now) {
      store().patchAnnexState(annexId, {
        projectPath: path,
        dirty: now.project !== saved.project,
        recoveredFrom: undefined,
      });
    }
    for (const doc of built.docs) {
      const current = store().docs[doc.id];
      if (current?.model === doc) store().patchDocState(doc.id, { dirty: false });
    }
    discardAutosaves(saved);
    announceSaved(path);
    return true;
  });
}

/**
 * Asks about a document's unsaved changes before they would go: true when they were saved or the
 * user let them go, false when the document must stay as it is.
 */
/**
 * Saves every piece of unsaved work as its project, one after another, asking where for work that
 * has no project yet; false at the first that was not saved, whose question or failure said why.
 */
export async function saveAllUnsaved(): Promise<boolean> {
  for (const doc of Object.values(store().docs)) {
    if (doc.dirty && doc.annexId === undefined && !(await saveDocProject(doc.id))) return false;
  }
  for (const annex of Object.values(store().annexes)) {
    const current = store().annexes[annex.id];
    if (current && annexUnsaved(current) && !(await saveAnnexProject(annex.id))) return false;
  }
  return true;
}

export async function settleUnsavedDoc(docId: string): Promise<boolean> {
  const entry = store().docs[docId];
  if (!entry?.dirty) return true;
  const answer = await confirmDiscard(entry.model.name);
  if (answer === "save") return saveDocProject(docId);
  return answer === "discard";
}

/** The same for an annex bundle, whose own changes and whose documents' count together. */
export async function settleUnsavedAnnex(annexId: string): Promise<boolean> {
  const entry = store().annexes[annexId];
  if (!entry) return true;
  if (!annexUnsaved(entry)) return true;
  const answer = await confirmDiscard(entry.project.name);
  if (answer === "save") return saveAnnexProject(annexId);
  return answer === "discard";
}
