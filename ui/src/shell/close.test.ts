import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSource, installFakeShell } from "../testing/fakeShell";
import { requestCloseAnnex, requestCloseDocument, requestCloseTab } from "./close";
import { modalStore } from "./modal";
import type { DocumentModel } from "./model";
import { provideSourcePdfs } from "./sourcePdfs";
import { appStore } from "./store";

// The renderer as the close module sees it: which sources it forgets.
const forgetSourcePdf = vi.fn((_id: string) => {});
provideSourcePdfs({
  load: async () => {},
  page: async () => {},
  bytesArrived: async () => {},
  forget: forgetSourcePdf,
});

const initial = appStore.getState();
const s = () => appStore.getState();

function model(id: string, ...sourceIds: string[]): DocumentModel {
  return {
    id,
    name: id,
    metadata: null,
    decorations: {},
    pages: sourceIds.map((sourceId, i) => ({
      id: `${id}-${i}`,
      source: { kind: "pdf", sourceId, pageIndex: 0 },
      rotation: 0,
      objects: [],
      resize: null,
      crop: null,
    })),
  };
}

let shell: ReturnType<typeof installFakeShell>;
const released = () => shell.called("release_sources").flatMap((args) => args.ids as string[]);

beforeEach(() => {
  vi.mocked(forgetSourcePdf).mockClear();
  appStore.setState(initial, true);
  modalStore.setState({ stack: [] });
  shell = installFakeShell({ release_sources: () => null, discard_autosave: () => null });
  s().addSources(["a", "b", "c"].map((id) => fakeSource(id, `${id}.pdf`)));
});

async function answer(value: string) {
  await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
  modalStore.getState().stack[0]?.close(value);
}

describe("closing documents", () => {
  it("closes a clean document without asking and releases the sources only it used", async () => {
    s().addDoc(model("d1", "a", "b"));
    s().addDoc(model("d2", "b"));
    expect(await requestCloseDocument("d1")).toBe(true);
    expect(s().docs.d1).toBeUndefined();
    expect(s().tabs.some((t) => t.docId === "d1")).toBe(false);
    expect(released().sort()).toEqual(["a", "c"]);
    expect(Object.keys(s().sources)).toEqual(["b"]);
    expect(
      vi
        .mocked(forgetSourcePdf)
        .mock.calls.map(([id]) => id)
        .sort(),
    ).toEqual(["a", "c"]);
    expect(shell.called("discard_autosave")).toHaveLength(1);
    await requestCloseDocument("d2");
    expect(released()).toContain("b");
  });

  it("keeps a dirty document, its tab and its autosave when the user cancels", async () => {
    s().addDoc(model("d1", "a"), { dirty: true });
    const closing = requestCloseDocument("d1");
    await answer("cancel");
    expect(await closing).toBe(false);
    expect(s().docs.d1).toBeDefined();
    expect(s().tabs).toHaveLength(2);
    expect(shell.calls).toHaveLength(0);
  });

  it("keeps a source that only an undo snapshot uses until the document closes", async () => {
    s().addDoc(model("d1", "a"), { past: [model("d1", "c")] });
    s().addDoc(model("d2", "b"));
    await requestCloseDocument("d2");
    expect(released()).toEqual(["b"]);
    const closing = requestCloseDocument("d1");
    expect(await closing).toBe(true);
    expect(released().sort()).toEqual(["a", "b", "c"]);
  });

  it("only closes the tab of an annex row document", async () => {
    s().addDoc(model("row", "a"), { annexId: "x1" });
    await requestCloseDocument("row");
    expect(s().docs.row).toBeDefined();
    expect(s().tabs).toHaveLength(1);
    expect(released()).toEqual([]);
  });

  it("closes the settings tab without a question, and leaves the home tab alone", async () => {
    const settings = s().openTab({ kind: "settings" });
    await requestCloseTab(settings);
    await requestCloseTab("home");
    expect(s().tabs).toEqual([{ id: "home", kind: "home" }]);
    expect(modalStore.getState().stack).toHaveLength(0);
  });
});

describe("closing annex bundles", () => {
  it("asks once for the bundle and its documents, then removes them all", async () => {
    const annexId = s().addAnnex({
      name: "bundle",
      rows: [{ docId: "r1" }, { docId: null }],
      settings: { coverTemplateDoc: "cover" },
    });
    s().addDoc(model("r1", "a"), { annexId, dirty: true });
    s().addDoc(model("cover", "b"), { annexId, dirty: true });
    s().addDoc(model("other", "c"));
    const closing = requestCloseAnnex(annexId);
    await answer("discard");
    expect(await closing).toBe(true);
    expect(Object.keys(s().docs)).toEqual(["other"]);
    expect(s().annexes[annexId]).toBeUndefined();
    expect(s().tabs.map((t) => t.docId ?? t.kind)).toEqual(["home", "other"]);
    expect(released().sort()).toEqual(["a", "b"]);
  });
});
