import {
  ArrowUpRight,
  Baseline,
  Circle,
  Columns2,
  Copy,
  Crop,
  Download,
  EllipsisVertical,
  Eraser,
  FileImage,
  FileOutput,
  FilePlus2,
  FileText,
  Hand,
  Highlighter,
  History,
  ImagePlus,
  Images,
  Info,
  Maximize2,
  Minus,
  MoreHorizontal,
  MousePointer2,
  PanelLeft,
  PanelRight,
  PenLine,
  Redo2,
  RotateCcw,
  RotateCcwSquare,
  RotateCw,
  Save,
  SaveAll,
  ScanSearch,
  Search,
  Signature,
  Square,
  SquareDashed,
  Stamp,
  StickyNote,
  TextCursorInput,
  Type,
  Underline,
  Undo2,
  X,
} from "lucide-react";
import { memo, type ReactNode, useCallback, useLayoutEffect, useRef, useState } from "react";
import { IconButton } from "../shell/atoms";
import { requestCloseDocument } from "../shell/close";
import { type MenuItem, openMenuFrom } from "../shell/contextMenu";
import { dialogs } from "../shell/dialogs";
import { fileOps } from "../shell/fileOps";
import { translate, useTranslate } from "../shell/i18n/translate";
import { newId } from "../shell/ids";
import { saveDocProject } from "../shell/project/save";
import { appStore } from "../shell/store";
import { openDecorationsDialog } from "./decorations/DecorationsDialog";
import { redoDoc, rotatePages, undoDoc } from "./edit/pageCommands";
import { openCompareDialog } from "./extract/CompareDialog";
import { openExtractDialog } from "./extract/ExtractDialog";
import { openPageImagesDialog } from "./extract/PageImagesDialog";
import { openCropDialog } from "./pages/CropDialog";
import { openInsertPagesDialog } from "./pages/InsertPagesDialog";
import { armImagePlacement, insertImages } from "./pages/insertion";
import { openMetadataDialog } from "./pages/MetadataDialog";
import { openPageSizeDialog } from "./pages/PageSizeDialog";
import { openSignatureDialog } from "./signatures/SignatureDialog";
import { type ToolId, viewStore, watchDocView } from "./viewState";

/** Opens a copy of the document in a new tab; pages and objects keep their ids. */
export function duplicateDocument(docId: string): void {
  const store = appStore.getState();
  const entry = store.docs[docId];
  if (!entry) return;
  const copy = structuredClone(entry.model);
  copy.id = newId();
  copy.name = `${entry.model.name} (2)`;
  store.addDoc(copy, { dirty: true });
}

/** Asks for one image and makes it the pending placement; cancelling changes nothing. */
export async function placeImage(docId: string): Promise<void> {
  const [path] = await fileOps().pickImages(false);
  if (path !== undefined) await armImagePlacement(docId, path);
}

/** The pages a page action applies to: the selected ones, else the current page. */
export function targetPages(docId: string): string[] {
  const pages = appStore.getState().docs[docId]?.model.pages;
  if (!pages) return [];
  const view = viewStore.get(docId);
  if (view.selectedPages.length > 0) return [...view.selectedPages];
  const current = pages[view.currentPage];
  return current ? [current.id] : [];
}

/** Choosing a tool drops a pending placement; only "select" keeps the selection. */
export function chooseTool(docId: string, tool: ToolId): void {
  viewStore.patch(docId, (view) => ({
    tool,
    selection: tool === "select" ? view.selection : [],
    pending: null,
  }));
}

const menuIcon = (Icon: typeof Copy) => <Icon size={15} />;

export function toolbarMenuItems(docId: string): MenuItem[] {
  const t = translate;
  const view = viewStore.get(docId);
  const entry = appStore.getState().docs[docId];
  const current = entry?.model.pages[view.currentPage];
  const projectPath = entry?.projectPath;
  return [
    {
      label: t("action.saveProject"),
      icon: menuIcon(Save),
      kbd: "Ctrl+S",
      run: () => void saveDocProject(docId),
    },
    {
      label: t("action.saveProjectAs"),
      icon: menuIcon(SaveAll),
      kbd: "Ctrl+Shift+S",
      run: () => void saveDocProject(docId, true),
    },
    {
      label: t("annex.versions"),
      icon: menuIcon(History),
      disabled: !projectPath,
      run: () => projectPath && void dialogs.versions(projectPath),
    },
    { separator: true },
    {
      label: t("action.extractPages"),
      icon: menuIcon(FileOutput),
      run: () => void openExtractDialog(docId),
    },
    {
      label: t("action.exportImages"),
      icon: menuIcon(FileImage),
      run: () => void openPageImagesDialog(docId),
    },
    {
      label: t("action.insertImages"),
      icon: menuIcon(Images),
      run: () => void insertImages(docId, undefined, dialogs.imageLayout),
    },
    { label: t("action.ocr"), icon: menuIcon(ScanSearch), run: () => void dialogs.recognise(docId) },
    {
      label: t("action.straighten"),
      icon: menuIcon(RotateCcwSquare),
      run: () => void dialogs.straighten(docId),
    },
    { separator: true },
    { label: t("action.pageSize"), icon: menuIcon(Maximize2), run: () => void openPageSizeDialog(docId) },
    {
      label: t("action.crop"),
      icon: menuIcon(Crop),
      disabled: !current,
      run: () => current && void openCropDialog(docId, current.id),
    },
    { label: t("action.metadata"), icon: menuIcon(FileText), run: () => void openMetadataDialog(docId) },
    { label: t("action.compare"), icon: menuIcon(Columns2), run: () => void openCompareDialog(docId) },
    { separator: true },
    { label: t("action.duplicateDoc"), icon: menuIcon(Copy), run: () => duplicateDocument(docId) },
    { label: t("action.closeDoc"), icon: menuIcon(X), run: () => void requestCloseDocument(docId) },
  ];
}

type ToolGroup = readonly (readonly [ToolId, typeof Copy, string | null])[];

const POINTER_TOOLS: ToolGroup = [
  ["select", MousePointer2, "V"],
  ["hand", Hand, "H"],
];
const SHAPE_TOOLS: ToolGroup = [
  ["text", Type, "T"],
  ["editText", TextCursorInput, null],
  ["rect", Square, "R"],
  ["ellipse", Circle, "O"],
  ["line", Minus, "L"],
  ["arrow", ArrowUpRight, "A"],
];
const INK_TOOLS: ToolGroup = [
  ["pen", PenLine, "P"],
  ["highlighter", Highlighter, "M"],
  ["markup", Underline, "U"],
  ["eraser", Eraser, "E"],
  ["note", StickyNote, "N"],
];
const REDACT_TOOLS: ToolGroup = [
  ["redact", SquareDashed, "X"],
  ["redactText", Baseline, null],
];

/** One button of the strip, drawn there or, when the strip is too narrow, listed in its menu. */
interface ToolbarAction {
  label: string;
  icon: typeof Copy;
  shortcut?: string | null;
  pressed?: boolean;
  disabled?: boolean;
  run: () => void;
}

function toolActions(docId: string, tools: ToolGroup, current: ToolId, t: typeof translate): ToolbarAction[] {
  return tools.map(([tool, icon, letter]) => {
    return {
      label: t(`tool.${tool}`),
      icon,
      shortcut: letter,
      pressed: current === tool,
      run: () => chooseTool(docId, tool),
    };
  });
}

function ActionButtons({ actions, dir }: { actions: ToolbarAction[]; dir?: "ltr" }) {
  return (
    <div className="group" dir={dir}>
      {actions.map((action) => (
        <IconButton
          key={action.label}
          label={action.label}
          shortcut={action.shortcut}
          pressed={action.pressed}
          disabled={action.disabled}
          onClick={action.run}
          icon={<action.icon size={16} />}
        />
      ))}
    </div>
  );
}

interface Section {
  key: string;
  actions: ToolbarAction[];
  dir?: "ltr";
}

/** The width kept for the menu button that takes what does not fit. */
const MORE_BUTTON = 40;

/** How many sections, from the start, fit in `available` pixels; the rest go to the menu. */
export function sectionsThatFit(widths: number[], available: number, moreButton = MORE_BUTTON): number {
  const all = widths.reduce((sum, width) => sum + width, 0);
  if (all <= available) return widths.length;
  let used = 0;
  let count = 0;
  for (const width of widths) {
    if (used + width > available - moreButton) break;
    used += width;
    count += 1;
  }
  return count;
}

/**
 * The sections after the first, start to end; those that do not fit the strip's width are listed
 * in a menu behind a button at its end, which says how many tools it holds.
 */
function FittedSections({ sections, lead }: { sections: Section[]; lead: ReactNode }) {
  const t = useTranslate();
  const strip = useRef<HTMLDivElement>(null);
  const widths = useRef(new Map<string, number>());
  const [shown, setShown] = useState(sections.length);
  const keys = sections.map((section) => section.key).join(" ");

  const fitStrip = useCallback(() => {
    const node = strip.current;
    if (!node) return;
    for (const child of node.querySelectorAll<HTMLElement>("[data-section]")) {
      widths.current.set(child.dataset.section ?? "", child.getBoundingClientRect().width);
    }
    const leadWidth = node.querySelector<HTMLElement>("[data-lead]")?.getBoundingClientRect().width ?? 0;
    const style = getComputedStyle(node);
    const gap = Number.parseFloat(style.columnGap) || 0;
    const available =
      node.clientWidth -
      leadWidth -
      Number.parseFloat(style.paddingInlineStart) -
      Number.parseFloat(style.paddingInlineEnd);
    const next = sectionsThatFit(
      keys.split(" ").map((key) => (widths.current.get(key) ?? 0) + gap),
      available,
    );
    setShown((before) => (before === next ? before : next));
  }, [keys]);

  useLayoutEffect(() => {
    fitStrip();
    const node = strip.current;
    if (!node || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => fitStrip());
    observer.observe(node);
    return () => observer.disconnect();
  }, [fitStrip]);

  const hidden = sections.slice(shown);
  const last = sections.length - 1;
  const openOverflow = (button: HTMLElement) => {
    const items: MenuItem[] = [];
    for (const section of hidden) {
      if (items.length > 0) items.push({ separator: true });
      for (const action of section.actions) {
        items.push({
          label: action.pressed ? `${action.label} ✓` : action.label,
          icon: <action.icon size={15} />,
          kbd: action.shortcut ?? undefined,
          disabled: action.disabled,
          run: action.run,
        });
      }
    }
    openMenuFrom(button, items);
  };
  const count = hidden.reduce((sum, section) => sum + section.actions.length, 0);
  return (
    <div className="toolbar" ref={strip}>
      <div className="toolbar-section" data-lead>
        {lead}
      </div>
      {sections.slice(0, shown).map((section, index) => (
        <div
          className={`toolbar-section${index === last ? " end" : ""}`}
          key={section.key}
          data-section={section.key}
        >
          {index === last ? null : <div className="sep" />}
          <ActionButtons actions={section.actions} dir={section.dir} />
        </div>
      ))}
      {hidden.length > 0 && (
        <button
          type="button"
          className="icon-btn toolbar-overflow"
          title={t("toolbar.overflow", { n: count })}
          aria-label={t("toolbar.overflow", { n: count })}
          aria-haspopup="menu"
          onClick={(event) => openOverflow(event.currentTarget)}
        >
          <EllipsisVertical size={16} />
          <span className="overflow-count">{count}</span>
        </button>
      )}
    </div>
  );
}

/** The strip across the top of an editor tab, from the start edge to the end edge. */
export const EditorToolbar = memo(function EditorToolbar({ docId }: { docId: string }) {
  const t = useTranslate();
  const canUndo = appStore((s) => (s.docs[docId]?.past.length ?? 0) > 0);
  const canRedo = appStore((s) => (s.docs[docId]?.future.length ?? 0) > 0);
  const tool = watchDocView(docId, (v) => v.tool);
  const searchOpen = watchDocView(docId, (v) => v.search.open);
  const showThumbs = watchDocView(docId, (v) => v.showThumbs);
  const showProps = watchDocView(docId, (v) => v.showProps);

  const sections: Section[] = [
    {
      // Undo and redo keep their order and their arrows in Hebrew too: they run along time, as
      // playback controls do, not along the line of text.
      key: "history",
      dir: "ltr",
      actions: [
        {
          label: t("action.undo"),
          icon: Undo2,
          shortcut: "Ctrl+Z",
          disabled: !canUndo,
          run: () => undoDoc(docId),
        },
        {
          label: t("action.redo"),
          icon: Redo2,
          shortcut: "Ctrl+Y",
          disabled: !canRedo,
          run: () => redoDoc(docId),
        },
      ],
    },
    { key: "pointer", actions: toolActions(docId, POINTER_TOOLS, tool, t) },
    { key: "shapes", actions: toolActions(docId, SHAPE_TOOLS, tool, t) },
    { key: "ink", actions: toolActions(docId, INK_TOOLS, tool, t) },
    {
      key: "images",
      actions: [
        { label: t("tool.image"), icon: ImagePlus, run: () => void placeImage(docId) },
        { label: t("tool.signature"), icon: Signature, run: () => void openSignatureDialog(docId) },
      ],
    },
    { key: "redact", actions: toolActions(docId, REDACT_TOOLS, tool, t) },
    {
      key: "pages",
      actions: [
        { label: t("action.insertPages"), icon: FilePlus2, run: () => void openInsertPagesDialog(docId) },
        {
          label: t("action.rotateLeft"),
          icon: RotateCcw,
          run: () => rotatePages(docId, targetPages(docId), -90),
        },
        {
          label: t("action.rotateRight"),
          icon: RotateCw,
          run: () => rotatePages(docId, targetPages(docId), 90),
        },
        { label: t("action.decorations"), icon: Stamp, run: () => openDecorationsDialog(docId) },
      ],
    },
    {
      key: "views",
      actions: [
        {
          label: t("action.search"),
          icon: Search,
          shortcut: "Ctrl+F",
          pressed: searchOpen,
          run: () => viewStore.patch(docId, (v) => ({ search: { ...v.search, open: !v.search.open } })),
        },
        { label: t("action.inspect"), icon: Info, run: () => void dialogs.inspect(docId) },
        {
          label: t("action.toggleThumbs"),
          icon: PanelLeft,
          pressed: showThumbs,
          run: () => viewStore.patch(docId, (v) => ({ showThumbs: !v.showThumbs })),
        },
        {
          label: t("action.toggleProps"),
          icon: PanelRight,
          pressed: showProps,
          run: () => viewStore.patch(docId, (v) => ({ showProps: !v.showProps })),
        },
      ],
    },
  ];

  const lead = (
    <div className="group">
      <IconButton
        label={t("action.saveProject")}
        shortcut="Ctrl+S"
        className="save-project"
        onClick={() => void saveDocProject(docId)}
        icon={<Save size={16} />}
      />
      <button
        type="button"
        className="btn primary"
        title={`${t("action.export")} (Ctrl+E)`}
        onClick={() => void dialogs.export(docId)}
      >
        <Download size={16} />
        <span>{t("action.export")}</span>
      </button>
      <IconButton
        label={t("action.more")}
        onClick={(e) => openMenuFrom(e.currentTarget, toolbarMenuItems(docId))}
        icon={<MoreHorizontal size={16} />}
      />
    </div>
  );
  return <FittedSections sections={sections} lead={lead} />;
});
