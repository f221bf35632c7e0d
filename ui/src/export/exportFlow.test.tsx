import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { emitEvent, setTransport } from "../bridge";
import type { ExportResult } from "../shell/api";
import { ModalHost, modalStore } from "../shell/modal";
import type { DocumentModel, ExportOptions, PageModel } from "../shell/model";
import { appStore } from "../shell/store";

const runs = vi.fn();
const annotationKinds = vi.fn();
vi.mock("../editor/pdf", async () => ({
  shownAnnotationKinds: (id: string, page: number) => annotationKinds(id, page),
  displayMarkedText: async (id: string, page: number) => {
    const read = await runs(id, page);
    return { items: read.runs, toDisplay: read.toDisplay };
  },
  forgetSourcePdf: vi.fn(),
}));

const { openExportDialog } = await import("./exportFlow");

type Call = { name: string; args: Record<string, unknown> };
let calls: Call[] = [];
let answers: Record<string, (args: Record<string, unknown>) => unknown | Promise<unknown>>;

const reply = (value: unknown, ok = true) =>
  new Response(JSON.stringify(value), {
    status: ok ? 200 : 500,
    headers: { "content-type": "application/json" },
  });

const letter = { width: 612, height: 792, rotation: 0 };
const source = {
  id: "s1",
  name: "a.pdf",
  path: "/docs/a.pdf",
  pageCount: 5,
  pages: [letter, letter, letter, letter, letter],
  sha256: "",
  fileSize: 1,
  wasEncrypted: false,
  editingRestricted: false,
  hasSignatures: false,
  hasForms: false,
  fromImage: false,
  title: "",
};

function page(i: number, objects: unknown[] = [], extra: Partial<PageModel> = {}): PageModel {
  return {
    id: `p${i}`,
    source: { kind: "pdf", sourceId: "s1", pageIndex: i },
    rotation: 0,
    objects: objects as PageModel["objects"],
    resize: null,
    crop: null,
    ...extra,
  };
}

function addDoc(name: string, pages: PageModel[], extra = {}): string {
  const model: DocumentModel = { id: `d-${name}`, name, pages, metadata: null, decorations: {} };
  return appStore.getState().addDoc(model, { originPath: "/docs/a.pdf", ...extra });
}

function result(
  redactedPages: number[] = [],
  verify: ExportResult["verify"] = [],
  flattenedPages: number[] = [],
): ExportResult {
  return {
    report: {
      pageCount: 5,
      byteSize: 2048,
      redactedPages,
      flattenedPages,
      flattenedWithoutText: [],
      warnings: [],
      issues: [],
    },
    verify,
    path: "/out/x.pdf",
    validated: true,
  };
}

beforeEach(() => {
  calls = [];
  runs.mockReset();
  annotationKinds.mockReset();
  annotationKinds.mockResolvedValue([]);
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, toasts: [], busy: null });
  appStore.getState().setSettings({ language: "en", exportDefaults: {} });
  appStore.getState().addSources([source]);
  answers = {
    "dialog:save": () => "/out/x.pdf",
    export_document: () => result(),
    open_paths: () => [
      { path: "/out/x.pdf", source: { ...source, id: "w1" }, error: null, needsPassword: false },
    ],
  };
  setTransport(async (url, init) => {
    const name = url.slice(url.lastIndexOf("/") + 1);
    const args = JSON.parse(String(init.body ?? "{}"));
    calls.push({ name, args });
    const answer = answers[name];
    if (!answer) return reply(null);
    try {
      return reply(await answer(args));
    } catch (error) {
      return reply(String(error), false);
    }
  });
});

async function openAndConfirm(docId: string, prepare?: () => void | Promise<void>) {
  render(<ModalHost />);
  let flow!: Promise<void>;
  act(() => {
    flow = openExportDialog(docId);
  });
  await prepare?.();
  fireEvent.click(screen.getByText("Choose location & save…"));
  await act(async () => {
    await flow;
  });
  return flow;
}

const exported = () =>
  calls.find((c) => c.name === "export_document")?.args as {
    doc: DocumentModel;
    options: ExportOptions;
    path: string;
    exportId?: string;
  };

describe("the export dialog", () => {
  it("exports a range written downwards in that order", async () => {
    const docId = addDoc(
      "Contract",
      [0, 1, 2, 3, 4].map((i) => page(i)),
    );
    await openAndConfirm(docId, () => {
      fireEvent.click(screen.getByText("Range"));
      fireEvent.change(screen.getByPlaceholderText("1-3, 5"), { target: { value: "3-1" } });
      expect(screen.getByText("3 pages")).toBeTruthy();
    });
    expect(exported().options.pages).toEqual([2, 1, 0]);
  });

  it("will not confirm a range outside the document", () => {
    const docId = addDoc(
      "Contract",
      [0, 1, 2, 3, 4].map((i) => page(i)),
    );
    render(<ModalHost />);
    act(() => void openExportDialog(docId));
    fireEvent.click(screen.getByText("Range"));
    fireEvent.change(screen.getByPlaceholderText("1-3, 5"), { target: { value: "7" } });
    expect(screen.getByText("Invalid page range")).toBeTruthy();
    expect((screen.getByText("Choose location & save…") as HTMLButtonElement).disabled).toBe(true);
  });

  it("remembers the options but not the pages or the metadata", async () => {
    const docId = addDoc(
      "Contract",
      [0, 1, 2, 3, 4].map((i) => page(i)),
    );
    await openAndConfirm(docId, () => {
      fireEvent.click(screen.getByText("Keep bookmarks"));
      fireEvent.click(screen.getByText("Range"));
      fireEvent.change(screen.getByPlaceholderText("1-3, 5"), { target: { value: "2" } });
      fireEvent.click(screen.getByText("Remember settings"));
    });
    const remembered = appStore.getState().settings.exportDefaults;
    expect(remembered.keepBookmarks).toBe(false);
    expect(remembered).not.toHaveProperty("pages");
    expect(remembered).not.toHaveProperty("metadata");
  });

  it.each([
    ["edited text", page(0, [{ id: "c", type: "redaction", x: 0, y: 0, w: 9, h: 9, textOnly: true }])],
    ["a crop that removes", page(0, [], { crop: { rect: { x: 0, y: 0, w: 9, h: 9 }, removeOutside: true } })],
    ["a redaction area", page(0, [{ id: "r", type: "redaction", x: 0, y: 0, w: 9, h: 9 }])],
  ])("exports %s without refusing it", async (_case, withIt) => {
    const docId = addDoc("Contract", [withIt]);
    await openAndConfirm(docId, () => expect(document.querySelector(".export-limits")).toBeNull());
    expect(calls.some((c) => c.name === "dialog:save")).toBe(true);
    expect(exported().doc.pages[0]).toEqual(withIt);
  });
});

describe("a redacted export", () => {
  const area = { id: "r", type: "redaction", x: 0, y: 0, w: 9, h: 9 };

  it("names the source's visible annotations it would remove, and draws them into the page when asked", async () => {
    annotationKinds.mockImplementation(async (_id: string, index: number) =>
      index === 0 ? ["FreeText", "Square"] : index === 2 ? ["FreeText"] : [],
    );
    const docId = addDoc("Contract", [page(0, [area]), page(1), page(2)]);
    await openAndConfirm(docId, async () => {
      const removal = await screen.findByText(/The export removes/);
      expect(removal.textContent).toContain("(3): Text boxes (on pages 1, 3); Rectangles (on page 1).");
      fireEvent.click(screen.getByText("Draw them into the page"));
      expect(screen.queryByText(/The export removes/)).toBeNull();
      expect(screen.getByText(/will be drawn into the page/)).toBeTruthy();
    });
    expect(exported().options.flattenExistingAnnotations).toBe(true);
    expect(exported().options.sanitize.comments).toBe(true);
  });

  it("says nothing of annotations on pages left out of the export", async () => {
    annotationKinds.mockImplementation(async (_id: string, index: number) => (index === 1 ? ["Ink"] : []));
    const docId = addDoc("Contract", [page(0, [area]), page(1)]);
    render(<ModalHost />);
    act(() => void openExportDialog(docId));
    await screen.findByText(/The export removes/);
    fireEvent.click(screen.getByText("Range"));
    fireEvent.change(screen.getByPlaceholderText("1-3, 5"), { target: { value: "1" } });
    expect(screen.queryByText(/The export removes/)).toBeNull();
  });

  it("proposes a name of its own and never writes over its unredacted source", async () => {
    answers["dialog:save"] = () => "/docs/a.pdf";
    const docId = addDoc("a", [page(0, [area])]);
    await openAndConfirm(docId);
    expect(calls.find((c) => c.name === "dialog:save")?.args.defaultPath).toBe("/docs/a-redacted.pdf");
    expect(calls.some((c) => c.name === "export_document")).toBe(false);
    expect(appStore.getState().toasts.at(-1)?.kind).toBe("error");
  });
});

describe("what the export draws on pages", () => {
  it("sends added objects and a searchable layer to the back-end", async () => {
    const text = { id: "t", type: "text", x: 0, y: 0, w: 9, h: 9, text: "שלום", fontId: "f", fontSize: 12 };
    const words = { ocr: [{ text: "a", x: 0, y: 0, w: 1, h: 1 }] as never };
    const docId = addDoc("Contract", [page(0, [text], words)]);
    await openAndConfirm(docId);
    const sent = exported().doc;
    expect(sent.pages[0]?.objects).toHaveLength(1);
    expect(sent.pages[0]?.ocr).toHaveLength(1);
  });
});

describe("openExportDialog", () => {
  it("offers document.pdf for a document without a name, in the folder it came from", async () => {
    const docId = addDoc("", [page(0)]);
    await openAndConfirm(docId);
    const save = calls.find((c) => c.name === "dialog:save")?.args;
    expect(save?.defaultPath).toBe("/docs/document.pdf");
    expect(save?.filters).toEqual([{ name: "PDF", extensions: ["pdf"] }]);
    expect(exported().path).toBe("/out/x.pdf");
    expect(appStore.getState().docs[docId]?.exportPath).toBe("/out/x.pdf");
  });

  it("starts in the folder of the last export", async () => {
    const docId = addDoc("Brief", [page(0)], { exportPath: "/exports/old.pdf" });
    await openAndConfirm(docId);
    expect(calls.find((c) => c.name === "dialog:save")?.args.defaultPath).toBe("/exports/Brief.pdf");
  });

  it("does nothing more when the save dialog is cancelled", async () => {
    answers["dialog:save"] = () => null;
    const docId = addDoc("Brief", [page(0)]);
    await openAndConfirm(docId);
    expect(calls.some((c) => c.name === "export_document")).toBe(false);
  });

  // The export answers when the test says; the overlay is looked at meanwhile.
  async function startHeldExport(docId: string) {
    let settle!: { resolve: (value: unknown) => void; reject: (error: unknown) => void };
    answers.export_document = () =>
      new Promise((resolve, reject) => {
        settle = { resolve, reject };
      });
    render(<ModalHost />);
    let flow!: Promise<void>;
    act(() => {
      flow = openExportDialog(docId);
    });
    fireEvent.click(screen.getByText("Choose location & save…"));
    await waitFor(() => expect(calls.some((c) => c.name === "export_document")).toBe(true));
    return { flow, settle: () => settle };
  }

  it("counts the pages of a long export in its overlay, and closes it when the export answers", async () => {
    const docId = addDoc("Brief", [page(0)]);
    const { flow, settle } = await startHeldExport(docId);
    expect(screen.getByRole("status").textContent).toBe("Exporting…");
    act(() => emitEvent("export-progress", { done: 1200, total: 2415 }));
    expect(screen.getByRole("status").textContent).toBe("Exporting… page 1,200 of 2,415");
    act(() => emitEvent("export-progress", { done: 1200, total: 2415, reading: 1187 }));
    expect(screen.getByRole("status").textContent).toBe("Reading the text of page 1,187 of 2,415…");
    act(() => emitEvent("export-progress", { done: 1201, total: 2415 }));
    expect(screen.getByRole("status").textContent).toBe("Exporting… page 1,201 of 2,415");
    await act(async () => {
      settle().resolve(result());
      await flow;
    });
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByText("Export complete")).toBeTruthy();
  });

  it("cancels the running export by its id, says the file was left as it was and shows no error", async () => {
    const docId = addDoc("Brief", [page(0)]);
    const { flow, settle } = await startHeldExport(docId);
    answers.cancel_export = () => {
      settle().reject("the export was cancelled: Operation canceled (os error 125)");
      return null;
    };
    act(() => emitEvent("export-progress", { done: 3, total: 10 }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.getByRole("status").textContent).toBe("Stopping the export…");
    await act(async () => {
      await flow;
    });
    const id = exported().exportId;
    expect(id).toMatch(/^[0-9a-f]{16}$/);
    expect(calls.filter((c) => c.name === "cancel_export").map((c) => c.args)).toEqual([{ exportId: id }]);
    expect(appStore.getState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["info", "The export was cancelled; the file was left as it was."],
    ]);
    expect(modalStore.getState().stack).toEqual([]);
    expect(appStore.getState().docs[docId]?.exportPath).toBeUndefined();
  });

  it("shows a failed export as a toast and keeps the last export path", async () => {
    answers.export_document = () => {
      throw "cannot write /out/x.pdf: denied";
    };
    const docId = addDoc("Brief", [page(0)]);
    await openAndConfirm(docId);
    expect(appStore.getState().toasts.map((t) => [t.text, t.detail])).toEqual([
      ["Export failed: something went wrong", "cannot write /out/x.pdf: denied"],
    ]);
    expect(appStore.getState().docs[docId]?.exportPath).toBeUndefined();
    expect(appStore.getState().busy).toBeNull();
  });
});

describe("the redaction re-check", () => {
  const redaction = { id: "r", type: "redaction", x: 100, y: 100, w: 200, h: 20 };
  const secret = { str: "Account 1234", transform: [10, 0, 0, 10, 120, 792 - 115], width: 60 };

  it("reports text left under an area and keeps the sanitize flags it adds", async () => {
    answers.export_document = () => result([0]);
    runs.mockResolvedValue({ runs: [secret], toDisplay: [1, 0, 0, -1, 0, 792] });
    const docId = addDoc("Brief", [page(0, [redaction])]);
    await openAndConfirm(docId);
    expect(exported().options.sanitize).toMatchObject({ metadata: true, javascript: true, comments: true });
    await waitFor(() => screen.getByText("Warning: redaction verification found problems!"));
    expect(screen.getByText(/Page 1: text "\u2068Account 1234\u2069" found in a redacted area/)).toBeTruthy();
    expect(calls.some((c) => c.name === "release_sources" && (c.args.ids as string[])[0] === "w1")).toBe(
      true,
    );
  });

  it("leaves out the label written over the area, and nothing else", async () => {
    answers.export_document = () => result([0]);
    const label = { str: "REDACTED", transform: [10, 0, 0, 10, 160, 792 - 115], width: 50 };
    runs.mockResolvedValue({
      runs: [
        { type: "beginMarkedContent", tag: "QvRedactLabel" },
        secret,
        { type: "endMarkedContent" },
        { type: "beginMarkedContent", tag: "QvRedactLabel" },
        label,
        { type: "endMarkedContent" },
      ],
      toDisplay: [1, 0, 0, -1, 0, 792],
    });
    const docId = addDoc("Brief", [page(0, [{ ...redaction, overlayText: "REDACTED" }])]);
    await openAndConfirm(docId);
    await waitFor(() => screen.getByText("Warning: redaction verification found problems!"));
    const lines = [...document.querySelectorAll(".modal .banner.danger > div > div")].map(
      (l) => l.textContent,
    );
    expect(lines).toEqual([
      "Warning: redaction verification found problems!",
      '• Page 1: text "\u2068Account 1234\u2069" found in a redacted area',
    ]);
  });

  it("sets the found texts apart from a Hebrew line, so that they read in their own order", async () => {
    appStore.getState().setSettings({ language: "he" });
    const left = { page: 0, kind: "text", detail: "text 'סוד' remains inside a redacted area" };
    answers.export_document = () => result([0], [left]);
    runs.mockResolvedValue({ runs: [{ ...secret, str: "Secret." }], toDisplay: [1, 0, 0, -1, 0, 792] });
    const docId = addDoc("Brief", [page(0, [redaction])]);
    render(<ModalHost />);
    let flow!: Promise<void>;
    act(() => {
      flow = openExportDialog(docId);
    });
    fireEvent.click(screen.getByText("בחירת מיקום ושמירה…"));
    await act(async () => {
      await flow;
    });
    const lines = [...document.querySelectorAll(".modal .banner.danger > div > div")].map(
      (l) => l.textContent,
    );
    expect(lines).toEqual([
      "אזהרה: אימות ההשחרה מצא בעיות!",
      "• עמוד 1: \u2068text 'סוד' remains inside a redacted area\u2069",
      '• עמוד 1: נמצא טקסט "\u2068Secret.\u2069" באזור מושחר',
    ]);
  });

  it("shows the first twelve findings and says that there are more", async () => {
    const letters = [..."CONFIDENTIAL", ..."XY"];
    const left = letters.map((c) => ({
      page: 0,
      kind: "text",
      detail: `text '${c}' remains inside a redacted area`,
    }));
    answers.export_document = () => result([0], left);
    runs.mockResolvedValue({ runs: [], toDisplay: [1, 0, 0, -1, 0, 792] });
    await openAndConfirm(addDoc("Brief", [page(0, [redaction])]));
    const lines = [...document.querySelectorAll(".modal .banner.danger > div > div")].map(
      (l) => l.textContent,
    );
    expect(lines).toHaveLength(14);
    expect(lines.at(-2)).toContain("'L'");
    expect(lines.at(-1)).toBe("…");
  });

  it("claims two checks only when both looked at every redacted page", async () => {
    answers.export_document = () => result([0, 1]);
    runs.mockResolvedValue({ runs: [], toDisplay: [1, 0, 0, -1, 0, 792] });
    const cropped = page(1, [redaction], {
      crop: { rect: { x: 50, y: 50, w: 400, h: 500 }, removeOutside: false },
    });
    const docId = addDoc("Brief", [page(0, [redaction]), cropped]);
    await openAndConfirm(docId);
    await waitFor(() => screen.getByText(/2 pages checked by two independent engines/));
    expect(runs).toHaveBeenCalledWith("w1", 1);
  });

  it("does not claim our check when the written file could not be opened", async () => {
    answers.export_document = () => result([0]);
    answers.open_paths = () => [{ path: "/out/x.pdf", source: null, error: "gone", needsPassword: false }];
    const docId = addDoc("Brief", [page(0, [redaction])]);
    await openAndConfirm(docId);
    await waitFor(() =>
      screen.getByText(/no text or image content remains in redacted areas \(1 page checked\)/),
    );
  });

  const removing = { crop: { rect: { x: 0, y: 0, w: 300, h: 300 }, removeOutside: true } };
  it.each([
    ["precise", [page(0, [redaction]), page(1)], [0], "Page 1 was exported as a picture of itself"],
    ["secure", [page(0, [redaction]), page(1)], [0], null],
    [
      "secure",
      [page(0, [], removing), page(1, [], removing)],
      [0, 1],
      "Pages 1, 2 were exported as pictures",
    ],
    ["secure", [page(0, [redaction]), page(1, [], removing)], [0, 1], "Page 2 was exported as a picture"],
  ])(
    "in %s mode says which pages became pictures that the dialog did not foretell",
    async (mode, pages, flat, said) => {
      answers.export_document = () => result(flat, [], flat);
      runs.mockResolvedValue({ runs: [], toDisplay: [1, 0, 0, -1, 0, 792] });
      const docId = addDoc("Brief", pages);
      await openAndConfirm(docId, () => {
        if (mode === "precise") fireEvent.click(screen.getByText("Keep original text"));
      });
      await waitFor(() => screen.getByText("Export complete"));
      const shown = [...document.querySelectorAll(".modal .banner")].map((b) => b.textContent).join(" | ");
      if (said) expect(shown).toContain(said);
      else expect(shown).not.toContain("picture");
    },
  );
});
