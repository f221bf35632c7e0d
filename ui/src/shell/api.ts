// One wrapper per back-end command: the only place that knows command names and argument keys.
// Wrappers never retry, cache or show anything; a failure is the command's error text.

import { invoke, invokeRaw } from "../bridge";
import type {
  AnnexProject,
  Decorations,
  DocumentModel,
  ExportOptions,
  FontInfo,
  ImagePdfOptions,
  OcrWord,
  SourceInfo,
  TextProps,
} from "./model";

export interface AppInfo {
  version: string;
  dataDir: string;
  defaultFont: string;
}

export interface OpenResult {
  path: string;
  source: SourceInfo | null;
  error: string | null;
  needsPassword: boolean;
  /**
   * What kind of failure the file met, for the interface to word: "notFound", "permissionDenied",
   * "notAFile", "tooLarge", "passwordProtected", "wrongPassword", "notReadable" or "other".
   */
  errorKind?: string | null;
}

export interface AssetInfo {
  id: string;
  width: number;
  height: number;
}

export interface ExportIssue {
  code: string;
  page: number | null;
  detail: string;
}

export interface ExportReport {
  pageCount: number;
  byteSize: number;
  redactedPages: number[];
  flattenedPages: number[];
  flattenedWithoutText: number[];
  warnings: string[];
  issues: ExportIssue[];
}

export interface VerifyFinding {
  page: number;
  kind: string;
  detail: string;
}

export interface ExportResult {
  report: ExportReport;
  verify: VerifyFinding[];
  path: string;
  validated: boolean;
}

export interface AnnexDocs {
  [docId: string]: DocumentModel;
}

export interface AutosaveEntry {
  key: string;
  path: string;
  modified: string;
  size: number;
  /** The names of the documents it holds, or of its bundle. */
  names: string[];
}

export interface VersionEntry {
  path: string;
  label: string;
}

export interface LoadedProject {
  manifest: unknown;
  sources: SourceInfo[];
  assetIds: string[];
}

export interface FileInfo {
  exists: boolean;
  size: number;
  sha256: string | null;
}

export interface OcrLanguage {
  tag: string;
  name: string;
}

export interface Signature {
  id: string;
  name?: string;
  kind: "ink" | "image";
  strokes?: { x: number; y: number }[][];
  color?: string;
  strokeWidth?: number;
  aspect: number;
  assetId?: string;
  [key: string]: unknown;
}

export interface StraightenResult {
  source: SourceInfo;
  angle: number;
}

/** The shapes of these replies belong to the views that read them. */
export type InspectionReport = Record<string, unknown>;
export type AnnexReport = Record<string, unknown>;
export type PreflightIssue = { code: string; severity: "error" | "warning"; [key: string]: unknown };
export type TextPreviewReply = unknown;
export type DecorationsPreviewReply = unknown;
export type PageTextReply = [string, [number, number, number, number]][];

/** The annex preview reply: a little-endian u32 length, that many bytes of JSON, then the PDF. */
export function decodeAnnexPreview(buffer: ArrayBuffer): { report: AnnexReport; pdf: Uint8Array } {
  const length = new DataView(buffer).getUint32(0, true);
  const json = new TextDecoder().decode(new Uint8Array(buffer, 4, length));
  return { report: JSON.parse(json) as AnnexReport, pdf: new Uint8Array(buffer, 4 + length) };
}

export const api = {
  appInfo: () => invoke<AppInfo>("app_info"),
  startupFiles: () => invoke<string[]>("startup_files"),
  listFonts: () => invoke<FontInfo[]>("list_fonts"),
  fontBytes: (fontId: string) => invoke<ArrayBuffer>("font_bytes", { fontId }),
  openPaths: (paths: string[], password?: string | null) =>
    invoke<OpenResult[]>("open_paths", { paths, password: password ?? null }),
  reloadSource: (id: string, path: string) => invoke<SourceInfo>("reload_source", { id, path }),
  sourceBytes: (id: string) => invoke<ArrayBuffer>("source_bytes", { id }),
  sourceInfo: (id: string) => invoke<SourceInfo>("source_info", { id }),
  imagesToSource: (paths: string[], options: ImagePdfOptions, name?: string | null) =>
    invoke<SourceInfo>("images_to_source", { paths, options, name: name ?? null }),
  blankSource: (width: number, height: number, pages: number) =>
    invoke<SourceInfo>("blank_source", { width, height, pages }),
  addAsset: (bytes: Uint8Array, removeBg = false) =>
    invokeRaw<unknown>("add_asset", bytes, { "x-remove-bg": removeBg ? "1" : "0" }),
  addAssetFromPath: (path: string, removeBg = false) =>
    invoke<AssetInfo>("add_asset_from_path", { path, removeBg }),
  assetBytes: (id: string) => invoke<ArrayBuffer>("asset_bytes", { id }),
  textPreview: (props: TextProps, width: number) =>
    invoke<TextPreviewReply>("text_preview", { props, width }),
  decorationsPreview: (
    decorations: Decorations,
    pageIndex: number,
    pageCount: number,
    width: number,
    height: number,
    name: string,
  ) =>
    invoke<DecorationsPreviewReply>("decorations_preview", {
      decorations,
      pageIndex,
      pageCount,
      width,
      height,
      name,
    }),
  /** With an `exportId`, `cancelExport` of that id stops the export and leaves the file as it was. */
  exportDocument: (doc: DocumentModel, options: ExportOptions, path: string, exportId?: string) =>
    invoke<ExportResult>("export_document", { doc, options, path, exportId }),
  cancelExport: (exportId: string) => invoke<null>("cancel_export", { exportId }),
  renderDocument: (doc: DocumentModel, options: ExportOptions) =>
    invoke<ArrayBuffer>("render_document", { doc, options }),
  inspectSource: (id: string) => invoke<InspectionReport>("inspect_source", { id }),
  annexBuildPreview: async (project: AnnexProject, docs: AnnexDocs) =>
    decodeAnnexPreview(await invoke<ArrayBuffer>("annex_build_preview", { input: { project, docs } })),
  // Without `replace`, files beside the target that are already there are only named in `replace`,
  // and nothing is written; the window asks about them and calls again with `replace` set.
  annexExport: (project: AnnexProject, docs: AnnexDocs, path: string, csv: boolean, replace: boolean) =>
    invoke<{ report: AnnexReport; files: string[]; replace: string[] }>("annex_export", {
      input: { project, docs },
      path,
      csv,
      replace,
    }),
  annexPreflight: (project: AnnexProject, docs: AnnexDocs, checkBlank: boolean) =>
    invoke<PreflightIssue[]>("annex_preflight", { input: { project, docs }, checkBlank }),
  saveProject: (path: string, manifest: unknown, sourceIds: string[], assetIds: string[]) =>
    invoke<null>("save_project", { path, manifest, sourceIds, assetIds }),
  loadProject: (path: string) => invoke<LoadedProject>("load_project", { path }),
  autosave: (key: string, manifest: unknown, sourceIds: string[], assetIds: string[]) =>
    invoke<null>("autosave", { key, manifest, sourceIds, assetIds }),
  listAutosaves: () => invoke<AutosaveEntry[]>("list_autosaves"),
  discardAutosave: (key: string) => invoke<null>("discard_autosave", { key }),
  releaseSources: (ids: string[]) => invoke<null>("release_sources", { ids }),
  straightenPage: (sourceId: string, pageIndex: number) =>
    invoke<StraightenResult | null>("straighten_page", { sourceId, pageIndex }),
  contentBounds: (sourceId: string, pageIndex: number) =>
    invoke<[number, number, number, number] | null>("content_bounds", { sourceId, pageIndex }),
  listVersions: (projectPath: string) => invoke<VersionEntry[]>("list_versions", { projectPath }),
  loadSettings: () => invoke<Record<string, unknown> | null>("load_settings"),
  saveSettings: (settings: object) => invoke<null>("save_settings", { settings }),
  listSignatures: () => invoke<Signature[]>("list_signatures"),
  saveSignature: (signature: Signature) => invoke<Signature>("save_signature", { signature }),
  deleteSignature: (id: string) => invoke<null>("delete_signature", { id }),
  fileInfo: (path: string, hash: boolean) => invoke<FileInfo>("file_info", { path, hash }),
  writeBytes: (path: string, bytes: Uint8Array) =>
    invokeRaw<null>("write_bytes", bytes, { "x-path": encodeURIComponent(path) }),
  writeText: (path: string, text: string) => invoke<null>("write_text", { path, text }),
  ocrLanguages: () => invoke<OcrLanguage[]>("ocr_languages"),
  ocrPage: (sourceId: string, pageIndex: number, lang: string) =>
    invoke<OcrWord[]>("ocr_page", { sourceId, pageIndex, lang }),
  installOcrLanguage: (tag: string) => invoke<null>("install_ocr_language", { tag }),
  pageText: (id: string, page: number) => invoke<PageTextReply>("page_text", { id, page }),
  pagesWithText: (id: string) => invoke<number[]>("pages_with_text", { id }),
};

/** The text to show for any failure: the back-end's own message reaches the user unchanged. */
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure !== null && typeof failure === "object" && "message" in failure) {
    return String((failure as { message: unknown }).message);
  }
  return String(failure);
}
