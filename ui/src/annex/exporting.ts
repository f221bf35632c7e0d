// Naming and writing a bundle's files, and the check that comes before.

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

export function defaultOutputName(name: string, today = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  const date = `${two(today.getDate())}-${two(today.getMonth() + 1)}-${today.getFullYear()}`;
  return `${fileNameOf(name) || translate("annex.defaultFileName")}_${date}.pdf`;
}

/**
 * A bundle's name as a file name that a court's upload, a mail client and another system take: the
 * quotation mark of an abbreviation (ת"א) becomes the gershayim it stands for, and characters that
 * some systems refuse in a name (slashes, colons, wildcards) become a dash, and control characters go.
 */
function fileNameOf(name: string): string {
  return name
    .replace(/(?<=[\u05d0-\u05ea])["\u201c\u201d](?=[\u05d0-\u05ea])/g, "\u05f4")
    .replace(/["\u201c\u201d]/g, "")
    .replace(/[/\\:*?<>|]+/g, "-")
    .split("")
    .filter((c) => c >= " " && c !== "\u007f")
    .join("")
    .replace(/^[\s.-]+|[\s.-]+$/g, "");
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

/**
 * Asks for the target and writes the bundle; null when cancelled or failed (the failure is shown).
 * The save dialog confirms the target alone: part files or an index already beside it are named by
 * the command, which then writes nothing, and replaced only once the user agrees.
 */
export async function exportAnnex(annexId: string, csv: boolean): Promise<ExportOutcome | null> {
  const entry = store().annexes[annexId];
  if (!entry) return null;
  const path = await native.saveDialog({
    defaultPath: defaultOutputName(entry.project.name),
    filters: [{ name: "PDF", extensions: ["pdf"] }],
  });
  if (!path) return null;
  const project = store().annexes[annexId]?.project ?? entry.project;
  const docs = annexDocs(annexId);
  const write = (replace: boolean) =>
    whileBusy("busy.building", () => api.annexExport(project, docs, path, csv, replace));
  try {
    const first = await write(false);
    if (first.replace.length === 0) return first;
    const replace = await confirmAction({
      title: translate("annex.replaceTitle"),
      body: translate("annex.replaceBody", { files: first.replace.map(baseName).join(", ") }),
      ok: translate("annex.replace"),
      danger: true,
      cancelByDefault: true,
    });
    if (!replace) return null;
    return await write(true);
  } catch (error) {
    toastFailure("err.export", error);
    return null;
  }
}
