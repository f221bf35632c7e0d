import { AlertTriangle, CheckCircle2, ShieldAlert, ShieldCheck } from "lucide-react";
import { native } from "../bridge";
import { type ExportIssue, type ExportResult, errorText } from "../shell/api";
import { useTranslate } from "../shell/i18n/translate";
import { stripExt } from "../shell/ids";
import { type Close, Modal } from "../shell/modal";
import { appStore } from "../shell/store";
import type { RedactionCheck } from "./exportFlow";
import { formatByteSize, issueMessages } from "./exportOptions";

/** Banners list this many lines at most. */
const MAX_LINES = 12;

export function baseNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export function ExportIssueList({ issues }: { issues: readonly ExportIssue[] }) {
  const t = useTranslate();
  if (issues.length === 0) return null;
  const messages = issueMessages(issues, t);
  return (
    <div className="banner warning">
      <AlertTriangle size={16} />
      <div>
        <div className="banner-title">{t("check.title")}</div>
        {messages.slice(0, MAX_LINES).map((line, i) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: the list never changes while shown
          <div key={i}>• {line}</div>
        ))}
        {messages.length > MAX_LINES && <div>…</div>}
      </div>
    </div>
  );
}

/** The banner names two checks only when our own one looked at every redacted page. */
export function checkedByBoth(redactedPages: readonly number[], checkedPages: readonly number[]): boolean {
  const checked = new Set(checkedPages);
  return redactedPages.every((page) => checked.has(page));
}

export function ExportResultDialog({
  result,
  check,
  path,
  close,
}: {
  result: ExportResult;
  check: RedactionCheck;
  path: string;
  close: Close<void>;
}) {
  const t = useTranslate();
  const { report } = result;
  const messages = [
    ...result.verify.map((f) => t("verify.engineIssue", { page: f.page + 1, detail: f.detail })),
    ...check.messages,
  ];
  const bothEngines = checkedByBoth(report.redactedPages, check.checkedPages);
  const name = baseNameOf(path);

  const openFile = async () => {
    try {
      await native.openPath(path);
      close();
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    }
  };

  return (
    <Modal
      title={t("export.doneTitle")}
      icon={<CheckCircle2 size={18} className="success-icon" />}
      onClose={() => close()}
      footer={
        <>
          <button type="button" className="btn" onClick={() => close()}>
            {t("common.close")}
          </button>
          <button type="button" className="btn primary" onClick={() => void openFile()}>
            {t("export.openFile")}
          </button>
        </>
      }
    >
      <dl className="kv">
        <dt>{t("export.file")}</dt>
        <dd dir="ltr">{name}</dd>
        <dt>{t("export.pageCount")}</dt>
        <dd>{report.pageCount}</dd>
        <dt>{t("export.size")}</dt>
        <dd dir="ltr">{formatByteSize(report.byteSize)}</dd>
        <dt>{t("export.validation")}</dt>
        <dd>
          {result.validated
            ? report.issues.length > 0
              ? t("check.found", { n: report.issues.length })
              : `✓ ${t("export.validOk")}`
            : "—"}
        </dd>
      </dl>
      <ExportIssueList issues={report.issues} />
      {report.redactedPages.length > 0 &&
        (messages.length === 0 ? (
          <div className="banner success">
            <ShieldCheck size={16} />
            <span>
              {t(bothEngines ? "verify.ok" : "verify.okEngine", { n: report.redactedPages.length })}
            </span>
          </div>
        ) : (
          <div className="banner danger">
            <ShieldAlert size={16} />
            <div>
              <div className="banner-title">{t("verify.failed")}</div>
              {messages.slice(0, MAX_LINES).map((line, i) => (
                // biome-ignore lint/suspicious/noArrayIndexKey: the list never changes while shown
                <div key={i}>• {line}</div>
              ))}
            </div>
          </div>
        ))}
      {stripExt(name) !== "" && (
        <div className="hint" dir="ltr">
          {path}
        </div>
      )}
    </Modal>
  );
}
