// The inspector: what a PDF carries beyond what its pages show, for the sources of a document being
// edited or for a file that was just written, and the way to a clean copy.

import { Info, ShieldAlert, ShieldCheck } from "lucide-react";
import { type ReactNode, useEffect, useState } from "react";
import { forgetSourcePdf } from "../editor/pdf";
import { formatByteSize } from "../export/exportOptions";
import { api, errorText } from "../shell/api";
import { Field, SelectBox } from "../shell/atoms";
import { dialogs } from "../shell/dialogs";
import { isolate, type Translate, translate, useTranslate } from "../shell/i18n/translate";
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
  /** The findings by kind, for this view to word; a back-end without them leaves only the sentences. */
  scriptItems?: InspectionItem[];
  attachmentItems?: InspectionItem[];
  commentItems?: InspectionItem[];
  links?: InspectionItem[];
  hiddenText?: { page: number; kinds: string[] }[];
}

export interface InspectionItem {
  kind: string;
  /** From 1; 0 for the document's own. */
  page: number;
  name: string;
  author: string;
  text: string;
}

const INFO_KEYS = new Set([
  "Title",
  "Author",
  "Subject",
  "Keywords",
  "Creator",
  "Producer",
  "CreationDate",
  "ModDate",
  "Trapped",
]);
const ANNOTATION_KINDS = new Set([
  "Text",
  "Link",
  "FreeText",
  "Line",
  "Square",
  "Circle",
  "Polygon",
  "PolyLine",
  "Highlight",
  "Underline",
  "Squiggly",
  "StrikeOut",
  "Stamp",
  "Caret",
  "Ink",
  "Popup",
  "FileAttachment",
  "Widget",
  "Redact",
]);
const SCRIPT_KINDS = new Set([
  "document",
  "openAction",
  "documentEvents",
  "pageActions",
  "annotation",
  "field",
]);
const LINK_KINDS = new Set(["uri", "launch", "file", "page"]);
const HIDDEN_KINDS = new Set(["invisible", "hiddenLayer", "tiny", "onItsColour", "covered"]);

/**
 * A document information value in the interface's words: a date as the language writes it, the
 * trapping flag's names as yes, no or unknown; any other value stays as written.
 */
export function infoValue(key: string, value: string, t: Translate, language: string): string {
  if (key === "Trapped") {
    const flag = value.replace(/^\//, "");
    if (flag === "True") return t("common.yes");
    if (flag === "False") return t("common.no");
    if (flag === "Unknown") return t("inspect.trapped.Unknown");
  }
  return pdfDate(value, language);
}

/** A document information key in the interface's words; one it does not know stays as written. */
export function infoKey(key: string, t: Translate): string {
  return INFO_KEYS.has(key) ? t(`inspect.key.${key}`) : key;
}

export function annotationKind(kind: string, t: Translate): string {
  return ANNOTATION_KINDS.has(kind) ? t(`inspect.annot.${kind}`) : kind;
}

/**
 * A PDF date ("D:20230305101010+02'00'") as the interface's language writes a moment, in the
 * reader's own time; any other text stays as it is.
 */
export function pdfDate(value: string, language: string): string {
  const m = /^D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([Zz+-])(\d{2})?'?(\d{2})?'?)?$/.exec(
    value.trim(),
  );
  if (!m) return value;
  // A month or day left out is the first; an hour, minute or second left out is zero.
  const field = (index: number, missing = 0) => Number(m[index] ?? missing);
  const sign = m[7] === "-" ? -1 : 1;
  const offset =
    m[7] && m[7] !== "Z" && m[7] !== "z" ? sign * (Number(m[8] ?? 0) * 60 + Number(m[9] ?? 0)) : 0;
  const moment =
    Date.UTC(field(1), field(2, 1) - 1, field(3, 1), field(4), field(5), field(6)) - offset * 60000;
  if (Number.isNaN(moment)) return value;
  const locale = language === "he" ? "he-IL" : "en-GB";
  return new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" }).format(moment);
}

function scriptText(item: InspectionItem, t: Translate): string {
  if (!SCRIPT_KINDS.has(item.kind)) return item.name || item.kind;
  return t(`inspect.script.${item.kind}`, { name: item.name, page: item.page });
}

function attachmentText(item: InspectionItem, t: Translate): string {
  if (item.kind !== "annotation") return item.name;
  return t(item.name ? "inspect.attachment.onPageNamed" : "inspect.attachment.onPage", {
    name: item.name,
    page: item.page,
  });
}

function commentText(item: InspectionItem, t: Translate): string {
  const head = item.author
    ? t("inspect.comment.byAuthor", { page: item.page, author: item.author })
    : t("inspect.comment.head", { page: item.page });
  return `${head}: ${isolate(item.text)}`;
}

function linkText(item: InspectionItem, t: Translate): string {
  const kind = LINK_KINDS.has(item.kind) ? t(`inspect.link.${item.kind}`) : item.kind;
  return `${t("inspect.onPage", { page: item.page })} · ${kind}${item.text ? `: ${item.text}` : ""}`;
}

function hiddenTextLine(entry: { page: number; kinds: string[] }, t: Translate): string {
  const kinds = entry.kinds.map((k) => (HIDDEN_KINDS.has(k) ? t(`inspect.hiddenKind.${k}`) : k));
  return `${t("inspect.onPage", { page: entry.page })}: ${kinds.join(", ")}`;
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
  const language = appStore((s) => s.settings.language);
  const hiddenPages = report.hiddenText?.map((entry) => entry.page) ?? [];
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
              {code === "hiddenText" && hiddenPages.length > 0 && (
                <>
                  {" "}
                  —{" "}
                  {t("inspect.onPages", {
                    n: hiddenPages.length,
                    pages: hiddenPages.slice(0, 30).join(", "),
                  })}
                </>
              )}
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
            <Pairs
              pairs={report.info.map(
                ([key, value]) => [infoKey(key, t), infoValue(key, value, t, language)] as const,
              )}
              autoDir
            />
          ) : (
            <div className="small muted">—</div>
          )}
          {report.annotations.length > 0 && (
            <>
              <Heading>{t("inspect.annotations")}</Heading>
              <Pairs
                pairs={report.annotations.map(([kind, count]) => [annotationKind(kind, t), count] as const)}
              />
            </>
          )}
        </div>
        <div className="inspector-column">
          {report.hiddenText && report.hiddenText.length > 0 && (
            <>
              <Heading>{t("inspect.hiddenTextHeading")}</Heading>
              <Bullets items={report.hiddenText.slice(0, 30).map((entry) => hiddenTextLine(entry, t))} />
            </>
          )}
          {report.comments.length > 0 && (
            <>
              <Heading>{t("inspect.comments")}</Heading>
              <div className="code inspector-comments">
                {(report.commentItems?.map((item) => commentText(item, t)) ?? report.comments).map(
                  (line, i) => (
                    // Each line reads in its own direction: the page and author in the interface's, the
                    // comment's words in theirs.
                    // biome-ignore lint/suspicious/noArrayIndexKey: comments may repeat and the list never changes while shown
                    <div key={i} dir="auto">
                      {line}
                    </div>
                  ),
                )}
              </div>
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
              <Bullets
                items={report.attachmentItems?.map((item) => attachmentText(item, t)) ?? report.embeddedFiles}
              />
            </>
          )}
          {report.javascript.length > 0 && (
            <>
              <Heading>{t("inspect.scripts")}</Heading>
              <Bullets items={report.scriptItems?.map((item) => scriptText(item, t)) ?? report.javascript} />
            </>
          )}
          {report.links && report.links.length > 0 && (
            <>
              <Heading>{t("inspect.links")}</Heading>
              <Bullets items={report.links.slice(0, 100).map((item) => linkText(item, t))} />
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
