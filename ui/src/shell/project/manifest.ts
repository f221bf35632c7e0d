// The project manifest: the one value a project file or an autosave keeps of the interface's work,
// and how documents read from one are brought up to what the interface expects.

import type { AnnexProject, DocumentModel } from "../model";
import { type AnnexEntry, appStore, type DocEntry } from "../store";

/** A project file keeps this many undo states back and redo states forward. */
export const PROJECT_HISTORY = 20;

export interface EditorManifest {
  version: 1;
  kind: "editor";
  /** In an autosave only: the project file the work was last saved to, where recovering it saves. */
  projectPath?: string;
  docs: Record<string, DocumentModel>;
  meta: Record<string, { originPath?: string }>;
  history: Record<string, { past: DocumentModel[]; future: DocumentModel[] }>;
}

export interface AnnexManifest {
  version: 1;
  kind: "annex";
  projectPath?: string;
  docs: Record<string, DocumentModel>;
  annex: AnnexProject;
}

export type ProjectManifest = EditorManifest | AnnexManifest;

/** A manifest as read from a file: nothing in it can be taken for granted. */
export type ReadManifest = Partial<EditorManifest> & Partial<AnnexManifest>;

/** A model read from a file, with the members older files may lack. */
export function normaliseDoc(doc: DocumentModel): DocumentModel {
  return {
    ...doc,
    decorations: doc.decorations ?? {},
    pages: doc.pages.map((page) => (page.objects ? page : { ...page, objects: [] })),
  };
}

const keptPast = (entry: DocEntry) => entry.past.slice(-PROJECT_HISTORY);
const keptFuture = (entry: DocEntry) => entry.future.slice(0, PROJECT_HISTORY);

/** The current model and the history a project file keeps of it. */
export function editorModels(entry: DocEntry): DocumentModel[] {
  return [entry.model, ...keptPast(entry), ...keptFuture(entry)];
}

export function editorManifest(entry: DocEntry): EditorManifest {
  return {
    version: 1,
    kind: "editor",
    docs: { [entry.id]: entry.model },
    meta: { [entry.id]: entry.originPath === undefined ? {} : { originPath: entry.originPath } },
    history: { [entry.id]: { past: keptPast(entry), future: keptFuture(entry) } },
  };
}

/** The document ids an annex bundle uses: its rows', then its cover template. */
export function annexDocIds(project: AnnexProject): string[] {
  const ids = project.rows.map((row) => row.docId).filter((id): id is string => typeof id === "string");
  if (project.settings.coverTemplateDoc) ids.push(project.settings.coverTemplateDoc);
  return [...new Set(ids)];
}

/** Whether a bundle holds unsaved work: its own changes, or those of a row's document or its cover template. */
export function annexUnsaved(entry: AnnexEntry): boolean {
  const { docs } = appStore.getState();
  return entry.dirty || annexDocIds(entry.project).some((id) => docs[id]?.dirty === true);
}

export function annexManifest(annexId: string): { manifest: AnnexManifest; docs: DocumentModel[] } | null {
  const { annexes, docs: open } = appStore.getState();
  const entry: AnnexEntry | undefined = annexes[annexId];
  if (!entry) return null;
  const docs = annexDocIds(entry.project)
    .map((id) => open[id]?.model)
    .filter((model): model is DocumentModel => model !== undefined);
  return {
    manifest: {
      version: 1,
      kind: "annex",
      docs: Object.fromEntries(docs.map((doc) => [doc.id, doc])),
      annex: entry.project,
    },
    docs,
  };
}
