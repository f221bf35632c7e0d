// The organiser of one bundle: its name, its rows in order with the label each will carry, and the
// gestures that add, group, reorder, name and choose pages. Each change is one step of the bundle's
// history; typing into one field within a short while merges into one step.

import { FileDown, ListChecks, MoreVertical, Plus, Redo2, Save, Undo2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { IconButton } from "../shell/atoms";
import { openMenuFrom } from "../shell/contextMenu";
import { dialogs } from "../shell/dialogs";
import { isImagePath, pickPdfs } from "../shell/files";
import { useTranslate } from "../shell/i18n/translate";
import { promptText } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { saveAnnexProject } from "../shell/project/save";
import { appStore } from "../shell/store";
import { type HeldPreview, PreviewTab, type ScrollRequest } from "./AnnexPreview";
import { blankPagesByRow, rangesWithout } from "./blankPages";
import { addFilesToAnnex, openRowInEditor } from "./bundle";
import { type Side, useBundleChecks } from "./bundleChecks";
import { useBundlePreview } from "./bundlePreview";
import { ChecksPanel } from "./ChecksPanel";
import { askImageArrangement } from "./ImagesDialog";
import { useHeldLabels, useReach } from "./listReach";
import { computeRowLabels, type RowLabel, rangeRejected } from "./numbering";
import { DeleteButton, FileRowView, GroupRowView, NO_ISSUES, type RowActions, TocRowView } from "./RowViews";
import { useRowDrag } from "./rowDrag";
import { type AnnexRow, newAnnexRow } from "./rows";
import { SettingsForm } from "./SettingsForm";
import { withDefaultSettings } from "./settings";
import "./annex.css";

export function AnnexEditor(props: { annexId: string; active: boolean }) {
  const { annexId, active } = props;
  const t = useTranslate();
  const entry = appStore((s) => s.annexes[annexId]);
  const docs = appStore((s) => s.docs);
  const [side, setSide] = useState<Side>("settings");
  const [selection, setSelection] = useState<string[]>([]);
  const selectionRef = useRef(selection);
  selectionRef.current = selection;
  const listRef = useRef<HTMLDivElement>(null);
  const reach = useReach(listRef, entry?.project.rows.length ?? 0);
  const shownLabel = useHeldLabels(reach);
  const [scroll, setScroll] = useState<ScrollRequest | null>(null);
  const { drag, startDrag, moveDrag, endDrag, cancelDrag } = useRowDrag(annexId, listRef);
  // A group just added is brought into view with its name chosen, ready to be typed over: it goes
  // at the end of the list, which may be far below what the list shows.
  const [named, setNamed] = useState<string | null>(null);
  useEffect(() => {
    if (named === null) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row-id="${named}"]`);
    const field = row?.querySelector<HTMLInputElement>(".annex-title");
    row?.scrollIntoView?.({ block: "nearest" });
    field?.focus({ preventScroll: true });
    field?.select();
    setNamed(null);
  }, [named]);

  const docModels = useMemo(() => {
    const out: Record<string, DocumentModel> = {};
    for (const row of entry?.project.rows ?? []) {
      const doc = row.docId !== null ? docs[row.docId] : undefined;
      if (doc) out[doc.id] = doc.model;
    }
    return out;
  }, [entry?.project.rows, docs]);
  const labels = useMemo(
    () =>
      entry
        ? computeRowLabels(
            { ...entry.project, settings: withDefaultSettings(entry.project.settings) },
            docModels,
          )
        : new Map<string, RowLabel>(),
    [entry, docModels],
  );
  const {
    preview,
    building,
    error: previewError,
    refresh,
  } = useBundlePreview(annexId, active && side === "preview", entry?.project, docModels);
  const { findings, check, exportBundle, issuesByRow } = useBundleChecks(annexId, active, side, setSide);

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
    cancelDrag,
  };
  const selected = new Set(selection);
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
          onClick={() => {
            const group = newAnnexRow("group", { title: t("annex.newGroup"), numbered: false });
            commit(annexId, (project) => {
              project.rows.push(group);
            });
            setNamed(group.id);
          }}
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
            const shown = shownLabel(row.id, index, label?.full ?? "");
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
