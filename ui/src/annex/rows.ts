// The rows of a bundle: exhibit documents, group headings and the place of the table of contents.

import { newId } from "../shell/ids";

export type RowKind = "file" | "group" | "toc";

export interface AnnexRow {
  [key: string]: unknown;
  id: string;
  kind: RowKind;
  title: string;
  include: boolean;
  inToc: boolean;
  numbered: boolean;
  docId: string | null;
  pageRanges: string;
  labelOverride: string;
  /** null follows the bundle's setting. */
  cover: boolean | null;
  stamp: boolean | null;
}

export function newAnnexRow(kind: RowKind, fields: Partial<AnnexRow> = {}): AnnexRow {
  return {
    id: newId(),
    kind,
    title: "",
    include: true,
    inToc: true,
    numbered: kind === "file",
    docId: null,
    pageRanges: "",
    labelOverride: "",
    cover: null,
    stamp: null,
    ...fields,
  };
}

/** The rows with the one at `from` taken out and put at index `to`; the same list when nothing moves. */
export function moveRow<T>(rows: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= rows.length || to >= rows.length) return [...rows];
  const next = [...rows];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved as T);
  return next;
}
