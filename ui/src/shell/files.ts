// Every way a file enters the program: PDF files, images and project files; the recent list; the
// project manifest; the check that a loaded project's files have not changed since it was saved.

import { forgetSourcePdf } from "../editor";
import { api } from "./api";
import { toastFailure } from "./failure";
import { provideFileOps } from "./fileOps";
import { isolate, translate } from "./i18n/translate";
import { newDocFromSource, stripExt } from "./ids";
import type { AnnexProject, DocumentModel, ImagePdfOptions, SourceInfo } from "./model";
import { type DialogFilter, native } from "./native";
import { promptPassword } from "./PasswordDialog";
import { baseName, IMAGE_EXT, isImagePath, isProjectPath, PROJECT_EXT } from "./paths";
import { persistSettings } from "./settings";
import { type AnnexEntry, appStore, type DocEntry, type TabDescription } from "./store";

export { baseName, IMAGE_EXT, isImagePath, isProjectPath, PROJECT_EXT, stripExt };

export const PDF_FILTER: DialogFilter = { name: "PDF", extensions: ["pdf"] };
export const PROJECT_HISTORY = 20;
export const RECENT_LIMIT = 12;
export const A4 = { width: 595.276, height: 841.89 };
export const IMAGE_MARGIN = 28.35;

const store = () => appStore.getState();

/** Puts a path at the top of the recent list. Paths are compared exactly, as the file system does. */
export function addRecent(path: string): void {
  const recent = [path, ...store().settings.recent.filter((entry) => entry !== path)].slice(0, RECENT_LIMIT);
  store().setSettings({ recent });
  persistSettings();
}

/** Runs an operation under the busy overlay, which goes in every outcome. */
async function busy<T>(key: string, run: () => Promise<T>): Promise<T> {
  store().setBusy(translate(key));
  try {
    return await run();
  } finally {
    store().setBusy(null);
  }
}

export function warnAboutSource(source: SourceInfo): void {
  if (source.hasSignatures) store().toast("warning", translate("warn.signed", { name: source.name }));
  else if (source.editingRestricted)
    store().toast("warning", translate("warn.restricted", { name: source.name }));
}

/**
 * Opens PDF or image files as sources, asking for passwords where needed. A file that fails shows
 * its error and the others still open; a failure of the command itself goes to the caller.
 */
export async function openSources(paths: string[]): Promise<SourceInfo[]> {
  if (paths.length === 0) return [];
  const results = await busy("busy.opening", () => api.openPaths(paths, null));
  const opened: SourceInfo[] = [];
  for (let result of results) {
    while (result.needsPassword && !result.source) {
      const password = await promptPassword(baseName(result.path), (result.error ?? "").includes("wrong"));
      if (password === undefined) break;
      const [retry] = await api.openPaths([result.path], password);
      if (!retry) break;
      result = retry;
    }
    if (result.source) {
      opened.push(result.source);
      warnAboutSource(result.source);
    } else if (!result.needsPassword) {
      toastFailure("err.open", result.error ?? "", { name: isolate(baseName(result.path)) }, result.path);
    }
  }
  store().addSources(opened);
  return opened;
}

/**
 * The open document or bundle that a path opens again: a document made from that file, or the
 * project loaded from it. A document of a bundle does not count: it belongs to its bundle's tab.
 */
function openTabOf(path: string): TabDescription | null {
  const { docs, annexes } = store();
  for (const entry of Object.values(docs)) {
    if (entry.annexId !== undefined) continue;
    if (entry.originPath === path || entry.projectPath === path) return { kind: "editor", docId: entry.id };
  }
  for (const entry of Object.values(annexes))
    if (entry.projectPath === path) return { kind: "annex", annexId: entry.id };
  return null;
}

/** Paths that are open already show their tab; the others are left to open. */
function showOpenOnes(paths: string[]): string[] {
  const rest: string[] = [];
  for (const path of paths) {
    const tab = openTabOf(path);
    if (tab) store().openTab(tab);
    else rest.push(path);
  }
  return rest;
}

/**
 * Opens a mixed list: projects first, then documents, then all images together as one document.
 * A file that is open already is not opened twice: its tab is shown.
 */
export async function openAny(requested: string[]): Promise<void> {
  const paths = showOpenOnes(requested);
  const projects = paths.filter(isProjectPath);
  const images = paths.filter((path) => !isProjectPath(path) && isImagePath(path));
  const others = paths.filter((path) => !isProjectPath(path) && !isImagePath(path));

  for (const project of projects) await openProjectFile(project);

  for (const source of await openSources(others)) {
    store().addDoc(newDocFromSource(source), { originPath: source.path ?? undefined });
    if (source.path) addRecent(source.path);
  }

  const [firstImage] = images;
  if (firstImage === undefined) return;
  const name = stripExt(baseName(firstImage));
  const options: ImagePdfOptions = {
    mode: "fitPage",
    pageWidth: A4.width,
    pageHeight: A4.height,
    margin: IMAGE_MARGIN,
    perPage: 1,
    autoOrient: true,
  };
  await busy("busy.converting", async () => {
    try {
      const source = await api.imagesToSource(images, options, `${name}.pdf`);
      store().addSources([source]);
      store().addDoc(newDocFromSource(source, name));
    } catch (error) {
      toastFailure("err.convert", error);
    }
  });
}

const asList = (picked: string | string[] | null): string[] =>
  picked === null ? [] : Array.isArray(picked) ? picked : [picked];

export async function pickAndOpen(): Promise<void> {
  const picked = await native.openDialog({
    multiple: true,
    filters: [
      { name: translate("filter.supported"), extensions: ["pdf", PROJECT_EXT, ...IMAGE_EXT] },
      PDF_FILTER,
      { name: translate("filter.images"), extensions: IMAGE_EXT },
      { name: translate("filter.project"), extensions: [PROJECT_EXT] },
    ],
  });
  const paths = asList(picked);
  if (paths.length > 0) await openAny(paths);
}

export async function pickPdfs(multiple = true): Promise<string[]> {
  return asList(
    await native.openDialog({
      multiple,
      filters: [{ name: translate("filter.supported"), extensions: ["pdf", ...IMAGE_EXT] }, PDF_FILTER],
    }),
  );
}

export async function pickImages(multiple = true): Promise<string[]> {
  return asList(
    await native.openDialog({
      multiple,
      filters: [{ name: translate("filter.images"), extensions: IMAGE_EXT }],
    }),
  );
}

// The editor inserts pages from files through these.
provideFileOps({ pickPdfs, pickImages, openSources });

export async function newBlankDocument(width = A4.width, height = A4.height): Promise<void> {
  const source = await api.blankSource(width, height, 1);
  store().addSources([source]);
  const doc = newDocFromSource(source, translate("doc.untitled"));
  store().addDoc({
    ...doc,
    pages: doc.pages.map((page) => ({ ...page, source: { kind: "blank", width, height } })),
  });
}

interface EditorManifest {
  version: 1;
  kind: "editor";
  docs: Record<string, DocumentModel>;
  meta: Record<string, { originPath?: string }>;
  history: Record<string, { past: DocumentModel[]; future: DocumentModel[] }>;
}

interface AnnexManifest {
  version: 1;
  kind: "annex";
  docs: Record<string, DocumentModel>;
  annex: AnnexProject;
}

export type ProjectManifest = EditorManifest | AnnexManifest;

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

export function annexManifest(annexId: string): { manifest: AnnexManifest; docs: DocumentModel[] } | null {
  const entry: AnnexEntry | undefined = store().annexes[annexId];
  if (!entry) return null;
  const docs = annexDocIds(entry.project)
    .map((id) => store().docs[id]?.model)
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

/**
 * Loads a project file. A recovery copy (an autosave or an older version) loads dirty and without a
 * project path, so its first save asks where to put it.
 */
export async function openProjectFile(
  path: string,
  options: { asRecovery?: boolean } = {},
): Promise<boolean> {
  const asRecovery = options.asRecovery === true;
  return busy("busy.opening", async () => {
    try {
      const reply = await api.loadProject(path);
      store().addSources(reply.sources);
      const projectPath = asRecovery ? undefined : path;
      const manifest = (reply.manifest ?? {}) as Partial<EditorManifest> & Partial<AnnexManifest>;
      const docs = Object.values(manifest.docs ?? {});

      if (manifest.kind === "annex" && manifest.annex) {
        for (const doc of docs) store().addDoc(normaliseDoc(doc), { annexId: "pending" }, false);
        const annexId = store().addAnnex(manifest.annex, { projectPath, dirty: asRecovery });
        for (const doc of docs) store().patchDocState(doc.id, { annexId });
        store().patchAnnexState(annexId, {});
      } else {
        for (const doc of docs) {
          const history = manifest.history?.[doc.id];
          store().addDoc(normaliseDoc(doc), {
            projectPath,
            originPath: manifest.meta?.[doc.id]?.originPath,
            dirty: asRecovery,
            past: (history?.past ?? []).map(normaliseDoc),
            future: (history?.future ?? []).map(normaliseDoc),
          });
        }
      }
      if (!asRecovery) addRecent(path);
      void checkSourcesChanged(reply.sources);
      return true;
    } catch (error) {
      toastFailure("err.openProject", error, {}, path);
      return false;
    }
  });
}

/** Warns, with a reload action, about each source whose file changed since the project was saved. */
export async function checkSourcesChanged(sources: SourceInfo[]): Promise<void> {
  for (const source of sources) {
    const path = source.path;
    if (!path) continue;
    try {
      const info = await api.fileInfo(path, true);
      if (info.exists && info.sha256 && info.sha256 !== source.sha256) {
        store().toast("warning", translate("warn.sourceChanged", { name: source.name }), {
          label: translate("action.reload"),
          run: () => void reloadSource(source.id, path, source.name),
        });
      }
    } catch {
      // A file that cannot be checked is simply not reported.
    }
  }
}

async function reloadSource(id: string, path: string, name: string): Promise<void> {
  try {
    const source = await api.reloadSource(id, path);
    forgetSourcePdf(id);
    store().addSources([source]);
    store().toast("success", translate("toast.reloaded", { name }));
  } catch (error) {
    toastFailure("err.reload", error, { name: isolate(name) }, path);
  }
}

/** Opens a file with the system's default program. */
export async function revealOrOpen(path: string): Promise<void> {
  try {
    await native.openPath(path);
  } catch (error) {
    toastFailure("err.openWith", error);
  }
}
