// Taking the pages that a check found blank out of the rows' page selections.

import { formatPageRanges, parsePageRanges } from "../editor/pageRanges";
import type { PreflightIssue } from "../shell/api";
import type { AnnexRow } from "./rows";

/** The 1-based page numbers of each row's blank-page findings. */
export function blankPagesByRow(issues: readonly PreflightIssue[]): Map<string, Set<number>> {
  const found = new Map<string, Set<number>>();
  for (const issue of issues) {
    if (issue.code !== "blankPage" || typeof issue.rowId !== "string") continue;
    const page = Number(issue.detail);
    if (!Number.isInteger(page) || page < 1) continue;
    const pages = found.get(issue.rowId) ?? new Set<number>();
    pages.add(page);
    found.set(issue.rowId, pages);
  }
  return found;
}

/**
 * The page-range text of a row of `count` pages without its blank pages, or null when nothing would
 * remain (the row is then left as it is). A blank or rejected text stands for every page.
 */
export function rangesWithout(
  row: Pick<AnnexRow, "pageRanges">,
  count: number,
  blank: Set<number>,
): string | null {
  const all = Array.from({ length: count }, (_, i) => i + 1);
  const selected = (row.pageRanges.trim() === "" ? null : parsePageRanges(row.pageRanges, count)) ?? all;
  const kept = selected.filter((page) => !blank.has(page));
  if (kept.length === 0) return null;
  return kept.length === count ? "" : formatPageRanges(kept);
}
