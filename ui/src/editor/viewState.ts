// Everything the editor needs per document besides the model itself: zoom, tool, selection,
// current page, panels, pending placement, search, scroll requests. Never undone, never saved.
import { create } from "zustand";
import type { Obj, TextObj } from "../shell/model";

/** Every tool of the pointer; each is named by the text key "tool." and its id. */
export const TOOL_IDS = [
  "select",
  "hand",
  "text",
  "editText",
  "rect",
  "ellipse",
  "line",
  "arrow",
  "pen",
  "highlighter",
  "markup",
  "eraser",
  "note",
  "redact",
  "redactText",
  "place",
] as const;

export type ToolId = (typeof TOOL_IDS)[number];

export interface ToolOptions {
  fontId: string;
  fontSize: number;
  textColor: string;
  penColor: string;
  penWidth: number;
  hlColor: string;
  hlWidth: number;
  hlOpacity: number;
  strokeColor: string;
  strokeWidth: number;
  fillColor: string | null;
  fillOpacity: number;
  dash: "solid" | "dashed" | "dotted";
  markupColor: string;
  markupStyle: "highlight" | "underline" | "strikeout";
  redactColor: string;
  redactText: string;
  noteColor: string;
  autoShapes: boolean;
}

export const TOOL_DEFAULTS: Readonly<ToolOptions> = Object.freeze({
  fontId: "",
  fontSize: 14,
  textColor: "#000000",
  penColor: "#1a237e",
  penWidth: 2,
  hlColor: "#fdd835",
  hlWidth: 14,
  hlOpacity: 0.4,
  strokeColor: "#c00000",
  strokeWidth: 2,
  fillColor: null,
  fillOpacity: 1,
  dash: "solid",
  markupColor: "#fdd835",
  markupStyle: "highlight",
  redactColor: "#000000",
  redactText: "",
  noteColor: "#ffd400",
  autoShapes: false,
});

export interface SearchHit {
  /** The page's place when the search ran. */
  page: number;
  /** The page itself, which keeps its hits when pages are moved, inserted or deleted after the search. */
  pageId?: string;
  rects: ReadonlyArray<{ x: number; y: number; w: number; h: number }>;
  [extra: string]: unknown;
}

/** Where the hit's page stands now among the pages: -1 once it has been deleted. */
export function hitPageIndex(pages: readonly { id: string }[], hit: SearchHit): number {
  if (hit.pageId === undefined) return hit.page < pages.length ? hit.page : -1;
  if (pages[hit.page]?.id === hit.pageId) return hit.page;
  return pages.findIndex((page) => page.id === hit.pageId);
}

export interface SearchState {
  open: boolean;
  query: string;
  hits: readonly SearchHit[];
  index: number;
  busy: boolean;
}

export interface ScrollRequest {
  page: number;
  y?: number;
  seq: number;
}

/** The stored signature, as far as placing it needs to know. */
export interface PendingSignature {
  kind: "ink" | "image";
  aspect: number;
  [extra: string]: unknown;
}

export type PendingPlacement =
  | { kind: "image"; assetId: string; width: number; height: number }
  | { kind: "signature"; signature: PendingSignature };

/** A zoom that follows the area's size: fitted to the width or to the whole page, or neither. */
export type FitMode = "width" | "page" | null;

export interface DocView {
  zoom: number;
  fit: FitMode;
  tool: ToolId;
  selection: readonly string[];
  selectedPages: readonly string[];
  currentPage: number;
  editingTextId: string | null;
  /**
   * A line of the page's own text being edited before anything is typed: the cover over it and the
   * text box in its place, kept out of the document until the first change, so that a click and
   * Escape leave the page as it was.
   */
  replacing: { pageIndex: number; cover: Obj; box: TextObj } | null;
  /** A note just placed, whose text field takes the keyboard as soon as it shows. */
  typingNoteId: string | null;
  showThumbs: boolean;
  showProps: boolean;
  pending: PendingPlacement | null;
  search: SearchState;
  scrollRequest: ScrollRequest | null;
}

export function defaultDocView(): DocView {
  return {
    zoom: 1,
    fit: null,
    tool: "select",
    selection: [],
    selectedPages: [],
    currentPage: 0,
    editingTextId: null,
    replacing: null,
    typingNoteId: null,
    showThumbs: true,
    showProps: true,
    pending: null,
    search: { open: false, query: "", hits: [], index: 0, busy: false },
    scrollRequest: null,
  };
}

/** Shared by every document without an entry, so watching one does not redraw on unrelated changes. */
const SHARED_DEFAULT: DocView = Object.freeze(defaultDocView());

/** The clipboard holds page objects of any kind; the editor never looks inside them here. */
export interface ObjectClipboard {
  objects: readonly unknown[];
}

export type DocViewChange = Partial<DocView> | ((current: DocView) => Partial<DocView>);

interface ViewStoreState {
  byDoc: Readonly<Record<string, DocView>>;
  options: Readonly<ToolOptions>;
  clipboard: ObjectClipboard | null;
}

export const useViewStore = create<ViewStoreState>(() => ({
  byDoc: {},
  options: TOOL_DEFAULTS,
  clipboard: null,
}));

export const viewStore = {
  get(docId: string): DocView {
    return useViewStore.getState().byDoc[docId] ?? defaultDocView();
  },

  patch(docId: string, change: DocViewChange): void {
    useViewStore.setState((state) => {
      const current = state.byDoc[docId] ?? defaultDocView();
      const partial = typeof change === "function" ? change(current) : change;
      return { byDoc: { ...state.byDoc, [docId]: { ...current, ...partial } } };
    });
  },

  setOptions(partial: Partial<ToolOptions>): void {
    useViewStore.setState((state) => ({ options: { ...state.options, ...partial } }));
  },

  setClipboard(clipboard: ObjectClipboard | null): void {
    useViewStore.setState({ clipboard });
  },

  subscribe: useViewStore.subscribe,
};

/** Reads a document's stored view state, or the shared default when it has none. */
export function docViewOf(state: ViewStoreState, docId: string): DocView {
  return state.byDoc[docId] ?? SHARED_DEFAULT;
}

/** For views: redraws whenever the selected part of the document's view state changes identity. */
export function watchDocView<T>(docId: string, selector: (view: DocView) => T): T {
  // biome-ignore lint/correctness/useHookAtTopLevel: this is a hook itself, called by views as one
  return useViewStore((state) => selector(docViewOf(state, docId)));
}

export function scrollToPage(docId: string, page: number, y?: number): void {
  viewStore.patch(docId, (view) => ({
    scrollRequest: { page, y, seq: (view.scrollRequest?.seq ?? 0) + 1 },
    currentPage: page,
  }));
}

/**
 * The font a new text object gets: its own choice, else the user's default, else the
 * back-end's default font ("" until `app_info` has answered).
 */
export function resolveFontId(
  props: { fontId?: string },
  settings: { defaultFontId?: string },
  backendDefaultFont: string,
): string {
  if (props.fontId) return props.fontId;
  if (settings.defaultFontId) return settings.defaultFontId;
  return backendDefaultFont;
}
