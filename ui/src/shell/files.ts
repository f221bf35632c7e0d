// Every way a file enters the program: PDF files, images and project files; the check that a loaded
// project's files have not changed since it was saved.

import { api } from "./api";
import { whileBusy } from "./busy";
import { describeOpenFailure, toastFailure } from "./failure";
import { provideFileOps } from "./fileOps";
import { isolate, translate } from "./i18n/translate";
import { newDocFromSource, stripExt } from "./ids";
import { type DocumentModel, IMAGE_PAGE_OPTIONS, type SourceInfo } from "./model";
import { type DialogFilter, native } from "./native";
import { promptPassword } from "./PasswordDialog";
import { baseName, displayName, IMAGE_EXT, isImagePath, isProjectPath, PROJECT_EXT } from "./paths";
import { discardAutosaves } from "./project/autosave";
import { normaliseDoc, type ReadManifest } from "./project/manifest";
import { settleUnsavedAnnex, settleUnsavedDoc } from "./project/save";
import { addRecent, RECENT_LIMIT } from "./recent";
import { sourcePdfs } from "./sourcePdfs";
import { appStore, type TabDescription } from "./store";

export {
  addRecent,
  baseName,
  displayName,
  IMAGE_EXT,
  isImagePath,
  isProjectPath,
  PROJECT_EXT,
  RECENT_LIMIT,
  stripExt,
};

export const PDF_FILTER: DialogFilter = { name: "PDF", extensions: ["pdf"] };
export const A4 = { width: 595.276, height: 841.89 };

const store = () => appStore.getState();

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
  const results = await whileBusy("busy.opening", () => api.openPaths(paths, null));
  const opened: SourceInfo[] = [];
  for (let result of results) {
    while (result.needsPassword && !result.source) {
      const password = await promptPassword(displayName(result.path), (result.error ?? "").includes("wrong"));
      if (password === undefined) break;
      const [retry] = await api.openPaths([result.path], password);
      if (!retry) break;
      result = retry;
    }
    if (result.source) {
      opened.push(result.source);
      warnAboutSource(result.source);
    } else if (!result.needsPassword) {
      const { reason, detail } = describeOpenFailure(result.error ?? "", result.errorKind, result.path);
      const text = translate("err.open", { name: isolate(displayName(result.path)), error: reason });
      store().toast("error", text, undefined, detail);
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

/** Whether the file a document was opened from holds other bytes now than when it was opened. */
async function changedSinceOpened(docId: string, path: string): Promise<boolean> {
  const entry = store().docs[docId];
  const sourceIds = new Set(
    entry?.model.pages.flatMap((page) => (page.source.kind === "pdf" ? [page.source.sourceId] : [])),
  );
  const source = Object.values(store().sources).find(
    (known) => known.path === path && sourceIds.has(known.id),
  );
  if (!source) return false;
  try {
    const info = await api.fileInfo(path, true);
    return info.exists && info.sha256 !== null && info.sha256 !== source.sha256;
  } catch {
    return false;
  }
}

/**
 * Paths that are open already show their tab; the others are left to open. A file that changed on
 * disk since its document was opened is opened again, beside the open document, and a toast says
 * so: opening it is how a person reads the new content.
 */
async function showOpenOnes(paths: string[]): Promise<string[]> {
  const rest: string[] = [];
  for (const path of paths) {
    const tab = openTabOf(path);
    if (tab?.kind === "editor" && tab.docId !== undefined && (await changedSinceOpened(tab.docId, path))) {
      store().toast("info", translate("toast.openedAgain", { name: isolate(displayName(path)) }));
      rest.push(path);
    } else if (tab) store().openTab(tab);
    else rest.push(path);
  }
  return rest;
}

/** How long opened documents wait for the renderer before they are shown. */
const READ_AHEAD_WAIT_MS = 150;
/** Documents of at most this many bytes in all are read by the renderer in a few milliseconds. */
const QUICK_READ_BYTES = 1 << 20;

/**
 * Hands newly opened documents to the renderer before the editor is first drawn. A new document
 * opens at its first page. A short one is read at once, and its first page is then waited for: the
 * page's picture is drawn as soon as the editor is laid out, instead of after the exchanges with the
 * renderer's worker that find the page, each of which would wait behind the editor's first layout
 * and paint. A long one is read while the editor is laid out; only its bytes are waited for. No
 * document slow to come holds the window longer than the wait; the views show a failure when they
 * ask.
 */
async function readAhead(opened: SourceInfo[]): Promise<void> {
  const ignore = () => {};
  const firstPages = opened.map((source) => {
    sourcePdfs().load(source.id).catch(ignore);
    return sourcePdfs().page(source.id, 0).then(ignore, ignore);
  });
  const quick = opened.reduce((sum, source) => sum + source.fileSize, 0) <= QUICK_READ_BYTES;
  await Promise.race([
    Promise.all(quick ? firstPages : opened.map((source) => sourcePdfs().bytesArrived(source.id))),
    new Promise((resolve) => setTimeout(resolve, READ_AHEAD_WAIT_MS)),
  ]);
}

/**
 * Opens a mixed list: projects first, then documents, then all images together as one document.
 * A file that is open already is not opened twice, its tab is shown, unless it changed on disk.
 */
export async function openAny(requested: string[]): Promise<void> {
  const paths = await showOpenOnes(requested);
  const projects = paths.filter(isProjectPath);
  const images = paths.filter((path) => !isProjectPath(path) && isImagePath(path));
  const others = paths.filter((path) => !isProjectPath(path) && !isImagePath(path));

  for (const project of projects) await openProjectFile(project);

  const opened = await openSources(others);
  await readAhead(opened);
  for (const source of opened) {
    store().addDoc(newDocFromSource(source), { originPath: source.path ?? undefined });
    if (source.path) addRecent(source.path);
  }

  const [firstImage] = images;
  if (firstImage === undefined) return;
  const name = stripExt(displayName(firstImage));
  await whileBusy("busy.converting", async () => {
    try {
      const source = await api.imagesToSource(images, IMAGE_PAGE_OPTIONS, `${name}.pdf`);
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

/** Documents of a project that would replace open ones: unsaved work among them is settled first. */
async function mayReplace(docIds: string[]): Promise<boolean> {
  const asked = new Set<string>();
  for (const id of docIds) {
    const open = store().docs[id];
    if (!open) continue;
    const annexId = open.annexId;
    const ask = annexId === undefined ? `doc:${id}` : `annex:${annexId}`;
    if (asked.has(ask)) continue;
    asked.add(ask);
    const settled = annexId === undefined ? await settleUnsavedDoc(id) : await settleUnsavedAnnex(annexId);
    if (!settled) return false;
  }
  return true;
}

export interface ProjectOpening {
  /** An autosave or an older version: it loads changed and without a project path. */
  asRecovery?: boolean;
  /** The autosave being recovered, kept until the recovered work is written somewhere else. */
  recoveredFrom?: string;
}

/**
 * Loads a project file. A recovery copy (an autosave or an older version) loads dirty. An older
 * version has no project path, so its first save asks where to put it; an autosave of saved work
 * keeps the project it was saved to. Open documents that the project would
 * replace are asked about first when they hold unsaved changes.
 */
export async function openProjectFile(path: string, options: ProjectOpening = {}): Promise<boolean> {
  const asRecovery = options.asRecovery === true;
  const { recoveredFrom } = options;
  try {
    const reply = await whileBusy("busy.opening", () => api.loadProject(path));
    const manifest = (reply.manifest ?? {}) as ReadManifest;
    const docs = Object.values(manifest.docs ?? {}).map(normaliseDoc);
    if (!(await mayReplace(docs.map((doc) => doc.id)))) {
      // The back-end registered the project's sources as it read them; those that no open work
      // shares go back.
      const unused = reply.sources.map((source) => source.id).filter((id) => !(id in store().sources));
      if (unused.length > 0) void api.releaseSources(unused).catch(() => {});
      return false;
    }
    // The documents this replaces were saved or given up just now: their autosave copies go.
    const replaced = docs.map((doc) => store().docs[doc.id]).filter((entry) => entry !== undefined);

    store().addSources(reply.sources);
    // An older version is a copy beside its project; an autosave is the project's own work, and
    // saves where the project was saved.
    const autosavedPath = recoveredFrom !== undefined ? manifest.projectPath : undefined;
    const projectPath = asRecovery ? (typeof autosavedPath === "string" ? autosavedPath : undefined) : path;
    if (manifest.kind === "annex" && manifest.annex) {
      for (const doc of docs) store().addDoc(doc, { annexId: "pending" }, false);
      const annexId = store().addAnnex(manifest.annex, { projectPath, dirty: asRecovery, recoveredFrom });
      for (const doc of docs) store().patchDocState(doc.id, { annexId });
      store().patchAnnexState(annexId, {});
    } else {
      for (const doc of docs) {
        const history = manifest.history?.[doc.id];
        store().addDoc(doc, {
          projectPath,
          originPath: manifest.meta?.[doc.id]?.originPath,
          dirty: asRecovery,
          recoveredFrom,
          past: (history?.past ?? []).map(normaliseDoc),
          future: (history?.future ?? []).map(normaliseDoc),
        });
      }
    }
    for (const entry of replaced) discardAutosaves(entry);
    // A document of the same id was open, in a tab that now shows what was opened: say so.
    for (const entry of replaced) {
      store().toast("info", translate("toast.replacedTab", { name: isolate(entry.model.name) }));
    }
    if (!asRecovery) addRecent(path);
    void checkSourcesChanged(reply.sources);
    return true;
  } catch (error) {
    toastFailure("err.openProject", error, {}, path);
    return false;
  }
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
  const before = store().sources[id];
  try {
    const source = await api.reloadSource(id, path);
    sourcePdfs().forget(id);
    store().addSources([source]);
    const blanked = blankPagesBeyond(id, source.pageCount, before);
    if (blanked > 0) store().toast("warning", translate("warn.reloadedFewerPages", { name, n: blanked }));
    else store().toast("success", translate("toast.reloaded", { name }));
  } catch (error) {
    toastFailure("err.reload", error, { name: isolate(name) }, path);
  }
}

/**
 * A reloaded file may have fewer pages than before. The pages that showed one of the pages it lost
 * become blank pages of the size they had, as one step that can be undone; answers how many.
 */
export function blankPagesBeyond(sourceId: string, pageCount: number, before?: SourceInfo): number {
  let blanked = 0;
  const lost = (page: DocumentModel["pages"][number]) =>
    page.source.kind === "pdf" && page.source.sourceId === sourceId && page.source.pageIndex >= pageCount;
  for (const entry of Object.values(store().docs)) {
    const count = entry.model.pages.filter(lost).length;
    if (count === 0) continue;
    blanked += count;
    store().commit(entry.id, (doc) => {
      for (const page of doc.pages) {
        if (page.source.kind !== "pdf" || !lost(page)) continue;
        const size = before?.pages[page.source.pageIndex];
        page.source = { kind: "blank", width: size?.width ?? A4.width, height: size?.height ?? A4.height };
      }
    });
  }
  return blanked;
}

/** Opens a file with the system's default program. */
export async function revealOrOpen(path: string): Promise<void> {
  try {
    await native.openPath(path);
  } catch (error) {
    toastFailure("err.openWith", error);
  }
}
