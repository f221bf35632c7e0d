import { fireEvent, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { newTextObject } from "../edit/factories";
import { TOOL_DEFAULTS, useViewStore, viewStore } from "../viewState";
import { findTextLine, lineText, readingOrder, type TextItem } from "./textLine";

const pdfItems = vi.fn();
vi.mock("../pdf", () => ({ textItems: () => pdfItems() }));
const textPreview = vi.fn();
vi.mock("../../shell/api", () => ({
  api: { textPreview: () => textPreview(), fontBytes: () => new Promise(() => {}) },
}));
const { editExistingText, measureLine, placedTextBox } = await import("./editExistingText");
const { TextEditor } = await import("./TextEditor");

const item = (str: string, x: number, w: number, y = 100, h = 11): TextItem => ({ x, y, w, h, str });

describe("the line under a click", () => {
  const line = [item("b", 40, 10), item("a", 10, 28), item("c", 62, 10)];
  it("is the run of items on the hit's line, left to right", () => {
    expect(findTextLine(line, { x: 45, y: 105 })?.map((it) => it.str)).toEqual(["a", "b", "c"]);
  });

  it("leaves out an item on the line above and one too far along", () => {
    const above = item("up", 40, 20, 100 - 0.2 * 11);
    const far = item("far", 62 + 10 + 1.2 * 11 + 1, 10);
    expect(findTextLine([...line, above, far], { x: 45, y: 105 })?.map((it) => it.str)).toEqual([
      "a",
      "b",
      "c",
    ]);
  });

  it("finds nothing where no text lies", () => {
    expect(findTextLine(line, { x: 300, y: 105 })).toBeNull();
  });
});

describe("reading a line in its own order", () => {
  it.each([
    ["a Latin line keeps its order", [item("Hello", 0, 30), item("world", 35, 30)], "Hello world"],
    [
      "a Hebrew line reads from its right",
      [item("שלישי", 0, 30), item("שני", 35, 20), item("ראשון", 60, 30)],
      "ראשון שני שלישי",
    ],
    [
      "a Latin phrase inside a Hebrew line keeps its own order",
      [item("הסכם", 0, 25), item("Acme", 30, 25), item("Holdings", 60, 45), item("עם", 110, 15)],
      "עם Acme Holdings הסכם",
    ],
    [
      "a number split into items keeps its digits in order",
      [item("ש״ח", 0, 20), item("1,250", 25, 30), item(".00", 55, 15), item("סך", 75, 15)],
      "סך 1,250.00 ש״ח",
    ],
  ])("%s", (_name, items, text) => {
    expect(lineText(readingOrder(items))).toBe(text);
  });

  it("puts a blank only where the gap shows one", () => {
    const tight = [item("ab", 0, 10, 0, 10), item("cd", 11, 10, 0, 10)];
    const apart = [item("ab", 0, 10, 0, 10), item("cd", 12, 10, 0, 10)];
    expect([lineText(tight), lineText(apart)]).toEqual(["abcd", "ab cd"]);
    // A blank the reader found is an item of its own, apart from the letters on either side.
    const blank = [item("חי", 0, 10, 0, 10), item(" ", 12, 3, 0, 10), item("פה", 17, 10, 0, 10)];
    expect(lineText(blank)).toBe("חי פה");
  });
});

describe("the text box that replaces a line", () => {
  it.each([
    [13.2, 12],
    [13.3, 12.1],
  ])("a line %d high is set at %d points", (h, size) => {
    expect(measureLine([item("x", 0, 10, 0, h)]).fontSize).toBe(size);
  });

  it("lines up a Hebrew box's right edge and a Latin box's left edge, past the padding", () => {
    const base = newTextObject(TOOL_DEFAULTS, 0, 0, 100);
    const hebrew = measureLine([item("שלום", 50, 40), item("עולם", 100, 40)]);
    const latin = measureLine([item("Hello", 50, 40)]);
    const he = placedTextBox({ ...base, w: hebrew.width }, hebrew, null);
    const en = placedTextBox({ ...base, w: latin.width }, latin, null);
    expect(he.x + he.w).toBeCloseTo(140 + 2);
    expect(en.x).toBeCloseTo(50 - 2);
    expect(en.h).toBeCloseTo(1.25 * latin.fontSize);
  });
});

describe("editing a line that is on the page", () => {
  let docId = "";
  const page = (extra: Partial<PageModel>): PageModel => ({
    id: "p0",
    source: { kind: "pdf", sourceId: "s", pageIndex: 0 },
    rotation: 0,
    objects: [],
    resize: null,
    crop: null,
    ...extra,
  });
  const open = (p: PageModel) => {
    appStore.setState({ docs: {}, toasts: [] });
    useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
    const model: DocumentModel = { id: "d", name: "d", pages: [p], metadata: null, decorations: {} };
    docId = appStore.getState().addDoc(model, {}, false);
  };
  const objects = () => appStore.getState().docs[docId]?.model.pages[0]?.objects ?? [];
  const past = () => appStore.getState().docs[docId]?.past ?? [];
  // What the click laid out, before anything is typed: held beside the document, not in it.
  const replaced = () => {
    const pending = viewStore.get(docId).replacing;
    return pending ? [pending.cover, pending.box] : [];
  };
  const field = () => {
    const pending = viewStore.get(docId).replacing;
    if (!pending) throw new Error("no line is being replaced");
    const view = render(<TextEditor docId={docId} pageIndex={0} obj={pending.box} cover={pending.cover} />);
    return view.container.querySelector("textarea") as HTMLTextAreaElement;
  };
  beforeEach(() => {
    pdfItems.mockReset();
    textPreview.mockReset();
  });

  it("opens a box with the line's words, and covers the line in one undo step once it is changed", async () => {
    open(page({}));
    pdfItems.mockResolvedValue([item("Total", 50, 30), item("due", 85, 20)]);
    textPreview.mockResolvedValue({
      path: "",
      width: 60,
      height: 15,
      lineCount: 1,
      fallbackFonts: [],
      firstBaseline: 11,
    });
    expect(await editExistingText(docId, 0, { x: 60, y: 105 })).toBe(true);
    const [cover, box] = replaced();
    expect(cover).toMatchObject({
      type: "redaction",
      textOnly: true,
      locked: true,
      fillColor: "#ffffff",
      x: 49,
      w: 57,
    });
    expect(box).toMatchObject({ type: "text", text: "Total due", align: "left", h: 15 });
    expect(viewStore.get(docId)).toMatchObject({ tool: "select", editingTextId: box?.id });
    expect(objects()).toEqual([]);
    expect(past()).toHaveLength(0);

    const typing = field();
    fireEvent.change(typing, { target: { value: "Total p" } });
    expect(objects()).toEqual([cover, { ...box, text: "Total p" }]);
    fireEvent.change(typing, { target: { value: "Total paid" } });
    expect(objects()).toEqual([cover, { ...box, text: "Total paid" }]);
    expect(past()).toHaveLength(1);
    expect(viewStore.get(docId)).toMatchObject({
      replacing: null,
      editingTextId: box?.id,
      selection: [box?.id],
    });
  });

  it("leaves the page as it was when the edit ends with nothing typed", async () => {
    open(page({}));
    pdfItems.mockResolvedValue([item("חיפה", 50, 30)]);
    textPreview.mockResolvedValue(null);
    expect(await editExistingText(docId, 0, { x: 60, y: 105 })).toBe(true);
    const shown = field();
    expect(shown.style.color).toBe("transparent");
    fireEvent.keyDown(shown, { key: "Escape" });
    expect(objects()).toEqual([]);
    expect(past()).toHaveLength(0);
    expect(viewStore.get(docId)).toMatchObject({ replacing: null, editingTextId: null });
  });

  it("paints over a scanned line with a white locked rectangle, and keeps going without a layout", async () => {
    open(page({ ocr: [{ x: 10, y: 10, w: 40, h: 12, text: "scanned" }] }));
    pdfItems.mockRejectedValue(new Error("no text"));
    textPreview.mockRejectedValue(new Error("no font"));
    expect(await editExistingText(docId, 0, { x: 20, y: 15 })).toBe(true);
    const [cover, box] = replaced();
    expect(cover).toMatchObject({
      type: "shape",
      shape: "rect",
      strokeColor: null,
      fillColor: "#ffffff",
      locked: true,
    });
    expect(box?.h).toBeCloseTo(1.25 * measureLine([item("scanned", 10, 40, 10, 12)]).fontSize);
  });

  it("tells the user when there is no text under the click and changes nothing", async () => {
    open(page({}));
    pdfItems.mockResolvedValue([]);
    expect(await editExistingText(docId, 0, { x: 20, y: 15 })).toBe(false);
    expect(objects()).toEqual([]);
    expect(appStore.getState().toasts.at(-1)).toMatchObject({ kind: "info", text: "אין כאן טקסט לעריכה" });
  });
});
