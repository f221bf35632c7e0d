import { beforeEach, describe, expect, it, vi } from "vitest";

const sourceBytes = vi.fn();
const getDocument = vi.fn();

vi.mock("../shell/api", () => ({ api: { sourceBytes: (id: string) => sourceBytes(id) } }));
vi.mock("pdfjs-dist/build/pdf.worker.min.mjs?url", () => ({ default: "worker.mjs" }));
vi.mock("pdfjs-dist", () => ({
  GlobalWorkerOptions: {},
  PDFWorker: class {
    destroyed = false;
  },
  getDocument: (params: unknown) => getDocument(params),
  TextLayer: class {},
}));

const {
  forgetSourcePdf,
  getSourcePage,
  getTextContent,
  loadBytesPdf,
  loadSourcePdf,
  PAGES_BEFORE_REOPEN,
  RELEASES_BEFORE_CLEANUP,
  releasePage,
  textBoxesOf,
} = await import("./pdf");

function fakeTask() {
  const page = { getTextContent: vi.fn(async () => ({ items: [] })), cleanup: vi.fn() };
  const doc = { getPage: vi.fn(async () => page), cleanup: vi.fn(async () => {}) };
  return { promise: Promise.resolve(doc), destroy: vi.fn(async () => {}), doc, page };
}

/** Every document opened from here on, each with its own fake task. */
function recordTasks(): ReturnType<typeof fakeTask>[] {
  sourceBytes.mockResolvedValue(new ArrayBuffer(4));
  const tasks: ReturnType<typeof fakeTask>[] = [];
  getDocument.mockImplementation(() => {
    const task = fakeTask();
    tasks.push(task);
    return task;
  });
  return tasks;
}

beforeEach(() => {
  sourceBytes.mockReset();
  getDocument.mockReset();
  for (const id of ["a", "ab", "abc", "bad"]) forgetSourcePdf(id);
});

describe("loadSourcePdf", () => {
  it("fetches and opens a source once for every view that asks", async () => {
    sourceBytes.mockResolvedValue(new ArrayBuffer(4));
    getDocument.mockImplementation(fakeTask);
    await Promise.all([loadSourcePdf("a"), loadSourcePdf("a"), getSourcePage("a", 0)]);
    expect(sourceBytes).toHaveBeenCalledTimes(1);
    expect(getDocument).toHaveBeenCalledTimes(1);
    const params = getDocument.mock.calls[0]?.[0];
    expect(params.isEvalSupported).toBe(false);
    expect(params.cMapUrl).toMatch(/pdfjs\/cmaps\/$/);
  });

  it("tries again after a failure", async () => {
    sourceBytes.mockRejectedValueOnce("unknown source: bad").mockResolvedValue(new ArrayBuffer(4));
    getDocument.mockImplementation(fakeTask);
    await expect(loadSourcePdf("bad")).rejects.toBe("unknown source: bad");
    await expect(loadSourcePdf("bad")).resolves.toBeTruthy();
    expect(sourceBytes).toHaveBeenCalledTimes(2);
  });

  it("opens every document on the one worker, which a forgotten document leaves running", async () => {
    sourceBytes.mockResolvedValue(new ArrayBuffer(4));
    getDocument.mockImplementation(fakeTask);
    await loadSourcePdf("w1");
    forgetSourcePdf("w1");
    await Promise.all([loadSourcePdf("w2"), loadBytesPdf(new Uint8Array(4)).promise]);
    const workers = getDocument.mock.calls.map((call) => call[0].worker);
    expect(workers).toHaveLength(3);
    expect(workers[0]).toBeTruthy();
    expect(new Set(workers).size).toBe(1);
  });

  it("asks the renderer for page index + 1", async () => {
    sourceBytes.mockResolvedValue(new ArrayBuffer(4));
    const task = fakeTask();
    getDocument.mockReturnValue(task);
    await getSourcePage("a", 4);
    expect(task.doc.getPage).toHaveBeenCalledWith(5);
  });
});

describe("forgetSourcePdf", () => {
  it("drops one source's entries and leaves a source whose id it prefixes", async () => {
    const tasks = recordTasks();
    await Promise.all([getTextContent("ab", 0), getTextContent("abc", 0)]);
    forgetSourcePdf("ab");
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(tasks[0]?.destroy).toHaveBeenCalled();
    expect(tasks[1]?.destroy).not.toHaveBeenCalled();
    await getTextContent("abc", 0);
    expect(sourceBytes).toHaveBeenCalledTimes(2);
    await getTextContent("ab", 0);
    expect(sourceBytes).toHaveBeenCalledTimes(3);
  });
});

describe("loadBytesPdf", () => {
  it("hands the renderer a copy, so the caller's bytes stay usable", () => {
    getDocument.mockImplementation(fakeTask);
    const bytes = new Uint8Array([1, 2, 3]);
    loadBytesPdf(bytes);
    const given = getDocument.mock.calls[0]?.[0].data as Uint8Array;
    expect(given).toEqual(bytes);
    expect(given.buffer).not.toBe(bytes.buffer);
  });
});

describe("textBoxesOf", () => {
  it("places items from the top of the view box and skips empty ones", () => {
    const content = {
      items: [
        { str: "", transform: [10, 0, 0, 10, 0, 0], width: 5, height: 10 },
        { str: "Hi", transform: [12, 0, 0, 12, 110, 700], width: 20, height: 12 },
        { str: "flat", transform: [1, 0, 0, 0, 10, 500], width: 8, height: 0 },
      ],
      styles: {},
      lang: null,
    };
    const boxes = textBoxesOf(content as never, [10, 0, 610, 800]);
    expect(boxes).toHaveLength(2);
    expect(boxes[0]).toMatchObject({ x: 100, w: 20, str: "Hi" });
    expect(boxes[0]?.y).toBeCloseTo(100 - 0.85 * 12);
    expect(boxes[0]?.h).toBeCloseTo(13.2);
    expect(boxes[1]?.h).toBeCloseTo(11);
  });
});

describe("releasePage", () => {
  it("empties the renderer's caches once enough pages have left the view", async () => {
    sourceBytes.mockResolvedValue(new ArrayBuffer(4));
    const task = fakeTask();
    getDocument.mockReturnValue(task);
    await getTextContent("a", 0);
    vi.useFakeTimers();
    try {
      for (let i = 0; i < 31; i++) releasePage("a", 0);
      await vi.advanceTimersByTimeAsync(1000);
      expect(task.doc.cleanup).not.toHaveBeenCalled();
      releasePage("a", 0);
      await vi.advanceTimersByTimeAsync(1000);
      expect(task.doc.cleanup).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
    // The page's text is read again after it was released.
    await getTextContent("a", 0);
    const page = await getSourcePage("a", 0);
    expect(
      (page as unknown as { getTextContent: ReturnType<typeof vi.fn> }).getTextContent,
    ).toHaveBeenCalledTimes(2);
  });

  it("opens a document that has had many pages afresh at a cleanup, but not while a page is asked", async () => {
    const tasks = recordTasks();
    for (let i = 0; i < PAGES_BEFORE_REOPEN - 1; i++) await getSourcePage("long", i);
    const first = tasks[0];
    if (!first) throw new Error("not opened");
    let answer: (page: ReturnType<typeof fakeTask>["page"]) => void = () => {};
    first.doc.getPage.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const asked = getSourcePage("long", PAGES_BEFORE_REOPEN);
    vi.useFakeTimers();
    try {
      for (let i = 0; i < RELEASES_BEFORE_CLEANUP; i++) releasePage("long", i);
      await vi.advanceTimersByTimeAsync(1000);
      expect(first.destroy).not.toHaveBeenCalled();
      answer(first.page);
      await asked;
      for (let i = 0; i < RELEASES_BEFORE_CLEANUP; i++) releasePage("long", i);
      await vi.advanceTimersByTimeAsync(1000);
      expect(first.destroy).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
    await getSourcePage("long", 0);
    expect(tasks).toHaveLength(2);
    expect(sourceBytes).toHaveBeenCalledTimes(2);
  });
});
