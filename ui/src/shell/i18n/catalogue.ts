// Every text of the interface, in Hebrew and English. Each area's English table is typed by its
// Hebrew one, so a key missing from either language fails to compile.
import { annexEn, annexHe } from "./annex";
import { editorEn, editorHe } from "./editor";
import { inspectEn, inspectHe } from "./inspect";
import { pageObjectsEn, pageObjectsHe } from "./pageObjects";
import { pagesEn, pagesHe } from "./pages";
import { panelsEn, panelsHe } from "./panels";
import { projectsEn, projectsHe } from "./projects";
import { shellEn, shellHe } from "./shell";
import { viewsEn, viewsHe } from "./views";

/** Each area's Hebrew table; a key belongs to one area only. */
export const hebrewAreas = [
  shellHe,
  editorHe,
  pageObjectsHe,
  panelsHe,
  pagesHe,
  viewsHe,
  projectsHe,
  annexHe,
  inspectHe,
] as const;

export const he = {
  ...shellHe,
  ...editorHe,
  ...pageObjectsHe,
  ...panelsHe,
  ...pagesHe,
  ...viewsHe,
  ...projectsHe,
  ...annexHe,
  ...inspectHe,
};
export type TextKey = keyof typeof he;
export const en: Record<TextKey, string> = {
  ...shellEn,
  ...editorEn,
  ...pageObjectsEn,
  ...panelsEn,
  ...pagesEn,
  ...viewsEn,
  ...projectsEn,
  ...annexEn,
  ...inspectEn,
};
