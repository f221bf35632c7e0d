// Files written into a folder the user chose: names made from the document's name, which must stay
// a name inside that folder, and the question before files that exist are replaced.

import { api } from "../../shell/api";
import { translate } from "../../shell/i18n/translate";
import { confirmAction } from "../../shell/modal";
import { baseName } from "../../shell/paths";

/**
 * A document name as one file name: separators and control characters become "_", and a name
 * that would climb out of the folder or name none becomes "document".
 */
export function fileNamePart(name: string): string {
  // biome-ignore lint/suspicious/noControlCharactersInRegex: control characters are what is replaced
  const flat = name.replace(/[/\u0000-\u001f]/g, "_").trim();
  return flat === "" || flat === "." || flat === ".." ? "document" : flat;
}

export function inFolder(folder: string, fileName: string): string {
  return `${folder.replace(/\/+$/, "")}/${fileName}`;
}

/** The paths of a run that exist already; a path that cannot be checked counts as existing. */
async function existing(paths: readonly string[]): Promise<string[]> {
  const found: string[] = [];
  for (const path of paths) {
    try {
      if ((await api.fileInfo(path, false)).exists) found.push(path);
    } catch {
      found.push(path);
    }
  }
  return found;
}

/** True when none of the paths exists, or the user agrees to replace those that do. */
export async function mayWrite(paths: readonly string[]): Promise<boolean> {
  const there = await existing(paths);
  if (there.length === 0) return true;
  return confirmAction({
    title: translate("extract.replaceTitle"),
    body: translate("extract.replaceBody", { names: there.map(baseName).join(", ") }),
    ok: translate("extract.replace"),
    danger: true,
  });
}
