// The views that are built beside the shell: the document editor and the annex organiser. Each
// publishes its entry module at a fixed path; the shell finds it at build time and works without
// it while it does not exist yet.

import type { ComponentType } from "react";

export interface EditorModule {
  /** One editor tab; stays mounted while its tab exists and hides itself when not active. */
  EditorView: ComponentType<{ docId: string; active: boolean }>;
  /** Drops the parsed copy of a source and its cached pages, so they are read again. */
  forgetSourcePdf(sourceId: string): void;
  /** Files dropped on an open document. */
  dropIntoDoc(docId: string, paths: string[]): Promise<void>;
}

export interface AnnexModule {
  AnnexEditor: ComponentType<{ annexId: string; active: boolean }>;
  newAnnexProject(): string;
  addFilesToAnnex(annexId: string, paths: string[]): Promise<void>;
}

const first = <T>(modules: Record<string, T>): T | undefined => Object.values(modules)[0];

export const editorModule = first(import.meta.glob<EditorModule>("../editor/index.ts", { eager: true }));
export const annexModule = first(import.meta.glob<AnnexModule>("../annex/index.ts", { eager: true }));
