// The bundle's pre-export check, as the organiser runs it: when its checks tab is shown, on demand,
// and before every export, which a check that failed or found errors stops, saying why.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { PreflightIssue } from "../shell/api";
import { toastFailure } from "../shell/failure";
import { baseName } from "../shell/files";
import { useTranslate } from "../shell/i18n/translate";
import { appStore } from "../shell/store";
import { type Findings, issueRowId } from "./ChecksPanel";
import { showExportDone } from "./ExportDoneDialog";
import { checkBundle, exportAnnex } from "./exporting";

export type Side = "settings" | "preview" | "issues";

const RECHECK_PAUSE_MS = 600;

export interface BundleChecks {
  findings: Findings | null;
  /** Runs a check and holds what it found; only the latest of overlapping checks is kept. */
  check(quietly?: boolean): Promise<void>;
  /** Checks, then writes the bundle (`csv`: with its list of exhibits) and reports what was written. */
  exportBundle(csv: boolean): Promise<void>;
  /** The issues the last check found, by the row they name. */
  issuesByRow: Map<string, PreflightIssue[]>;
}

export function useBundleChecks(
  annexId: string,
  active: boolean,
  side: Side,
  setSide: (side: Side) => void,
): BundleChecks {
  const t = useTranslate();
  const [findings, setFindings] = useState<Findings | null>(null);
  const checkRun = useRef(0);
  const project = appStore((s) => s.annexes[annexId]?.project);
  const checked = useRef(project);

  // `quietly`: the findings held stay in view until the new ones come, as when a change is checked.
  const check = useCallback(
    async (quietly = false) => {
      checked.current = appStore.getState().annexes[annexId]?.project;
      const run = ++checkRun.current;
      if (!quietly) setFindings({ state: "checking" });
      const outcome = await checkBundle(annexId, true);
      if (run !== checkRun.current) return;
      if (outcome.ok) setFindings({ state: "done", issues: outcome.issues });
      else {
        setFindings({ state: "failed", error: outcome.error });
        toastFailure("annex.checkFailed", outcome.error);
      }
    },
    [annexId],
  );

  useEffect(() => {
    if (active && side === "issues") void check();
  }, [active, side, check]);

  // Findings name the bundle as it was: once it changes they are checked again after a pause, so
  // that a mended fault loses its mark and the tab its count without the tab being opened.
  const held = findings !== null;
  useEffect(() => {
    if (!held || project === checked.current) return;
    const timer = window.setTimeout(() => {
      checked.current = project;
      void check(true);
    }, RECHECK_PAUSE_MS);
    return () => window.clearTimeout(timer);
  }, [held, project, check]);

  const exportBundle = async (csv: boolean) => {
    const run = ++checkRun.current;
    checked.current = appStore.getState().annexes[annexId]?.project;
    const outcome = await checkBundle(annexId, false);
    if (run === checkRun.current) checkRun.current++;
    if (!outcome.ok) {
      setFindings({ state: "failed", error: outcome.error });
      setSide("issues");
      toastFailure("annex.notExported", outcome.error);
      return;
    }
    const errors = outcome.issues.filter((issue) => issue.severity === "error").length;
    if (errors > 0) {
      setFindings({ state: "done", issues: outcome.issues });
      setSide("issues");
      appStore.getState().toast("error", t("annex.fixErrors", { n: errors }));
      return;
    }
    const written = await exportAnnex(annexId, csv);
    if (!written) return;
    if (csv) {
      const report = written.report as { verify?: unknown[]; pageCount?: number };
      const list = written.files.find((file) => file.toLowerCase().endsWith(".csv"));
      if ((report.verify ?? []).length > 0) appStore.getState().toast("error", t("verify.failed"));
      else
        appStore
          .getState()
          .toast(
            "success",
            list === undefined
              ? t("annex.exportDone", { n: report.pageCount ?? 0 })
              : t("annex.exportDoneWithList", { n: report.pageCount ?? 0, file: baseName(list) }),
          );
    } else await showExportDone(written);
  };

  const issuesByRow = useMemo(() => {
    const found = new Map<string, PreflightIssue[]>();
    if (findings?.state !== "done") return found;
    for (const issue of findings.issues) {
      const rowId = issueRowId(issue);
      if (rowId !== null) found.set(rowId, [...(found.get(rowId) ?? []), issue]);
    }
    return found;
  }, [findings]);

  return { findings, check, exportBundle, issuesByRow };
}
