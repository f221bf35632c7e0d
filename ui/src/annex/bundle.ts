// Operations on a bundle that are not tied to one view: creating it, adding files as rows, gathering
// the documents its rows name and opening a row in the editor.

import { type AnnexDocs, api, type PreflightIssue } from "../shell/api";
import { baseName, isImagePath, isProjectPath, openSources, pickPdfs } from "../shell/files";
import { translate } from "../shell/i18n/translate";
import { newDocFromSource, stripExt } from "../shell/ids";
import type { AnnexProject, DocumentModel, SourceInfo } from "../shell/model";
import { appStore } from "../shell/store";
import { type AnnexRow, newAnnexRow } from "./rows";
import { type AnnexSettings, annexDefaultSettings } from "./settings";

const store = () => appStore.getState();

export function newAnnexProject(): string {
  const { settings, defaultFont } = store();
  const font = settings.defaultFontId || defaultFont;
  const base: AnnexSettings = { ...annexDefaultSettings(font), ...(settings.annexDefaults ?? {}) };
  if (!base.fontId) base.fontId = font;
  const project: AnnexProject = {
    name: translate("annex.untitled"),
    rows: [newAnnexRow("toc", { title: base.tocTitle, numbered: false })],
    settings: base,
  };
  return store().addAnnex(project);
}

/** The documents that go with the bundle: its rows', then its cover template. */
export function annexDocs(annexId: string): AnnexDocs {
  const { annexes, docs } = store();
  const entry = annexes[annexId];
  const out: AnnexDocs = {};
  if (!entry) return out;
  for (const row of entry.project.rows) {
    const doc = row.docId !== null ? docs[row.docId] : undefined;
    if (doc) out[doc.id] = doc.model;
  }
  const template = entry.project.settings.coverTemplateDoc;
  const templateDoc = template !== null ? docs[template] : undefined;
  if (templateDoc) out[templateDoc.id] = templateDoc.model;
  return out;
}

function addRowDoc(annexId: string, source: SourceInfo, name: string): AnnexRow {
  const doc: DocumentModel = newDocFromSource(source, name);
  store().addDoc(doc, { annexId }, false);
  return newAnnexRow("file", { docId: doc.id });
}

export async function addFilesToAnnex(
  annexId: string,
  paths: string[],
  mode: "each" | "together" = "each",
  position?: number,
  perPage = 1,
): Promise<void> {
  if (!store().annexes[annexId]) return;
  const images = paths.filter((path) => isImagePath(path));
  const rest = paths.filter((path) => !isImagePath(path) && !isProjectPath(path));
  const made: AnnexRow[] = [];
  for (const source of await openSources(rest)) made.push(addRowDoc(annexId, source, stripExt(source.name)));
  if (images.length > 0) {
    const groups = mode === "together" ? [images] : images.map((path) => [path]);
    store().setBusy(translate("busy.converting"));
    try {
      for (const group of groups) {
        const name = baseName(group[0] as string);
        const options = {
          mode: "fitPage" as const,
          pageWidth: 595.276,
          pageHeight: 841.89,
          margin: 28.35,
          perPage: group.length > 1 ? perPage : 1,
          autoOrient: true,
        };
        try {
          const source = await api.imagesToSource(group, options, name);
          store().addSources([source]);
          made.push(addRowDoc(annexId, source, stripExt(name)));
        } catch (error) {
          store().toast("error", String(error));
          break;
        }
      }
    } finally {
      store().setBusy(null);
    }
  }
  if (made.length === 0 || !store().annexes[annexId]) return;
  store().commitAnnex(annexId, (project) => {
    const at =
      position === undefined ? project.rows.length : Math.max(0, Math.min(position, project.rows.length));
    project.rows.splice(at, 0, ...made);
  });
  warnOfDuplicates(annexId);
}

function warnOfDuplicates(annexId: string): void {
  const { annexes, docs, sources } = store();
  const seen = new Set<string>();
  for (const row of annexes[annexId]?.project.rows ?? []) {
    const first = row.docId !== null ? docs[row.docId]?.model.pages[0] : undefined;
    if (first?.source.kind !== "pdf") continue;
    const sha = sources[first.source.sourceId]?.sha256;
    if (sha === undefined) continue;
    if (seen.has(sha)) {
      store().toast("warning", translate("annex.duplicatesFound"));
      return;
    }
    seen.add(sha);
  }
}

export function openRowInEditor(annexId: string, rowId: string): void {
  const row = store().annexes[annexId]?.project.rows.find((r) => (r as AnnexRow).id === rowId);
  if (row?.docId && store().docs[row.docId]) store().openTab({ kind: "editor", docId: row.docId });
}

export async function runPreflight(annexId: string, checkBlank = true): Promise<PreflightIssue[]> {
  const entry = store().annexes[annexId];
  if (!entry) return [];
  return api.annexPreflight(entry.project, annexDocs(annexId), checkBlank);
}

/** Lets the user pick a file whose first page lies behind every cover's text. */
export async function chooseCoverTemplate(annexId: string): Promise<void> {
  const [path] = await pickPdfs(false);
  if (path === undefined) return;
  const [source] = await openSources([path]);
  if (!source || !store().annexes[annexId]) return;
  const doc = newDocFromSource(source, stripExt(source.name));
  store().addDoc(doc, { annexId }, false);
  store().commitAnnex(annexId, (project) => {
    project.settings.coverTemplateDoc = doc.id;
  });
}
