// The export dialog's options: defaults, what the user remembered, presets, and the facts about a
// document that decide what the dialog shows.
import type { ExportIssue } from "../shell/api";
import type { DocumentModel, ExportOptions, ExportPreset, SanitizeOptions, SourceInfo } from "../shell/model";

export const EXPORT_DEFAULTS: Readonly<ExportOptions> = Object.freeze<ExportOptions>({
  flatten: true,
  flattenExistingAnnotations: false,
  flattenForms: false,
  grayscale: false,
  sanitize: {
    metadata: false,
    javascript: false,
    embeddedFiles: false,
    comments: false,
    forms: false,
    links: false,
  },
  compression: { level: "standard", imageDpi: 150, jpegQuality: 75 },
  pages: null,
  keepBookmarks: true,
  metadata: null,
  pdfa: false,
  redactionMode: "secure",
});

export type { ExportPreset };

/**
 * A redacted document starts from these, whatever was remembered or preset: the hidden places a
 * redacted word can survive are removed, while forms and links stay until the user drops them.
 */
const REDACTION_SANITIZE: Readonly<SanitizeOptions> = Object.freeze({
  metadata: true,
  javascript: true,
  embeddedFiles: true,
  comments: true,
  forms: false,
  links: false,
});

export interface DocFacts {
  hasRedactions: boolean;
  hasAddedObjects: boolean;
  signed: boolean;
}

/** White covers made by editing text are not redactions. */
export function documentFacts(model: DocumentModel, sources: Readonly<Record<string, SourceInfo>>): DocFacts {
  let hasRedactions = false;
  let hasAddedObjects = false;
  let signed = false;
  for (const page of model.pages) {
    for (const obj of page.objects) {
      if (obj.type === "redaction") {
        if (!obj.textOnly) hasRedactions = true;
      } else {
        hasAddedObjects = true;
      }
    }
    if (page.source.kind === "pdf" && sources[page.source.sourceId]?.hasSignatures) signed = true;
  }
  return { hasRedactions, hasAddedObjects, signed };
}

/**
 * Defaults, overlaid by the remembered options, overlaid by the preset, member by member; the
 * sanitize flags flag by flag. A redacted document takes its own sanitize set as a whole instead.
 */
export function initialExportOptions(
  remembered: Readonly<Record<string, unknown>>,
  preset: ExportPreset | undefined,
  hasRedactions: boolean,
): ExportOptions {
  const base = { ...EXPORT_DEFAULTS, ...(remembered as Partial<ExportOptions>), ...preset } as ExportOptions;
  const rememberedSanitize = (remembered.sanitize ?? {}) as Partial<SanitizeOptions>;
  const sanitize: SanitizeOptions = hasRedactions
    ? { ...REDACTION_SANITIZE }
    : { ...EXPORT_DEFAULTS.sanitize, ...rememberedSanitize, ...preset?.sanitize };
  return {
    ...base,
    sanitize,
    compression: { ...EXPORT_DEFAULTS.compression, ...base.compression },
  };
}

/** What "remember settings" keeps: everything but the page list and the metadata. */
export function rememberedOf(options: ExportOptions): Record<string, unknown> {
  const { pages: _pages, metadata: _metadata, ...rest } = options;
  return rest;
}

export function formatByteSize(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(2)} MB`;
}

/** The text of an export issue, in order, the first of equal issues winning. */
export function issueMessages(
  issues: readonly ExportIssue[],
  t: (key: string, values?: Record<string, string>) => string,
): string[] {
  const seen = new Set<string>();
  const messages: string[] = [];
  for (const issue of issues) {
    const identity = issue.code === "font" ? `font\u0000${issue.detail}` : `${issue.code}\u0000${issue.page}`;
    if (seen.has(identity)) continue;
    seen.add(identity);
    const hasPage = issue.page !== null && issue.page !== undefined;
    let key: string;
    if (issue.code === "font" || issue.code === "eraseFailed" || issue.code === "notSearchable") {
      key = `check.${issue.code}`;
    } else {
      key = hasPage ? `check.${issue.code}` : `check.${issue.code}File`;
    }
    messages.push(
      t(key, { page: hasPage ? String((issue.page as number) + 1) : "", detail: issue.detail ?? "" }),
    );
  }
  return messages;
}

/** The report's warnings as messages: what keeps a PDF/A export from conforming, and the other notes. */
export function warningMessages(
  warnings: readonly string[],
  t: (key: string, values?: Record<string, string>) => string,
): { archival: string[]; other: string[] } {
  const archival: string[] = [];
  const other: string[] = [];
  for (const warning of new Set(warnings)) {
    if (!warning.startsWith("pdfa.")) {
      other.push(warning);
      continue;
    }
    // "pdfa.KIND" or "pdfa.font:NAME"; a kind this interface does not know still says the file isn't PDF/A.
    const colon = warning.indexOf(":");
    const key = colon < 0 ? warning : warning.slice(0, colon);
    const detail = colon < 0 ? "" : warning.slice(colon + 1);
    const text = t(key, { detail });
    archival.push(text === key ? warning : text);
  }
  return { archival, other };
}

/**
 * The output pages (from 0) that became pictures of themselves without the dialog having said so.
 * Secure redaction turns every page with a redaction area into one, as its hint tells; any other
 * page the report lists, a page whose content could not be redacted in place or a crop's that
 * removed what lay outside it, would otherwise go unmentioned.
 */
export function unannouncedPicturePages(
  model: DocumentModel,
  options: ExportOptions,
  flattenedPages: readonly number[],
): number[] {
  const secure = options.redactionMode !== "precise";
  const order = options.pages ?? model.pages.map((_, i) => i);
  return flattenedPages.filter((t) => {
    const index = order[t];
    const page = index === undefined ? undefined : model.pages[index];
    const announced = secure && !!page?.objects.some((o) => o.type === "redaction" && !o.textOnly);
    return !announced;
  });
}

/**
 * The name the export dialog starts from: a redacted copy never takes its original's own name, so
 * that accepting what is proposed can't write it over the unredacted file beside it.
 */
export function proposedName(name: string, redacted: boolean, suffix: string): string {
  return redacted ? `${name}${suffix}` : name;
}

/** The folder of a path: everything before its last separator, or null without one. */
export function folderOf(path: string | undefined): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? "/" : null;
}
