// The rows of the organiser, one component each, drawn again only when what they show changes: in a
// bundle of hundreds of exhibits a keystroke in one title redraws that row alone.

import { FileText, GripVertical, ListOrdered, MoreVertical, Trash2 } from "lucide-react";
import { type KeyboardEvent, type MouseEvent, memo, type PointerEvent, type ReactNode } from "react";
import type { PreflightIssue } from "../shell/api";
import { Checkbox, IconButton } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";
import type { AnnexRow } from "./rows";

/** What a row asks of the organiser; one object for the organiser's whole life. */
export interface RowActions {
  setRow(rowId: string, patch: Partial<AnnexRow>, mergeKey?: string): void;
  removeRow(rowId: string): void;
  openMenu(rowId: string, event: MouseEvent<HTMLElement>): void;
  openInEditor(rowId: string): void;
  select(rowId: string, toggle: boolean): void;
  startDrag(rowId: string, event: PointerEvent<HTMLElement>): void;
  moveDrag(event: PointerEvent<HTMLElement>): void;
  endDrag(event: PointerEvent<HTMLElement>): void;
  cancelDrag(): void;
}

interface RowProps {
  row: AnnexRow;
  className: string;
  selected: boolean;
  actions: RowActions;
}

export const NO_ISSUES: readonly PreflightIssue[] = [];

/** A row is an option of the list: a click or Enter selects it, with Ctrl added to the selection. */
function rowProps({ row, className, selected, actions }: RowProps) {
  return {
    "data-row-id": row.id,
    className,
    role: "option" as const,
    "aria-selected": selected,
    tabIndex: -1,
    onClick: (event: MouseEvent) => {
      if ((event.target as HTMLElement).closest("input, button, label, .annex-handle")) return;
      actions.select(row.id, event.ctrlKey || event.metaKey);
    },
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key === "Enter" && event.target === event.currentTarget)
        actions.select(row.id, event.ctrlKey || event.metaKey);
    },
  };
}

const Handle = memo(function Handle({ rowId, actions }: { rowId: string; actions: RowActions }) {
  const t = useTranslate();
  return (
    <span
      className="annex-handle"
      title={t("annex.dragHint")}
      onPointerDown={(event) => actions.startDrag(rowId, event)}
      onPointerMove={actions.moveDrag}
      onPointerUp={actions.endDrag}
      onPointerCancel={actions.cancelDrag}
    >
      <GripVertical size={16} />
    </span>
  );
});

export function DeleteButton(props: { label: string; onClick: () => void }) {
  return (
    <IconButton label={props.label} className="danger" onClick={props.onClick} icon={<Trash2 size={14} />} />
  );
}

/** The end of a contents or group row: its own choices, whether it goes in, and its removal. */
function RowEnd({ row, actions, children }: { row: AnnexRow; actions: RowActions; children?: ReactNode }) {
  const t = useTranslate();
  return (
    <span className="annex-row-end">
      {children}
      <Checkbox
        checked={row.include}
        label={t("annex.include")}
        onChange={(include) => actions.setRow(row.id, { include })}
      />
      <DeleteButton label={t("menu.delete")} onClick={() => actions.removeRow(row.id)} />
    </span>
  );
}

export const TocRowView = memo(function TocRowView(props: RowProps) {
  const t = useTranslate();
  const { row, actions } = props;
  return (
    <div {...rowProps(props)}>
      <Handle rowId={row.id} actions={actions} />
      <ListOrdered size={16} />
      <strong>{t("annex.tocRow")}</strong>
      <span className="hint">{t("annex.tocRowHint")}</span>
      <RowEnd row={row} actions={actions} />
    </div>
  );
});

export const GroupRowView = memo(function GroupRowView(props: RowProps) {
  const t = useTranslate();
  const { row, actions } = props;
  return (
    <div {...rowProps(props)}>
      <Handle rowId={row.id} actions={actions} />
      <input
        dir="auto"
        className="annex-title"
        placeholder={t("annex.groupTitle")}
        aria-label={t("annex.groupTitle")}
        value={row.title}
        onChange={(event) => actions.setRow(row.id, { title: event.target.value }, `title${row.id}`)}
      />
      <RowEnd row={row} actions={actions}>
        <Checkbox
          checked={row.inToc}
          label={t("annex.inToc")}
          onChange={(inToc) => actions.setRow(row.id, { inToc })}
        />
      </RowEnd>
    </div>
  );
});

interface FileRowFacts {
  pages: number;
  docName: string;
  total: number;
  rangeBad: boolean;
  edited: boolean;
  issues: readonly PreflightIssue[];
}

/**
 * A file row. Its label has a cell of its own, so that a setting that renumbers every row redraws
 * the labels alone.
 */
export const FileRowView = memo(function FileRowView(
  props: RowProps &
    FileRowFacts & {
      /** The label the row will carry, empty when it carries none. */
      full: string;
    },
) {
  const { row, actions, full, ...facts } = props;
  return (
    <div {...rowProps(props)}>
      <Handle rowId={row.id} actions={actions} />
      <LabelCell full={full} numbered={row.numbered} />
      <FileRowBody
        row={row}
        actions={actions}
        pages={facts.pages}
        docName={facts.docName}
        total={facts.total}
        rangeBad={facts.rangeBad}
        edited={facts.edited}
        issues={facts.issues}
      />
    </div>
  );
});

const LabelCell = memo(function LabelCell({ full, numbered }: { full: string; numbered: boolean }) {
  const t = useTranslate();
  return (
    <span className={full ? "annex-label" : "annex-label faint"} title={full}>
      {full || (numbered ? "—" : t("annex.unnumbered"))}
    </span>
  );
});

const FileRowBody = memo(function FileRowBody(props: FileRowFacts & { row: AnnexRow; actions: RowActions }) {
  const t = useTranslate();
  const { row, actions } = props;
  return (
    <>
      <span className="annex-main">
        <input
          dir="auto"
          className="annex-title"
          placeholder={props.docName}
          aria-label={props.docName}
          value={row.title}
          onChange={(event) => actions.setRow(row.id, { title: event.target.value }, `title${row.id}`)}
          onKeyDown={(event) => event.stopPropagation()}
        />
        <span className="annex-details">
          <span className="annex-docname" dir="ltr">
            {props.docName}
          </span>
          <span>{t("annex.pagesOf", { n: props.pages, total: props.total })}</span>
          <input
            dir="ltr"
            className={props.rangeBad ? "annex-range error" : "annex-range"}
            style={{ width: 120 }}
            placeholder={t("annex.allPages")}
            title={t("annex.rangeHint")}
            aria-label={t("annex.rangeHint")}
            aria-invalid={props.rangeBad}
            value={row.pageRanges}
            onChange={(event) => actions.setRow(row.id, { pageRanges: event.target.value }, `range${row.id}`)}
            onKeyDown={(event) => event.stopPropagation()}
          />
          {props.edited && <span className="pill">{t("annex.edited")}</span>}
          {props.issues.map((issue, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: a check's findings are replaced, never reordered
            <span key={i} className={issue.severity === "error" ? "pill err" : "pill warn"}>
              {t(`issueShort.${issue.code}`)}
            </span>
          ))}
        </span>
      </span>
      <span className="annex-row-end">
        <Checkbox
          checked={row.include}
          label={t("annex.include")}
          title={t("annex.includeHint")}
          onChange={(include) => actions.setRow(row.id, { include })}
        />
        <Checkbox
          checked={row.inToc}
          label={t("annex.inToc")}
          title={t("annex.inTocHint")}
          onChange={(inToc) => actions.setRow(row.id, { inToc })}
        />
        <button
          type="button"
          className="btn"
          title={t("annex.editHint")}
          onClick={() => actions.openInEditor(row.id)}
        >
          <FileText size={14} /> {t("annex.edit")}
        </button>
        <IconButton
          label={t("annex.rowMenu")}
          onClick={(event) => actions.openMenu(row.id, event)}
          icon={<MoreVertical size={14} />}
        />
      </span>
    </>
  );
});
