// The views the shell shows in its tabs. The composition root (app.tsx) provides them, and the annex
// organiser provides itself when it loads, so that the shell, which every feature stands on, imports
// none of them.

import type { ComponentType } from "react";

export interface Views {
  Home: ComponentType;
  Settings: ComponentType;
  /** One document's tab; stays mounted while its tab exists and hides itself when not active. */
  Editor: ComponentType<{ docId: string; active: boolean }>;
  /**
   * Files dropped on an open document join it as pages after the current page (a single image is
   * placed on a page instead). Answers the paths it did not take.
   */
  dropIntoDoc(docId: string, paths: string[]): Promise<string[]>;
}

export interface AnnexOrganiser {
  /** One annex tab; stays mounted while its tab exists and hides itself when not active. */
  AnnexEditor: ComponentType<{ annexId: string; active: boolean }>;
  newAnnexProject(): string;
  addFilesToAnnex(annexId: string, paths: string[]): Promise<void>;
}

let providedViews: Views | null = null;
let providedAnnex: AnnexOrganiser | undefined;

export function provideViews(views: Views): void {
  providedViews = views;
}

export function views(): Views {
  if (!providedViews) throw new Error("the views were not provided");
  return providedViews;
}

export function provideAnnexOrganiser(organiser: AnnexOrganiser): void {
  providedAnnex = organiser;
}

/** The annex organiser, where this build has one; without it, bundles are neither offered nor shown. */
export function annexOrganiser(): AnnexOrganiser | undefined {
  return providedAnnex;
}
