import { act, fireEvent, render } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, SourceInfo } from "../shell/model";
import { appStore } from "../shell/store";
import { TOOL_DEFAULTS, useViewStore, viewStore } from "./viewState";

vi.mock("./pdf", () => ({
  drawingViewPicture: () => () => {},
  viewPicturesDrawn: async () => {},
  getSourcePage: () => new Promise(() => {}),
  getTextContent: () => new Promise(() => {}),
  pageKey: (id: string, i: number) => `${id}:${i}`,
  releaseCanvas: vi.fn(),
  releasePage: vi.fn(),
  renderPageToCanvas: vi.fn(),
  makeTextLayer: vi.fn(),
}));

const { EditorView } = await import("./EditorView");

const COUNT = 2415;
const a4 = { width: 595.276, height: 841.89, rotation: 0 };

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    disconnect() {}
    unobserve() {}
  } as never;
});

let docId = "";
beforeEach(() => {
  useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
  appStore.setState({ docs: {}, sources: {} });
  appStore.getState().setSettings({ language: "en" });
  const source = { id: "s", pages: Array.from({ length: COUNT }, () => a4) } as SourceInfo;
  appStore.getState().addSources([source]);
  const model: DocumentModel = {
    id: "long",
    name: "long",
    pages: source.pages.map((_, i) => ({
      id: `p${i}`,
      source: { kind: "pdf", sourceId: "s", pageIndex: i },
      rotation: 0,
      objects: [],
      resize: null,
      crop: null,
    })),
    metadata: null,
    decorations: {},
  };
  docId = appStore.getState().addDoc(model);
});

describe("EditorView", () => {
  it("mounts only the pages near the view of a long document, wherever it is scrolled", () => {
    const { container } = render(<EditorView docId={docId} active />);
    expect(container.querySelectorAll(".page-wrap").length).toBeGreaterThan(0);
    expect(container.querySelectorAll("canvas").length).toBeLessThanOrEqual(30);
    const area = container.querySelector(".page-area") as HTMLElement;
    area.scrollTop = 1_000_000;
    fireEvent.scroll(area);
    const shown = [...container.querySelectorAll(".page-wrap")].map((el) =>
      Number(el.getAttribute("data-page-index")),
    );
    expect(shown.length).toBeLessThanOrEqual(30);
    expect(Math.min(...shown)).toBeGreaterThan(800);
    // Page 876's middle lies nearest 1,000,000 pixels down at zoom 1.
    expect(viewStore.get(docId).currentPage).toBe(876);
    expect(shown).toContain(876);
  });

  it("shows the page count and the zoom, and steps the zoom", () => {
    const { container, getByTitle } = render(<EditorView docId={docId} active />);
    expect(container.querySelector(".statusbar")?.textContent).toContain("Page 1 of 2,415");
    expect(container.querySelector(".zoom-value")?.textContent).toBe("100%");
    act(() => fireEvent.click(getByTitle("Zoom in")));
    expect(viewStore.get(docId).zoom).toBe(1.1);
  });

  it("comes back where it was, with those pages mounted, after its tab was hidden", () => {
    const { container, rerender } = render(<EditorView docId={docId} active />);
    const area = container.querySelector(".page-area") as HTMLElement;
    area.scrollTop = 1_000_000;
    fireEvent.scroll(area);
    rerender(<EditorView docId={docId} active={false} />);
    // A hidden element loses its scroll offset in WebKit, and reports the loss as a scroll.
    area.scrollTop = 0;
    fireEvent.scroll(area);
    rerender(<EditorView docId={docId} active />);
    expect(area.scrollTop).toBe(1_000_000);
    expect(viewStore.get(docId).currentPage).toBe(876);
    const shown = [...container.querySelectorAll(".page-wrap")].map((el) =>
      Number(el.getAttribute("data-page-index")),
    );
    expect(shown).toContain(876);
  });

  it("gives the page area the keyboard when the document is shown", () => {
    const { container } = render(<EditorView docId={docId} active />);
    expect(document.activeElement).toBe(container.querySelector(".page-area"));
  });

  it("is hidden, not removed, while its tab is in the background", () => {
    const { container } = render(<EditorView docId={docId} active={false} />);
    expect((container.querySelector(".editor") as HTMLElement).hidden).toBe(true);
  });
});
