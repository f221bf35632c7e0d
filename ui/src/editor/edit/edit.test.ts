import { beforeEach, describe, expect, it } from "vitest";
import type { DocumentModel, Obj, PageModel, ShapeObj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { TOOL_DEFAULTS, useViewStore, viewStore } from "../viewState";
import {
  boxFromPoints,
  cloneObject,
  mergeTextRects,
  newHighlightObject,
  newNoteObject,
  newShapeObject,
  newTextObject,
} from "./factories";
import {
  alignObjects,
  arranged,
  copyObjects,
  duplicateObjects,
  expandToGroups,
  groupObjects,
  pasteObjects,
} from "./objectCommands";
import { deletePages, duplicatePages, movedOrder, rotatePages, undoDoc } from "./pageCommands";

const box = (x: number, y: number, w: number, h: number) => ({ x, y, w, h });

function rect(id: string, x: number, y: number, w = 10, h = 10, groupId: string | null = null): ShapeObj {
  return { ...newShapeObject(TOOL_DEFAULTS, "rect", box(x, y, w, h)), id, groupId };
}

function page(id: string, objects: Obj[] = []): PageModel {
  return {
    id,
    source: { kind: "blank", width: 600, height: 800 },
    rotation: 0,
    objects,
    resize: null,
    crop: null,
  };
}

function openDoc(pages: PageModel[]): string {
  const model: DocumentModel = { id: "d", name: "d", pages, decorations: {}, metadata: null };
  return appStore.getState().addDoc(model);
}

const model = (docId: string) => appStore.getState().docs[docId]?.model as DocumentModel;
const objectsOf = (docId: string, index = 0) => model(docId).pages[index]?.objects ?? [];

beforeEach(() => {
  for (const id of Object.keys(appStore.getState().docs)) appStore.getState().removeDoc(id);
  useViewStore.setState({ byDoc: {}, clipboard: null });
});

describe("factories", () => {
  it("makes a text box that grows with its text only when no width was given", () => {
    const clicked = newTextObject(TOOL_DEFAULTS, 10, 20, null);
    expect([clicked.w, clicked.h, clicked.autoWidth]).toEqual([40, 17.5, true]);
    expect(newTextObject(TOOL_DEFAULTS, 10, 20, 90).autoWidth).toBe(false);
  });

  it.each([
    ["straight down", { x: 100, y: 100 }, { x: 100, y: 300 }, box(100, 100, 0, 200), [0, 0], [0, 1]],
    ["right to left", { x: 300, y: 50 }, { x: 100, y: 50 }, box(100, 50, 200, 0), [1, 0], [0, 0]],
  ])("keeps a line's direction (%s)", (_, a, b, expected, p1, p2) => {
    const made = boxFromPoints(a, b);
    expect(made.box).toEqual(expected);
    expect([made.p1.x, made.p1.y]).toEqual(p1);
    expect([made.p2.x, made.p2.y]).toEqual(p2);
  });

  it("stores markup rectangles as fractions of their box, highlights half transparent", () => {
    const one = newHighlightObject(TOOL_DEFAULTS, [box(5, 6, 30, 10)], "word");
    expect(one && [one.x, one.y, one.w, one.h, one.rects, one.opacity]).toEqual([
      5,
      6,
      30,
      10,
      [box(0, 0, 1, 1)],
      0.45,
    ]);
    expect(newHighlightObject(TOOL_DEFAULTS, [], "")).toBeNull();
    expect(
      newHighlightObject({ ...TOOL_DEFAULTS, markupStyle: "underline" }, [box(0, 0, 1, 1)], "")?.opacity,
    ).toBe(1);
  });

  it("merges selection rectangles of one run, and not across a gap wider than 4 points", () => {
    expect(mergeTextRects([box(0, 0, 10, 10), box(14, 0, 10, 10)])).toEqual([box(0, 0, 24, 10)]);
    expect(mergeTextRects([box(0, 0, 10, 10), box(15, 0, 10, 10)])).toHaveLength(2);
    expect(mergeTextRects([box(0, 20, 10, 10), box(0, 0, 10, 10), box(3, 3, 0.4, 5)])).toEqual([
      box(0, 0, 10, 10),
      box(0, 20, 10, 10),
    ]);
  });

  it("centres a note on the click and clones with a new id but the same group", () => {
    const note = newNoteObject(TOOL_DEFAULTS, 50, 50);
    expect([note.x, note.y, note.w, note.h]).toEqual([39, 39, 22, 22]);
    const grouped = rect("a", 0, 0, 10, 10, "g");
    const copy = cloneObject(grouped, 12, 12);
    expect([copy.id !== "a", copy.groupId, copy.x]).toEqual([true, "g", 12]);
  });
});

describe("page commands", () => {
  it("moves a block of pages before the target among those that stay", () => {
    const pages = ["1", "2", "3", "4", "5", "6"].map((id) => ({ id }));
    expect(movedOrder(pages, ["2", "4"], 5).map((p) => p.id)).toEqual(["1", "3", "5", "2", "4", "6"]);
    expect(movedOrder(pages, ["5"], 0).map((p) => p.id)).toEqual(["5", "1", "2", "3", "4", "6"]);
  });

  it("refuses to delete every page, and keeps the current page inside the document", () => {
    const docId = openDoc([page("a"), page("b"), page("c")]);
    deletePages(docId, ["a", "b", "c"]);
    expect(model(docId).pages).toHaveLength(3);
    expect(appStore.getState().toasts.at(-1)?.kind).toBe("warning");
    viewStore.patch(docId, { currentPage: 2, selectedPages: ["b", "c"] });
    deletePages(docId, ["b", "c"]);
    expect(model(docId).pages.map((p) => p.id)).toEqual(["a"]);
    expect(viewStore.get(docId)).toMatchObject({ currentPage: 0, selectedPages: [] });
  });

  it("gives a duplicated page groups of its own, so moving the copy's group leaves the original", () => {
    const docId = openDoc([page("a", [rect("o1", 0, 0, 10, 10, "g"), rect("o2", 20, 0, 10, 10, "g")])]);
    duplicatePages(docId, ["a"]);
    const [original, copy] = model(docId).pages;
    const copyGroups = new Set(copy?.objects.map((o) => o.groupId));
    expect(copyGroups.size).toBe(1);
    expect(copyGroups.has("g")).toBe(false);
    expect(copy?.objects.map((o) => o.id)).not.toContain("o1");
    expect(original?.objects.map((o) => o.groupId)).toEqual(["g", "g"]);
  });

  it("turns pages within 0..359 and keeps the view on pages that exist after an undo", () => {
    const docId = openDoc([page("a")]);
    rotatePages(docId, ["a"], -90);
    expect(model(docId).pages[0]?.rotation).toBe(270);
    duplicatePages(docId, ["a"]);
    viewStore.patch(docId, { currentPage: 1, selectedPages: [model(docId).pages[1]?.id as string] });
    undoDoc(docId);
    expect(viewStore.get(docId)).toMatchObject({ currentPage: 0, selectedPages: [] });
  });
});

describe("object commands", () => {
  it.each([
    ["forward, the two on top", ["c", "d"], "forward", ["a", "b", "c", "d"]],
    ["forward, the two under the top", ["b", "c"], "forward", ["a", "d", "b", "c"]],
    ["backward, the bottom one", ["a"], "backward", ["a", "b", "c", "d"]],
    ["front", ["a", "c"], "front", ["b", "d", "a", "c"]],
    ["back", ["b", "d"], "back", ["b", "d", "a", "c"]],
  ] as const)("stacks %s", (_, ids, how, order) => {
    const objects = ["a", "b", "c", "d"].map((id) => ({ id }));
    expect(arranged(objects, new Set(ids), how).map((o) => o.id)).toEqual(order);
  });

  it("pastes 10 and then 20 points from the copy, a new group each time", () => {
    const docId = openDoc([page("p", [rect("a", 100, 100, 10, 10, "g"), rect("b", 120, 100, 10, 10, "g")])]);
    copyObjects(docId, ["a", "b"]);
    pasteObjects(docId, 0);
    pasteObjects(docId, 0);
    const objects = objectsOf(docId);
    expect(objects.map((o) => o.x)).toEqual([100, 120, 110, 130, 120, 140]);
    const groups = objects.map((o) => o.groupId);
    expect(new Set(groups).size).toBe(3);
    expect(groups[2]).toBe(groups[3]);
    expect(viewStore.get(docId).selection).toEqual([objects[4]?.id, objects[5]?.id]);
  });

  it("puts a duplicate into its original's group, so selecting either selects both", () => {
    const docId = openDoc([page("p", [rect("a", 0, 0, 10, 10, "g"), rect("b", 50, 0)])]);
    duplicateObjects(docId, ["a"]);
    const copy = objectsOf(docId)[2] as Obj;
    expect([copy.x, copy.y]).toEqual([12, 12]);
    expect(expandToGroups(objectsOf(docId), [copy.id])).toEqual([copy.id, "a"]);
    groupObjects(docId, ["a", "b"]);
    expect(expandToGroups(objectsOf(docId), ["b"])).toEqual(["b", "a"]);
  });

  it.each([
    ["left", [0, 0, 0]],
    ["right", [200, 170, 200]],
    // The gap is (250 - 180) / 2 = 35: the outer two stay, the middle one starts at 85.
    ["hdist", [0, 85, 200]],
  ] as const)("aligns %s by the boxes around the objects, locked ones too", (mode, xs) => {
    const locked = { ...rect("b", 50, 0, 80, 10), locked: true };
    const docId = openDoc([page("p", [rect("a", 0, 0, 50, 10), locked, rect("c", 200, 0, 50, 10)])]);
    alignObjects(docId, ["a", "b", "c"], mode);
    expect(objectsOf(docId).map((o) => o.x)).toEqual(xs);
  });
});
