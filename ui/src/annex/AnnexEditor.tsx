// The organiser of one bundle: its name, its rows in order with the label each will carry, and the
// gestures that add, group, reorder, name and choose pages. Each change is one step of the bundle's
// history; typing into one field within a short while merges into one step.

import { FileDown, ListChecks, MoreVertical, Plus, Redo2, Save, Undo2 } from "lucide-react";
import {
  type PointerEvent as ReactPointerEvent,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { flushSync } from "react-dom";
import { api, errorText, type PreflightIssue } from "../shell/api";
import { IconButton } from "../shell/atoms";
import { openMenuFrom } from "../shell/contextMenu";
import { dialogs } from "../shell/dialogs";
import { toastFailure } from "../shell/failure";
import { isImagePath, pickPdfs } from "../shell/files";
import { useTranslate } from "../shell/i18n/translate";
import { promptText } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { saveAnnexProject } from "../shell/project/save";
import { appStore } from "../shell/store";
import { type HeldPreview, PreviewTab, type ScrollRequest } from "./AnnexPreview";
import { blankPagesByRow, rangesWithout } from "./blankPages";
import { addFilesToAnnex, annexDocs, openRowInEditor } from "./bundle";
import { ChecksPanel, type Findings, issueRowId } from "./ChecksPanel";
import { showExportDone } from "./ExportDoneDialog";
import { checkBundle, exportAnnex } from "./exporting";
import { askImageArrangement } from "./ImagesDialog";
import { computeRowLabels, type RowLabel, rangeRejected } from "./numbering";
import { PreviewQueue } from "./previewQueue";
import { DeleteButton, FileRowView, GroupRowView, NO_ISSUES, type RowActions, TocRowView } from "./RowViews";
import { type AnnexRow, moveRow, newAnnexRow } from "./rows";
import { SettingsForm } from "./SettingsForm";
import "./annex.css";

const DRAG_START = 5;
/** How long after the last change the rows out of reach start to catch up, longer than a typing gap. */
const LABEL_CATCH_UP_MS = 150;
/** The rows out of reach given their labels in one step: a few frames' worth of relabelling. */
const LABELS_PER_STEP = 25;

interface Drag {
  rowId: string;
  startY: number;
  pointerId: number;
  moving: boolean;
  overId: string | null;
  /** Where the row under the pointer is drawn in the list, for the mark laid over it. */
  over: { top: number; height: number } | null;
}

export function AnnexEditor(props: { annexId: string; active: boolean }) {
  const { annexId, active } = props;
  const t = useTranslate();
  const entry = appStore((s) => s.annexes[annexId]);
  const docs = appStore((s) => s.docs);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [side, setSide] = useState<"settings" | "preview" | "issues">("settings");
  const [selection, setSelection] = useState<string[]>([]);
  const selectionRef = useRef(selection);
  selectionRef.current = selection;
  const [findings, setFindings] = useState<Findings | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const reach = useReach(listRef, entry?.project.rows.length ?? 0);
  // The label each row was last given. A setting that renumbers every row gives the new labels to
  // the rows within reach of the view alone; the others keep theirs, untouched, until the view
  // comes near them, so that a keystroke changes a screenful of labels and not hundreds.
  const heldLabels = useRef(new Map<string, string>());
  // The rows that show an older label than their own, with the label due. Once the user pauses,
  // they catch up a few at a time, so that no row keeps a stale number for assistive technology
  // or for the view that comes to it later.
  const staleLabels = useRef<[string, string][]>([]);
  const [, setCaughtUp] = useState(0);
  useEffect(() => {
    if (staleLabels.current.length === 0) return;
    const step = staleLabels.current.slice(0, LABELS_PER_STEP);
    const timer = setTimeout(() => {
      for (const [id, label] of step) heldLabels.current.set(id, label);
      setCaughtUp((n) => n + 1);
    }, LABEL_CATCH_UP_MS);
    return () => clearTimeout(timer);
  });
  const checkRun = useRef(0);
  const [preview, setPreview] = useState<HeldPreview | null>(null);
  const [building, setBuilding] = useState(false);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const [scroll, setScroll] = useState<ScrollRequest | null>(null);
  const queue = useRef<PreviewQueue<HeldPreview> | null>(null);
  const previewOn = active && side === "preview";

  useEffect(() => {
    if (!previewOn) return;
    const q = new PreviewQueue<HeldPreview>(
      async () => {
        const project = appStore.getState().annexes[annexId]?.project;
        if (!project) throw new Error("");
        return api.annexBuildPreview(project, annexDocs(annexId));
      },
      (outcome) => {
        if (outcome.ok) {
          setPreview(outcome.value);
          setPreviewError(null);
        } else setPreviewError(errorText(outcome.error));
      },
      setBuilding,
    );
    queue.current = q;
    q.schedule();
    return () => {
      q.close();
      queue.current = null;
      setBuilding(false);
    };
  }, [previewOn, annexId]);

  /** Runs a check and holds what it found; only the latest of overlapping checks is kept. */
  const check = useCallback(async () => {
    const run = ++checkRun.current;
    setFindings({ state: "checking" });
    const outcome = await checkBundle(annexId, true);
    if (run !== checkRun.current) return;
    if (outcome.ok) setFindings({ state: "done", issues: outcome.issues });
    else {
      setFindings({ state: "failed", error: outcome.error });
      toastFailure("annex.checkFailed", outcome.error);
    }
  }, [annexId]);

  useEffect(() => {
    if (active && side === "issues") void check();
  }, [active, side, check]);

  /** The check before writing: a check that failed, or found errors, stops the export and says why. */
  const exportBundle = async (csv: boolean) => {
    const run = ++checkRun.current;
    const outcome = await checkBundle(annexId, false);
    if (run === checkRun.current) checkRun.current++;
    if (!outcome.ok) {
      setFindings({ state: "failed", error: outcome.error });
      setSide("issues");
      toastFailure("annex.notExported", outcome.error);
      return;
    }
    const errors = outcome.issues.filter((issue) => issue.severity === "error").length;
    if (errors > 0) {
      setFindings({ state: "done", issues: outcome.issues });
      setSide("issues");
      appStore.getState().toast("error", t("annex.fixErrors", { n: errors }));
      return;
    }
    const written = await exportAnnex(annexId, csv);
    if (!written) return;
    if (csv) {
      const report = written.report as { verify?: unknown[]; pageCount?: number };
      if ((report.verify ?? []).length > 0) appStore.getState().toast("error", t("verify.failed"));
      else appStore.getState().toast("success", t("annex.exportDone", { n: report.pageCount ?? 0 }));
    } else await showExportDone(written);
  };

  const docModels = useMemo(() => {
    const out: Record<string, DocumentModel> = {};
    for (const row of entry?.project.rows ?? []) {
      const doc = row.docId !== null ? docs[row.docId] : undefined;
      if (doc) out[doc.id] = doc.model;
    }
    return out;
  }, [entry?.project.rows, docs]);
  const labels = useMemo(
    () => (entry ? computeRowLabels(entry.project, docModels) : new Map<string, RowLabel>()),
    [entry, docModels],
  );

  useEffect(() => {
    if (entry?.project && docModels) queue.current?.schedule();
  }, [entry?.project, docModels]);

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
      if (document.querySelector("[role=dialog]")) return;
      const mod = event.ctrlKey || event.metaKey;
      if (mod && event.key.toLowerCase() === "z") {
        event.preventDefault();
        appStore.getState().undoAnnex(annexId);
      } else if (mod && event.key.toLowerCase() === "y") {
        event.preventDefault();
        appStore.getState().redoAnnex(annexId);
      } else if (mod && event.key.toLowerCase() === "s") {
        event.preventDefault();
        void saveAnnexProject(annexId, event.shiftKey);
      } else if (event.key === "Delete" && selectionRef.current.length > 0) {
        const gone = new Set(selectionRef.current);
        appStore.getState().commitAnnex(annexId, (project) => {
          project.rows = project.rows.filter((row) => !gone.has((row as AnnexRow).id));
        });
        setSelection([]);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, annexId]);

  // The rows keep one actions object, which calls the organiser's handlers of the latest render.
  const live = useRef<RowActions | null>(null);
  const actions = useMemo<RowActions>(() => {
    const now = () => live.current as RowActions;
    return {
      setRow: (...args) => now().setRow(...args),
      removeRow: (rowId) => now().removeRow(rowId),
      openMenu: (rowId, event) => now().openMenu(rowId, event),
      openInEditor: (rowId) => now().openInEditor(rowId),
      select: (rowId, toggle) => now().select(rowId, toggle),
      startDrag: (rowId, event) => now().startDrag(rowId, event),
      moveDrag: (event) => now().moveDrag(event),
      endDrag: (event) => now().endDrag(event),
      cancelDrag: () => now().cancelDrag(),
    };
  }, []);
  const issuesByRow = useMemo(() => {
    const found = new Map<string, PreflightIssue[]>();
    if (findings?.state !== "done") return found;
    for (const issue of findings.issues) {
      const rowId = issueRowId(issue);
      if (rowId !== null) found.set(rowId, [...(found.get(rowId) ?? []), issue]);
    }
    return found;
  }, [findings]);
  const refresh = useCallback(() => {
    setPreview(null);
    queue.current?.schedule();
  }, []);

  if (!entry) return null;
  const rows = entry.project.rows as AnnexRow[];
  const commit = appStore.getState().commitAnnex;
  const setRow = (rowId: string, patch: Partial<AnnexRow>, mergeKey?: string) =>
    commit(
      annexId,
      (project) => {
        const row = project.rows.find((r) => (r as AnnexRow).id === rowId);
        if (row) Object.assign(row, patch);
      },
      mergeKey,
    );
  const setSelected = (patch: Partial<AnnexRow>) =>
    commit(annexId, (project) => {
      for (const row of project.rows) if (selection.includes((row as AnnexRow).id)) Object.assign(row, patch);
    });
  const choice = (value: boolean | null) =>
    value === null ? t("annex.default") : value ? t("common.yes") : t("common.no");
  const rowMenu = (row: AnnexRow, event: React.MouseEvent<HTMLElement>) =>
    openMenuFrom(event.currentTarget, [
      {
        label: row.numbered ? t("annex.makeUnnumbered") : t("annex.makeNumbered"),
        run: () => setRow(row.id, { numbered: !row.numbered }),
      },
      { separator: true },
      { label: `${t("annex.cover")}: ${choice(row.cover)}`, disabled: true },
      { label: t("annex.coverDefault"), run: () => setRow(row.id, { cover: null }) },
      { label: t("annex.coverOn"), run: () => setRow(row.id, { cover: true }) },
      { label: t("annex.coverOff"), run: () => setRow(row.id, { cover: false }) },
      { separator: true },
      { label: `${t("annex.stamp")}: ${choice(row.stamp)}`, disabled: true },
      { label: t("annex.stampDefault"), run: () => setRow(row.id, { stamp: null }) },
      { label: t("annex.stampOn"), run: () => setRow(row.id, { stamp: true }) },
      { label: t("annex.stampOff"), run: () => setRow(row.id, { stamp: false }) },
      { separator: true },
      {
        label: t("annex.customLabel"),
        run: () =>
          void promptText({
            title: t("annex.customLabel"),
            label: t("annex.customLabelHint"),
            value: row.labelOverride,
          }).then((labelOverride) => labelOverride !== undefined && setRow(row.id, { labelOverride })),
      },
      { separator: true },
      { label: t("menu.delete"), danger: true, run: () => removeRow(row.id) },
    ]);
  const removeRow = (rowId: string) =>
    commit(annexId, (project) => {
      project.rows = project.rows.filter((r) => (r as AnnexRow).id !== rowId);
    });
  const add = async () => {
    const paths = await pickPdfs(true);
    if (paths.length === 0) return;
    const images = paths.filter((path) => isImagePath(path)).length;
    const arranged = images >= 2 ? await askImageArrangement(images) : { mode: "each" as const, perPage: 1 };
    if (!arranged) return;
    await addFilesToAnnex(annexId, paths, arranged.mode, undefined, arranged.perPage);
  };
  const removeBlankPages = () => {
    if (findings?.state !== "done") return;
    const blank = blankPagesByRow(findings.issues);
    let skipped = 0;
    commit(annexId, (project) => {
      for (const row of project.rows as AnnexRow[]) {
        const pages = blank.get(row.id);
        const count = row.docId !== null ? (docs[row.docId]?.model.pages.length ?? 0) : 0;
        if (!pages || count === 0) continue;
        const ranges = rangesWithout(row, count, pages);
        if (ranges === null) skipped += 1;
        else row.pageRanges = ranges;
      }
    });
    if (skipped > 0) appStore.getState().toast("warning", t("annex.removeBlankSkipped", { n: skipped }));
    void check();
  };
  const moreMenu = (event: React.MouseEvent<HTMLElement>) =>
    openMenuFrom(event.currentTarget, [
      { label: t("action.saveProjectAs"), run: () => void saveAnnexProject(annexId, true) },
      { label: t("annex.exportWithList"), run: () => void exportBundle(true) },
      {
        label: t("annex.versions"),
        disabled: entry.projectPath === undefined,
        run: () => entry.projectPath !== undefined && void dialogs.versions(entry.projectPath),
      },
    ]);
  const hasFiles = rows.some((row) => row.kind === "file");
  const hasToc = rows.some((row) => row.kind === "toc");

  const rowAt = (y: number): string | null => {
    const list = listRef.current?.getBoundingClientRect();
    if (!list || y < list.top || y > list.bottom) return null;
    // The row under the pointer, found by the view's own hit test; between rows, the nearest one.
    const hit = document.elementFromPoint?.(list.left + list.width / 2, y);
    const row = hit?.closest<HTMLElement>("[data-row-id]");
    if (row && listRef.current?.contains(row)) return row.dataset.rowId ?? null;
    let best: string | null = null;
    let distance = Number.POSITIVE_INFINITY;
    for (const element of listRef.current?.querySelectorAll<HTMLElement>("[data-row-id]") ?? []) {
      const box = element.getBoundingClientRect();
      if (y >= box.top && y <= box.bottom) return element.dataset.rowId ?? null;
      const d = Math.min(Math.abs(y - box.top), Math.abs(y - box.bottom));
      if (d < distance) {
        distance = d;
        best = element.dataset.rowId ?? null;
      }
    }
    return best;
  };
  const startDrag = (rowId: string, event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({
      rowId,
      startY: event.clientY,
      pointerId: event.pointerId,
      moving: false,
      overId: null,
      over: null,
    });
  };
  const moveDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const moving = drag.moving || Math.abs(event.clientY - drag.startY) >= DRAG_START;
    const overId = moving ? rowAt(event.clientY) : null;
    if (moving === drag.moving && overId === drag.overId) return;
    // The drop target is marked over the list, not on its row: the rows are left as they are, which
    // keeps a drag across hundreds of them from styling and laying them out again at every step.
    const target =
      overId === null || overId === drag.rowId
        ? null
        : listRef.current?.querySelector<HTMLElement>(`[data-row-id="${overId}"]`);
    const over = target ? { top: target.offsetTop, height: target.offsetHeight } : null;
    setDrag({ ...drag, moving, overId, over });
  };
  const endDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const overId = drag.moving ? rowAt(event.clientY) : null;
    setDrag(null);
    if (overId === null || overId === drag.rowId) return;
    commit(annexId, (project) => {
      const from = project.rows.findIndex((r) => (r as AnnexRow).id === drag.rowId);
      const to = project.rows.findIndex((r) => (r as AnnexRow).id === overId);
      project.rows = moveRow(project.rows, from, to);
    });
  };
  const select = (rowId: string, toggle: boolean) => {
    setSelection((now) =>
      toggle ? (now.includes(rowId) ? now.filter((id) => id !== rowId) : [...now, rowId]) : [rowId],
    );
    const placement = placementOf(preview, rowId);
    if (placement !== null) setScroll((now) => ({ page: placement, seq: (now?.seq ?? 0) + 1 }));
  };
  live.current = {
    setRow,
    removeRow,
    openMenu: (rowId, event) => {
      const row = rows.find((r) => r.id === rowId);
      if (row) rowMenu(row, event);
    },
    openInEditor: (rowId) => openRowInEditor(annexId, rowId),
    select,
    startDrag,
    moveDrag,
    endDrag,
    cancelDrag: () => setDrag(null),
  };
  const selected = new Set(selection);
  const held = heldLabels.current;
  const givenLabels = new Map<string, string>();
  heldLabels.current = givenLabels;
  staleLabels.current = [];
  const rowClass = (row: AnnexRow, label: RowLabel | undefined) =>
    [
      "annex-row",
      selected.has(row.id) ? "selected" : "",
      row.include ? "" : "excluded",
      drag?.moving && drag.rowId === row.id ? "dragging" : "",
      row.kind === "group" ? "group-row" : row.kind === "toc" ? "toc-row" : "",
      row.kind === "file" && label?.inGroup ? "in-group" : "",
    ]
      .filter(Boolean)
      .join(" ");

  return (
    <div className="annex-editor" hidden={!active}>
      <div className="annex-toolbar">
        <input
          className="annex-name"
          dir="auto"
          aria-label={t("annex.name")}
          value={entry.project.name}
          onChange={(event) => {
            const name = event.target.value;
            commit(
              annexId,
              (project) => {
                project.name = name;
              },
              "name",
            );
          }}
        />
        <button type="button" className="btn primary" onClick={() => void add()}>
          <Plus size={16} /> {t("annex.addFiles")}
        </button>
        <button
          type="button"
          className="btn"
          onClick={() =>
            commit(annexId, (project) => {
              project.rows.push(newAnnexRow("group", { title: t("annex.newGroup"), numbered: false }));
            })
          }
        >
          {t("annex.addGroup")}
        </button>
        {!hasToc && (
          <button
            type="button"
            className="btn"
            onClick={() =>
              commit(annexId, (project) => {
                const title = String(project.settings.tocTitle ?? "");
                project.rows.unshift(newAnnexRow("toc", { title, numbered: false }));
              })
            }
          >
            {t("annex.addToc")}
          </button>
        )}
        <IconButton
          label={t("action.undo")}
          disabled={entry.past.length === 0}
          onClick={() => appStore.getState().undoAnnex(annexId)}
          icon={<Undo2 size={16} />}
        />
        <IconButton
          label={t("action.redo")}
          disabled={entry.future.length === 0}
          onClick={() => appStore.getState().redoAnnex(annexId)}
          icon={<Redo2 size={16} />}
        />
        <IconButton
          label={t("action.saveProject")}
          className="annex-save"
          onClick={() => void saveAnnexProject(annexId)}
          icon={<Save size={16} />}
        />
        <button
          type="button"
          className="btn"
          onClick={() => {
            // Showing the checks tab runs a check by itself.
            if (side === "issues") void check();
            else setSide("issues");
          }}
        >
          <ListChecks size={16} /> {t("annex.check")}
        </button>
        <button type="button" className="btn primary" onClick={() => void exportBundle(false)}>
          <FileDown size={16} /> {t("annex.export")}
        </button>
        <IconButton
          label={t("action.more")}
          className="annex-more"
          onClick={moreMenu}
          icon={<MoreVertical size={16} />}
        />
      </div>
      <div className={side === "preview" ? "annex-body with-preview" : "annex-body"}>
        <div className="annex-rows" ref={listRef} role="listbox" aria-multiselectable>
          {selection.length > 1 && (
            <div className="banner info annex-bulk">
              <span>{t("annex.selectedN", { n: selection.length })}</span>
              <button type="button" className="btn" onClick={() => setSelected({ include: true })}>
                {t("annex.includeAll")}
              </button>
              <button type="button" className="btn" onClick={() => setSelected({ include: false })}>
                {t("annex.excludeAll")}
              </button>
              <button type="button" className="btn" onClick={() => setSelected({ cover: true })}>
                {t("annex.coversOn")}
              </button>
              <button type="button" className="btn" onClick={() => setSelected({ cover: false })}>
                {t("annex.coversOff")}
              </button>
              <button type="button" className="btn" onClick={() => setSelected({ stamp: true })}>
                {t("annex.stampsOn")}
              </button>
              <button type="button" className="btn" onClick={() => setSelected({ stamp: false })}>
                {t("annex.stampsOff")}
              </button>
              <DeleteButton
                label={t("menu.delete")}
                onClick={() => {
                  const gone = new Set(selection);
                  commit(annexId, (project) => {
                    project.rows = project.rows.filter((row) => !gone.has((row as AnnexRow).id));
                  });
                  setSelection([]);
                }}
              />
            </div>
          )}
          {!hasFiles && (
            <div className="annex-empty">
              <h2>{t("annex.emptyTitle")}</h2>
              <p>{t("annex.emptyBody")}</p>
              <button type="button" className="btn primary" onClick={() => void add()}>
                <Plus size={18} /> {t("annex.addFiles")}
              </button>
            </div>
          )}
          {rows.map((row, index) => {
            const label = labels.get(row.id);
            const full = label?.full ?? "";
            const shown =
              reach === null || (index >= reach.from && index <= reach.to)
                ? full
                : (held.get(row.id) ?? full);
            givenLabels.set(row.id, shown);
            if (shown !== full) staleLabels.current.push([row.id, full]);
            const common = {
              row,
              className: rowClass(row, label),
              selected: selected.has(row.id),
              actions,
            };
            if (row.kind === "toc") return <TocRowView key={row.id} {...common} />;
            if (row.kind === "group") return <GroupRowView key={row.id} {...common} />;
            const doc = row.docId !== null ? docs[row.docId] : undefined;
            const total = doc?.model.pages.length ?? 0;
            return (
              <FileRowView
                key={row.id}
                {...common}
                full={shown}
                pages={label?.pages ?? 0}
                docName={doc?.model.name ?? ""}
                total={total}
                rangeBad={rangeRejected(row.pageRanges, total)}
                edited={doc !== undefined && doc.past.length > 0}
                issues={issuesByRow.get(row.id) ?? NO_ISSUES}
              />
            );
          })}
          {drag?.moving && drag.over && (
            <div className="annex-drop-target" style={{ top: drag.over.top, height: drag.over.height }} />
          )}
          {hasFiles && (
            <button type="button" className="btn annex-add-more" onClick={() => void add()}>
              <Plus size={16} /> {t("annex.addMore")}
            </button>
          )}
        </div>
        <aside className={side === "preview" ? "annex-side wide" : "annex-side"}>
          <div className="annex-side-tabs" role="tablist">
            {(["settings", "preview", "issues"] as const).map((tab) => (
              <button
                key={tab}
                type="button"
                role="tab"
                aria-selected={side === tab}
                className={side === tab ? "btn active" : "btn"}
                onClick={() => setSide(tab)}
              >
                {t(
                  tab === "settings"
                    ? "annex.tabSettings"
                    : tab === "preview"
                      ? "annex.tabPreview"
                      : "annex.tabIssues",
                )}
                {tab === "issues" && findings?.state === "done" && findings.issues.length > 0
                  ? ` (${findings.issues.length})`
                  : ""}
              </button>
            ))}
          </div>
          {side === "settings" && <SettingsForm annexId={annexId} />}
          {side === "preview" && (
            <PreviewTab
              preview={preview}
              building={building}
              error={previewError}
              scroll={scroll}
              onRefresh={refresh}
            />
          )}
          {side === "issues" && (
            <ChecksPanel
              findings={findings}
              rows={rows}
              docs={docModels}
              onSelectRow={(rowId) => setSelection([rowId])}
              onCheck={() => void check()}
              onRemoveBlank={removeBlankPages}
            />
          )}
        </aside>
      </div>
    </div>
  );
}

/** The output page a row starts on in the held preview: its cover, else its first page. */
function placementOf(preview: HeldPreview | null, rowId: string): number | null {
  const placements = (preview?.report as { placements?: Record<string, unknown>[] } | undefined)?.placements;
  const found = placements?.find((placement) => placement.rowId === rowId);
  const page = found?.coverPage ?? found?.firstPage;
  return typeof page === "number" ? page : null;
}

/** The rows within reach of the list's view, by index: those drawn or a scroll of a screenful away. */
export interface Reach {
  from: number;
  to: number;
}

/**
 * The rows near the view of a list: the view and one and a half of its heights above and below it.
 * The reach moves only once the view comes within half a height of its edge, and it moves before
 * the frame that scrolls or resizes the view is drawn, so no row comes into sight with an old label.
 * Null while the list is not laid out (hidden): then every row counts as within reach.
 */
export function useReach(listRef: React.RefObject<HTMLElement | null>, rowCount: number): Reach | null {
  const [reach, setReach] = useState<Reach | null>(null);
  const covered = useRef<{ top: number; bottom: number } | null>(null);
  const measure = useCallback(
    (force: boolean) => {
      const list = listRef.current;
      const height = list?.clientHeight ?? 0;
      if (!list || height === 0) {
        covered.current = null;
        setReach(null);
        return;
      }
      const view = { top: list.scrollTop, bottom: list.scrollTop + height };
      const now = covered.current;
      if (!force && now && view.top - height / 4 >= now.top && view.bottom + height / 4 <= now.bottom) return;
      const top = view.top - height / 2;
      const bottom = view.bottom + height / 2;
      covered.current = { top, bottom };
      const next = rowsBetween([...list.querySelectorAll<HTMLElement>("[data-row-id]")], top, bottom);
      setReach((old) => (old && old.from === next.from && old.to === next.to ? old : next));
    },
    [listRef],
  );
  // Rows added, removed or laid out anew change which of them are near the view.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the row count is what moves the rows
  useLayoutEffect(() => measure(true), [measure, rowCount]);
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const onScroll = () => flushSync(() => measure(false));
    const resized =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => flushSync(() => measure(true)));
    list.addEventListener("scroll", onScroll, { passive: true });
    resized?.observe(list);
    return () => {
      list.removeEventListener("scroll", onScroll);
      resized?.disconnect();
    };
  }, [listRef, measure]);
  return reach;
}

/** The indices of the first and last of the rows, in order down the list, that reach into [top, bottom]. */
export function rowsBetween(rows: readonly HTMLElement[], top: number, bottom: number): Reach {
  const firstEndingAfter = (y: number) => {
    let low = 0;
    let high = rows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const row = rows[middle] as HTMLElement;
      if (row.offsetTop + row.offsetHeight < y) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  const firstStartingAfter = (y: number) => {
    let low = 0;
    let high = rows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if ((rows[middle] as HTMLElement).offsetTop <= y) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  return { from: firstEndingAfter(top), to: firstStartingAfter(bottom) - 1 };
}
