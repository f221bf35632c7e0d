// Closing tabs: unsaved work is guarded here, and sources no open document can reach any more, also
// through its undo history, are given back to the back-end.

import { api } from "./api";
import { discardAutosaves } from "./project/autosave";
import { settleUnsavedAnnex, settleUnsavedDoc } from "./project/save";
import { sourcePdfs } from "./sourcePdfs";
import { appStore } from "./store";

const store = () => appStore.getState();

const tabOf = (kind: "editor" | "annex", id: string) =>
  store().tabs.find((tab) => tab.kind === kind && (kind === "editor" ? tab.docId : tab.annexId) === id);

function closeTabOf(kind: "editor" | "annex", id: string): void {
  const tab = tabOf(kind, id);
  if (tab) store().closeTab(tab.id);
}

export async function requestCloseTab(tabId: string): Promise<void> {
  const tab = store().tabs.find((candidate) => candidate.id === tabId);
  if (!tab) return;
  if (tab.kind === "editor" && tab.docId !== undefined) await requestCloseDocument(tab.docId);
  else if (tab.kind === "annex" && tab.annexId !== undefined) await requestCloseAnnex(tab.annexId);
  else if (tab.kind !== "home") store().closeTab(tab.id);
}

/** True when the document was closed (or there was nothing to close), false when the user kept it. */
export async function requestCloseDocument(docId: string): Promise<boolean> {
  const entry = store().docs[docId];
  // A document of an annex stays in the store as part of its bundle; only its tab goes.
  if (!entry || entry.annexId !== undefined) {
    closeTabOf("editor", docId);
    return true;
  }
  if (!(await settleUnsavedDoc(docId))) return false;
  const current = store().docs[docId];
  closeTabOf("editor", docId);
  if (!current) return true;
  discardAutosaves(current);
  store().removeDoc(docId);
  releaseUnusedSources();
  return true;
}

export async function requestCloseAnnex(annexId: string): Promise<boolean> {
  const entry = store().annexes[annexId];
  if (!entry) {
    closeTabOf("annex", annexId);
    return true;
  }
  if (!(await settleUnsavedAnnex(annexId))) return false;
  for (const doc of Object.values(store().docs)) {
    if (doc.annexId !== annexId) continue;
    closeTabOf("editor", doc.id);
    store().removeDoc(doc.id);
  }
  const current = store().annexes[annexId];
  closeTabOf("annex", annexId);
  if (!current) return true;
  discardAutosaves(current);
  store().removeAnnex(annexId);
  releaseUnusedSources();
  return true;
}

/** Releases every source that no document, nor any of its undo or redo steps, references. */
export function releaseUnusedSources(): void {
  const used = new Set<string>();
  for (const entry of Object.values(store().docs)) {
    for (const model of [entry.model, ...entry.past, ...entry.future]) {
      for (const page of model.pages) if (page.source.kind === "pdf") used.add(page.source.sourceId);
    }
  }
  const unused = Object.keys(store().sources).filter((id) => !used.has(id));
  if (unused.length === 0) return;
  for (const id of unused) sourcePdfs().forget(id);
  store().removeSources(unused);
  void api.releaseSources(unused).catch(() => {});
}
