// Running a search from the panel, stepping through its hits, showing a hit of another document,
// and turning every hit into a highlight or a redaction area (one undo step per page).

import { create } from "zustand";
import { translate } from "../../shell/i18n/translate";
import { confirmAction } from "../../shell/modal";
import type { Obj, Rect } from "../../shell/model";
import { appStore } from "../../shell/store";
import { newHighlightObject, newRedactionObject } from "../edit/factories";
import { addObjects } from "../edit/objectCommands";
import { hitPageIndex, type SearchHit, scrollToPage, useViewStore, viewStore } from "../viewState";
import { searchDocument } from "./searchDocument";

export interface OtherResult {
  docId: string;
  hits: SearchHit[];
}

/** What the panel shows beyond the document's own search state; never saved. */
export interface SearchPanelState {
  allDocs: boolean;
  others: OtherResult[];
  othersBusy: boolean;
  progress: { done: number; total: number } | null;
  unreadPages: number[];
}

const EMPTY: SearchPanelState = {
  allDocs: false,
  others: [],
  othersBusy: false,
  progress: null,
  unreadPages: [],
};

export const useSearchPanels = create<{ byDoc: Record<string, SearchPanelState> }>(() => ({ byDoc: {} }));

export function searchPanelOf(docId: string): SearchPanelState {
  return useSearchPanels.getState().byDoc[docId] ?? EMPTY;
}

export function patchSearchPanel(docId: string, patch: Partial<SearchPanelState>): void {
  useSearchPanels.setState((s) => ({
    byDoc: { ...s.byDoc, [docId]: { ...searchPanelOf(docId), ...patch } },
  }));
}

const patchSearch = (docId: string, patch: Partial<ReturnType<typeof viewStore.get>["search"]>) =>
  viewStore.patch(docId, (view) => ({ search: { ...view.search, ...patch } }));

/** The documents open in editor tabs, in tab order, leaving out tabs whose document is gone. */
export function openEditorDocIds(): string[] {
  const { tabs, docs } = appStore.getState();
  return tabs.flatMap((tab) => (tab.kind === "editor" && tab.docId && docs[tab.docId] ? [tab.docId] : []));
}

const pagesOf = (docId: string) => appStore.getState().docs[docId]?.model.pages ?? [];

function scrollToHit(docId: string, hit: SearchHit | undefined): void {
  if (!hit) return;
  const page = hitPageIndex(pagesOf(docId), hit);
  if (page >= 0) scrollToPage(docId, page, hit.rects[0]?.y);
}

let runCounter = 0;

export async function runSearch(docId: string, query: string, includeOthers?: boolean): Promise<void> {
  runCounter += 1;
  const run = runCounter;
  const stale = () => run !== runCounter;
  const others = includeOthers ?? searchPanelOf(docId).allDocs;
  patchSearch(docId, { query, hits: [], index: 0, busy: true });
  patchSearchPanel(docId, { others: [], othersBusy: false, progress: null, unreadPages: [] });
  const found = await searchDocument(docId, query, {
    stale,
    progress: (done, total) => {
      if (!stale()) patchSearchPanel(docId, { progress: { done, total } });
    },
  });
  if (stale()) return;
  patchSearch(docId, { hits: found.hits, index: 0, busy: false });
  patchSearchPanel(docId, { progress: null, unreadPages: found.unreadPages });
  scrollToHit(docId, found.hits[0]);
  if (!others) return;
  patchSearchPanel(docId, { othersBusy: true });
  const results: OtherResult[] = [];
  for (const other of openEditorDocIds()) {
    if (other === docId) continue;
    const answer = await searchDocument(other, query, { stale });
    if (stale()) return;
    if (answer.hits.length > 0) results.push({ docId: other, hits: answer.hits });
  }
  patchSearchPanel(docId, { othersBusy: false });
  if (searchPanelOf(docId).allDocs) patchSearchPanel(docId, { others: results });
}

export function stepHit(docId: string, by: 1 | -1): void {
  const { hits, index } = viewStore.get(docId).search;
  if (hits.length === 0) return;
  const next = (index + by + hits.length) % hits.length;
  patchSearch(docId, { index: next });
  scrollToHit(docId, hits[next]);
}

export function goToHit(docId: string, index: number): void {
  patchSearch(docId, { index });
  scrollToHit(docId, viewStore.get(docId).search.hits[index]);
}

export function showHitInDocument(docId: string, query: string, hits: SearchHit[], index: number): void {
  const store = appStore.getState();
  const tab = store.tabs.find((t) => t.kind === "editor" && t.docId === docId);
  if (tab) store.setActiveTab(tab.id);
  viewStore.patch(docId, { search: { open: true, query, hits, index, busy: false } });
  scrollToHit(docId, hits[index]);
}

/** The hits grouped by the page's place now, pages in the order their first hit came. */
function byPage(docId: string, hits: readonly SearchHit[]): Map<number, SearchHit[]> {
  const order = pagesOf(docId);
  const pages = new Map<number, SearchHit[]>();
  for (const hit of hits) {
    const page = hitPageIndex(order, hit);
    if (page >= 0) pages.set(page, [...(pages.get(page) ?? []), hit]);
  }
  return pages;
}

const grown = (r: Rect): Rect => ({ x: r.x - 1, y: r.y - 1, w: r.w + 2, h: r.h + 2 });

function addPerPage(docId: string, hits: readonly SearchHit[], make: (hit: SearchHit) => Obj[]): void {
  for (const [page, pageHits] of byPage(docId, hits)) addObjects(docId, page, pageHits.flatMap(make));
}

export function highlightAll(docId: string): void {
  const { hits } = viewStore.get(docId).search;
  if (hits.length === 0) return;
  const options = { ...useViewStore.getState().options, markupStyle: "highlight" as const };
  addPerPage(docId, hits, (hit) => {
    const made = newHighlightObject(options, hit.rects, String(hit.text ?? ""));
    return made ? [made] : [];
  });
  appStore.getState().toast("success", translate("search.highlightedN", { n: hits.length }));
}

export async function redactAll(docId: string): Promise<void> {
  const { hits } = viewStore.get(docId).search;
  if (hits.length === 0) return;
  const agreed = await confirmAction({
    title: translate("search.redactAllTitle"),
    body: translate("search.redactAllBody", { n: hits.length }),
    ok: translate("search.redactAll"),
    danger: true,
  });
  if (!agreed) return;
  const options = useViewStore.getState().options;
  addPerPage(docId, hits, (hit) => hit.rects.map((rect) => newRedactionObject(options, grown(rect))));
  appStore.getState().toast("success", translate("search.redactedN", { n: hits.length }));
}
