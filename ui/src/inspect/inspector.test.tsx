import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { provideDialogs } from "../shell/dialogs";
import { ModalHost, modalStore } from "../shell/modal";
import type { DocumentModel, PageModel } from "../shell/model";
import { appStore } from "../shell/store";
import { type FakeShell, fakeSource, installFakeShell } from "../testing/fakeShell";

const exportDialog = vi.fn();
provideDialogs({ export: async (...args) => exportDialog(...args) });
const forget = vi.fn();
vi.mock("../editor/pdf", () => ({ forgetSourcePdf: (id: string) => forget(id) }));

const { inspectExportedFile, openInspector, pdfSourcesOf } = await import("./inspector");

function report(extra: Record<string, unknown> = {}) {
  return {
    pdfVersion: "1.7",
    pageCount: 2,
    fileSize: 1536,
    info: [],
    xmp: null,
    embeddedFiles: [],
    javascript: [],
    openAction: false,
    annotations: [],
    comments: [],
    formFields: [],
    signatures: 0,
    layers: [],
    revisions: 1,
    wasEncrypted: false,
    fonts: [],
    imageCount: 0,
    hiddenTextPages: [],
    privateData: false,
    thumbnails: 0,
    bookmarks: 0,
    warnings: [],
    ...extra,
  };
}

const pdfPage = (sourceId: string, pageIndex = 0): PageModel => ({
  id: `${sourceId}-${pageIndex}`,
  source: { kind: "pdf", sourceId, pageIndex },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});
const blankPage: PageModel = {
  id: "blank",
  source: { kind: "blank", width: 595, height: 842 },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
};

function addDoc(pages: PageModel[]): string {
  const model: DocumentModel = { id: "d1", name: "doc", pages, metadata: null, decorations: {} };
  return appStore.getState().addDoc(model, {});
}

let shell: FakeShell;
beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, toasts: [], sources: {} });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addSources([fakeSource("A", "first.pdf"), fakeSource("B", "second.pdf")]);
  exportDialog.mockReset();
  forget.mockReset();
  shell = installFakeShell({ inspect_source: () => report() });
});

describe("the inspector of a document", () => {
  it("lists the distinct PDF sources in page order and inspects the first", async () => {
    const pages = [blankPage, pdfPage("A"), pdfPage("B"), pdfPage("A", 1)];
    expect(pdfSourcesOf({ id: "d", name: "d", pages, metadata: null, decorations: {} })).toEqual(["A", "B"]);
    const docId = addDoc(pages);
    render(<ModalHost />);
    act(() => void openInspector(docId));
    await screen.findByText("No special hidden information was found.");
    expect(shell.called("inspect_source")).toEqual([{ id: "A" }]);
    const choice = screen.getByRole("combobox");
    expect(
      within(choice)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["first.pdf", "second.pdf"]);
  });

  it("shows one source without a choice, and says why when no page comes from a PDF", async () => {
    render(<ModalHost />);
    act(() => void openInspector(addDoc([pdfPage("A")])));
    await screen.findByText("1.5 KB");
    expect(screen.queryByRole("combobox")).toBeNull();
    act(() => modalStore.setState({ stack: [] }));

    appStore.setState({ docs: {} });
    act(() => void openInspector(addDoc([blankPage])));
    await screen.findByText(/nothing to inspect/);
    expect(screen.queryByText("Loading…")).toBeNull();
    expect(shell.calls.filter((c) => c.name === "inspect_source")).toHaveLength(1);
  });

  it("shows a failure, and asks again with the loading line when another source is chosen", async () => {
    let answer: (value: unknown) => void = () => {};
    shell.handlers.inspect_source = (args) => {
      if (args.id === "A") throw new Error("unknown source: A");
      return new Promise((resolve) => {
        answer = resolve;
      });
    };
    render(<ModalHost />);
    act(() => void openInspector(addDoc([pdfPage("A"), pdfPage("B")])));
    await screen.findByText("unknown source: A");
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "B" } });
    await screen.findByText("Loading…");
    expect(screen.queryByText("unknown source: A")).toBeNull();
    await act(async () => answer(report({ warnings: ["scripts"] })));
    await screen.findByText("• Scripts or automatic actions");
  });

  it("exports a clean copy with forms and links kept", async () => {
    const docId = addDoc([pdfPage("A")]);
    render(<ModalHost />);
    act(() => void openInspector(docId));
    fireEvent.click(await screen.findByText("Export a clean copy"));
    expect(modalStore.getState().stack).toHaveLength(0);
    expect(exportDialog).toHaveBeenCalledWith(docId, {
      sanitize: {
        metadata: true,
        javascript: true,
        embeddedFiles: true,
        comments: true,
        forms: false,
        links: false,
      },
    });
  });
});

describe("the report", () => {
  it("lays out every section, cutting long lists and naming unknown codes as they are", async () => {
    shell.handlers.inspect_source = () =>
      report({
        warnings: ["attachments", "hiddenText", "somethingNew"],
        fileSize: 1048576,
        hiddenTextPages: Array.from({ length: 40 }, (_, i) => i + 1),
        formFields: Array.from({ length: 60 }, (_, i) => [`field${i}`, `value${i}`]),
        embeddedFiles: ["secret.xlsx"],
        javascript: ["document: app.alert(1)"],
        layers: [
          ["Draft", true],
          ["Main", false],
        ],
        fonts: [
          ["Arial", false],
          ["David", true],
        ],
        comments: ["first note", "שנייה"],
        info: [["Author", "דנה"]],
        annotations: [["Link", 3]],
        xmp: "<x:xmpmeta/>",
      });
    render(<ModalHost />);
    act(() => void openInspector(addDoc([pdfPage("A")])));
    await screen.findByText("The file contains information that may not be visible:");
    for (const line of [
      "• Attached files",
      "• Invisible text (OCR layer or hidden content)",
      "• somethingNew",
    ]) {
      expect(screen.getByText(line)).toBeTruthy();
    }
    expect(screen.getByText("1.00 MB")).toBeTruthy();
    const pages = Array.from({ length: 30 }, (_, i) => i + 1).join(", ");
    expect(screen.getByText(pages)).toBeTruthy();
    expect(screen.getByText("field49")).toBeTruthy();
    expect(screen.queryByText("field50")).toBeNull();
    for (const text of [
      "secret.xlsx",
      "document: app.alert(1)",
      "Draft (hidden)",
      "Main",
      "Arial (not embedded)",
    ]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByText("David")).toBeTruthy();
    expect(screen.getByText("דנה")).toBeTruthy();
    expect(screen.getByText("<x:xmpmeta/>")).toBeTruthy();
    const comments = screen.getByText("first note").parentElement;
    expect(
      [...(comments?.children ?? [])].map((line) => [line.textContent, line.getAttribute("dir")]),
    ).toEqual([
      ["first note", "auto"],
      ["שנייה", "auto"],
    ]);
  });

  it("words the findings in Hebrew: scripts, metadata keys and dates, kinds, authors, addresses, hidden text", async () => {
    appStore.getState().setSettings({ language: "he" });
    const item = (kind: string, page = 0, extra = {}) => ({
      kind,
      page,
      name: "",
      author: "",
      text: "",
      ...extra,
    });
    shell.handlers.inspect_source = () =>
      report({
        warnings: ["scripts", "hiddenText", "comments"],
        javascript: ["Document script: init", "Page 1 has automatic actions"],
        scriptItems: [item("document", 0, { name: "init" }), item("pageActions", 1)],
        comments: ["p.2: תקנו"],
        commentItems: [item("comment", 2, { name: "FreeText", author: "דנה", text: "תקנו" })],
        links: [item("uri", 1, { text: "https://x.example/a" })],
        hiddenTextPages: [1, 3],
        hiddenText: [
          { page: 1, kinds: ["onItsColour"] },
          { page: 3, kinds: ["covered", "tiny"] },
        ],
        info: [
          ["Author", "דנה"],
          ["CreationDate", "D:20230305101010+02'00'"],
          ["Trapped", "/False"],
        ],
        annotations: [["FreeText", 1]],
      });
    render(<ModalHost />);
    act(() => void openInspector(addDoc([pdfPage("A")])));
    await screen.findByText("סקריפט של המסמך: init");
    const shown = document.body.textContent ?? "";
    for (const english of [
      "Document script",
      "automatic actions",
      "p.2",
      "FreeText",
      "CreationDate",
      "D:2023",
      "Trapped",
      "False",
    ])
      expect(shown).not.toContain(english);
    for (const text of [
      "לעמוד 1 יש פעולות אוטומטיות",
      "מחבר",
      "תאריך יצירה",
      "תיבות טקסט",
      "עמ' 2 · דנה: \u2068תקנו\u2069",
      "עמ' 1 · כתובת אינטרנט: https://x.example/a",
      "עמ' 1: טקסט בצבע הרקע שלו (למשל לבן על לבן)",
      "עמ' 3: טקסט מתחת לתיבה, לתמונה או להערה שמכסה אותו, טקסט קטן מכדי להיקרא",
    ])
      expect(shown).toContain(text);
    expect(shown).toMatch(/בעמודים 1, 3/);
    expect(shown).toMatch(/2023/);
  });

  it("shows the success banner and still every section with content", async () => {
    shell.handlers.inspect_source = () => report({ fileSize: 1000, fonts: [["Helvetica", true]] });
    render(<ModalHost />);
    act(() => void openInspector(addDoc([pdfPage("A")])));
    await screen.findByText("No special hidden information was found.");
    expect(screen.getByText("1000 B")).toBeTruthy();
    expect(screen.getByText("Helvetica")).toBeTruthy();
    expect(screen.getByText("—")).toBeTruthy();
  });
});

describe("inspecting a written file", () => {
  const opened = (source: unknown, error: string | null = null) => [
    { path: "/out/x.pdf", source, error, needsPassword: false },
  ];

  it("opens it as a temporary source, titles the dialog with its name and releases it on close", async () => {
    shell.handlers.open_paths = () => opened(fakeSource("W", "x.pdf"));
    shell.handlers.release_sources = () => null;
    render(<ModalHost />);
    let flow!: Promise<void>;
    act(() => {
      flow = inspectExportedFile("/out/x.pdf");
    });
    await screen.findByText("Hidden information & metadata — x.pdf");
    expect(shell.called("inspect_source")).toEqual([{ id: "W" }]);
    expect(screen.queryByText("Export a clean copy")).toBeNull();
    expect(shell.called("release_sources")).toEqual([]);
    fireEvent.click(screen.getByText("Close"));
    await act(async () => flow);
    expect(forget).toHaveBeenCalledWith("W");
    expect(shell.called("release_sources")).toEqual([{ ids: ["W"] }]);
  });

  it.each([
    ["an entry without a source", () => opened(null, "not a PDF file"), "not a PDF file"],
    ["an entry without an error", () => opened(null), "/out/x.pdf"],
    [
      "a failed call",
      () => {
        throw new Error("no such file");
      },
      "no such file",
    ],
  ])("says so in one toast and opens no dialog for %s", async (_, answer, detail) => {
    shell.handlers.open_paths = answer;
    await inspectExportedFile("/out/x.pdf");
    const toasts = appStore.getState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts[0]?.kind).toBe("error");
    expect(toasts[0]?.text).toContain(detail);
    expect(modalStore.getState().stack).toHaveLength(0);
    expect(shell.called("release_sources")).toEqual([]);
  });
});
