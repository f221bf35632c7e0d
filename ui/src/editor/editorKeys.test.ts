import { beforeEach, describe, expect, it, vi } from "vitest";
import { provideDialogs } from "../shell/dialogs";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import { TOOL_DEFAULTS, useViewStore, viewStore } from "./viewState";

const openExportDialog = vi.fn();
provideDialogs({ export: async (id) => openExportDialog(id) });
const modalOpen = vi.fn(() => false);
vi.mock("../shell/modal", () => ({ anyModalOpen: () => modalOpen() }));

const { runEditorKey } = await import("./editorKeys");
const { duplicatePages } = await import("./edit/pageCommands");

const view = { zoomStep: vi.fn(), fitWidth: vi.fn() };

function key(init: KeyboardEventInit, target?: HTMLElement): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { cancelable: true, ...init });
  if (target) Object.defineProperty(event, "target", { value: target });
  return event;
}

let docId = "";
beforeEach(() => {
  modalOpen.mockReturnValue(false);
  openExportDialog.mockReset();
  useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
  appStore.setState({ docs: {} });
  const model: DocumentModel = {
    id: "d1",
    name: "n",
    pages: [0, 1, 2].map((i) => ({
      id: `p${i}`,
      source: { kind: "blank", width: 100, height: 100 },
      rotation: 0,
      objects: [],
      resize: null,
      crop: null,
    })),
    metadata: null,
    decorations: {},
  };
  docId = appStore.getState().addDoc(model);
  appStore.getState().commit(docId, (doc) => {
    doc.name = "changed";
  });
});

describe("runEditorKey", () => {
  it("undoes with Ctrl+Z under a Hebrew layout", () => {
    const event = key({ key: "ז", code: "KeyZ", ctrlKey: true });
    runEditorKey(event, docId, view);
    expect(appStore.getState().docs[docId]?.model.name).toBe("n");
    expect(event.defaultPrevented).toBe(true);
  });

  it("does nothing while a dialog is open or a field has the focus", () => {
    modalOpen.mockReturnValue(true);
    runEditorKey(key({ key: "z", code: "KeyZ", ctrlKey: true }), docId, view);
    modalOpen.mockReturnValue(false);
    runEditorKey(
      key({ key: "e", code: "KeyE", ctrlKey: true }, document.createElement("input")),
      docId,
      view,
    );
    expect(appStore.getState().docs[docId]?.model.name).toBe("changed");
    expect(openExportDialog).not.toHaveBeenCalled();
  });

  it("opens the export dialog and zooms by the keys", () => {
    runEditorKey(key({ key: "e", code: "KeyE", metaKey: true }), docId, view);
    expect(openExportDialog).toHaveBeenCalledWith(docId);
    runEditorKey(key({ key: "-", code: "Minus", ctrlKey: true }), docId, view);
    expect(view.zoomStep).toHaveBeenCalledWith(-1);
    runEditorKey(key({ key: "0", code: "Digit0", ctrlKey: true }), docId, view);
    expect(view.fitWidth).toHaveBeenCalled();
  });

  it("drops a pending placement on Escape", () => {
    viewStore.patch(docId, { tool: "place", pending: { kind: "image", assetId: "a", width: 1, height: 1 } });
    const event = key({ key: "Escape", code: "Escape" });
    runEditorKey(event, docId, view);
    expect(viewStore.get(docId)).toMatchObject({ tool: "select", pending: null, selection: [] });
    expect(event.defaultPrevented).toBe(false);
  });

  it("pages down within the document and scrolls again on the last page", () => {
    viewStore.patch(docId, { currentPage: 2 });
    runEditorKey(key({ key: "PageDown", code: "PageDown" }), docId, view);
    runEditorKey(key({ key: "PageDown", code: "PageDown" }), docId, view);
    expect(viewStore.get(docId).scrollRequest).toEqual({ page: 2, y: undefined, seq: 2 });
    runEditorKey(key({ key: "PageUp", code: "PageUp" }), docId, view);
    expect(viewStore.get(docId).currentPage).toBe(1);
  });

  describe("on the page's objects", () => {
    const rect = (id: string, x: number, extra: Record<string, unknown> = {}) => ({
      id,
      type: "shape" as const,
      shape: "rect" as const,
      x,
      y: 10,
      w: 10,
      h: 10,
      ...extra,
    });
    const objects = () => appStore.getState().docs[docId]?.model.pages[0]?.objects ?? [];
    beforeEach(() => {
      appStore.getState().commit(docId, (doc) => {
        const page = doc.pages[0];
        if (page)
          page.objects = [
            rect("a", 0, { groupId: "g" }),
            rect("b", 20, { groupId: "g" }),
            rect("lock", 40, { locked: true }),
          ];
      });
      viewStore.patch(docId, { currentPage: 0 });
    });

    it("nudges a whole group, leaves a locked object, and holds the run as one undo step", () => {
      viewStore.patch(docId, { selection: ["a", "lock"] });
      const steps = appStore.getState().docs[docId]?.past.length ?? 0;
      runEditorKey(key({ key: "ArrowRight", code: "ArrowRight" }), docId, view);
      runEditorKey(key({ key: "ArrowDown", code: "ArrowDown", shiftKey: true }), docId, view);
      expect(objects().map((o) => [o.x, o.y])).toEqual([
        [1, 20],
        [21, 20],
        [40, 10],
      ]);
      expect(appStore.getState().docs[docId]?.past.length).toBe(steps + 1);
    });

    it("nudges the group of a duplicated page alone, not the page it was copied from", () => {
      duplicatePages(docId, [appStore.getState().docs[docId]?.model.pages[0]?.id ?? ""]);
      const copy = appStore.getState().docs[docId]?.model.pages[1];
      viewStore.patch(docId, { currentPage: 1, selection: [copy?.objects[0]?.id ?? ""] });
      runEditorKey(key({ key: "ArrowRight", code: "ArrowRight" }), docId, view);
      const pages = appStore.getState().docs[docId]?.model.pages ?? [];
      expect(pages[0]?.objects.map((o) => o.x)).toEqual([0, 20, 40]);
      expect(pages[1]?.objects.map((o) => o.x)).toEqual([1, 21, 40]);
    });

    it("selects all of the current page and deletes what is not locked", () => {
      runEditorKey(key({ key: "a", code: "KeyA", ctrlKey: true }), docId, view);
      expect(viewStore.get(docId).selection).toEqual(["a", "b", "lock"]);
      runEditorKey(key({ key: "Delete", code: "Delete" }), docId, view);
      expect(objects().map((o) => o.id)).toEqual(["lock"]);
    });

    it("copies, pastes and duplicates, and a tool letter empties the selection", () => {
      viewStore.patch(docId, { selection: ["b"] });
      runEditorKey(key({ key: "c", code: "KeyC", ctrlKey: true }), docId, view);
      runEditorKey(key({ key: "v", code: "KeyV", ctrlKey: true }), docId, view);
      runEditorKey(key({ key: "d", code: "KeyD", ctrlKey: true }), docId, view);
      expect(objects()).toHaveLength(5);
      runEditorKey(key({ key: "ר", code: "KeyR" }), docId, view);
      expect(viewStore.get(docId)).toMatchObject({ tool: "rect", selection: [] });
    });
  });
});
