// The annex organiser is still to be built beside the shell. It publishes its module at a fixed
// path; until that exists the shell works without it.

import type { ComponentType } from "react";

export interface AnnexModule {
  /** One annex tab; stays mounted while its tab exists and hides itself when not active. */
  AnnexEditor: ComponentType<{ annexId: string; active: boolean }>;
  newAnnexProject(): string;
  addFilesToAnnex(annexId: string, paths: string[]): Promise<void>;
}

const first = <T>(modules: Record<string, T>): T | undefined => Object.values(modules)[0];

export const annexModule = first(import.meta.glob<AnnexModule>("../annex/index.ts", { eager: true }));

/**
 * Why the annex organiser is offered disabled: it is shown, but cannot be started while a bundle it
 * makes could not be checked and exported. null once it works from the first row to the written file.
 */
export const ANNEX_NOT_YET: "annex.notReady" | null = null;

export type ExportLimit =
  | "grayscale"
  | "strongCompression"
  | "pdfa"
  | "searchableText"
  | "removeOutsideCrop"
  | "redaction"
  | "editedText"
  | "pageObjects"
  | "decorations";

/**
 * What an export cannot do yet. The back-end refuses each of these after the user has chosen where
 * to write; the export dialog refuses them first. A feature that joins leaves this list.
 */
export const EXPORT_NOT_YET: Record<ExportLimit, boolean> = {
  grayscale: false,
  strongCompression: false,
  pdfa: false,
  searchableText: false,
  removeOutsideCrop: false,
  redaction: false,
  editedText: false,
  pageObjects: false,
  decorations: false,
};

/**
 * The export limit a tool's work would meet, when that export is not built yet: the tool is then
 * not offered, so nothing the user makes with it fails only when exporting.
 */
export function toolNotYet(tool: string): ExportLimit | null {
  const limit: ExportLimit | null =
    tool === "redact" || tool === "redactText" ? "redaction" : tool === "editText" ? "editedText" : null;
  return limit && EXPORT_NOT_YET[limit] ? limit : null;
}
