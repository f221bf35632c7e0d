// The inspector: what a PDF carries beyond what its pages show, for the sources of a document being
// edited or for a file that was just written, and the way to a clean copy.

import { Info, ShieldAlert, ShieldCheck } from "lucide-react";
import { type ReactNode, useEffect, useState } from "react";
import { forgetSourcePdf } from "../editor/pdf";
import { formatByteSize } from "../export/exportOptions";
import { api, errorText } from "../shell/api";
import { Field, SelectBox } from "../shell/atoms";
import { dialogs } from "../shell/dialogs";
import { translate, useTranslate } from "../shell/i18n/translate";
import { type Close, Modal, openModal } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import "./inspector.css";

/** The report's fields this view reads; the back-end always writes every one of them. */
export interface InspectionReport {
  pdfVersion: string;
  pageCount: number;
  fileSize: number;
  info: [string, string][];
  xmp: string | null;
  embeddedFiles: string[];
  javascript: string[];
  annotations: [string, number][];
  comments: string[];
  formFields: [string, string][];
  signatures: number;
  layers: [string, boolean][];
  revisions: number;
  wasEncrypted: boolean;
  fonts: [string, boolean][];
  imageCount: number;
  hiddenTextPages: number[];
  bookmarks: number;
  warnings: string[];
}

const WARNING_CODES = new Set([
  "revisions",
  "attachments",
  "scripts",
  "hiddenText",
  "hiddenLayers",
  "comments",
  "metadata",
  "privateData",
]);

/** The text of a warning code; a code this view does not know is shown as it came. */
export function warningText(code: string, t: typeof translate): string {
  return WARNING_CODES.has(code) ? t(`inspect.w.${code}`) : code;
}

/** The distinct PDF sources of a document's pages, in the order they first occur. */
export function pdfSourcesOf(model: DocumentModel): string[] {
  const ids: string[] = [];
  for (const page of model.pages) {
    if (page.source.kind === "pdf" && !ids.includes(page.source.sourceId)) ids.push(page.source.sourceId);
  }
  return ids;
}

/** A document's clean copy drops what may hide and keeps forms and links. */
export const CLEAN_COPY_SANITIZE = {
  metadata: true,
  javascript: true,
  embeddedFiles: true,
  comments: true,
  forms: false,
  links: false,
} as const;

export function openInspector(docId: string): Promise<void> {
  return openModal<void>((close) => <InspectorDialog docId={docId} close={close} />).then(() => undefined);
}

/**
 * Opens a written file as a source of its own, inspects it, and lets the source go once the dialog
 * has closed. A file that does not open is said so in a toast and no dialog opens.
 */
export async function inspectExportedFile(path: string): Promise<void> {
  const { toast } = appStore.getState();
  let source: { id: string; name: string } | null = null;
  try {
    const [entry] = await api.openPaths([path]);
    if (!entry?.source) {
      toast("error", translate("inspect.openFailed", { error: entry?.error || path }));
      return;
    }
    source = entry.source;
  } catch (error) {
    toast("error", translate("inspect.openFailed", { error: errorText(error) }));
    return;
  }
  const { id, name } = source;
  try {
    await openModal<void>((close) => <InspectorDialog file={{ sourceId: id, name }} close={close} />);
  } finally {
    forgetSourcePdf(id);
    api.releaseSources([id]).catch(() => {});
  }
}

type Target =
  { docId: string; file?: undefined } | { docId?: undefined; file: { sourceId: string; name: string } };

export function InspectorDialog(props: Target & { close: Close<void> }) {
  const t = useTranslate();
  const { close } = props;
  const model = appStore((s) => (props.docId ? s.docs[props.docId]?.model : undefined));
  const sources = appStore((s) => s.sources);
  const [list] = useState<string[]>(() =>
    props.file ? [props.file.sourceId] : model ? pdfSourcesOf(model) : [],
  );
  const [selected, setSelected] = useState<string>(list[0] ?? "");
  const [report, setReport] = useState<InspectionReport | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!selected) return;
    let current = true;
    setReport(null);
    setError(null);
    api.inspectSource(selected).then(
      (reply) => current && setReport(reply as unknown as InspectionReport),
      (failure: unknown) => current && setError(errorText(failure)),
    );
    return () => {
      current = false;
    };
  }, [selected]);

  const docId = props.docId;
  const title = props.file ? `${t("inspect.title")} — ${props.file.name}` : t("inspect.title");
  return (
    <Modal
      title={title}
      icon={<Info size={18} />}
      size="wide"
      onClose={() => close()}
      footer={
        <>
          <button type="button" className="btn" onClick={() => close()}>
            {t("common.close")}
          </button>
          {docId && (
            <button
              type="button"
              className="btn primary"
              onClick={() => {
                close();
                void dialogs.export(docId, { sanitize: { ...CLEAN_COPY_SANITIZE } });
              }}
            >
              <ShieldCheck size={16} />
              <span>{t("inspect.exportClean")}</span>
            </button>
          )}
        </>
      }
    >
      <div className="inspector">
        {list.length > 1 && (
          <Field label={t("inspect.source")}>
            <SelectBox
              value={selected}
              onChange={setSelected}
              options={list.map((id) => ({ value: id, label: sources[id]?.name ?? id }))}
            />
          </Field>
        )}
        {list.length === 0 && <div className="banner info">{t("inspect.noPdfSources")}</div>}
        {error !== null && <div className="banner danger">{error}</div>}
        {list.length > 0 && error === null && report === null && (
          <div className="inspector-loading">
            <span className="spinner" aria-hidden="true" />
            <span>{t("common.loading")}</span>
          </div>
        )}
        {report && <ReportView report={report} />}
      </div>
    </Modal>
  );
}

function Heading({ children }: { children: ReactNode }) {
  return <div className="section-title inspector-heading">{children}</div>;
}

function Pairs({
  pairs,
  autoDir,
}: {
  pairs: readonly (readonly [string, string | number])[];
  autoDir?: boolean;
}) {
  return (
    <div className="kv">
      {pairs.map(([key, value], i) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: keys may repeat and the list never changes while shown
        <Pair key={i} label={key} value={String(value)} autoDir={autoDir} />
      ))}
    </div>
  );
}

function Pair({ label, value, autoDir }: { label: ReactNode; value: ReactNode; autoDir?: boolean }) {
  return (
    <>
      <div className="k">{label}</div>
      <div className="v">{autoDir ? <bdi dir="auto">{value}</bdi> : value}</div>
    </>
  );
}

function Bullets({ items }: { items: readonly string[] }) {
  return (
    <ul className="small inspector-bullets">
      {items.map((item, i) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: entries may repeat
        <li key={i}>
          • <bdi>{item}</bdi>
        </li>
      ))}
    </ul>
  );
}

function ReportView({ report }: { report: InspectionReport }) {
  const t = useTranslate();
  const yesNo = (flag: boolean) => t(flag ? "common.yes" : "common.no");
  return (
    <>
      {report.warnings.length > 0 ? (
        <div className="banner warning inspector-warnings">
          <div className="banner-title inspector-warnings-title">
            <ShieldAlert size={16} />
            <span>{t("inspect.hiddenFound")}</span>
          </div>
          {report.warnings.map((code) => (
            <div key={code} className="small">
              • {warningText(code, t)}
            </div>
          ))}
        </div>
      ) : (
        <div className="banner success with-icon">
          <ShieldCheck size={16} />
          <span>{t("inspect.clean")}</span>
        </div>
      )}
      <div className="inspector-columns">
        <div className="inspector-column">
          <Heading>{t("inspect.general")}</Heading>
          <div className="kv">
            <Pair label="PDF" value={<bdi dir="ltr">{report.pdfVersion}</bdi>} />
            <Pair label={t("props.pages")} value={report.pageCount} />
            <Pair label={t("export.size")} value={<bdi dir="ltr">{formatByteSize(report.fileSize)}</bdi>} />
            <Pair label={t("inspect.revisions")} value={report.revisions} />
            <Pair label={t("inspect.encrypted")} value={yesNo(report.wasEncrypted)} />
            <Pair label={t("inspect.signatures")} value={report.signatures} />
            <Pair label={t("inspect.images")} value={report.imageCount} />
            <Pair label={t("inspect.bookmarks")} value={report.bookmarks} />
            {report.hiddenTextPages.length > 0 && (
              <Pair
                label={t("inspect.hiddenTextPages")}
                value={report.hiddenTextPages.slice(0, 30).join(", ")}
              />
            )}
          </div>
          <Heading>{t("inspect.info")}</Heading>
          {report.info.length > 0 ? (
            <Pairs pairs={report.info} autoDir />
          ) : (
            <div className="small muted">—</div>
          )}
          {report.annotations.length > 0 && (
            <>
              <Heading>{t("inspect.annotations")}</Heading>
              <Pairs pairs={report.annotations} />
            </>
          )}
        </div>
        <div className="inspector-column">
          {report.comments.length > 0 && (
            <>
              <Heading>{t("inspect.comments")}</Heading>
              <div className="code inspector-comments">{report.comments.join("\n")}</div>
            </>
          )}
          {report.formFields.length > 0 && (
            <>
              <Heading>{t("inspect.formFields")}</Heading>
              <Pairs pairs={report.formFields.slice(0, 50)} autoDir />
            </>
          )}
          {report.embeddedFiles.length > 0 && (
            <>
              <Heading>{t("inspect.attachments")}</Heading>
              <Bullets items={report.embeddedFiles} />
            </>
          )}
          {report.javascript.length > 0 && (
            <>
              <Heading>{t("inspect.scripts")}</Heading>
              <Bullets items={report.javascript} />
            </>
          )}
          {report.layers.length > 0 && (
            <>
              <Heading>{t("inspect.layers")}</Heading>
              <ul className="small inspector-list">
                {report.layers.map(([name, hidden], i) => (
                  // biome-ignore lint/suspicious/noArrayIndexKey: layer names may repeat
                  <li key={i} dir="auto">
                    {hidden ? `${name} (${t("inspect.hidden")})` : name}
                  </li>
                ))}
              </ul>
            </>
          )}
          <Heading>{t("inspect.fonts")}</Heading>
          <ul className="small inspector-list inspector-fonts" dir="ltr">
            {report.fonts.map(([name, embedded]) => (
              <li key={name}>{embedded ? name : `${name} (${t("inspect.notEmbedded")})`}</li>
            ))}
          </ul>
          {report.xmp && (
            <>
              <Heading>XMP</Heading>
              <div className="code inspector-xmp">{report.xmp}</div>
            </>
          )}
        </div>
      </div>
    </>
  );
}
