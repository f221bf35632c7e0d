import { ChevronDown, ChevronUp, Highlighter, X } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";
import { Checkbox, IconButton } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { appStore } from "../../shell/store";
import { hitPageIndex, type SearchHit, viewStore, watchDocView } from "../viewState";
import {
  goToHit,
  highlightAll,
  openEditorDocIds,
  patchSearchPanel,
  redactAll,
  runSearch,
  showHitInDocument,
  stepHit,
  useSearchPanels,
} from "./searchRuns";
import "./search.css";

const SHOWN_HERE = 300;
const SHOWN_ELSEWHERE = 100;

const closeSearch = (docId: string) =>
  viewStore.patch(docId, (view) => ({ search: { ...view.search, open: false } }));

/** Escape closes the panel wherever the focus is in it, and gives the keyboard back to the pages. */
function closeFromKeyboard(panel: HTMLElement, docId: string) {
  const area = panel.closest(".editor")?.querySelector<HTMLElement>(".page-area");
  closeSearch(docId);
  area?.focus({ preventScroll: true });
}

/** The search bar floating over an editor tab's pages, shown while the document's search is open. */
export const SearchPanel = memo(function SearchPanel({ docId }: { docId: string }) {
  const open = watchDocView(docId, (v) => v.search.open);
  if (!open) return null;
  return <OpenSearchPanel docId={docId} />;
});

function OpenSearchPanel({ docId }: { docId: string }) {
  const t = useTranslate();
  const search = watchDocView(docId, (v) => v.search);
  const panel = useSearchPanels((s) => s.byDoc[docId]);
  const editorCount = appStore((s) => s.tabs.filter((tab) => tab.kind === "editor").length);
  const [typed, setTyped] = useState(search.query);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const allDocs = panel?.allDocs ?? false;
  const hasHits = search.hits.length > 0;

  const onEnter = (back: boolean) => {
    if (typed !== search.query || !hasHits) void runSearch(docId, typed);
    else stepHit(docId, back ? -1 : 1);
  };

  const setAllDocs = (checked: boolean) => {
    patchSearchPanel(docId, { allDocs: checked, others: [] });
    if (checked && search.query) void runSearch(docId, search.query, true);
  };

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: keys typed here belong to the search alone
    <div
      className="search-panel"
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Escape") closeFromKeyboard(e.currentTarget, docId);
      }}
    >
      <div className="row">
        <input
          ref={input}
          className="input grow"
          dir="auto"
          placeholder={t("search.placeholder")}
          aria-label={t("search.placeholder")}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") onEnter(e.shiftKey);
          }}
        />
        <IconButton
          small
          label={t("search.previous")}
          icon={<ChevronUp size={16} />}
          disabled={!hasHits}
          onClick={() => stepHit(docId, -1)}
        />
        <IconButton
          small
          label={t("search.next")}
          icon={<ChevronDown size={16} />}
          disabled={!hasHits}
          onClick={() => stepHit(docId, 1)}
        />
        <IconButton
          small
          label={t("common.close")}
          icon={<X size={16} />}
          onClick={() => closeSearch(docId)}
        />
      </div>
      <div className="row search-status">
        <span className="grow small muted" aria-live="polite">
          <StatusText docId={docId} />
        </span>
        <IconButton
          small
          label={t("search.highlightAll")}
          icon={<Highlighter size={15} />}
          disabled={!hasHits}
          onClick={() => highlightAll(docId)}
        />
        <button
          type="button"
          className="btn sm danger"
          disabled={!hasHits}
          onClick={() => void redactAll(docId)}
        >
          {t("search.redactAll")}
        </button>
      </div>
      {(panel?.unreadPages.length ?? 0) > 0 && (
        <div className="banner danger small search-unread">
          {t("search.unreadPages", { pages: (panel?.unreadPages ?? []).map((p) => p + 1).join(", ") })}
        </div>
      )}
      {hasHits && (
        <HitList
          docId={docId}
          hits={search.hits.slice(0, SHOWN_HERE)}
          current={search.index}
          onPick={(index) => goToHit(docId, index)}
        />
      )}
      {editorCount > 1 && <Checkbox checked={allDocs} onChange={setAllDocs} label={t("search.allDocs")} />}
      {allDocs && <OtherDocuments docId={docId} query={search.query} />}
      {allDocs &&
        search.query !== "" &&
        !search.busy &&
        !panel?.othersBusy &&
        (panel?.others.length ?? 0) === 0 && <p className="hint">{t("search.noneElsewhere")}</p>}
      <p className="hint">{t("search.scannedHint")}</p>
    </div>
  );
}

function StatusText({ docId }: { docId: string }) {
  const t = useTranslate();
  const search = watchDocView(docId, (v) => v.search);
  const progress = useSearchPanels((s) => s.byDoc[docId]?.progress);
  if (search.busy) {
    return progress ? t("search.progress", { i: progress.done, n: progress.total }) : t("search.searching");
  }
  if (search.query === "") return t("search.hint");
  const n = search.hits.length;
  return t("search.results", { i: n === 0 ? 0 : search.index + 1, n });
}

function HitList(props: {
  docId: string;
  hits: readonly SearchHit[];
  current?: number;
  onPick: (index: number) => void;
}) {
  const t = useTranslate();
  const pages = appStore((s) => s.docs[props.docId]?.model.pages) ?? [];
  return (
    <ul className="search-results">
      {props.hits.map((hit, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: a hit is its place in the list
        <li key={index}>
          <button
            type="button"
            className={`search-result${index === props.current ? " on" : ""}`}
            onClick={() => props.onPick(index)}
          >
            <span className="muted search-result-page">
              {hitPageIndex(pages, hit) >= 0 ? t("search.pageN", { n: hitPageIndex(pages, hit) + 1 }) : "–"}
              {" · "}
            </span>
            {/* The snippet is a box of its own direction, so that a long one is cut at its own end
                whichever way the list runs. */}
            <span className="search-result-text" dir="auto">
              {String(hit.context ?? "")}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

function OtherDocuments({ docId, query }: { docId: string; query: string }) {
  const t = useTranslate();
  const others = useSearchPanels((s) => s.byDoc[docId]?.others ?? []);
  const names = appStore((s) => s.docs);
  const open = new Set(openEditorDocIds());
  return (
    <>
      {others
        .filter((other) => open.has(other.docId))
        .map((other) => (
          <div key={other.docId} className="search-other">
            <div className="small">
              <bdi>{names[other.docId]?.model.name}</bdi> · {t("search.inDoc", { n: other.hits.length })}
            </div>
            <HitList
              docId={other.docId}
              hits={other.hits.slice(0, SHOWN_ELSEWHERE)}
              onPick={(index) => showHitInDocument(other.docId, query, other.hits, index)}
            />
          </div>
        ))}
    </>
  );
}
