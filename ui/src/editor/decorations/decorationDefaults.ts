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
