// Naming and writing a bundle's files. The save dialog confirms only the name the user chose; the
// part files and the index written beside it are asked about here before any of them is replaced.

import { type AnnexReport, api, type PreflightIssue } from "../shell/api";
import { whileBusy } from "../shell/busy";
import { toastFailure } from "../shell/failure";
import { baseName } from "../shell/files";
import { translate } from "../shell/i18n/translate";
import { confirmAction } from "../shell/modal";
import { native } from "../shell/native";
import { appStore } from "../shell/store";
import { annexDocs, runPreflight } from "./bundle";

const store = () => appStore.getState();

/** The most part files looked for beside a target; a bundle split further than this is unheard of. */
const PART_LOOKUP_LIMIT = 500;

export function defaultOutputName(name: string, today = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  const date = `${two(today.getDate())}-${two(today.getMonth() + 1)}-${today.getFullYear()}`;
  return `${name || translate("annex.defaultFileName")}_${date}.pdf`;
}

/** The folder (with its slash) and the stem of a target: its name without the last extension. */
function splitTarget(path: string): { folder: string; stem: string; dot: number } {
  const name = baseName(path);
  const folder = path.slice(0, path.length - name.length);
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return { folder, stem: stem || "annexes", dot };
}

export function indexPath(path: string): string {
  const { folder, stem, dot } = splitTarget(path);
  return `${folder}${dot > 0 ? stem : baseName(path) || stem}.csv`;
}

export function partPath(path: string, n: number): string {
  const { folder, stem } = splitTarget(path);
  return `${folder}${stem}_part${n}.pdf`;
}

/** The files beside the target that this export may replace and that exist now. */
export async function filesToReplace(path: string, split: boolean, csv: boolean): Promise<string[]> {
  const found: string[] = [];
  if (split) {
    for (let n = 1; n <= PART_LOOKUP_LIMIT; n++) {
      const part = partPath(path, n);
      if (!(await api.fileInfo(part, false)).exists) break;
      found.push(part);
    }
  }
  if (csv && (await api.fileInfo(indexPath(path), false)).exists) found.push(indexPath(path));
  return found;
}

export type CheckOutcome = { ok: true; issues: PreflightIssue[] } | { ok: false; error: unknown };

/** A check that says when it could not run, so that no caller takes a failure for a clean bundle. */
export async function checkBundle(annexId: string, checkBlank: boolean): Promise<CheckOutcome> {
  try {
    return { ok: true, issues: await runPreflight(annexId, checkBlank) };
  } catch (error) {
    return { ok: false, error };
  }
}

export interface ExportOutcome {
  files: string[];
  report: AnnexReport;
}

/** Asks for the target and writes the bundle; null when cancelled or failed (the failure is shown). */
export async function exportAnnex(annexId: string, csv: boolean): Promise<ExportOutcome | null> {
  const entry = store().annexes[annexId];
  if (!entry) return null;
  const path = await native.saveDialog({
    defaultPath: defaultOutputName(entry.project.name),
    filters: [{ name: "PDF", extensions: ["pdf"] }],
  });
  if (!path) return null;
  const split = typeof entry.project.settings.splitMb === "number";
  try {
    const existing = await filesToReplace(path, split, csv);
    if (existing.length > 0) {
      const replace = await confirmAction({
        title: translate("annex.replaceTitle"),
        body: translate("annex.replaceBody", { files: existing.map(baseName).join(", ") }),
        ok: translate("annex.replace"),
        danger: true,
        cancelByDefault: true,
      });
      if (!replace) return null;
    }
  } catch (error) {
    toastFailure("err.export", error);
    return null;
  }
  const project = store().annexes[annexId]?.project ?? entry.project;
  try {
    return await whileBusy("busy.building", () => api.annexExport(project, annexDocs(annexId), path, csv));
  } catch (error) {
    toastFailure("err.export", error);
    return null;
  }
}
