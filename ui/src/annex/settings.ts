// The settings of an annex bundle, with the defaults a new bundle starts from. The back-end reads the
// same record; the order of the keys is the order of its positional form.

import type { Compression } from "../shell/model";

export type NumberStyle = "arabic" | "romanUpper" | "romanLower" | "hebrew" | "latinUpper" | "latinLower";
export type PagePosition =
  "topLeft" | "topCenter" | "topRight" | "bottomLeft" | "bottomCenter" | "bottomRight";
export type TextAlign = "auto" | "left" | "center" | "right";
export type StampMode = "auto" | "overlay" | "shrink" | "extend";
export type TocPageRef = "cover" | "document";

export interface AnnexSettings {
  [key: string]: unknown;
  labelPrefix: string;
  numberStyle: NumberStyle;
  hierarchical: boolean;
  startNumber: number;
  hebrewPunctuation: boolean;
  fontId: string;
  rtl: boolean;
  covers: boolean;
  coverLabelSize: number;
  coverTitleSize: number;
  coverShowPage: boolean;
  coverPageText: string;
  coverLabelY: number;
  coverAlign: TextAlign;
  coverColor: string;
  coverMargin: number;
  coverTemplateDoc: string | null;
  tocMargin: number;
  tocRowGap: number;
  tocLabelWidth: number;
  groupSeparators: boolean;
  stamp: boolean;
  stampText: string;
  stampSize: number;
  stampPosition: PagePosition;
  stampMode: StampMode;
  stampBoxed: boolean;
  tocTitle: string;
  tocTitleSize: number;
  tocEntrySize: number;
  tocPageRef: TocPageRef;
  tocDotLeaders: boolean;
  tocLinks: boolean;
  tocColLabel: string;
  tocColTitle: string;
  tocColPage: string;
  pageNumbers: boolean;
  pageNumberPosition: PagePosition;
  pageNumberFormat: string;
  pageNumberSize: number;
  countCovers: boolean;
  countToc: boolean;
  restartEachAnnex: boolean;
  pageStartNumber: number;
  pageStartPage: number;
  writePageLabels: boolean;
  bookmarks: boolean;
  sourceBookmarks: boolean;
  fitToA4: boolean;
  compression: Compression;
  splitMb: number | null;
  crossLinks: boolean;
}

export function annexDefaultSettings(fontId: string): AnnexSettings {
  return {
    labelPrefix: "נספח",
    numberStyle: "arabic",
    hierarchical: false,
    startNumber: 1,
    hebrewPunctuation: true,
    fontId,
    rtl: true,
    covers: true,
    coverLabelSize: 36,
    coverTitleSize: 22,
    coverShowPage: true,
    coverPageText: "עמוד {n}",
    coverLabelY: 0.3,
    coverAlign: "center",
    coverColor: "#000000",
    coverMargin: 60,
    coverTemplateDoc: null,
    tocMargin: 56,
    tocRowGap: 5,
    tocLabelWidth: 90,
    groupSeparators: false,
    stamp: false,
    stampText: "{label}",
    stampSize: 14,
    stampPosition: "topCenter",
    stampMode: "auto",
    stampBoxed: false,
    tocTitle: "תוכן עניינים",
    tocTitleSize: 20,
    tocEntrySize: 12,
    tocPageRef: "document",
    tocDotLeaders: true,
    tocLinks: true,
    tocColLabel: "נספח",
    tocColTitle: "שם המסמך",
    tocColPage: "עמוד",
    pageNumbers: true,
    pageNumberPosition: "bottomCenter",
    pageNumberFormat: "{n}",
    pageNumberSize: 11,
    countCovers: false,
    countToc: false,
    restartEachAnnex: false,
    pageStartNumber: 1,
    pageStartPage: 1,
    writePageLabels: true,
    bookmarks: true,
    sourceBookmarks: false,
    fitToA4: false,
    compression: { level: "standard", imageDpi: 150, jpegQuality: 75 },
    splitMb: null,
    crossLinks: true,
  };
}

/**
 * A bundle's settings with every setting it lacks at the default the back-end reads for it: a bundle
 * saved before a setting existed shows, numbers and exports with the same value.
 */
export function withDefaultSettings(stored: Partial<AnnexSettings>): AnnexSettings {
  const defaults = annexDefaultSettings("");
  const filled: AnnexSettings = { ...defaults };
  for (const [key, value] of Object.entries(stored)) if (value !== undefined) filled[key] = value;
  filled.compression = { ...defaults.compression, ...(stored.compression ?? {}) };
  return filled;
}
