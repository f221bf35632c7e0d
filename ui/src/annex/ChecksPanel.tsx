// The findings of the last pre-export check. A check that could not run says so: it is never shown
// as a bundle without problems.

import { AlertCircle, AlertTriangle, CheckCircle2, Eraser, RefreshCw } from "lucide-react";
import type { PreflightIssue } from "../shell/api";
import { describeFailure } from "../shell/failure";
import { useTranslate } from "../shell/i18n/translate";
import type { DocumentModel } from "../shell/model";
import type { AnnexRow } from "./rows";

/** What the checks tab holds: a check running, a check that failed, or the findings of one that ran. */
export type Findings =
  { state: "checking" } | { state: "failed"; error: unknown } | { state: "done"; issues: PreflightIssue[] };

export function issueRowId(issue: PreflightIssue): string | null {
  return typeof issue.rowId === "string" ? issue.rowId : null;
}

export function ChecksPanel(props: {
  findings: Findings | null;
  rows: readonly AnnexRow[];
  docs: Readonly<Record<string, DocumentModel | undefined>>;
  onSelectRow: (rowId: string) => void;
  onCheck: () => void;
  onRemoveBlank: () => void;
}) {
  const t = useTranslate();
  const { findings, rows, docs } = props;
  const rowName = (rowId: string | null) => {
    const row = rowId === null ? undefined : rows.find((r) => r.id === rowId);
    if (!row) return null;
    return row.title || (row.docId !== null ? (docs[row.docId]?.name ?? "") : "");
  };
  let body = null;
  if (findings?.state === "checking") {
    body = (
      <p className="annex-checking">
        <span className="spinner" /> {t("annex.checking")}
      </p>
    );
  } else if (findings?.state === "failed") {
    const { reason, detail } = describeFailure(findings.error);
    body = (
      <div className="banner danger" role="alert">
        <div>{t("annex.checkFailed", { error: reason })}</div>
        {detail && <div className="hint">{detail}</div>}
      </div>
    );
  } else if (findings?.state === "done" && findings.issues.length === 0) {
    body = (
      <div className="banner success">
        <CheckCircle2 size={16} /> {t("annex.noIssues")}
      </div>
    );
  } else if (findings?.state === "done") {
    body = findings.issues.map((issue, i) => {
      const rowId = issueRowId(issue);
      const name = rowName(rowId);
      return (
        <button
          // biome-ignore lint/suspicious/noArrayIndexKey: a check's findings are replaced, never reordered
          key={i}
          type="button"
          className={`issue ${issue.severity}`}
          onClick={() => rowId !== null && name !== null && props.onSelectRow(rowId)}
        >
          {issue.severity === "error" ? <AlertCircle size={16} /> : <AlertTriangle size={16} />}
          <span>
            <span>{t(`issue.${issue.code}`, { detail: String(issue.detail ?? "") })}</span>
            {name !== null && <span className="hint"> — {name}</span>}
          </span>
        </button>
      );
    });
  }
  const blank =
    findings?.state === "done" ? findings.issues.filter((issue) => issue.code === "blankPage").length : 0;
  return (
    <div className="annex-checks">
      {body}
      {blank > 0 && (
        <button type="button" className="btn" onClick={props.onRemoveBlank}>
          <Eraser size={14} /> {t("annex.removeBlank", { n: blank })}
        </button>
      )}
      <button type="button" className="btn" onClick={props.onCheck} disabled={findings?.state === "checking"}>
        <RefreshCw size={14} /> {t("annex.recheck")}
      </button>
    </div>
  );
}
