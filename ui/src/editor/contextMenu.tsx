// The menu of a right click on a page: actions on the objects clicked, or Paste alone on empty page.
// The menu of a page as a whole is the thumbnails'.

import {
  ArrowDownToLine,
  ArrowUpToLine,
  ClipboardPaste,
  Copy,
  CopyPlus,
  Group,
  Lock,
  Scissors,
  Trash2,
  Ungroup,
  Unlock,
} from "lucide-react";
import type { MenuItem } from "../shell/contextMenu";
import { translate } from "../shell/i18n/translate";
import { appStore } from "../shell/store";
import {
  arrangeObjects,
  copyObjects,
  deleteObjects,
  duplicateObjects,
  groupObjects,
  pasteObjects,
  ungroupObjects,
  updateObjects,
} from "./edit/objectCommands";
import { useViewStore } from "./viewState";

const icon = (Icon: typeof Copy) => <Icon size={15} />;

export function editorMenuItems(docId: string, pageIndex: number, ids: readonly string[]): MenuItem[] {
  const t = translate;
  const paste: MenuItem = {
    label: t("menu.paste"),
    icon: icon(ClipboardPaste),
    kbd: "Ctrl+V",
    disabled: useViewStore.getState().clipboard === null,
    run: () => pasteObjects(docId, pageIndex),
  };
  if (ids.length === 0) return [paste];

  const listed = new Set(ids);
  const objects = (appStore.getState().docs[docId]?.model.pages ?? []).flatMap((page) =>
    page.objects.filter((obj) => listed.has(obj.id)),
  );
  const allLocked = objects.length > 0 && objects.every((obj) => obj.locked);
  const grouped = objects.some((obj) => Boolean(obj.groupId));
  const target = [...ids];

  return [
    {
      label: t("menu.cut"),
      icon: icon(Scissors),
      kbd: "Ctrl+X",
      run: () => copyObjects(docId, target, true),
    },
    { label: t("menu.copy"), icon: icon(Copy), kbd: "Ctrl+C", run: () => copyObjects(docId, target) },
    paste,
    {
      label: t("menu.duplicate"),
      icon: icon(CopyPlus),
      kbd: "Ctrl+D",
      run: () => duplicateObjects(docId, target),
    },
    { separator: true },
    {
      label: t("menu.bringFront"),
      icon: icon(ArrowUpToLine),
      kbd: "Ctrl+]",
      run: () => arrangeObjects(docId, target, "front"),
    },
    {
      label: t("menu.sendBack"),
      icon: icon(ArrowDownToLine),
      kbd: "Ctrl+[",
      run: () => arrangeObjects(docId, target, "back"),
    },
    { separator: true },
    ids.length > 1 && !grouped
      ? { label: t("menu.group"), icon: icon(Group), kbd: "Ctrl+G", run: () => groupObjects(docId, target) }
      : {
          label: t("menu.ungroup"),
          icon: icon(Ungroup),
          kbd: "Ctrl+Shift+G",
          disabled: !grouped,
          run: () => ungroupObjects(docId, target),
        },
    {
      label: t(allLocked ? "menu.unlock" : "menu.lock"),
      icon: icon(allLocked ? Unlock : Lock),
      run: () => updateObjects(docId, target, { locked: !allLocked }),
    },
    { separator: true },
    {
      label: t("menu.delete"),
      icon: icon(Trash2),
      kbd: "Del",
      danger: true,
      run: () => deleteObjects(docId, target),
    },
  ];
}
