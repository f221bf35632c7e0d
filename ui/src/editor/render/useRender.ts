// View helpers over the render service: each gives what to draw now and draws its component again
// when a requested answer arrives, unless the component has gone meanwhile.

import { useEffect, useReducer, useRef, useState } from "react";
import type { TextProps } from "../../shell/model";
import {
  assetUrl,
  cachedDecorations,
  cachedTextPreview,
  type DecorationItem,
  type DecorationsRequest,
  decorationsKey,
  ensureFontFace,
  getDecorations,
  getTextPreview,
  hasDecorations,
  type TextPreview,
  textLayoutKey,
} from "./renderService";

/** Keeps the last good outline while a new layout is computed, or when it failed. */
export function useTextPreview(props: TextProps | null, width: number): TextPreview | null {
  const key = props ? textLayoutKey(props, width) : "";
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const last = useRef<TextPreview | null>(null);
  const current = key ? cachedTextPreview(key) : undefined;

  // biome-ignore lint/correctness/useExhaustiveDependencies: the key stands for the props and width
  useEffect(() => {
    if (!props || cachedTextPreview(key) !== undefined) return;
    let gone = false;
    void getTextPreview(props, width).then(() => {
      if (!gone) redraw();
    });
    return () => {
      gone = true;
    };
  }, [key]);

  if (current) last.current = current;
  return current ?? last.current;
}

const NO_ITEMS: readonly DecorationItem[] = Object.freeze([]);

/**
 * The page's decoration items, empty until they arrive. Asked whenever the cache lacks them, not
 * only when the key changes: a list that the cache let go of while the page stayed is asked again.
 * A refused key is not asked again until the key changes.
 */
export function useDecorations(request: DecorationsRequest): readonly DecorationItem[] {
  const active = hasDecorations(request.decorations);
  const key = active ? decorationsKey(request) : "";
  const [shown, setShown] = useState<{ key: string; items: readonly DecorationItem[] }>({
    key: "",
    items: NO_ITEMS,
  });
  // What was drawn for the key, kept on screen while a list that left the cache is asked again.
  const lastShown = useRef(shown);
  const refused = useRef("");
  const cached = key ? cachedDecorations(key) : undefined;
  if (cached) lastShown.current = { key, items: cached };
  const missing = Boolean(key) && !cached && refused.current !== key;

  // biome-ignore lint/correctness/useExhaustiveDependencies: the key stands for the request
  useEffect(() => {
    if (!missing) return;
    let gone = false;
    void getDecorations(request).then((items) => {
      if (gone) return;
      if (items) setShown({ key, items });
      else refused.current = key;
    });
    return () => {
      gone = true;
    };
  }, [key, missing]);

  if (!key) return NO_ITEMS;
  if (cached) return cached;
  if (shown.key === key) return shown.items;
  return lastShown.current.key === key ? lastShown.current.items : NO_ITEMS;
}

export function useAssetUrl(assetId: string | null | undefined): string | null {
  const [url, setUrl] = useState<{ id: string; url: string } | null>(null);
  useEffect(() => {
    if (!assetId) return;
    let gone = false;
    assetUrl(assetId).then(
      (found) => {
        if (!gone) setUrl({ id: assetId, url: found });
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [assetId]);
  return assetId && url?.id === assetId ? url.url : null;
}

/** The loaded family of a font, "sans-serif" until it is loaded. */
export function useFontFamily(fontId: string | undefined): string {
  const [family, setFamily] = useState<{ id: string; family: string } | null>(null);
  useEffect(() => {
    if (!fontId) return;
    let gone = false;
    void ensureFontFace(fontId).then((found) => {
      if (!gone) setFamily({ id: fontId, family: found });
    });
    return () => {
      gone = true;
    };
  }, [fontId]);
  return fontId && family?.id === fontId ? family.family : "sans-serif";
}
