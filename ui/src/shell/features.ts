// Views still to be built beside the shell: the annex organiser, and dropping files into an open
// document. Each publishes its module at a fixed path; until it exists the shell works without it
// (a drop on a document then opens the files as documents of their own).

import type { ComponentType } from "react";

export interface AnnexModule {
  /** One annex tab; stays mounted while its tab exists and hides itself when not active. */
  AnnexEditor: ComponentType<{ annexId: string; active: boolean }>;
  newAnnexProject(): string;
  addFilesToAnnex(annexId: string, paths: string[]): Promise<void>;
}

export interface DropModule {
  dropIntoDoc(docId: string, paths: string[]): Promise<void>;
}

const first = <T>(modules: Record<string, T>): T | undefined => Object.values(modules)[0];

export const annexModule = first(import.meta.glob<AnnexModule>("../annex/index.ts", { eager: true }));
export const dropModule = first(import.meta.glob<DropModule>("../editor/dropIntoDoc.ts", { eager: true }));
