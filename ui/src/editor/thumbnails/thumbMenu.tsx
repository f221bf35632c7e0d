import {
  ArrowDownToLine,
  ArrowUpToLine,
  Copy,
  Crop,
  FileOutput,
  FilePlus2,
  Maximize2,
  RotateCcw,
  RotateCw,
  SquarePlus,
  Trash2,
} from "lucide-react";
import type { MenuItem } from "../../shell/contextMenu";
import { translate } from "../../shell/i18n/translate";
import { appStore } from "../../shell/store";
import { deletePages, duplicatePages, movePages, rotatePages } from "../edit/pageCommands";
import { openExtractDialog } from "../extract/ExtractDialog";
import { openCropDialog } from "../pages/CropDialog";
import { openInsertPagesDialog } from "../pages/InsertPagesDialog";
import { insertBlankPageAt } from "../pages/insertion";
import { openPageSizeDialog } from "../pages/PageSizeDialog";

const icon = (Icon: typeof Copy) => <Icon size={15} />;

/** The menu of a right-clicked thumbnail, acting on `targets` (the clicked page among them). */
export function thumbMenuItems(docId: string, clicked: string, targets: readonly string[]): MenuItem[] {
  const t = translate;
  const pages = appStore.getState().docs[docId]?.model.pages ?? [];
  const index = pages.findIndex((page) => page.id === clicked);
  const several = targets.length > 1;
  return [
    { label: t("action.rotateLeft"), icon: icon(RotateCcw), run: () => rotatePages(docId, targets, -90) },
    { label: t("action.rotateRight"), icon: icon(RotateCw), run: () => rotatePages(docId, targets, 90) },
    { label: t("action.duplicatePages"), icon: icon(Copy), run: () => duplicatePages(docId, targets) },
    { separator: true },
    {
      label: t("action.insertBlankBefore"),
      icon: icon(SquarePlus),
      run: () => insertBlankPageAt(docId, index),
    },
    {
      label: t("action.insertBlankAfter"),
      icon: icon(SquarePlus),
      run: () => insertBlankPageAt(docId, index + 1),
    },
    {
      label: t("action.insertPages"),
      icon: icon(FilePlus2),
      run: () => void openInsertPagesDialog(docId, index + 1),
    },
    { separator: true },
    { label: t("action.moveToStart"), icon: icon(ArrowUpToLine), run: () => movePages(docId, targets, 0) },
    {
      label: t("action.moveToEnd"),
      icon: icon(ArrowDownToLine),
      run: () => movePages(docId, targets, pages.length),
    },
    { separator: true },
    {
      label: t("action.extractSelected"),
      icon: icon(FileOutput),
      run: () => void openExtractDialog(docId, targets),
    },
    {
      label: t("action.pageSize"),
      icon: icon(Maximize2),
      run: () => void openPageSizeDialog(docId, targets),
    },
    {
      label: t("action.crop"),
      icon: icon(Crop),
      disabled: several,
      run: () => void openCropDialog(docId, clicked),
    },
    { separator: true },
    {
      label: several ? t("action.deletePagesN", { n: targets.length }) : t("action.deletePage"),
      icon: icon(Trash2),
      danger: true,
      run: () => deletePages(docId, targets),
    },
  ];
}
