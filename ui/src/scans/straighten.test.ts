import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, Obj, PageModel } from "../shell/model";
import { appStore } from "../shell/store";
import { type FakeShell, fakeSource, installFakeShell } from "../testing/fakeShell";

vi.mock("../editor/viewState", () => ({ viewStore: { get: () => ({ currentPage: 0 }) } }));
const drawn = vi.fn(async () => {});
vi.mock("../editor/pdf", () => ({ viewPicturesDrawn: () => drawn() }));
const { runStraighten } = await import("./straighten");
const { chosenPages } = await import("./pageChoice");

const page = (id: string, pageIndex: number, extra: Partial<PageModel> = {}): PageModel => ({
  id,
  source: { kind: "pdf", sourceId: "scan", pageIndex },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
  ...extra,
});
const redaction = { id: "r", type: "redaction", x: 10, y: 10, w: 50, h: 20 } as unknown as Obj;
const textBox = { id: "t", type: "text" } as unknown as Obj;

function addDoc(pages: PageModel[]): string {
  const model: DocumentModel = { id: "d1", name: "scan", pages, metadata: null, decorations: {} };
  return appStore.getState().addDoc(model, {});
}

let shell: FakeShell;
let tilted: Set<number>;
beforeEach(() => {
  drawn.mockClear();
  appStore.setState({ docs: {}, toasts: [], sources: {} });
  appStore.getState().setSettings({ language: "en" });
  const scan = fakeSource("scan", "scan.pdf", 5);
  scan.pages[4] = { ...scan.pages[4], rotation: 90 } as (typeof scan.pages)[number];
  appStore.getState().addSources([scan]);
  tilted = new Set([0, 2, 3, 4]);
  let made = 0;
  shell = installFakeShell({
    straighten_page: ({ pageIndex }) => {
      if (!tilted.has(pageIndex as number)) return null;
      made += 1;
      return { source: fakeSource(`level${made}`, "level.pdf"), angle: 1.5 };
    },
  });
});

const toasts = () => appStore.getState().toasts.map((t) => [t.kind, t.text]);

describe("straightening a document's scanned pages", () => {
  it("points the tilted pages at new sources in one step and leaves the others, saying why", async () => {
    const blank: PageModel = { ...page("blank", 0), source: { kind: "blank", width: 595, height: 842 } };
    const words = [{ text: "שלום", x: 1, y: 1, w: 10, h: 5 }] as PageModel["ocr"];
    const docId = addDoc([
      page("a", 0, { ocr: words }),
      page("b", 1),
      blank,
      page("c", 2, { objects: [redaction] }),
      page("d", 4, { objects: [textBox] }),
      page("e", 3),
    ]);
    await runStraighten(docId, [0, 1, 2, 3, 4, 5]);
    const entry = appStore.getState().docs[docId];
    const sources = entry?.model.pages.map((p) => (p.source.kind === "pdf" ? p.source.sourceId : "blank"));
    expect(sources).toEqual(["level1", "scan", "blank", "scan", "scan", "level2"]);
    expect(entry?.model.pages[0]?.ocr).toBeUndefined();
    expect(entry?.past).toHaveLength(1);
    // Neither the redacted page nor the turned page with a text box is sent to the back-end.
    expect(shell.called("straighten_page").map((a) => a.pageIndex)).toEqual([0, 1, 3]);
    expect(appStore.getState().sources.level2).toBeDefined();
    expect(toasts()).toEqual([
      ["success", "2 pages were straightened."],
      ["warning", "1 rotated page with added objects was skipped."],
      [
        "warning",
        "1 page with redactions was not straightened, so that the redactions keep hiding what lies under it.",
      ],
      [
        "info",
        "Text recognition (OCR) was removed from straightened pages — run it again to keep them searchable.",
      ],
    ]);
  });

  it("keeps the pages straightened before a failure and says what failed", async () => {
    shell.handlers.straighten_page = ({ pageIndex }) => {
      if (pageIndex === 1) throw new Error("invalid input: page could not be rendered");
      return { source: fakeSource("level", "level.pdf"), angle: -2 };
    };
    const docId = addDoc([page("a", 0), page("b", 1), page("c", 2)]);
    await runStraighten(docId, [0, 1, 2]);
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    expect(pages.map((p) => (p.source.kind === "pdf" ? p.source.sourceId : ""))).toEqual([
      "level",
      "scan",
      "scan",
    ]);
    expect(toasts()).toEqual([
      ["error", "invalid input: page could not be rendered"],
      ["success", "1 page was straightened."],
    ]);
    expect(appStore.getState().busy).toBeNull();
  });

  it("says the pages were straightened once the window has drawn them again", async () => {
    let drawnNow: () => void = () => {};
    drawn.mockImplementationOnce(() => new Promise<void>((resolve) => (drawnNow = resolve)));
    const docId = addDoc([page("a", 0)]);
    const running = runStraighten(docId, [0]);
    await vi.waitFor(() => expect(drawn).toHaveBeenCalled());
    expect(appStore.getState().docs[docId]?.model.pages[0]?.source).toMatchObject({ sourceId: "level1" });
    expect(toasts()).toEqual([]);
    drawnNow();
    await running;
    expect(toasts()).toEqual([["success", "1 page was straightened."]]);
  });

  it("changes nothing on straight pages", async () => {
    tilted = new Set();
    const docId = addDoc([page("a", 1)]);
    await runStraighten(docId, [0]);
    expect(appStore.getState().docs[docId]?.past).toHaveLength(0);
    expect(toasts()).toEqual([["info", "All pages are already straight."]]);
  });
});

describe("the pages chosen", () => {
  it.each([
    ["all", "", [0, 1, 2, 3, 4]],
    ["current", "", [3]],
    ["range", "2, 2, 4-5", [1, 1, 3, 4]],
    ["range", "7", []],
    ["range", "", []],
  ] as const)("%s %j", (mode, text, pages) => {
    expect(chosenPages(mode, text, 5, 3)).toEqual(pages);
  });
});
