// Exhibit numbers in the six styles, and the label each row shows in the organiser.

import { parsePageRanges } from "../editor/pageRanges";
import type { AnnexProject, DocumentModel } from "../shell/model";
import type { AnnexRow } from "./rows";
import type { AnnexSettings, NumberStyle } from "./settings";

const ROMAN: [string, number][] = [
  ["M", 1000],
  ["CM", 900],
  ["D", 500],
  ["CD", 400],
  ["C", 100],
  ["XC", 90],
  ["L", 50],
  ["XL", 40],
  ["X", 10],
  ["IX", 9],
  ["V", 5],
  ["IV", 4],
  ["I", 1],
];

export function toRoman(n: number): string {
  if (n <= 0 || n >= 4000) return String(n);
  let left = n;
  let out = "";
  for (const [symbol, value] of ROMAN) {
    while (left >= value) {
      out += symbol;
      left -= value;
    }
  }
  return out;
}

export function toLatinLetters(n: number): string {
  if (n <= 0) return String(n);
  let left = n;
  let out = "";
  while (left > 0) {
    out = String.fromCharCode(65 + ((left - 1) % 26)) + out;
    left = Math.floor((left - 1) / 26);
  }
  return out;
}

const HUNDREDS: [string, number][] = [
  ["ת", 400],
  ["ש", 300],
  ["ר", 200],
  ["ק", 100],
];
const TENS = ["", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"];
const UNITS = ["", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"];

export function toHebrewNumeral(n: number, punctuate: boolean): string {
  if (n <= 0) return String(n);
  let left = n;
  let thousands = "";
  if (left >= 1000) {
    thousands = `${toHebrewNumeral(Math.floor(left / 1000), false)}'`;
    left %= 1000;
    if (left === 0) return thousands;
  }
  let letters = "";
  while (left >= 100) {
    const [symbol, value] = HUNDREDS.find(([, v]) => v <= left) as [string, number];
    letters += symbol;
    left -= value;
  }
  if (left === 15) letters += "טו";
  else if (left === 16) letters += "טז";
  else letters += (TENS[Math.floor(left / 10)] as string) + (UNITS[left % 10] as string);
  if (punctuate) {
    const chars = [...letters];
    if (chars.length === 1) letters = `${letters}\u05F3`;
    else if (chars.length > 1) letters = `${chars.slice(0, -1).join("")}\u05F4${chars.at(-1) as string}`;
  }
  return thousands + letters;
}

export function formatExhibitNumber(n: number, style: NumberStyle | string, punctuate = false): string {
  switch (style) {
    case "romanUpper":
      return toRoman(n);
    case "romanLower":
      return toRoman(n).toLowerCase();
    case "hebrew":
      return toHebrewNumeral(n, punctuate);
    case "latinUpper":
      return toLatinLetters(n);
    case "latinLower":
      return toLatinLetters(n).toLowerCase();
    default:
      return String(n);
  }
}

export interface RowLabel {
  label: string;
  full: string;
  pages: number;
  group: number | null;
  inGroup: boolean;
}

const U64_MAX = (1n << 64n) - 1n;

/** A page number as the bundle's builder reads one: ASCII digits after an optional "+". */
function builderNumber(text: string): bigint | null {
  const digits = text.startsWith("+") ? text.slice(1) : text;
  if (!/^[0-9]+$/.test(digits)) return null;
  const value = BigInt(digits);
  return value > U64_MAX ? null : value;
}

/**
 * The number of pages that the bundle's builder takes from a document of `count` pages for a row's
 * range text. The builder is lenient where the range field is strict: a single number outside the
 * document is skipped, a range's ends are clamped into it and a missing or unreadable end is the
 * document's first or last page. So "2, 12" of ten pages prints one page, though the field marks the
 * text, and the row's label must say so.
 */
export function printedPageCount(pageRanges: string, count: number): number {
  if (pageRanges.trim() === "") return count;
  if (count <= 0) return 0;
  const last = BigInt(count);
  const clamp = (n: bigint) => (n < 1n ? 1n : n > last ? last : n);
  let pages = 0n;
  for (const raw of pageRanges.replace(/[\u2013\u2014]/g, "-").split(/[,;\u060C]/)) {
    const item = raw.trim();
    if (item === "") continue;
    const dash = item.indexOf("-");
    if (dash < 0) {
      const page = builderNumber(item);
      if (page !== null && page >= 1n && page <= last) pages += 1n;
      continue;
    }
    const from = clamp(builderNumber(item.slice(0, dash).trim()) ?? 1n);
    const to = clamp(builderNumber(item.slice(dash + 1).trim()) ?? last);
    pages += (from > to ? from - to : to - from) + 1n;
  }
  return Number(pages);
}

/** Whether the range field should mark its text: not blank, and not a selection it accepts. */
export function rangeRejected(pageRanges: string, count: number): boolean {
  return pageRanges.trim() !== "" && parsePageRanges(pageRanges, count) === null;
}

export function computeRowLabels(
  project: AnnexProject,
  docs: Readonly<Record<string, DocumentModel | undefined>>,
): Map<string, RowLabel> {
  const settings = project.settings as unknown as AnnexSettings;
  const labels = new Map<string, RowLabel>();
  let overall = 0;
  let inGroup = 0;
  let groups = 0;
  let group: number | null = null;
  for (const raw of project.rows) {
    const row = raw as AnnexRow;
    if (row.kind === "group") {
      if (row.include) {
        group = groups;
        groups += 1;
        inGroup = 0;
      }
      labels.set(row.id, { label: "", full: "", pages: 0, group, inGroup: false });
      continue;
    }
    if (row.kind === "toc") {
      labels.set(row.id, { label: "", full: "", pages: 0, group: null, inGroup: false });
      continue;
    }
    const doc = row.docId !== null ? docs[row.docId] : undefined;
    const pages = printedPageCount(row.pageRanges ?? "", doc?.pages.length ?? 0);
    let label = "";
    if (row.include && pages > 0 && row.numbered) {
      overall += 1;
      inGroup += 1;
      const override = (row.labelOverride ?? "").trim();
      if (override !== "") label = override;
      else if (settings.hierarchical) {
        const digits = String(settings.startNumber - 1 + inGroup);
        const style = settings.numberStyle === "arabic" ? "hebrew" : settings.numberStyle;
        label = group === null ? digits : `${formatExhibitNumber(group + 1, style)}/${digits}`;
      } else {
        label = formatExhibitNumber(
          settings.startNumber - 1 + overall,
          settings.numberStyle,
          settings.hebrewPunctuation,
        );
      }
    }
    const full = label === "" ? "" : `${settings.labelPrefix} ${label}`.trim();
    labels.set(row.id, { label, full, pages, group, inGroup: group !== null });
  }
  return labels;
}
