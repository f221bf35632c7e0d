import {
  ArrowUpRight,
  Baseline,
  Circle,
  Columns2,
  Copy,
  Crop,
  Download,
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
  Maximize2,
  Minus,
  MoreHorizontal,
  MousePointer2,
  PanelLeft,
  PanelRight,
  PenLine,
  Redo2,
  RotateCcw,
  RotateCw,
  Save,
  SaveAll,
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
import { memo } from "react";
import { openExportDialog } from "../export/exportFlow";
import { ImagesToPdfDialog } from "../home/ImagesToPdfDialog";
import { saveDocProject } from "../projects/save";
import { openVersionsDialog } from "../projects/VersionsDialog";
import { requestCloseDocument } from "../shell/close";
import { type MenuItem, openMenuFrom } from "../shell/contextMenu";
import { toolNotYet } from "../shell/features";
import { fileOps } from "../shell/fileOps";
import { translate, useTranslate } from "../shell/i18n/translate";
import { newId } from "../shell/ids";
import { openModal } from "../shell/modal";
import type { ImagePdfOptions } from "../shell/model";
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
import { IconButton } from "./panels/controls";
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

const askImageLayout = (count: number) =>
  openModal<ImagePdfOptions>((close) => <ImagesToPdfDialog count={count} close={close} />);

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
      run: () => projectPath && void openVersionsDialog(projectPath),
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
      run: () => void insertImages(docId, undefined, askImageLayout),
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

function ToolButtons({ docId, tools }: { docId: string; tools: ToolGroup }) {
  const t = useTranslate();
  const current = watchDocView(docId, (v) => v.tool);
  return (
    <div className="group">
      {tools.map(([tool, Icon, letter]) => {
        const notYet = toolNotYet(tool);
        const label = t(`tool.${tool}`);
        return (
          <IconButton
            key={tool}
            label={notYet ? t("tool.notYet", { tool: label, limit: t(`limit.${notYet}`) }) : label}
            shortcut={notYet ? null : letter}
            pressed={current === tool}
            disabled={notYet !== null}
            onClick={() => chooseTool(docId, tool)}
            icon={<Icon size={16} />}
          />
        );
      })}
    </div>
  );
}

/** The strip across the top of an editor tab, from the start edge to the end edge. */
export const EditorToolbar = memo(function EditorToolbar({ docId }: { docId: string }) {
  const t = useTranslate();
  const canUndo = appStore((s) => (s.docs[docId]?.past.length ?? 0) > 0);
  const canRedo = appStore((s) => (s.docs[docId]?.future.length ?? 0) > 0);
  const searchOpen = watchDocView(docId, (v) => v.search.open);
  const showThumbs = watchDocView(docId, (v) => v.showThumbs);
  const showProps = watchDocView(docId, (v) => v.showProps);

  return (
    <div className="toolbar">
      <div className="group">
        <button
          type="button"
          className="icon-btn save-project"
          title={`${t("action.saveProject")} (Ctrl+S)`}
          aria-label={t("action.saveProject")}
          onClick={() => void saveDocProject(docId)}
        >
          <Save size={16} />
        </button>
        <button
          type="button"
          className="btn primary"
          title={`${t("action.export")} (Ctrl+E)`}
          onClick={() => void openExportDialog(docId)}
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
      <div className="sep" />
      {/* Undo and redo keep their order and their arrows in Hebrew too: they run along time, as
          playback controls do, not along the line of text. */}
      <div className="group" dir="ltr">
        <IconButton
          label={t("action.undo")}
          shortcut="Ctrl+Z"
          disabled={!canUndo}
          onClick={() => undoDoc(docId)}
          icon={<Undo2 size={16} />}
        />
        <IconButton
          label={t("action.redo")}
          shortcut="Ctrl+Y"
          disabled={!canRedo}
          onClick={() => redoDoc(docId)}
          icon={<Redo2 size={16} />}
        />
      </div>
      <div className="sep" />
      <ToolButtons docId={docId} tools={POINTER_TOOLS} />
      <div className="sep" />
      <ToolButtons docId={docId} tools={SHAPE_TOOLS} />
      <div className="sep" />
      <ToolButtons docId={docId} tools={INK_TOOLS} />
      <div className="sep" />
      <div className="group">
        <IconButton
          label={t("tool.image")}
          onClick={() => void placeImage(docId)}
          icon={<ImagePlus size={16} />}
        />
      </div>
      <div className="sep" />
      <ToolButtons docId={docId} tools={REDACT_TOOLS} />
      <div className="sep" />
      <div className="group">
        <IconButton
          label={t("action.insertPages")}
          onClick={() => void openInsertPagesDialog(docId)}
          icon={<FilePlus2 size={16} />}
        />
        <IconButton
          label={t("action.rotateLeft")}
          onClick={() => rotatePages(docId, targetPages(docId), -90)}
          icon={<RotateCcw size={16} />}
        />
        <IconButton
          label={t("action.rotateRight")}
          onClick={() => rotatePages(docId, targetPages(docId), 90)}
          icon={<RotateCw size={16} />}
        />
      </div>
      <div className="sep" />
      <IconButton
        label={t("tool.signature")}
        onClick={() => void openSignatureDialog(docId)}
        icon={<Signature size={16} />}
      />
      <IconButton
        label={t("action.decorations")}
        onClick={() => openDecorationsDialog(docId)}
        icon={<Stamp size={16} />}
      />
      <div className="grow" />
      <div className="group">
        <IconButton
          label={t("action.search")}
          shortcut="Ctrl+F"
          pressed={searchOpen}
          onClick={() => viewStore.patch(docId, (v) => ({ search: { ...v.search, open: !v.search.open } }))}
          icon={<Search size={16} />}
        />
        <IconButton
          label={t("action.toggleThumbs")}
          pressed={showThumbs}
          onClick={() => viewStore.patch(docId, (v) => ({ showThumbs: !v.showThumbs }))}
          icon={<PanelLeft size={16} />}
        />
        <IconButton
          label={t("action.toggleProps")}
          pressed={showProps}
          onClick={() => viewStore.patch(docId, (v) => ({ showProps: !v.showProps }))}
          icon={<PanelRight size={16} />}
        />
      </div>
    </div>
  );
});
