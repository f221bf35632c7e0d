// Replacing a line of text already on a page: a text box with its words is laid in its place, ready
// for typing; once something is typed the line is covered and the box enters the document.

import { api } from "../../shell/api";
import { translate } from "../../shell/i18n/translate";
import { newId } from "../../shell/ids";
import type { Obj, OcrWord, PageModel, TextObj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { newShapeObject, newTextObject } from "../edit/factories";
import { type Point, pointsBounds, type Rect } from "../geometry";
import { textItems } from "../pdf";
import type { TextPreview } from "../render/renderService";
import { useViewStore, viewStore } from "../viewState";
import { findTextLine, isHebrewLine, lineText, readingOrder, type TextItem } from "./textLine";

/** A white, locked box that the export takes as a cover over the text it replaces. */
export function newCoverRedaction(box: Rect): Obj {
  return {
    id: newId(),
    ...box,
    rotation: 0,
    opacity: 1,
    locked: true,
    groupId: null,
    type: "redaction",
    fillColor: "#ffffff",
    overlayText: "",
    textOnly: true,
  };
}

async function pdfItems(page: PageModel): Promise<TextItem[]> {
  if (page.source.kind !== "pdf") return [];
  try {
    return await textItems(page.source.sourceId, page.source.pageIndex);
  } catch {
    return [];
  }
}

const ocrItems = (words: readonly OcrWord[]): TextItem[] =>
  words.map((w) => ({ x: w.x, y: w.y, w: w.w, h: w.h, str: w.text }));

export interface LineBox {
  text: string;
  hebrew: boolean;
  box: Rect;
  fontSize: number;
  baseline: number;
  width: number;
}

/** The text, box and size of a found line. */
export function measureLine(line: readonly TextItem[]): LineBox {
  const hebrew = isHebrewLine(line);
  const box = pointsBounds(
    line.flatMap((it) => [
      { x: it.x, y: it.y },
      { x: it.x + it.w, y: it.y + it.h },
    ]),
  );
  const leftmost = line.reduce((a, b) => (b.x < a.x ? b : a));
  const fontSize = Math.round((leftmost.h / 1.1) * 10) / 10;
  return {
    text: lineText(readingOrder(line)),
    hebrew,
    box,
    fontSize,
    baseline: leftmost.y + 0.85 * fontSize,
    width: 1.3 * box.w + fontSize,
  };
}

/** The new text box for the line, placed with the back-end's layout when it answers. */
export function placedTextBox(base: TextObj, line: LineBox, preview: TextPreview | null): TextObj {
  const padding = base.padding ?? 2;
  return {
    ...base,
    x: line.hebrew ? line.box.x + line.box.w - line.width + padding : line.box.x - padding,
    y: line.baseline - (preview ? preview.firstBaseline : 0.9 * line.fontSize),
    h: preview ? preview.height : 1.25 * line.fontSize,
  };
}

export async function editExistingText(docId: string, pageIndex: number, p: Point): Promise<boolean> {
  const page = appStore.getState().docs[docId]?.model.pages[pageIndex];
  if (!page) return false;
  let fromOcr = false;
  let line = findTextLine(await pdfItems(page), p);
  if (!line && page.ocr?.length) {
    line = findTextLine(ocrItems(page.ocr), p);
    fromOcr = line !== null;
  }
  if (!line) {
    appStore.getState().toast("info", translate("editText.noText"));
    return false;
  }
  const measured = measureLine(line);
  const options = useViewStore.getState().options;
  const base: TextObj = {
    ...newTextObject(options, 0, 0, measured.width),
    text: measured.text,
    fontSize: measured.fontSize,
    color: "#000000",
    align: measured.hebrew ? "right" : "left",
  };
  const preview = (await api.textPreview(base, measured.width).catch(() => null)) as TextPreview | null;
  const textBox = placedTextBox(base, measured, preview);
  const b = measured.box;
  const coverBox = { x: b.x - 1, y: b.y, w: b.w + 2, h: b.h };
  const cover = fromOcr
    ? {
        ...newShapeObject(options, "rect", coverBox),
        strokeColor: null,
        fillColor: "#ffffff",
        fillOpacity: 1,
        locked: true,
      }
    : newCoverRedaction(coverBox);
  // Nothing enters the document until the first change is typed (see `TextEditor`).
  viewStore.patch(docId, {
    tool: "select",
    selection: [],
    editingTextId: textBox.id,
    replacing: { pageIndex, cover, box: textBox },
  });
  return true;
}
