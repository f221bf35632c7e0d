import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";

// pdf.js needs a browser; closing a document only asks it to forget the source.
vi.mock("./pdf", () => ({ forgetSourcePdf: vi.fn() }));
const { duplicateDocument, EditorToolbar, toolbarMenuItems } = await import("./EditorToolbar");
const { viewStore } = await import("./viewState");

const model: DocumentModel = {
  id: "d1",
  name: "Contract",
  pages: [
    {
      id: "p1",
      source: { kind: "blank", width: 10, height: 10 },
      rotation: 0,
      objects: [{ id: "o1", type: "note", x: 0, y: 0, w: 5, h: 5 } as never],
      resize: null,
      crop: null,
    },
    ...["p0", "p2", "p3"].map((id) => ({
      id,
      source: { kind: "blank" as const, width: 10, height: 10 },
      rotation: 0,
      objects: [],
      resize: null,
      crop: null,
    })),
  ],
  metadata: null,
  decorations: {},
};

beforeEach(() => {
  appStore.setState({ docs: {}, tabs: [{ id: "home", kind: "home" }], activeTab: "home" });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addDoc(model);
});

describe("duplicateDocument", () => {
  it("opens an unsaved copy with a new id and the same pages in a new active tab", () => {
    appStore.getState().commit("d1", (doc) => {
      doc.name = "Contract";
      doc.metadata = { title: "t" };
    });
    duplicateDocument("d1");
    const docs = Object.values(appStore.getState().docs);
    const copy = docs.find((d) => d.id !== "d1");
    expect(copy?.model.name).toBe("Contract (2)");
    expect(copy?.id).toMatch(/^[0-9a-f]{16}$/);
    expect(copy?.dirty).toBe(true);
    expect(copy?.past).toEqual([]);
    expect(copy?.projectPath).toBeUndefined();
    expect(copy?.model.pages[0]?.id).toBe("p1");
    expect(copy?.model.pages[0]?.objects[0]?.id).toBe("o1");
    const active = appStore.getState().tabs.find((t) => t.id === appStore.getState().activeTab);
    expect(active?.docId).toBe(copy?.id);
    expect(appStore.getState().docs.d1?.model.name).toBe("Contract");
  });
});

describe("EditorToolbar", () => {
  it("enables undo after a change and redo after undoing it", () => {
    render(<EditorToolbar docId="d1" />);
    const undo = () => screen.getByLabelText("Undo") as HTMLButtonElement;
    const redo = () => screen.getByLabelText("Redo") as HTMLButtonElement;
    expect(undo().disabled).toBe(true);
    act(() =>
      appStore.getState().commit("d1", (doc) => {
        doc.name = "x";
      }),
    );
    expect(undo().disabled).toBe(false);
    fireEvent.click(undo());
    expect(redo().disabled).toBe(false);
    expect(appStore.getState().docs.d1?.model.name).toBe("Contract");
  });
});

describe("the toolbar's page and tool buttons", () => {
  const rotations = () => appStore.getState().docs.d1?.model.pages.map((p) => p.rotation);

  it("turns the current page alone, or every selected page whatever the current one", () => {
    render(<EditorToolbar docId="d1" />);
    viewStore.patch("d1", { currentPage: 1, selectedPages: [] });
    fireEvent.click(screen.getByLabelText("Rotate right"));
    expect(rotations()).toEqual([0, 90, 0, 0]);
    viewStore.patch("d1", { currentPage: 0, selectedPages: ["p2", "p3", "p1"] });
    fireEvent.click(screen.getByLabelText("Rotate left"));
    expect(rotations()).toEqual([270, 90, 270, 270]);
  });

  it("drops a pending image on any tool, and keeps the selection only for Select", () => {
    render(<EditorToolbar docId="d1" />);
    const pending = { kind: "image" as const, assetId: "a", width: 1, height: 1 };
    viewStore.patch("d1", { selection: ["o1"], pending, tool: "place" });
    fireEvent.click(screen.getByLabelText("Select"));
    expect(viewStore.get("d1")).toMatchObject({ tool: "select", selection: ["o1"], pending: null });
    viewStore.patch("d1", { pending });
    fireEvent.click(screen.getByLabelText("Hand"));
    expect(viewStore.get("d1")).toMatchObject({ tool: "hand", selection: [], pending: null });
    expect(screen.getByLabelText("Hand").getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    ["Redact area", "redact"],
    ["Redact text", "redactText"],
    ["Edit existing text", "editText"],
  ])("offers %s, whose work the export writes", (label, tool) => {
    render(<EditorToolbar docId="d1" />);
    const button = screen.getByLabelText(label) as HTMLButtonElement;
    expect(button.disabled).toBe(false);
    fireEvent.click(button);
    expect(viewStore.get("d1").tool).toBe(tool);
  });

  it("opens and closes the search, keeping its query", () => {
    render(<EditorToolbar docId="d1" />);
    viewStore.patch("d1", (v) => ({ search: { ...v.search, open: false, query: "lease" } }));
    fireEvent.click(screen.getByLabelText("Search"));
    expect(viewStore.get("d1").search).toMatchObject({ open: true, query: "lease" });
    fireEvent.click(screen.getByLabelText("Search"));
    expect(viewStore.get("d1").search).toMatchObject({ open: false, query: "lease" });
  });
});

describe("the toolbar's groups", () => {
  it("stand in their order, the views at the end edge", () => {
    const { container } = render(<EditorToolbar docId="d1" />);
    const groups = [...container.querySelectorAll(".toolbar .group")].map((group) =>
      [...group.querySelectorAll("button")].map(
        (button) => button.getAttribute("aria-label") ?? button.title,
      ),
    );
    expect(groups).toEqual([
      ["Save project", "Export (Ctrl+E)", "More actions"],
      ["Undo", "Redo"],
      ["Select", "Hand"],
      ["Text", "Edit existing text", "Rectangle", "Ellipse", "Line", "Arrow"],
      ["Pen", "Highlighter", "Text markup", "Eraser", "Note"],
      ["Image", "Signature"],
      ["Redact area", "Redact text"],
      ["Insert pages", "Rotate left", "Rotate right", "Page numbers, headers & watermark"],
      ["Search", "Hidden information & metadata", "Thumbnails", "Properties panel"],
    ]);
    expect(container.querySelector(".toolbar-section:last-of-type")?.classList.contains("end")).toBe(true);
  });
});

describe("the more-actions menu", () => {
  it("lists the document's less frequent actions in their order", () => {
    const labels = toolbarMenuItems("d1").map((item) => (item.separator ? "—" : item.label));
    expect(labels).toEqual([
      "Save project",
      "Save project as…",
      "Previous versions…",
      "—",
      "Extract / split pages",
      "Export pages as images",
      "Insert images as pages",
      "Recognize text (OCR)",
      "Straighten scanned pages…",
      "—",
      "Page size",
      "Crop page",
      "Document properties",
      "Compare with original",
      "—",
      "Duplicate document",
      "Close document",
    ]);
  });

  it("offers previous versions only for a document saved as a project, and a crop only on a page", () => {
    const item = (label: string) => toolbarMenuItems("d1").find((i) => i.label === label);
    expect(item("Previous versions…")?.disabled).toBe(true);
    appStore.getState().patchDocState("d1", { projectPath: "/p/a.qvale" });
    expect(item("Previous versions…")?.disabled).toBe(false);
    expect(item("Crop page")?.disabled).toBe(false);
    viewStore.patch("d1", { currentPage: 9 });
    expect(item("Crop page")?.disabled).toBe(true);
  });
});
