import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, InkObj, Obj, PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { newImageObject, newInkObject, newShapeObject } from "../edit/factories";
import { matApply, objectMatrix, pageBox } from "../geometry";
import { TOOL_DEFAULTS, type ToolId, useViewStore, viewStore } from "../viewState";
import type { PageContext, PointerHit, PointerInput } from "./context";
import type { Gesture } from "./gesture";
import { placedBox, placementPreview } from "./placement";
import { pressPage } from "./pressPage";
import { applyTextSelection, charsAlongDrag } from "./textSelectionTool";
import { hitOf, menuSelection } from "./usePagePointer";

vi.mock("../pdf", () => ({ textItems: () => Promise.resolve([]) }));

let docId = "";

function blankPage(id: string, objects: Obj[] = [], width = 600): PageModel {
  return {
    id,
    source: { kind: "blank", width, height: 800 },
    rotation: 0,
    objects,
    resize: null,
    crop: null,
  };
}

function open(pages: PageModel[]) {
  appStore.setState({ docs: {} });
  useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
  const model: DocumentModel = { id: "d", name: "d", pages, metadata: null, decorations: {} };
  docId = appStore.getState().addDoc(model, {}, false);
  // At this zoom one CSS pixel is one point, so screen and page agree in these tests.
  viewStore.patch(docId, { zoom: 0.75 });
}

const entry = () => appStore.getState().docs[docId];
const objects = (page = 0) => entry()?.model.pages[page]?.objects ?? [];
const find = (id: string) => objects().find((o) => o.id === id);

function context(index = 0): PageContext {
  const page = entry()?.model.pages[index] as PageModel;
  return {
    docId,
    index,
    box: pageBox(page, {}),
    unit: 1,
    objects: () => objects(index),
    options: () => useViewStore.getState().options,
    settings: () => ({ stabilizer: 0, userName: "Dana", language: appStore.getState().settings.language }),
    pageArea: () => null,
    show: () => {},
  };
}

function at(x: number, y: number, over: Partial<PointerInput> = {}): PointerInput {
  return {
    point: { x, y },
    clientX: x,
    clientY: y,
    button: 0,
    shift: false,
    ctrl: false,
    alt: false,
    hit: { kind: "page" },
    ...over,
  };
}
const onObject = (id: string): PointerHit => ({ kind: "object", obj: find(id) as Obj });
const onHandle = (name: string): PointerHit => ({ kind: "handle", name });

/** A press, moves through the points, and a release at the last one. */
function drag(tool: ToolId, points: [number, number][], over: Partial<PointerInput> = {}): Gesture | null {
  viewStore.patch(docId, { tool });
  const [first, ...rest] = points as [[number, number], ...[number, number][]];
  const gesture = pressPage(context(), at(first[0], first[1], over), tool);
  for (const [x, y] of rest) gesture?.move(at(x, y, { ...over, hit: { kind: "page" } }));
  const last = rest.at(-1) ?? first;
  gesture?.up(at(last[0], last[1]));
  return gesture;
}

const shape = (id: string, x: number, y: number, w = 100, h = 50, extra: Partial<Obj> = {}) =>
  ({ ...newShapeObject(TOOL_DEFAULTS, "rect", { x, y, w, h }), id, ...extra }) as Obj;

describe("moving objects", () => {
  beforeEach(() =>
    open([
      blankPage("p", [
        shape("a", 100, 100),
        shape("b", 400, 400),
        shape("lock", 300, 600, 50, 50, { locked: true }),
      ]),
    ]),
  );

  it("drags the object in one undo step, and a click without movement leaves none", () => {
    drag(
      "select",
      [
        [110, 110],
        [111, 110.5],
      ],
      { hit: onObject("a") },
    );
    expect(find("a")).toMatchObject({ x: 100, y: 100 });
    expect(entry()?.past).toHaveLength(0);
    drag(
      "select",
      [
        [110, 110],
        [150, 130],
        [170, 160],
      ],
      { hit: onObject("a") },
    );
    expect(find("a")).toMatchObject({ x: 160, y: 150 });
    expect(entry()?.past).toHaveLength(1);
    expect(entry()?.gestureBase).toBeNull();
  });

  it("snaps a left edge onto the page's middle and lets Alt move freely", () => {
    drag(
      "select",
      [
        [110, 110],
        [306, 110],
      ],
      { hit: onObject("a") },
    );
    expect(find("a")?.x).toBe(300);
    drag(
      "select",
      [
        [310, 110],
        [314, 110],
      ],
      { hit: onObject("a"), alt: true },
    );
    expect(find("a")?.x).toBe(304);
  });

  it("selects a locked object without moving it", () => {
    drag(
      "select",
      [
        [310, 610],
        [400, 700],
      ],
      { hit: onObject("lock") },
    );
    expect(find("lock")).toMatchObject({ x: 300, y: 600 });
    expect(viewStore.get(docId).selection).toEqual(["lock"]);
  });

  it("ends its undo step when the pointer is taken away", () => {
    viewStore.patch(docId, { tool: "select" });
    const gesture = pressPage(context(), at(110, 110, { hit: onObject("a") }), "select");
    gesture?.move(at(150, 150));
    gesture?.cancel();
    expect(entry()?.gestureBase).toBeNull();
    expect(entry()?.past).toHaveLength(1);
  });

  it("takes with a marquee what it crosses, not what it only touches", () => {
    drag("select", [
      [50, 50],
      [100, 100],
    ]);
    expect(viewStore.get(docId).selection).toEqual([]);
    drag("select", [
      [50, 50],
      [101, 101],
    ]);
    expect(viewStore.get(docId).selection).toEqual(["a"]);
  });
});

describe("handles", () => {
  beforeEach(() => {
    open([
      blankPage("p", [
        shape("a", 100, 100),
        { ...newImageObject("img", { x: 0, y: 0, w: 200, h: 100 }), id: "img" },
      ]),
    ]);
  });

  it("keeps a box 4 points wide and its left side in place when the right side passes it", () => {
    viewStore.patch(docId, { selection: ["a"] });
    drag(
      "select",
      [
        [200, 125],
        [50, 125],
      ],
      { hit: onHandle("e") },
    );
    expect(find("a")).toMatchObject({ x: 100, w: 4, h: 50 });
  });

  it("keeps an image's proportions at a corner unless Shift is held", () => {
    viewStore.patch(docId, { selection: ["img"] });
    drag(
      "select",
      [
        [200, 100],
        [300, 110],
      ],
      { hit: onHandle("se") },
    );
    expect(find("img")).toMatchObject({ w: 220, h: 110 });
    drag(
      "select",
      [
        [220, 110],
        [300, 300],
      ],
      { hit: onHandle("se"), shift: true },
    );
    expect(find("img")).toMatchObject({ w: 300, h: 300 });
  });

  it("stores a turn to minus 30 degrees as 330", () => {
    viewStore.patch(docId, { selection: ["a"] });
    const c = { x: 150, y: 125 };
    const start = [c.x, c.y - 50] as [number, number];
    const angle = (-120 * Math.PI) / 180;
    drag("select", [start, [c.x + 50 * Math.cos(angle), c.y + 50 * Math.sin(angle)]], {
      hit: onHandle("rot"),
    });
    expect(find("a")?.rotation).toBe(330);
  });
});

describe("making objects", () => {
  beforeEach(() => open([blankPage("p")]));

  it.each([
    ["rect", [[300, 300]], { type: "shape", shape: "rect", x: 240, y: 260, w: 120, h: 80 }],
    ["line", [[300, 300]], { type: "shape", shape: "line", x: 300, w: 100, h: 0 }],
    ["text", [[300, 300]], { type: "text", y: 300 - 0.7 * 14, autoWidth: true }],
    [
      "text",
      [
        [300, 300],
        [400, 320],
      ],
      { type: "text", x: 300, w: 100, autoWidth: false },
    ],
  ] as const)("a %s from %j", (tool, points, expected) => {
    drag(tool, points as unknown as [number, number][]);
    expect(objects()[0]).toMatchObject(expected);
    expect(viewStore.get(docId)).toMatchObject({ tool: "select", selection: [objects()[0]?.id] });
  });

  it.each([
    ["en", 0, 0],
    ["he", 90, 1],
    ["en", 90, 0],
    ["he", 270, 1],
  ] as const)("starts a %s text's line at the click on a page turned %i°, upright", (language, turn, end) => {
    appStore.getState().setSettings({ language });
    open([{ ...blankPage("p"), rotation: turn }]);
    drag("text", [[300, 200]]);
    const text = objects()[0] as Obj;
    expect(text.rotation).toBe((360 - turn) % 360);
    const start = matApply(
      objectMatrix(text.x, text.y, text.w, text.h, text.rotation ?? 0),
      end * text.w,
      0.7 * 14,
    );
    expect(start.x).toBeCloseTo(300);
    expect(start.y).toBeCloseTo(200);
    appStore.getState().setSettings({ language: "en" });
  });

  it("gives a text box dragged on a turned page the width the user sees", () => {
    open([{ ...blankPage("p"), rotation: 90 }]);
    drag("text", [
      [300, 200],
      [320, 300],
    ]);
    expect(objects()[0]).toMatchObject({ rotation: 270, w: 100, h: 14 * 1.25, x: 260 });
  });

  it("draws redaction areas one after another, and a click makes none", () => {
    drag("redact", [[10, 10]]);
    drag("redact", [
      [10, 10],
      [100, 40],
    ]);
    drag("redact", [
      [10, 100],
      [100, 140],
    ]);
    expect(objects().map((o) => o.type)).toEqual(["redaction", "redaction"]);
    expect(viewStore.get(docId)).toMatchObject({ tool: "redact", selection: [] });
  });

  it("places a note where it is clicked, with the user's name", () => {
    appStore.getState().setSettings({ userName: "Dana" });
    drag("note", [[100, 100]]);
    expect(objects()[0]).toMatchObject({ type: "note", x: 89, y: 89, w: 22, author: "Dana" });
    expect(viewStore.get(docId).tool).toBe("select");
  });

  it("turns a pen stroke into ink of its own box, not selected, the pen staying", () => {
    drag("pen", [
      [10, 10],
      [20, 30],
      [40, 35],
      [60, 20],
    ]);
    const [ink] = objects() as InkObj[];
    expect(ink).toMatchObject({
      type: "ink",
      x: 10,
      y: 10,
      w: 50,
      h: 25,
      color: TOOL_DEFAULTS.penColor,
      highlighter: false,
    });
    expect(viewStore.get(docId)).toMatchObject({ tool: "pen", selection: [] });
  });

  it("makes a straight stroke at 45 degrees when Shift is held at its end", () => {
    drag(
      "pen",
      [
        [0, 0],
        [5, 1],
        [10, 9],
      ],
      { shift: true },
    );
    const [ink] = objects() as InkObj[];
    expect(ink?.strokes[0]).toHaveLength(2);
    expect(ink?.w).toBeCloseTo(ink?.h ?? 0);
  });
});

describe("the eraser", () => {
  it("takes highlighter and locked pen strokes it touches, never a shape", () => {
    const stroke = (id: string, y: number, extra: Partial<InkObj> = {}) => ({
      ...newInkObject("#000", 2, false, 1, { x: 0, y, w: 100, h: 0.01 }, [
        [
          { x: 0, y: 0 },
          { x: 1, y: 0 },
        ],
      ]),
      id,
      ...extra,
    });
    open([
      blankPage("p", [
        stroke("pen", 100, { locked: true }),
        stroke("hl", 104, { highlighter: true, strokeWidth: 14 }),
        stroke("far", 300),
        shape("box", 40, 90, 20, 20),
      ]),
    ]);
    drag("eraser", [[50, 102]]);
    expect(objects().map((o) => o.id)).toEqual(["far", "box"]);
  });
});

describe("placing a pending image or signature", () => {
  const signature = {
    kind: "signature" as const,
    signature: { kind: "image" as const, aspect: 2, assetId: "s" },
  };
  const image = { kind: "image" as const, assetId: "i", width: 1000, height: 500 };

  it.each([
    [
      "a signature by a click",
      signature,
      { click: { x: 300, y: 400 } },
      595,
      { x: 220, y: 360, w: 160, h: 80 },
    ],
    [
      "a signature into a wide frame",
      signature,
      { frame: { x: 10, y: 10, w: 400, h: 100 } },
      595,
      { x: 10, y: 10, w: 200, h: 100 },
    ],
    [
      "an image by a click on a narrow page",
      image,
      { click: { x: 200, y: 200 } },
      400,
      { x: 100, y: 150, w: 200, h: 100 },
    ],
  ] as const)("%s", (_name, pending, where, pageWidth, box) => {
    expect(placedBox(pending, where, pageWidth)).toEqual(box);
  });

  it("previews a large image at 300 points before the click", () => {
    expect(placementPreview(image, { x: 0, y: 0 })).toMatchObject({ w: 300, h: 150 });
  });

  it("stands a signature upright on a turned page, centred on the click or in the frame seen", () => {
    open([{ ...blankPage("p"), rotation: 90 }]);
    viewStore.patch(docId, { pending: signature });
    drag("place", [[300, 400]]);
    expect(objects()[0]).toMatchObject({ rotation: 270, x: 220, y: 360, w: 160, h: 80 });
    viewStore.patch(docId, { pending: signature, tool: "place" });
    // Dragged 100 across and 400 down the unturned page: 400 wide and 100 high as the user sees it.
    drag("place", [
      [100, 100],
      [200, 500],
    ]);
    expect(objects()[1]).toMatchObject({ rotation: 270, x: 50, y: 250, w: 200, h: 100 });
  });

  it("places nothing without an asset and keeps waiting", () => {
    open([blankPage("p")]);
    viewStore.patch(docId, { pending: { kind: "signature", signature: { kind: "image", aspect: 1 } } });
    drag("place", [[100, 100]]);
    expect(objects()).toEqual([]);
    expect(viewStore.get(docId).pending).not.toBeNull();
  });
});

describe("marking text selected across two pages", () => {
  /** Two pages' text layers, each holding one span; every range reports one box per page it covers. */
  function column() {
    const root = document.createElement("div");
    root.className = "pages";
    for (const i of [0, 1]) {
      const wrap = document.createElement("div");
      wrap.setAttribute("data-page-index", String(i));
      wrap.innerHTML = `<div class="page"><div data-text-layer=""><span>page ${i} words</span></div></div>`;
      root.append(wrap);
    }
    document.body.replaceChildren(root);
    return root;
  }

  beforeEach(() => {
    open([blankPage("p0"), blankPage("p1")]);
    Range.prototype.getClientRects = function (this: Range) {
      return [new DOMRect(20, 30, 6 * this.toString().length, 12)] as unknown as DOMRectList;
    };
  });

  function selectAcross(root: HTMLElement) {
    const spans = root.querySelectorAll("span");
    const range = document.createRange();
    range.setStart(spans[0]?.firstChild as Node, 2);
    range.setEnd(spans[1]?.firstChild as Node, 6);
    window.getSelection()?.removeAllRanges();
    window.getSelection()?.addRange(range);
  }

  it.each([
    ["markup", "highlight"],
    ["redactText", "redaction"],
  ] as const)("under %s each page gets its share", (tool, type) => {
    const root = column();
    selectAcross(root);
    applyTextSelection(docId, root, tool, TOOL_DEFAULTS);
    expect(objects(0).map((o) => o.type)).toEqual([type]);
    expect(objects(1).map((o) => o.type)).toEqual([type]);
    expect(entry()?.past).toHaveLength(1);
    expect(window.getSelection()?.isCollapsed).toBe(true);
    if (tool === "markup") {
      expect(objects(0)[0]).toMatchObject({ text: "ge 0 words" });
      expect(objects(1)[0]).toMatchObject({ text: "page 1" });
    } else {
      expect(viewStore.get(docId).selection).toHaveLength(2);
      expect(objects(1)[0]).toMatchObject({ x: 19, y: 29, w: 6 * 6 + 2, h: 14 });
    }
  });
});

describe("the objects a right-click's menu acts on", () => {
  const grouped = [shape("a", 0, 0), shape("b", 200, 0, 100, 50, { groupId: "g" })];
  const groupMate = shape("c", 400, 0, 100, 50, { groupId: "g" });
  const objects = [...grouped, groupMate];
  const surface = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  surface.innerHTML =
    '<g data-obj="a"><rect/></g><g data-obj="b"><rect/></g><g><rect data-handle="w"/></g><rect id="page"/>';
  const under = (css: string) => hitOf(surface.querySelector(css), surface, objects);

  it.each([
    ["a handle of the selection, on the outline", '[data-handle="w"]', ["a"], ["a"]],
    ["the selected object", '[data-obj="a"] rect', ["a"], ["a"]],
    ["an object outside the selection, with its group", '[data-obj="b"] rect', ["a"], ["b", "c"]],
    ["empty page", "#page", ["a"], []],
  ])("%s", (_, css, selection, expected) => {
    expect([...menuSelection(under(css), selection, objects)].sort()).toEqual(expected);
  });
});

describe("selecting text by dragging", () => {
  // "John Smith עם מר" as a line of two directions lays it out: the Latin name at the left, then
  // the Hebrew words read from the right, ten pixels a character.
  const line = [..."John Smith "].map((text, i) => ({
    text,
    rect: { x: 100 + 10 * i, y: 50, w: 10, h: 20 },
  }));
  const hebrew = [..."עם מר"].map((text, i) => ({ text, rect: { x: 250 - 10 * i, y: 50, w: 10, h: 20 } }));
  const below = [..."next"].map((text, i) => ({ text, rect: { x: 100 + 10 * i, y: 80, w: 10, h: 20 } }));
  const chars = [...line, ...hebrew, ...below];
  const text = (found: readonly { text: string }[] | null) => (found ?? []).map((c) => c.text).join("");

  it("takes what a drag along one line passed over, whatever the browser selected", () => {
    expect(text(charsAlongDrag(chars, { from: { x: 101, y: 60 }, to: { x: 203, y: 60 } }))).toBe(
      "John Smith",
    );
    // Dragged the other way, and over the Hebrew from its right end.
    expect(text(charsAlongDrag(chars, { from: { x: 198, y: 62 }, to: { x: 102, y: 58 } }))).toBe(
      "John Smith",
    );
    expect(text(charsAlongDrag(chars, { from: { x: 258, y: 60 }, to: { x: 212, y: 60 } }))).toBe("עם מר");
  });

  it("leaves a drag over several lines, or over no text, to the browser's selection", () => {
    expect(charsAlongDrag(chars, { from: { x: 102, y: 60 }, to: { x: 105, y: 90 } })).toBeNull();
    expect(charsAlongDrag(chars, { from: { x: 300, y: 60 }, to: { x: 340, y: 60 } })).toBeNull();
  });
});
