// The marks a document's pages show through their sources' own annotations: a redacted export
// removes comments and markup unless they are drawn into the page, and the dialog names them first.

import { shownAnnotationKinds } from "../editor/pdf";
import type { DocumentModel, ExportOptions } from "../shell/model";

export interface ShownAnnotation {
  /** The document's page, from 0. */
  page: number;
  kind: string;
}

/** Every shown mark of the document's source pages, page by page; a page that can't be read adds none. */
export async function shownAnnotations(
  model: DocumentModel,
  kindsOf: (sourceId: string, pageIndex: number) => Promise<string[]> = shownAnnotationKinds,
): Promise<ShownAnnotation[]> {
  const pages = await Promise.all(
    model.pages.map((page) =>
      page.source.kind === "pdf"
        ? kindsOf(page.source.sourceId, page.source.pageIndex).catch(() => [])
        : Promise.resolve([]),
    ),
  );
  return pages.flatMap((kinds, page) => kinds.map((kind) => ({ page, kind })));
}

const MEDIA = new Set(["Sound", "Movie", "Screen", "RichMedia"]);

/**
 * The shown marks these options take off the exported pages, as the export's sanitizing decides:
 * none once existing annotations are drawn in; otherwise comments and markup with the comments,
 * attached files' icons with either the comments or the attachments, media with scripts or
 * attachments.
 */
export function annotationsRemoved(
  shown: readonly ShownAnnotation[],
  options: Pick<ExportOptions, "sanitize" | "flattenExistingAnnotations" | "pages">,
): ShownAnnotation[] {
  if (options.flattenExistingAnnotations) return [];
  const s = options.sanitize;
  const removed = (kind: string) =>
    kind === "FileAttachment"
      ? s.comments || s.embeddedFiles
      : MEDIA.has(kind)
        ? s.javascript || s.embeddedFiles
        : s.comments;
  const exported = options.pages ? new Set(options.pages) : null;
  return shown.filter((a) => (!exported || exported.has(a.page)) && removed(a.kind));
}

/** Kinds in the order they first occur, each with its pages (from 1) in order and once. */
export function byKind(list: readonly ShownAnnotation[]): { kind: string; pages: number[] }[] {
  const kinds = new Map<string, Set<number>>();
  for (const a of list) {
    const pages = kinds.get(a.kind) ?? new Set<number>();
    pages.add(a.page + 1);
    kinds.set(a.kind, pages);
  }
  return [...kinds].map(([kind, pages]) => ({ kind, pages: [...pages].sort((x, y) => x - y) }));
}
