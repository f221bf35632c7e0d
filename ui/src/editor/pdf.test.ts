import { beforeEach, describe, expect, it, vi } from "vitest";

const sourceBytes = vi.fn();
const getDocument = vi.fn();

vi.mock("../shell/api", () => ({ api: { sourceBytes: (id: string) => sourceBytes(id) } }));
vi.mock("pdfjs-dist/build/pdf.worker.min.mjs?url", () => ({ default: "worker.mjs" }));
vi.mock("pdfjs-dist", () => ({
  GlobalWorkerOptions: {},
  PDFWorker: class {
    destroyed = false;
    destroy = vi.fn(() => {
      this.destroyed = true;
    });
  },
  getDocument: (params: unknown) => getDocument(params),
  TextLayer: class {},
}));

const {
  forgetSourcePdf,
  getSourcePage,
  getTextContent,
  KEPT_TEXT_BYTES,
  loadBytesPdf,
  loadSourcePdf,
  openTextReader,
  PAGES_BEFORE_REOPEN,
  PAGES_OPENED_AHEAD,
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
  for (const id of ["a", "ab", "abc", "bad", "w1", "w2", "long"]) forgetSourcePdf(id);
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
    // Fonts given to the page stay in WebKit's caches after the document has gone.
    expect(params.disableFontFace).toBe(true);
  });

  it("tries again after a failure", async () => {
    sourceBytes.mockRejectedValueOnce("unknown source: bad").mockResolvedValue(new ArrayBuffer(4));
    getDocument.mockImplementation(fakeTask);
    await expect(loadSourcePdf("bad")).rejects.toBe("unknown source: bad");
    await expect(loadSourcePdf("bad")).resolves.toBeTruthy();
    expect(sourceBytes).toHaveBeenCalledTimes(2);
  });

  it("opens every source on the one worker, which a forgotten one leaves running, and previews on another", async () => {
    sourceBytes.mockResolvedValue(new ArrayBuffer(4));
    getDocument.mockImplementation(fakeTask);
    await loadSourcePdf("w1");
    forgetSourcePdf("w1");
    await Promise.all([loadSourcePdf("w2"), loadBytesPdf(new Uint8Array(4)).promise]);
    const workers = getDocument.mock.calls.map((call) => call[0].worker);
    expect(workers).toHaveLength(3);
    expect(workers[0]).toBeTruthy();
    // The preview is opened at once, the second source once its bytes have come.
    expect(workers[2]).toBe(workers[0]);
    expect(workers[1]).not.toBe(workers[0]);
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
      for (let i = 0; i < RELEASES_BEFORE_CLEANUP - 1; i++) releasePage("a", 0);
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

  it("opens a document that has had many pages afresh, and lets the old one go once its work is done", async () => {
    const tasks = recordTasks();
    for (let i = 0; i < PAGES_BEFORE_REOPEN; i++) await getSourcePage("long", i);
    const first = tasks[0];
    if (!first) throw new Error("not opened");
    // A text read of the old opening is still running when the next page is asked.
    let answer: (content: { items: never[] }) => void = () => {};
    first.page.getTextContent.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const reading = getTextContent("long", 0);
    await vi.waitFor(() => expect(first.page.getTextContent).toHaveBeenCalled());
    // The fresh opening was made a few pages ahead, so the page that needs it finds it open.
    expect(tasks).toHaveLength(2);
    expect(sourceBytes).toHaveBeenCalledTimes(2);
    await getSourcePage("long", PAGES_BEFORE_REOPEN);
    expect(tasks).toHaveLength(2);
    expect(tasks[1]?.doc.getPage).toHaveBeenCalledWith(PAGES_BEFORE_REOPEN + 1);
    expect(first.doc.getPage).not.toHaveBeenCalledWith(PAGES_BEFORE_REOPEN + 1);
    expect(first.destroy).not.toHaveBeenCalled();
    // The fresh opening has a worker of its own; the old worker ends with the old opening.
    const [oldWorker, newWorker] = getDocument.mock.calls.map(
      ([params]) => (params as { worker: { destroy: ReturnType<typeof vi.fn> } }).worker,
    );
    expect(newWorker).not.toBe(oldWorker);
    expect(oldWorker?.destroy).not.toHaveBeenCalled();
    answer({ items: [] });
    await reading;
    await vi.waitFor(() => expect(first.destroy).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(oldWorker?.destroy).toHaveBeenCalled());
    expect(newWorker?.destroy).not.toHaveBeenCalled();
    // Pages read before are asked of the new opening.
    await getSourcePage("long", 0);
    expect(tasks[1]?.doc.getPage).toHaveBeenCalledWith(1);
    expect(tasks[1]?.destroy).not.toHaveBeenCalled();
  });

  it("ends the opening made ahead with the source, and makes none of a short document", async () => {
    const tasks = recordTasks();
    for (let i = 0; i < PAGES_BEFORE_REOPEN - PAGES_OPENED_AHEAD; i++) await getSourcePage("long", i);
    expect(tasks).toHaveLength(1);
    await getSourcePage("long", PAGES_BEFORE_REOPEN);
    expect(tasks).toHaveLength(2);
    forgetSourcePdf("long");
    await vi.waitFor(() => {
      for (const task of tasks) expect(task.destroy).toHaveBeenCalledTimes(1);
    });
  });
});

describe("openTextReader", () => {
  const pageWith = (str: string) => ({
    view: [0, 0, 600, 800],
    getTextContent: vi.fn(async () => ({ items: [{ str, transform: [12, 0, 0, 12, 72, 700], width: 30 }] })),
    cleanup: vi.fn(),
  });

  /** Every document opened from here on, each page of it holding one run of `str`. */
  const tasksReading = (str: string) => {
    const tasks = recordTasks();
    getDocument.mockImplementation(() => {
      const task = fakeTask();
      task.doc.getPage.mockImplementation(async () => pageWith(str) as never);
      tasks.push(task);
      return task;
    });
    return tasks;
  };

  it("reads pages on documents of its own, from one fetch, and lets their workers go when closed", async () => {
    const tasks = tasksReading("word");
    const reader = openTextReader("a", 3);
    const read = await Promise.all([0, 1, 2, 3, 4].map((i) => reader.text(i)));
    expect(read[4]).toEqual({
      runs: [{ str: "word", transform: [12, 0, 0, 12, 72, 700], width: 30 }],
      view: [0, 0, 600, 800],
    });
    expect(sourceBytes).toHaveBeenCalledTimes(1);
    expect(tasks).toHaveLength(3);
    // Pages went to every lane, not all to the first.
    for (const task of tasks) expect(task.doc.getPage).toHaveBeenCalled();
    const workers = getDocument.mock.calls.map(
      ([params]) => (params as { worker: { destroy: () => void } }).worker,
    );
    expect(new Set(workers).size).toBe(3);
    reader.close();
    await vi.waitFor(() => {
      for (const task of tasks) expect(task.destroy).toHaveBeenCalled();
      for (const worker of workers) expect(worker.destroy).toHaveBeenCalled();
    });
  });

  it("keeps what it read for the next search, within a bound, until the source is forgotten", async () => {
    // Each page's text is a fifth of the bound: the sixth page read pushes the first one out.
    const long = "x".repeat(KEPT_TEXT_BYTES / 10);
    const tasks = tasksReading(long);
    const first = openTextReader("ab", 1);
    for (let i = 0; i < 6; i++) await first.text(i);
    first.close();
    const again = openTextReader("ab", 1);
    expect((await again.text(5)).runs[0]?.str).toBe(long);
    expect(tasks).toHaveLength(1);
    await again.text(0);
    expect(tasks).toHaveLength(2);
    forgetSourcePdf("ab");
    await again.text(5);
    expect(sourceBytes).toHaveBeenCalledTimes(2);
    again.close();
  });
});
