import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { translateIn } from "../shell/i18n/translate";
import { ModalHost, modalStore } from "../shell/modal";
import type { DocumentModel, PageModel } from "../shell/model";
import { appStore } from "../shell/store";
import { type FakeShell, fakeSource, installFakeShell } from "../testing/fakeShell";

vi.mock("../editor/viewState", () => ({ viewStore: { get: () => ({ currentPage: 3 }) } }));
const { languageLabel, OcrRun, openOcrDialog, preferredTag, runOcr } = await import("./ocr");

const page = (id: string, pageIndex: number): PageModel => ({
  id,
  source: { kind: "pdf", sourceId: "scan", pageIndex },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});
const word = (text: string) => ({ text, x: 1, y: 2, w: 30, h: 10 });

function addDoc(pages: PageModel[]): string {
  const model: DocumentModel = { id: "d1", name: "scan", pages, metadata: null, decorations: {} };
  return appStore.getState().addDoc(model, {});
}

const english = { tag: "en-US", name: "English" };
const hebrew = { tag: "he-IL", name: "Hebrew" };
let shell: FakeShell;
beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, toasts: [], sources: {}, busy: null });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addSources([fakeSource("scan", "scan.pdf", 5)]);
  shell = installFakeShell({
    ocr_languages: () => [english],
    ocr_page: ({ pageIndex }) => (pageIndex === 1 ? [] : [word(`w${pageIndex}`), word("שלום")]),
    pages_with_text: () => [],
  });
});

describe("the recognition language", () => {
  it.each([
    ["", [english, hebrew], "he", "he-IL"],
    ["", [hebrew, english], "en", "en-US"],
    ["", [hebrew], "en", "he-IL"],
    ["", [english], "he", "en-US"],
    ["", [], "en", ""],
    ["en-US", [english, hebrew], "he", "en-US"],
  ])("chosen %j from %j in a %j interface is %j", (chosen, list, language, tag) => {
    expect(preferredTag(chosen, list, language)).toBe(tag);
  });

  it("says that Hebrew is read with English, and starts in the interface's language", async () => {
    shell.handlers.ocr_languages = () => [hebrew, english];
    render(<ModalHost />);
    act(() => void openOcrDialog(addDoc([page("a", 0)])));
    await screen.findByRole("option", { name: "Hebrew and English" });
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("en-US");
  });

  it("names each language in the interface's words, and one it has none for by the host's name and its tag", () => {
    const t = (key: string) => translateIn("he", key);
    expect(languageLabel(t, hebrew)).toBe("עברית ואנגלית");
    expect(languageLabel(t, english)).toBe("אנגלית");
    expect(languageLabel(t, { tag: "ar-SA", name: "ערבית" })).toBe("ערבית \u2066(ar-SA)\u2069");
  });

  it("offers Hebrew's installation, lists it afterwards and keeps the language chosen", async () => {
    shell.handlers.install_ocr_language = () => {
      shell.handlers.ocr_languages = () => [english, hebrew];
      return null;
    };
    render(<ModalHost />);
    act(() => void openOcrDialog(addDoc([page("a", 0)])));
    fireEvent.click(await screen.findByText("Install Hebrew"));
    await screen.findByRole("option", { name: "Hebrew and English" });
    expect(shell.called("install_ocr_language")).toEqual([{ tag: "he-IL" }]);
    expect(screen.queryByText("Install Hebrew")).toBeNull();
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("en-US");
    expect(screen.getByText("Current page (4)")).toBeTruthy();
  });

  it("refuses to run before the user chooses when no language is available", async () => {
    shell.handlers.ocr_languages = () => {
      throw new Error("no recogniser");
    };
    shell.handlers.install_ocr_language = () => {
      throw new Error("installation was cancelled or failed");
    };
    render(<ModalHost />);
    act(() => void openOcrDialog(addDoc([page("a", 0)])));
    await screen.findByText("Text recognition is not available on this computer");
    expect((screen.getByText("Recognize") as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fireEvent.click(screen.getByText("Install Hebrew")));
    expect(appStore.getState().toasts.map((t) => t.text)).toEqual(["installation was cancelled or failed"]);
    expect((screen.getByText("Install Hebrew").closest("button") as HTMLButtonElement).disabled).toBe(false);
  });
});

describe("the recognition run", () => {
  it("stores each page's words in its own step, in the order chosen, skipping blank pages", async () => {
    const blank: PageModel = { ...page("blank", 0), source: { kind: "blank", width: 595, height: 842 } };
    const docId = addDoc([page("a", 0), page("b", 1), blank, page("c", 2)]);
    const run = new OcrRun();
    const busy: string[] = [];
    run.state.subscribe((s) => busy.push(s.text));
    await runOcr(docId, [3, 0, 2, 1], "he-IL", run);
    const entry = appStore.getState().docs[docId];
    expect(entry?.model.pages.map((p) => p.ocr?.map((w) => w.text))).toEqual([
      ["w0", "שלום"],
      [],
      undefined,
      ["w2", "שלום"],
    ]);
    expect(entry?.past).toHaveLength(3);
    expect(shell.called("ocr_page")).toEqual([
      { sourceId: "scan", pageIndex: 2, lang: "he-IL" },
      { sourceId: "scan", pageIndex: 0, lang: "he-IL" },
      { sourceId: "scan", pageIndex: 1, lang: "he-IL" },
    ]);
    expect([...new Set(busy)]).toEqual([
      "Recognizing text… page 1 of 4",
      "Recognizing text… page 2 of 4",
      "Recognizing text… page 4 of 4",
    ]);
    expect(appStore.getState().toasts.map((t) => t.text)).toEqual(["Recognized 4 words"]);
  });

  it("stops at a failure, keeping the words already read, with only the failure said", async () => {
    shell.handlers.ocr_page = ({ pageIndex }) => {
      if (pageIndex === 2) throw new Error("could not render page");
      return [word("x")];
    };
    const docId = addDoc([page("a", 0), page("b", 1), page("c", 2), page("d", 3)]);
    await runOcr(docId, [0, 1, 2, 3], "en-US", new OcrRun());
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    expect(pages.map((p) => p.ocr?.length)).toEqual([1, 1, undefined, undefined]);
    expect(appStore.getState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["error", "Text recognition failed: could not render page"],
    ]);
    expect(appStore.getState().busy).toBeNull();
  });

  it("stops after the page being read when cancelled, keeping its words and saying so", async () => {
    render(<ModalHost />);
    const docId = addDoc([page("a", 0), page("b", 2), page("c", 3)]);
    let release = () => {};
    shell.handlers.ocr_page = () => new Promise((resolve) => (release = () => resolve([word("x")])));
    const running = runOcr(docId, [0, 1, 2], "en-US");
    await screen.findByText("Recognizing text… page 1 of 3");
    fireEvent.keyDown(window, { key: "Escape" });
    await screen.findByText("Stopping after the page being read…");
    await act(async () => {
      release();
      await running;
    });
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    expect(pages.map((p) => p.ocr?.length)).toEqual([1, undefined, undefined]);
    expect(shell.called("ocr_page")).toHaveLength(1);
    expect(appStore.getState().toasts.map((t) => t.text)).toEqual([
      "Recognition stopped. The words of the page already read were kept.",
    ]);
    expect(modalStore.getState().stack).toHaveLength(0);
  });

  it("leaves pages that already have text alone unless asked", async () => {
    shell.handlers.pages_with_text = () => [0, 2];
    render(<ModalHost />);
    const docId = addDoc([page("a", 0), page("b", 1), page("c", 2)]);
    act(() => void openOcrDialog(docId));
    await screen.findByText(/2 pages already have text \(1, 3\)/);
    fireEvent.click(screen.getByText("Recognize"));
    await vi.waitFor(() => expect(appStore.getState().toasts).toHaveLength(1));
    expect(shell.called("ocr_page").map((c) => c.pageIndex)).toEqual([1]);

    act(() => void openOcrDialog(docId));
    fireEvent.click(await screen.findByText("Recognize them too"));
    fireEvent.click(screen.getByText("Recognize"));
    await vi.waitFor(() => expect(appStore.getState().toasts).toHaveLength(2));
    expect(shell.called("ocr_page").map((c) => c.pageIndex)).toEqual([1, 0, 1, 2]);
  });
});
