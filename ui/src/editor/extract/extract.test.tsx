import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ModalHost, modalStore } from "../../shell/modal";
import type { DocumentModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { type FakeShell, installFakeShell } from "../../testing/fakeShell";

vi.mock("../pdf", () => ({ forgetSourcePdf: vi.fn(), displayTextRuns: vi.fn() }));
const { openExtractDialog } = await import("./ExtractDialog");
const { fileNamePart, inFolder } = await import("./outputPaths");
const { imagePaths } = await import("./PageImagesDialog");

const blank = (id: string) => ({
  id,
  source: { kind: "blank" as const, width: 100, height: 100 },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});

let shell: FakeShell;
const exportResult = (path: string) => ({
  report: {
    pageCount: 1,
    byteSize: 1,
    redactedPages: [],
    flattenedPages: [],
    flattenedWithoutText: [],
    warnings: [],
    issues: [],
  },
  verify: [],
  path,
  validated: true,
});

beforeEach(() => {
  modalStore.setState({ stack: [] });
  appStore.setState({ docs: {}, toasts: [], busy: null });
  appStore.getState().setSettings({ language: "en" });
  const model: DocumentModel = {
    id: "d",
    name: "../Report",
    pages: ["a", "b", "c"].map(blank),
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
});

describe("names of files written into a chosen folder", () => {
  it.each([
    ["Report", "Report"],
    ["../Report", ".._Report"],
    ["a/b/c", "a_b_c"],
    ["..", "document"],
    ["  ", "document"],
  ])("%s becomes %s", (name, part) => {
    expect(fileNamePart(name)).toBe(part);
  });

  it("stay inside the folder, joined with a slash", () => {
    expect(inFolder("/out/", "x.pdf")).toBe("/out/x.pdf");
    const paths = imagePaths({ pages: [5, 2], format: "jpeg", dpi: 300, folder: "/out" }, "a/b");
    expect(paths).toEqual(["/out/a_b_5.jpg", "/out/a_b_2.jpg"]);
  });
});

describe("extracting one file per page", () => {
  async function extract(text: string) {
    render(<ModalHost />);
    const done = openExtractDialog("d", ["c", "a"]);
    const input = (await screen.findByLabelText("Pages")) as HTMLInputElement;
    expect(input.value).toBe("3, 1");
    fireEvent.change(input, { target: { value: text } });
    fireEvent.click(screen.getByText("One file per page"));
    fireEvent.click(screen.getByText("Extract…"));
    return done;
  }

  it("asks before replacing files that exist, and writes nothing when told not to", async () => {
    shell = installFakeShell({
      "dialog:open": () => "/out",
      file_info: ({ path }) => ({ exists: path === "/out/.._Report_3.pdf", size: 1, sha256: null }),
      export_document: ({ path }) => exportResult(String(path)),
    });
    const done = extract("1, 3");
    expect(await screen.findByText(/already exist in the folder/)).toBeTruthy();
    expect(screen.getByText(/\.\._Report_3\.pdf/)).toBeTruthy();
    fireEvent.click(screen.getByText("Cancel"));
    await done;
    expect(shell.called("export_document")).toEqual([]);
  });

  it("writes each page into the folder after the previous result was read", async () => {
    shell = installFakeShell({
      "dialog:open": () => "/out",
      file_info: () => ({ exists: false, size: 0, sha256: null }),
      export_document: ({ path }) => exportResult(String(path)),
    });
    const done = extract("1, 3");
    await waitFor(() => expect(shell.called("export_document")).toHaveLength(1));
    expect(shell.called("export_document")[0]?.path).toBe("/out/.._Report_1.pdf");
    await waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    expect(shell.called("export_document")).toHaveLength(1);
    modalStore.getState().stack[0]?.close();
    await waitFor(() => expect(shell.called("export_document")).toHaveLength(2));
    await waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    modalStore.getState().stack[0]?.close();
    await done;
    expect(shell.called("export_document")[1]?.path).toBe("/out/.._Report_3.pdf");
  });
});
