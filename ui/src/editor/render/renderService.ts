// What only the back-end can compute for drawing page objects (laid-out text, decoration lists,
// font files, image assets), each asked once and kept for the program's run.

import { api } from "../../shell/api";
import type { Decorations, TextProps } from "../../shell/model";
import { InsertionCache } from "./previewCache";

export interface TextPreview {
  path: string;
  width: number;
  height: number;
  lineCount: number;
  fallbackFonts: string[];
  firstBaseline: number;
}

export interface DecorationItem {
  path: string | null;
  imageAssetId: string | null;
  width: number;
  matrix: [number, number, number, number, number, number];
  color: string;
  opacity: number;
  underObjects: boolean;
}

const TEXT_LIMIT = 3000;
const DECORATIONS_LIMIT = 2000;

const textPreviews = new InsertionCache<TextPreview | null>(TEXT_LIMIT);
const textInFlight = new Map<string, Promise<TextPreview | null>>();

/** Colour, opacity, background and border leave the outline alone, so they are not in the key. */
export function textLayoutKey(props: TextProps, width: number): string {
  const autoWidth = props.autoWidth ?? false;
  return JSON.stringify([
    props.text,
    props.fontId,
    props.fontSize,
    props.align ?? "auto",
    props.direction ?? "auto",
    props.lineHeight ?? 1.25,
    autoWidth,
    props.padding ?? 0,
    autoWidth ? 0 : Math.round(width * 100) / 100,
  ]);
}

/** The finished preview for a key: undefined when none has arrived, null when it failed. */
export function cachedTextPreview(key: string): TextPreview | null | undefined {
  return textPreviews.get(key);
}

/** One request per layout; a failed layout stays null while its entry lives. */
export function getTextPreview(props: TextProps, width: number): Promise<TextPreview | null> {
  const key = textLayoutKey(props, width);
  if (textPreviews.has(key)) return Promise.resolve(textPreviews.get(key) ?? null);
  const flying = textInFlight.get(key);
  if (flying) return flying;
  const request = api
    .textPreview(props, width)
    .then(
      (reply) => (reply as TextPreview | null) ?? null,
      () => null,
    )
    .then((preview) => {
      textPreviews.set(key, preview);
      textInFlight.delete(key);
      return preview;
    });
  textInFlight.set(key, request);
  return request;
}

const decorationLists = new InsertionCache<DecorationItem[]>(DECORATIONS_LIMIT);
const decorationsInFlight = new Map<string, Promise<DecorationItem[] | null>>();

export interface DecorationsRequest {
  decorations: Decorations;
  pageIndex: number;
  pageCount: number;
  width: number;
  height: number;
  name: string;
}

export function hasDecorations(d: Decorations): boolean {
  return Boolean(d.pageNumbers || d.header || d.footer || d.watermark);
}

/** Sizes are rounded to whole points, so a fraction of a point asks for nothing new. */
export function decorationsKey(r: DecorationsRequest): string {
  return JSON.stringify([
    r.decorations,
    r.pageIndex,
    r.pageCount,
    Math.round(r.width),
    Math.round(r.height),
    r.name,
  ]);
}

export function cachedDecorations(key: string): DecorationItem[] | undefined {
  return decorationLists.get(key);
}

/**
 * The page's items, null when the back-end refused. Concurrent asks for one key share a request;
 * a failure is not kept, and a list that the cache has let go of is asked for again.
 */
export function getDecorations(request: DecorationsRequest): Promise<DecorationItem[] | null> {
  const key = decorationsKey(request);
  const cached = decorationLists.get(key);
  if (cached) return Promise.resolve(cached);
  const flying = decorationsInFlight.get(key);
  if (flying) return flying;
  const { decorations, pageIndex, pageCount, width, height, name } = request;
  const asked = api
    .decorationsPreview(decorations, pageIndex, pageCount, width, height, name)
    .then(
      (reply) => {
        const items = Array.isArray(reply) ? (reply as DecorationItem[]) : [];
        decorationLists.set(key, items);
        return items;
      },
      () => null,
    )
    .finally(() => decorationsInFlight.delete(key));
  decorationsInFlight.set(key, asked);
  return asked;
}

const fontFaces = new Map<string, Promise<string>>();

export function fontFamilyName(fontId: string): string {
  return `qv-${fontId.replace(/[^A-Za-z0-9]/g, "_")}`;
}

/** The browser family for a font id; "sans-serif" when its file cannot be had or read. */
export function ensureFontFace(fontId: string): Promise<string> {
  const known = fontFaces.get(fontId);
  if (known) return known;
  const family = fontFamilyName(fontId);
  const loading = (async () => {
    try {
      const bytes = await api.fontBytes(fontId);
      const face = new FontFace(family, bytes);
      await face.load();
      document.fonts.add(face);
      return family;
    } catch {
      return "sans-serif";
    }
  })();
  fontFaces.set(fontId, loading);
  return loading;
}

const assetUrls = new Map<string, Promise<string>>();

/** An object URL of the asset's bytes, kept for the run; a failure is forgotten, so it is tried again. */
export function assetUrl(assetId: string): Promise<string> {
  const known = assetUrls.get(assetId);
  if (known) return known;
  const loading = api.assetBytes(assetId).then((bytes) => URL.createObjectURL(new Blob([bytes])));
  loading.catch(() => assetUrls.delete(assetId));
  assetUrls.set(assetId, loading);
  return loading;
}

/** For tests: every cache empty again. */
export function resetRenderCaches(): void {
  textPreviews.clear();
  textInFlight.clear();
  decorationLists.clear();
  decorationsInFlight.clear();
  fontFaces.clear();
  assetUrls.clear();
}
