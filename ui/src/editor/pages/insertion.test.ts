import { beforeEach, describe, expect, it } from "vitest";
import { provideFileOps } from "../../shell/fileOps";
import type { DocumentModel, PageModel, SourceInfo } from "../../shell/model";
import { appStore } from "../../shell/store";
import { fakeSource, installFakeShell } from "../../testing/fakeShell";
import { viewStore } from "../viewState";
import { chosenPageIndices } from "./InsertPagesDialog";
import { blankPageSize, dropFiles, insertionIndex } from "./insertion";

const page = (id: string, width = 612, height = 792): PageModel => ({
  id,
  source: { kind: "blank", width, height },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});

let opened: Record<string, SourceInfo> = {};

beforeEach(() => {
  appStore.setState({ docs: {}, toasts: [], busy: null, sources: {} });
  appStore.getState().setSettings({ language: "en" });
  const model: DocumentModel = {
    id: "d",
    name: "Doc",
    pages: ["a", "b", "c", "d", "e"].map((id) => page(id)),
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
  viewStore.patch("d", { currentPage: 4, tool: "select", pending: null });
  opened = {};
  provideFileOps({
    pickPdfs: async () => [],
    pickImages: async () => [],
    openSources: async (paths) => {
      const sources = paths.flatMap((path) => (opened[path] ? [opened[path]] : []));
      appStore.getState().addSources(sources);
      return sources;
    },
  });
});

const pageIds = () => appStore.getState().docs.d?.model.pages.map((p) => p.id) ?? [];
const sourceOf = (i: number) => {
  const s = appStore.getState().docs.d?.model.pages[i]?.source;
  return s?.kind === "pdf" ? `${s.sourceId}:${s.pageIndex}` : s?.kind;
};
const toasts = () => appStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);

describe("where inserted pages go", () => {
  it.each([
    ["start", 2, 1, 0],
    ["end", 2, 1, 5],
    ["after", 2, 1, 3],
    ["custom", 2, 1, 0],
    ["custom", 2, 99, 5],
  ] as const)("%s with page %i current and number %i: index %i", (where, current, number, index) => {
    expect(insertionIndex(where, current, 5, number)).toBe(index);
  });

  it("makes blank pages as large as the page before, or the paper chosen", () => {
    expect(blankPageSize("d", 0, "same", false)).toEqual({ width: 612, height: 792 });
    const a5 = blankPageSize("d", 2, "A5", true);
    expect(a5.width).toBeCloseTo(595.276);
    expect(a5.height).toBeCloseTo(419.53, 1);
  });
});

describe("dropping files on a document", () => {
  it("inserts each file after the current page in turn, then the images one per page", async () => {
    opened = { "/x/3.pdf": fakeSource("s3", "3.pdf", 3), "/x/4.pdf": fakeSource("s4", "4.pdf", 4) } as never;
    installFakeShell({ images_to_source: () => fakeSource("img", "images.pdf", 2) });
    await dropFiles("d", ["/x/3.pdf", "/x/a.png", "/x/4.pdf", "/x/b.jpg"]);
    const shown = pageIds().map((_, i) => sourceOf(i));
    expect(shown.slice(5, 8)).toEqual(["s3:0", "s3:1", "s3:2"]);
    expect(shown.slice(8, 12)).toEqual(["s4:0", "s4:1", "s4:2", "s4:3"]);
    expect(shown.slice(12)).toEqual(["img:0", "img:1"]);
    expect(toasts()).toEqual(["success: Pages inserted"]);
  });

  it("does not claim pages were inserted when every file failed", async () => {
    installFakeShell({});
    await dropFiles("d", ["/x/broken.pdf", "/x/gone.pdf"]);
    expect(pageIds()).toHaveLength(5);
    expect(toasts()).not.toContain("success: Pages inserted");
    expect(toasts()).toContain("warning: No pages were inserted");
  });

  it("shows why images could not become pages, and keeps what was inserted before", async () => {
    opened = { "/x/3.pdf": fakeSource("s3", "3.pdf", 3) } as never;
    installFakeShell({
      images_to_source: () => {
        throw new Error("image error: not an image");
      },
    });
    await dropFiles("d", ["/x/3.pdf", "/x/a.png", "/x/b.png"]);
    expect(pageIds()).toHaveLength(8);
    expect(toasts().some((t) => t.startsWith("error: The images could not be converted"))).toBe(true);
    expect(appStore.getState().busy).toBeNull();
  });

  it("arms the place tool with a single image instead of adding a page", async () => {
    installFakeShell({ add_asset_from_path: () => ({ id: "as1", width: 40, height: 20 }) });
    await dropFiles("d", ["/x/logo.png"]);
    expect(pageIds()).toHaveLength(5);
    expect(viewStore.get("d").tool).toBe("place");
    expect(viewStore.get("d").pending).toEqual({ kind: "image", assetId: "as1", width: 40, height: 20 });
  });
});

describe("the pages of a file to insert", () => {
  it.each([
    ["", undefined],
    ["  ", undefined],
    ["2-3", [1, 2]],
    ["4, 1", [3, 0]],
    ["7", null],
    ["x", null],
  ])("%j gives %j", (text, indices) => {
    expect(chosenPageIndices(text, 5)).toEqual(indices);
  });
});
