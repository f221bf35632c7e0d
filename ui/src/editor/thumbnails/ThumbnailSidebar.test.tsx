import { act, fireEvent, render, waitFor } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { menuStore } from "../../shell/contextMenu";
import type { DocumentModel } from "../../shell/model";
import { appStore } from "../../shell/store";

/** Whether each thumbnail's picture may be drawn, as its last render asked. */
const drawn = new Map<string, boolean>();
vi.mock("../PageCanvas", () => ({
  PageCanvas: ({ page, visible }: { page: { id: string }; visible: boolean }) => {
    drawn.set(page.id, visible);
    return null;
  },
}));
const drawing = () => [...drawn.values()].filter(Boolean).length;
// pdf.js needs a browser.
vi.mock("../pdf", () => ({ forgetSourcePdf: vi.fn(), displayTextRuns: vi.fn() }));
const { ThumbnailSidebar, dragAnnouncements } = await import("./ThumbnailSidebar");
const { OBJECTS_REST_MS } = await import("./Thumbnail");
const { TOOL_DEFAULTS, viewStore } = await import("../viewState");
const { newShapeObject } = await import("../edit/factories");

function addDoc(pageCount: number) {
  const model: DocumentModel = {
    id: "d",
    name: "Long",
    pages: Array.from({ length: pageCount }, (_, i) => ({
      id: `p${i}`,
      source: { kind: "blank" as const, width: 595.276, height: 841.89 },
      rotation: i === 1 ? 90 : 0,
      objects: [],
      resize: null,
      crop: null,
    })),
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
}

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    disconnect() {}
    unobserve() {}
  } as never;
});

beforeEach(() => {
  drawn.clear();
  appStore.setState({ docs: {}, sources: {} });
  appStore.getState().setSettings({ language: "en" });
  menuStore.setState({ items: null });
});

describe("the thumbnails", () => {
  it("of a long document exist only near the list's view, and are drawn while it rests", async () => {
    addDoc(2415);
    const { container } = render(<ThumbnailSidebar docId="d" />);
    const shown = container.querySelectorAll(".thumb");
    expect(shown.length).toBeGreaterThan(3);
    expect(shown.length).toBeLessThan(20);
    expect(drawn.size).toBe(shown.length);
    expect(drawing()).toBe(shown.length);
    fireEvent.scroll(container.querySelector(".thumbs") as HTMLElement);
    expect(drawing()).toBe(0);
    await waitFor(() => expect(drawing()).toBe(shown.length));
    const column = container.querySelector<HTMLElement>(".thumbs-column");
    expect(Number.parseFloat(column?.style.height ?? "0")).toBeGreaterThan(2415 * 180);
    expect(container.textContent).toContain("Pages (2,415)");
  });

  it("draw a page's objects over its picture, as the page shows them", () => {
    addDoc(3);
    appStore.getState().commit("d", (doc) => {
      doc.pages[2]?.objects.push({
        ...newShapeObject(TOOL_DEFAULTS, "rect", { x: 10, y: 10, w: 50, h: 30 }),
        id: "r",
      });
    });
    const { container } = render(<ThumbnailSidebar docId="d" />);
    const thumb = (i: number) => container.querySelector(`.thumb[data-page-index="${i}"]`) as HTMLElement;
    expect(thumb(2).querySelector('.thumb-objects [data-obj="r"]')).toBeTruthy();
    expect(thumb(0).querySelector(".thumb-objects")).toBeNull();
  });

  it("show a drag's objects once it rests, not at every move", () => {
    addDoc(3);
    appStore.getState().commit("d", (doc) => {
      doc.pages[2]?.objects.push({
        ...newShapeObject(TOOL_DEFAULTS, "rect", { x: 10, y: 10, w: 50, h: 30 }),
        id: "r",
      });
    });
    vi.useFakeTimers();
    try {
      const { container } = render(<ThumbnailSidebar docId="d" />);
      const shown = () =>
        container.querySelector('.thumb[data-page-index="2"] [data-obj="r"]')?.getAttribute("transform");
      const before = shown();
      for (const x of [40, 80, 120])
        act(() => {
          appStore.getState().live("d", (doc) => {
            const moved = doc.pages[2]?.objects[0];
            if (moved) moved.x = x;
          });
          vi.advanceTimersByTime(OBJECTS_REST_MS / 2);
        });
      expect(shown()).toBe(before);
      act(() => vi.advanceTimersByTime(OBJECTS_REST_MS));
      expect(shown()).not.toBe(before);
      expect(shown()).toContain("120");
    } finally {
      vi.useRealTimers();
    }
  });

  it("select on click, make the clicked page current, and badge a page turned by the user", () => {
    addDoc(5);
    const { container } = render(<ThumbnailSidebar docId="d" />);
    const thumb = (i: number) => container.querySelector(`.thumb[data-page-index="${i}"]`) as HTMLElement;
    fireEvent.click(thumb(3));
    fireEvent.click(thumb(1), { ctrlKey: true });
    expect(viewStore.get("d")).toMatchObject({ selectedPages: ["p3", "p1"], currentPage: 1 });
    expect(thumb(1).querySelector(".badge")?.textContent).toBe("90°");
    expect(thumb(3).querySelector(".badge")).toBeNull();
  });

  it("take a right click outside the selection as the new selection, and name the pages to delete", () => {
    addDoc(5);
    const { container } = render(<ThumbnailSidebar docId="d" />);
    viewStore.patch("d", { selectedPages: ["p0", "p1"] });
    fireEvent.contextMenu(container.querySelector('.thumb[data-page-index="4"]') as HTMLElement);
    expect(viewStore.get("d").selectedPages).toEqual(["p4"]);
    const labels = menuStore.getState().items?.map((item) => item.label);
    expect(labels).toContain("Delete page");
    viewStore.patch("d", { selectedPages: ["p0", "p1"] });
    fireEvent.contextMenu(container.querySelector('.thumb[data-page-index="1"]') as HTMLElement);
    const menu = menuStore.getState().items ?? [];
    expect(menu.find((item) => item.label === "Crop page")?.disabled).toBe(true);
    menu.find((item) => item.label === "Delete 2 pages")?.run?.();
    expect(appStore.getState().docs.d?.model.pages.map((p) => p.id)).toEqual(["p2", "p3", "p4"]);
  });

  it("tell a screen reader of a drag in the interface's language, naming pages by their numbers", () => {
    addDoc(4);
    appStore.getState().setSettings({ language: "he" });
    render(<ThumbnailSidebar docId="d" />);
    expect(document.body.textContent).toContain("גררו עמוד בעכבר");
    const said = dragAnnouncements("d", () => ({ kind: "list" }));
    const page = (id: string) => ({ id }) as never;
    const over = said.onDragOver?.({ active: page("p3"), over: page("p0") });
    expect(said.onDragStart?.({ active: page("p3") })).toBe("הורם עמוד 4.");
    expect(over).toBe("עמוד 4 מעל עמוד 1.");
    const copied = dragAnnouncements("d", () => ({ kind: "tab", docId: "e", name: "אחר" }));
    expect(copied.onDragEnd?.({ active: page("p1"), over: page("p0") })).toBe('עמוד 2 הועתק לסוף "אחר"');
    expect(`${over}`).not.toMatch(/p\d|draggable|droppable/);
  });
});
