// What each decoration starts with when a document has none, and what the dialog stores.

import type { Decorations, HeaderFooter, PageNumbering, Watermark } from "../../shell/model";

export interface DecorationSections {
  pageNumbers: PageNumbering;
  header: HeaderFooter;
  footer: HeaderFooter;
  watermark: Watermark;
}

export type SectionName = keyof DecorationSections;
export const SECTIONS: readonly SectionName[] = ["pageNumbers", "header", "footer", "watermark"];

export function decorationDefaults(fontId: string): DecorationSections {
  const line = (margin: number): HeaderFooter => ({
    left: "",
    center: "",
    right: "",
    fontId,
    fontSize: 9,
    color: "#444444",
    margin,
    pages: "",
  });
  return {
    pageNumbers: {
      position: "bottomCenter",
      format: "{n}",
      startPage: 1,
      startNumber: 1,
      style: "arabic",
      fontId,
      fontSize: 10,
      color: "#000000",
      margin: 24,
      updatePageLabels: true,
    },
    header: line(22),
    footer: line(18),
    watermark: {
      text: "טיוטה",
      fontId,
      fontSize: 72,
      color: "#c00000",
      opacity: 0.18,
      angle: 45,
      imageAssetId: null,
      imageScale: 0.5,
      pages: "",
    },
  };
}

export interface DialogSections {
  enabled: Record<SectionName, boolean>;
  values: DecorationSections;
}

/** The dialog's start: a section is on when the document has it, and shows its values or the defaults. */
export function sectionsOf(decorations: Decorations | undefined, fontId: string): DialogSections {
  const defaults = decorationDefaults(fontId);
  const stored = decorations ?? {};
  const enabled = {} as Record<SectionName, boolean>;
  const values = { ...defaults };
  for (const name of SECTIONS) {
    const section = stored[name];
    enabled[name] = Boolean(section);
    if (section) (values as Record<SectionName, unknown>)[name] = { ...defaults[name], ...section };
  }
  return { enabled, values };
}

/** What Apply stores: each enabled section's values, null for the others. */
export function appliedDecorations(sections: DialogSections): Decorations {
  const pick = <K extends SectionName>(name: K) => (sections.enabled[name] ? sections.values[name] : null);
  return {
    pageNumbers: pick("pageNumbers"),
    header: pick("header"),
    footer: pick("footer"),
    watermark: pick("watermark"),
  };
}

export const FORMAT_PRESETS: readonly { value: string; label: string }[] = [
  { value: "{n}", label: "1" },
  { value: "עמוד {n}", label: "עמוד 1" },
  { value: "עמוד {n} מתוך {total}", label: "עמוד 1 מתוך 9" },
  { value: "- {n} -", label: "- 1 -" },
  { value: "Page {n} of {total}", label: "Page 1 of 9" },
];

export const NUMBER_STYLES: readonly { value: string; label: string }[] = [
  { value: "arabic", label: "1, 2, 3" },
  { value: "hebrew", label: "א, ב, ג" },
  { value: "romanUpper", label: "I, II, III" },
  { value: "romanLower", label: "i, ii, iii" },
  { value: "latinUpper", label: "A, B, C" },
  { value: "latinLower", label: "a, b, c" },
];

// A template's tokens keep their own left-to-right order inside a Hebrew template: shown in a field,
// each stands between isolate marks, which are never stored.
const LRI = "\u2066";
const PDI = "\u2069";
const ISOLATES = /[\u2066\u2069]/g;
const TOKEN = /\{(?:n|total|page|date|name)\}/g;

/** The template as stored: the text without the marks that isolate its tokens. */
export function plainTemplate(shown: string): string {
  return shown.replace(ISOLATES, "");
}

/** The template as a field shows it, each token isolated. */
export function shownTemplate(template: string): string {
  return plainTemplate(template).replace(TOKEN, (token) => `${LRI}${token}${PDI}`);
}

/** Where a caret `at` characters into the plain template stands in the shown one: after a token's mark. */
export function shownCaret(template: string, at: number): number {
  const shown = shownTemplate(template);
  let position = 0;
  for (let counted = 0; counted < at && position < shown.length; position += 1) {
    if (shown[position] !== LRI && shown[position] !== PDI) counted += 1;
  }
  return shown[position] === PDI ? position + 1 : position;
}

/**
 * The document's decorations as the panel sums them up: each one that is on, with what it prints
 * (the page numbers' template, a header's or footer's texts from left to right, the watermark's
 * text), or nothing where it prints no text.
 */
export function decorationSummary(decorations: Decorations): [string, string][] {
  const lines: [string, string][] = [];
  const { pageNumbers, header, footer, watermark } = decorations;
  const texts = (line: typeof header) =>
    [line?.left, line?.center, line?.right]
      .filter((text) => text !== undefined && text.trim() !== "")
      .join(" · ");
  if (pageNumbers) lines.push(["deco.pageNumbers", pageNumbers.format ?? "{n}"]);
  if (header) lines.push(["deco.enableHeader", texts(header)]);
  if (footer) lines.push(["deco.enableFooter", texts(footer)]);
  if (watermark) lines.push(["deco.watermark", watermark.text ?? ""]);
  return lines;
}
