import { AlertTriangle, CheckCircle2, ImageIcon, Info, ShieldAlert, ShieldCheck } from "lucide-react";
import type { ExportIssue, ExportResult } from "../shell/api";
import { dialogs } from "../shell/dialogs";
import { displayName, revealOrOpen } from "../shell/files";
import { formatNumber, isolate, useTranslate } from "../shell/i18n/translate";
import { stripExt } from "../shell/ids";
import { type Close, Modal } from "../shell/modal";
import { appStore } from "../shell/store";
import { formatByteSize, issueMessages, warningMessages } from "./exportOptions";
import type { RedactionCheck } from "./redactionCheck";

/** Banners list this many lines at most. */
const MAX_LINES = 12;

export function ExportIssueList({ issues }: { issues: readonly ExportIssue[] }) {
  const t = useTranslate();
  if (issues.length === 0) return null;
  const messages = issueMessages(issues, t);
  return (
    <div className="banner warning with-icon">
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

/** A warning banner with a title and its first lines. */
function LinesBanner({ title, lines }: { title: string; lines: readonly string[] }) {
  if (lines.length === 0) return null;
  return (
    <div className="banner warning with-icon">
      <AlertTriangle size={16} />
      <div>
        <div className="banner-title">{title}</div>
        {lines.slice(0, MAX_LINES).map((line, i) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: the list never changes while shown
          <div key={i}>• {line}</div>
        ))}
        {lines.length > MAX_LINES && <div>…</div>}
      </div>
    </div>
  );
}

/** The banner names two checks only when our own one looked at every redacted page. */
export function checkedByBoth(redactedPages: readonly number[], checkedPages: readonly number[]): boolean {
  const checked = new Set(checkedPages);
  return redactedPages.every((page) => checked.has(page));
}

/** The page numbers of output pages (from 0), the first MAX_LINES of them. */
function pageList(language: string, pages: readonly number[]): string {
  const shown = pages.slice(0, MAX_LINES).map((t) => formatNumber(language, t + 1));
  return shown.join(", ") + (pages.length > MAX_LINES ? ", …" : "");
}

export function ExportResultDialog({
  result,
  check,
  pictures,
  path,
  close,
}: {
  result: ExportResult;
  check: RedactionCheck;
  /** Output pages that became pictures of themselves although the dialog did not say they would. */
  pictures: readonly number[];
  path: string;
  close: Close<void>;
}) {
  const t = useTranslate();
  const language = appStore((s) => s.settings.language);
  const { report } = result;
  const messages = [
    // The engine's details are English; set apart, they read in their own order in a Hebrew line.
    ...result.verify.map((f) => t("verify.engineIssue", { page: f.page + 1, detail: isolate(f.detail) })),
    ...check.messages,
  ];
  const warnings = warningMessages(report.warnings, (key, values) =>
    t(key, values && { ...values, detail: isolate(values.detail ?? "") }),
  );
  const bothEngines = checkedByBoth(report.redactedPages, check.checkedPages);
  const name = displayName(path);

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
          <button type="button" className="btn" onClick={() => void dialogs.inspectFile(path)}>
            <Info size={16} />
            <span>{t("export.inspect")}</span>
          </button>
          <button
            type="button"
            className="btn primary"
            onClick={() => {
              close();
              void revealOrOpen(path);
            }}
          >
            {t("export.openFile")}
          </button>
        </>
      }
    >
      <div className="kv">
        <div className="k">{t("export.file")}</div>
        {/* Latin values are set apart in their own direction and still aligned like the others. */}
        <div className="v">
          <bdi dir="ltr">{name}</bdi>
        </div>
        <div className="k">{t("export.pageCount")}</div>
        <div className="v">{formatNumber(language, report.pageCount)}</div>
        <div className="k">{t("export.size")}</div>
        <div className="v">
          <bdi dir="ltr">{formatByteSize(report.byteSize)}</bdi>
        </div>
        <div className="k">{t("export.validation")}</div>
        <div className="v">
          {result.validated
            ? report.issues.length > 0
              ? t("check.found", { n: report.issues.length })
              : `✓ ${t("export.validOk")}`
            : "—"}
        </div>
      </div>
      <ExportIssueList issues={report.issues} />
      <LinesBanner title={t("export.notArchival")} lines={warnings.archival} />
      {/* The engine's notes are English; set apart, they read in their own order in a Hebrew line. */}
      <LinesBanner title={t("export.notes")} lines={warnings.other.map(isolate)} />
      {report.redactedPages.length > 0 &&
        (messages.length === 0 ? (
          <div className="banner success with-icon">
            <ShieldCheck size={16} />
            <span>
              {t(bothEngines ? "verify.ok" : "verify.okEngine", { n: report.redactedPages.length })}
            </span>
          </div>
        ) : (
          <div className="banner danger with-icon">
            <ShieldAlert size={16} />
            <div>
              <div className="banner-title">{t("verify.failed")}</div>
              {messages.slice(0, MAX_LINES).map((line, i) => (
                // biome-ignore lint/suspicious/noArrayIndexKey: the list never changes while shown
                <div key={i}>• {line}</div>
              ))}
              {messages.length > MAX_LINES && <div>…</div>}
            </div>
          </div>
        ))}
      {pictures.length > 0 && (
        <div className="banner warning with-icon">
          <ImageIcon size={16} />
          <span>{t("export.pictures", { n: pictures.length, pages: pageList(language, pictures) })}</span>
        </div>
      )}
      {stripExt(name) !== "" && (
        <div className="hint">
          <bdi dir="ltr">{path}</bdi>
        </div>
      )}
    </Modal>
  );
}
