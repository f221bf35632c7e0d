// The dialogs that one feature opens for another. Each feature provides its own when it loads, and
// callers open them here, so that a toolbar or a result dialog need not import the features it
// offers, nor the features those import in turn.

import type { ExportPreset, ImagePdfOptions } from "./model";

export interface Dialogs {
  /** The export dialog, then the written file's check and its result. */
  export(docId: string, preset?: ExportPreset): Promise<void>;
  /** The inspector over a document's sources. */
  inspect(docId: string): Promise<void>;
  /** The inspector over a file just written. */
  inspectFile(path: string): Promise<void>;
  recognise(docId: string): Promise<void>;
  straighten(docId: string): Promise<void>;
  /** The autosaved versions of a saved project, any of which opens as a copy. */
  versions(projectPath: string): Promise<void>;
  /** How images are laid out on pages; answers nothing when cancelled. */
  imageLayout(count: number): Promise<ImagePdfOptions | undefined>;
}

const provided: Partial<Dialogs> = {};

export function provideDialogs(dialogs: Partial<Dialogs>): void {
  Object.assign(provided, dialogs);
}

function provider<Name extends keyof Dialogs>(name: Name): Dialogs[Name] {
  const open = provided[name];
  if (!open) throw new Error(`the ${name} dialog was not provided`);
  return open;
}

/** The dialogs no feature has provided: none, once the composition root has loaded every feature. */
export function unprovidedDialogs(): (keyof Dialogs)[] {
  return (Object.keys(dialogs) as (keyof Dialogs)[]).filter((name) => !provided[name]);
}

export const dialogs: Dialogs = {
  export: (docId, preset) => provider("export")(docId, preset),
  inspect: (docId) => provider("inspect")(docId),
  inspectFile: (path) => provider("inspectFile")(path),
  recognise: (docId) => provider("recognise")(docId),
  straighten: (docId) => provider("straighten")(docId),
  versions: (projectPath) => provider("versions")(projectPath),
  imageLayout: (count) => provider("imageLayout")(count),
};
