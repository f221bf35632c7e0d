import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ModalHost, modalStore } from "../../shell/modal";
import type { DocumentModel, PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { fakeSource, installFakeShell } from "../../testing/fakeShell";

// pdf.js needs a browser; the dialogs only show the page's picture.
vi.mock("../PageCanvas", () => ({ PageCanvas: () => null }));
vi.mock("../pdf", () => ({}));
const { openCropDialog } = await import("./CropDialog");
const { resizesFor } = await import("./PageSizeDialog");
const { metadataOf } = await import("./MetadataDialog");
const { PagePanel, sizeText } = await import("./PagePanel");
const { viewStore } = await import("../viewState");

const pdfPage = (id: string, pageIndex: number, extra: Partial<PageModel> = {}): PageModel => ({
  id,
  source: { kind: "pdf", sourceId: "s", pageIndex },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
  ...extra,
});

beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, toasts: [], busy: null, sources: {} });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addSources([fakeSource("s", "s.pdf", 3) as never]);
  const model: DocumentModel = {
    id: "d",
    name: "Doc",
    pages: [pdfPage("p1", 0), pdfPage("p2", 1), pdfPage("p3", 2)],
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
});

const crops = () => appStore.getState().docs.d?.model.pages.map((p) => p.crop);

describe("the crop dialog", () => {
  it("crops each page to its own content, skipping a page without any", async () => {
    installFakeShell({
      content_bounds: ({ pageIndex }) => (pageIndex === 1 ? null : [20, 30, 100, 50]),
    });
    render(<ModalHost />);
    void openCropDialog("d", "p1");
    fireEvent.click(await screen.findByText("Apply to all pages"));
    fireEvent.click(screen.getByText("Detect each page separately"));
    fireEvent.click(screen.getByText("Apply"));
    await waitFor(() => expect(modalStore.getState().stack).toHaveLength(0));
    expect(crops()?.map((c) => c?.rect ?? null)).toEqual([
      { x: 12, y: 22, w: 116, h: 66 },
      null,
      { x: 12, y: 22, w: 116, h: 66 },
    ]);
    expect(appStore.getState().toasts.map((t) => t.text)).toContain(
      "1 page was left uncropped (a different size, or blank).",
    );
  });

  it("shows a failure of the content search, changes nothing and stays open", async () => {
    installFakeShell({
      content_bounds: ({ pageIndex }) => {
        if (pageIndex === 1) throw new Error("PDF error: damaged content");
        return [20, 30, 100, 50];
      },
    });
    render(<ModalHost />);
    void openCropDialog("d", "p1");
    fireEvent.click(await screen.findByText("Apply to all pages"));
    fireEvent.click(screen.getByText("Detect each page separately"));
    fireEvent.click(screen.getByText("Apply"));
    await waitFor(() => expect(appStore.getState().toasts).toHaveLength(1));
    expect(appStore.getState().toasts[0]?.kind).toBe("error");
    expect(appStore.getState().toasts[0]?.detail).toContain("damaged content");
    expect(crops()).toEqual([null, null, null]);
    expect(appStore.getState().busy).toBeNull();
    expect(modalStore.getState().stack).toHaveLength(1);
  });

  it("reports a single detection that failed, rather than finding nothing", async () => {
    installFakeShell({
      content_bounds: () => {
        throw new Error("I/O error: gone");
      },
    });
    render(<ModalHost />);
    void openCropDialog("d", "p2");
    fireEvent.click(await screen.findByText("Detect automatically"));
    await waitFor(() => expect(appStore.getState().toasts).toHaveLength(1));
    expect(appStore.getState().toasts[0]?.text).toMatch(/^The content bounds could not be found/);
  });
});

describe("the page size", () => {
  const sources = { s: fakeSource("s", "s.pdf", 1) as never };
  const landscape = pdfPage("l", 0, { rotation: 90 });
  const square: PageModel = { ...pdfPage("q", 0), source: { kind: "blank", width: 500, height: 500 } };
  const choose = (
    size: string,
    orientation: "auto" | "portrait" | "landscape",
    customMm = { width: 210, height: 297 },
  ) => ({
    size,
    orientation,
    customMm,
  });

  it.each([
    ["A4, automatic, on a page shown landscape", landscape, choose("A4", "auto"), [841.89, 595.276]],
    ["A4, portrait, on a page shown landscape", landscape, choose("A4", "portrait"), [595.276, 841.89]],
    ["A4, automatic, on a square page", square, choose("A4", "auto"), [595.276, 841.89]],
    [
      "custom 100 × 50 mm, portrait",
      square,
      choose("custom", "portrait", { width: 100, height: 50 }),
      [141.73, 283.46],
    ],
  ] as const)("%s", (_, page, choice, [w, h]) => {
    const resize = resizesFor([page], sources, [page.id], choice)[page.id];
    expect(resize?.width).toBeCloseTo(w, 1);
    expect(resize?.height).toBeCloseTo(h, 1);
  });

  it("reads as the paper's name and millimetres, either way up", () => {
    expect(sizeText({ finalW: 595.276, finalH: 841.89 })).toBe("A4 · 210×297 mm");
    expect(sizeText({ finalW: 841.89, finalH: 595.276 })).toBe("A4 · 297×210 mm");
    expect(sizeText({ finalW: 600, finalH: 800 })).toBe("212×282 mm");
  });
});

describe("the page panel", () => {
  it("with several pages selected, says how many and shows only what they share", () => {
    appStore.getState().commit("d", (doc) => {
      const [first, second, third] = doc.pages;
      if (first) first.rotation = 90;
      if (second) second.rotation = 90;
      if (third) third.objects = [];
    });
    viewStore.patch("d", { currentPage: 2, selectedPages: ["p1", "p2"] });
    const { container, rerender } = render(<PagePanel docId="d" />);
    const text = () => container.textContent ?? "";
    expect(text()).toContain("2 pages selected");
    expect(text()).not.toContain("Page 3");
    expect(text()).toContain("90°");
    expect(text()).toContain("A4 · 297×210 mm");
    expect(text()).not.toContain("s.pdf · ");

    viewStore.patch("d", { selectedPages: ["p2", "p3"] });
    rerender(<PagePanel docId="d" />);
    expect(text()).toContain("2 pages selected");
    expect(text()).not.toContain("90°");
    expect(container.querySelectorAll(".v.muted")).toHaveLength(2);
  });
});

describe("the document properties", () => {
  it("are stored as typed, and as nothing when all four are empty", () => {
    expect(metadataOf({ title: "", author: "", subject: "", keywords: "" })).toBeNull();
    expect(metadataOf({ title: " T ", author: "", subject: "", keywords: "" })?.title).toBe(" T ");
  });
});
