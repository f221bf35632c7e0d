// What an export wrote, and what its checks found.

import { CheckCircle2, ShieldCheck } from "lucide-react";
import { ExportIssueList } from "../export/ExportResultDialog";
import type { ExportIssue } from "../shell/api";
import { dialogs } from "../shell/dialogs";
import { revealOrOpen } from "../shell/files";
import { useTranslate } from "../shell/i18n/translate";
import { type Close, Modal, openModal } from "../shell/modal";
import type { ExportOutcome } from "./exporting";

const MAX_LINES = 12;

interface Report {
  pageCount?: number;
  crossLinks?: number;
  issues?: ExportIssue[];
  redactedPages?: number[];
  verify?: { page: number; detail: string }[];
}

function ExportDone({ outcome, close }: { outcome: ExportOutcome; close: Close<void> }) {
  const t = useTranslate();
  const report = outcome.report as Report;
  const verify = report.verify ?? [];
  const redacted = report.redactedPages ?? [];
  const first = outcome.files[0];
  return (
    <Modal
      title={t("export.doneTitle")}
      icon={<CheckCircle2 size={18} />}
      onClose={() => close()}
      footer={
        <>
          <button type="button" className="btn" onClick={() => close()}>
            {t("common.close")}
          </button>
          {first !== undefined && (
            <button type="button" className="btn" onClick={() => void dialogs.inspectFile(first)}>
              <ShieldCheck size={14} /> {t("export.inspect")}
            </button>
          )}
          {first !== undefined && (
            <button
              type="button"
              className="btn primary"
              data-autofocus
              onClick={() => {
                void revealOrOpen(first);
                close();
              }}
            >
              {t("export.openFile")}
            </button>
          )}
        </>
      }
    >
      <p>{t("annex.exportDone", { n: report.pageCount ?? 0 })}</p>
      {(report.crossLinks ?? 0) > 0 && <p>{t("annex.crossLinksAdded", { n: report.crossLinks ?? 0 })}</p>}
      <ul className="annex-files" dir="ltr">
        {outcome.files.map((file) => (
          <li key={file}>{file}</li>
        ))}
      </ul>
      <ExportIssueList issues={report.issues ?? []} />
      {redacted.length > 0 && verify.length > 0 && (
        <div className="banner danger">
          <div className="banner-title">{t("verify.failed")}</div>
          {verify.slice(0, MAX_LINES).map((entry, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the list never changes while shown
            <div key={i}>• {t("verify.engineIssue", { page: entry.page + 1, detail: entry.detail })}</div>
          ))}
        </div>
      )}
      {redacted.length > 0 && verify.length === 0 && (
        <div className="banner success">{t("verify.okEngine", { n: redacted.length })}</div>
      )}
    </Modal>
  );
}

export async function showExportDone(outcome: ExportOutcome): Promise<void> {
  await openModal<void>((close) => <ExportDone outcome={outcome} close={close} />);
}
