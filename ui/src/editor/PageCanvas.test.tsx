import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { PageModel } from "../shell/model";

vi.mock("pdfjs-dist", () => ({ GlobalWorkerOptions: {}, PDFWorker: class {}, getDocument: vi.fn() }));
const asked: number[] = [];
const finishes: Array<() => void> = [];
vi.mock("./pdf", async (importActual) => ({
  ...(await importActual<typeof import("./pdf")>()),
  getSourcePage: vi.fn(async (_source: string, pageIndex: number) => {
    asked.push(pageIndex);
    return {};
  }),
  renderPageToCanvas: vi.fn(() => new Promise<void>((resolve) => finishes.push(resolve))),
}));
const { PageCanvas } = await import("./PageCanvas");
const { drawingViewPicture, viewPicturesDrawn } = await import("./pdf");

const page = (pageIndex: number): PageModel => ({
  id: `p${pageIndex}`,
  source: { kind: "pdf", sourceId: "s", pageIndex },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});

const settle = () => act(async () => {});

describe("page pictures", () => {
  it("waits for the view's pictures, those asked for in the same turn included, each counted once", async () => {
    const order: string[] = [];
    const waited = viewPicturesDrawn().then(() => order.push("behind"));
    const first = drawingViewPicture();
    const second = drawingViewPicture();
    await settle();
    first();
    first();
    await settle();
    expect(order).toEqual([]);
    second();
    await waited;
    expect(order).toEqual(["behind"]);
  });

  it("asks for the pages in view first, and for a thumbnail's or an out-of-view page's once they are drawn", async () => {
    // The thumbnail comes first in the tree, as the sidebar does in the editor.
    render(
      <>
        <PageCanvas page={page(0)} baseW={100} baseH={140} pixelScale={1} visible behindView />
        <PageCanvas page={page(1)} baseW={100} baseH={140} pixelScale={1} visible />
        <PageCanvas page={page(2)} baseW={100} baseH={140} pixelScale={1} visible behindView />
      </>,
    );
    await settle();
    expect(asked).toEqual([1]);
    finishes.shift()?.();
    await settle();
    expect(asked.slice(1).sort()).toEqual([0, 2]);
  });
});
