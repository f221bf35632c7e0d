import { expect, it, vi } from "vitest";

const started: Array<{ terminate: ReturnType<typeof vi.fn> }> = [];
vi.stubGlobal(
  "Worker",
  class {
    terminate = vi.fn();
    constructor() {
      started.push(this);
    }
  },
);
const handed: unknown[] = [];
vi.mock("../shell/api", () => ({ api: { sourceBytes: async () => new ArrayBuffer(4) } }));
vi.mock("pdfjs-dist/build/pdf.worker.min.mjs?url", () => ({ default: "worker.mjs" }));
vi.mock("pdfjs-dist", () => ({
  GlobalWorkerOptions: {},
  PDFWorker: class {
    destroyed = false;
    constructor(params?: unknown) {
      handed.push(params);
    }
    destroy = vi.fn(() => {
      this.destroyed = true;
    });
  },
  getDocument: () => {
    const page = { cleanup: vi.fn() };
    const doc = { getPage: vi.fn(async () => page), cleanup: vi.fn(async () => {}) };
    return { promise: Promise.resolve(doc), destroy: vi.fn(async () => {}) };
  },
  TextLayer: class {},
}));
const { startRenderer } = await import("./startedWorker");
const { getSourcePage, PAGES_BEFORE_REOPEN } = await import("./pdf");

it("hands pdf.js the worker the entry started, and ends it by hand with its last opening", async () => {
  startRenderer();
  startRenderer();
  expect(started).toHaveLength(1);
  for (let i = 0; i <= PAGES_BEFORE_REOPEN; i++) await getSourcePage("long", i);
  // The fresh opening has a worker that pdf.js starts and ends itself.
  expect(handed).toEqual([{ port: started[0] }, undefined]);
  await vi.waitFor(() => expect(started[0]?.terminate).toHaveBeenCalled());
});
