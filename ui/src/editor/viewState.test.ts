import { beforeEach, describe, expect, it } from "vitest";
import { en, he } from "../shell/i18n/catalogue";
import {
  docViewOf,
  resolveFontId,
  scrollToPage,
  TOOL_DEFAULTS,
  TOOL_IDS,
  useViewStore,
  viewStore,
} from "./viewState";

beforeEach(() => {
  useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
});

describe("viewStore", () => {
  it("answers defaults for an untouched document without storing them", () => {
    expect(viewStore.get("d1").zoom).toBe(1);
    expect(useViewStore.getState().byDoc).toEqual({});
  });

  it("patches with a function over the defaults and replaces nested records whole", () => {
    viewStore.patch("d1", (v) => ({ zoom: v.zoom * 2, search: { ...v.search, open: true } }));
    const view = viewStore.get("d1");
    expect(view.zoom).toBe(2);
    expect(view.search).toEqual({ open: true, query: "", hits: [], index: 0, busy: false });
    expect(view.tool).toBe("select");
  });

  it("builds new records on every change", () => {
    viewStore.patch("d1", { zoom: 2 });
    const before = useViewStore.getState();
    viewStore.patch("d1", { tool: "hand" });
    const after = useViewStore.getState();
    expect(after.byDoc).not.toBe(before.byDoc);
    expect(after.byDoc.d1).not.toBe(before.byDoc.d1);
    viewStore.setOptions({ penWidth: 4 });
    expect(useViewStore.getState().options).not.toBe(TOOL_DEFAULTS);
    expect(TOOL_DEFAULTS.penWidth).toBe(2);
  });

  it("gives one shared default to watchers of documents without an entry", () => {
    const first = docViewOf(useViewStore.getState(), "x");
    viewStore.patch("other", { zoom: 3 });
    expect(docViewOf(useViewStore.getState(), "x")).toBe(first);
  });

  it("counts scroll requests so a repeat is still new", () => {
    scrollToPage("d1", 3, 10);
    expect(viewStore.get("d1").scrollRequest).toEqual({ page: 3, y: 10, seq: 1 });
    scrollToPage("d1", 3, 10);
    expect(viewStore.get("d1").scrollRequest?.seq).toBe(2);
    expect(viewStore.get("d1").currentPage).toBe(3);
  });
});

describe("resolveFontId", () => {
  it("prefers the option, then the user's default, then the back-end's", () => {
    expect(resolveFontId({ fontId: "a.ttf#0" }, { defaultFontId: "b.ttf#0" }, "c.ttf#0")).toBe("a.ttf#0");
    expect(resolveFontId({ fontId: "" }, { defaultFontId: "b.ttf#0" }, "c.ttf#0")).toBe("b.ttf#0");
    expect(resolveFontId({ fontId: "" }, { defaultFontId: "" }, "")).toBe("");
  });
});

describe("the tools", () => {
  it("are each named in both languages", () => {
    const unnamed = TOOL_IDS.filter((tool) => !(`tool.${tool}` in he && `tool.${tool}` in en));
    expect(unnamed).toEqual([]);
  });
});
