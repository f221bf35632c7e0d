import { beforeEach, describe, expect, it, vi } from "vitest";
import { emitEvent } from "../bridge";
import { fakeSource, installFakeShell } from "../testing/fakeShell";
import { modalStore } from "./modal";
import type { DocumentModel } from "./model";
import { appStore } from "./store";
import { provideViews } from "./views";
import {
  activeName,
  autosaveTick,
  dropHintKey,
  onCloseRequested,
  resetAutosaveClock,
  routeDroppedFiles,
  START_FILES_WAIT_MS,
  startUp,
  subscribeOpenFiles,
  windowTitle,
} from "./windowDuties";

// The editor as the window sees it: where dropped files go.
const dropIntoDoc = vi.fn(async (_docId: string, _paths: string[]): Promise<string[]> => []);
const noView = () => null;
provideViews({ Home: noView, Settings: noView, Editor: noView, dropIntoDoc });

const initial = appStore.getState();
const s = () => appStore.getState();

function model(id: string, name = id): DocumentModel {
  return {
    id,
    name,
    metadata: null,
    decorations: {},
    pages: [
      {
        id: "p",
        source: { kind: "pdf", sourceId: "s1", pageIndex: 0 },
        rotation: 0,
        objects: [],
        resize: null,
        crop: null,
      },
    ],
  };
}

beforeEach(() => {
  appStore.setState(initial, true);
  modalStore.setState({ stack: [] });
});

describe("start-up", () => {
  it("becomes ready without app_info, with the start-up files opened", async () => {
    const shell = installFakeShell({
      load_settings: () => ({ language: "en", plugins: {} }),
      app_info: () => {
        throw new Error("no");
      },
      list_fonts: () => [{ id: "f#0", family: "F", style: "", bold: false, italic: false, hebrew: true }],
      startup_files: () => ["/p/a.pdf"],
      open_paths: () => [
        { path: "/p/a.pdf", source: fakeSource("s1", "a.pdf"), error: null, needsPassword: false },
      ],
    });
    await startUp();
    // The first view drawn is the document's.
    expect(s()).toMatchObject({ ready: true, defaultFont: "", openingAtStart: false });
    expect(Object.keys(s().docs)).toHaveLength(1);
    expect(s().settings.plugins.annex).toBe(true);
    expect(document.documentElement.dir).toBe("ltr");
    await vi.waitFor(() => expect(s().fonts).toHaveLength(1));
    // The questions of start-up go out together; the files are asked to open before the font list.
    const names = shell.calls.map((c) => c.name);
    expect(names.slice(0, 3).sort()).toEqual(["app_info", "load_settings", "startup_files"]);
    expect(names.indexOf("open_paths")).toBeLessThan(names.indexOf("list_fonts"));
  });

  it("draws the window once the wait is over when a start-up file is slow to open", async () => {
    vi.useFakeTimers();
    try {
      installFakeShell({
        load_settings: () => ({ language: "en", plugins: {} }),
        startup_files: () => ["/p/slow.pdf"],
        open_paths: () => new Promise(() => {}),
      });
      const started = startUp();
      await vi.advanceTimersByTimeAsync(START_FILES_WAIT_MS - 1);
      expect(s().ready).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await started;
      expect(s()).toMatchObject({ ready: true, openingAtStart: true });
    } finally {
      vi.useRealTimers();
    }
  });

  it("opens the files of a second start", async () => {
    installFakeShell({
      open_paths: () => [
        { path: "/p/b.pdf", source: fakeSource("s2", "b.pdf"), error: null, needsPassword: false },
      ],
    });
    const stop = subscribeOpenFiles();
    emitEvent("open-files", ["/p/b.pdf"]);
    await vi.waitFor(() => expect(Object.values(s().docs)[0]?.model.name).toBe("b"));
    stop();
  });
});

describe("autosave", () => {
  it("writes dirty documents once the interval has run out, and not those of a bundle", () => {
    const shell = installFakeShell({ autosave: () => null });
    resetAutosaveClock(0);
    s().setSettings({ autosaveSeconds: 60 });
    s().addDoc(model("clean"));
    s().addDoc(model("dirty"), { dirty: true, originPath: "/p/dirty.pdf" });
    const annexId = s().addAnnex({
      name: "b",
      rows: [{ docId: "row" }],
      settings: { coverTemplateDoc: null },
    });
    s().addDoc(model("row"), { dirty: true, annexId }, false);

    autosaveTick(55_000);
    expect(shell.calls).toHaveLength(0);
    autosaveTick(60_000);
    const keys = shell.called("autosave").map((args) => args.key);
    expect(keys).toEqual([s().docs.dirty?.autosaveKey, s().annexes[annexId]?.autosaveKey]);
    const [editor, annex] = shell.called("autosave");
    expect(editor).toMatchObject({
      sourceIds: ["s1"],
      manifest: { kind: "editor", meta: { dirty: { originPath: "/p/dirty.pdf" } } },
    });
    expect(annex).toMatchObject({ manifest: { kind: "annex", docs: { row: { id: "row" } } } });
    autosaveTick(65_000);
    expect(shell.called("autosave")).toHaveLength(2);
  });

  it("does nothing while switched off, and resumes once the new interval has passed", () => {
    const shell = installFakeShell({ autosave: () => null });
    resetAutosaveClock(0);
    s().addDoc(model("d"), { dirty: true });
    s().setSettings({ autosaveSeconds: 0 });
    autosaveTick(600_000);
    expect(shell.calls).toHaveLength(0);
    s().setSettings({ autosaveSeconds: 30 });
    autosaveTick(600_000);
    expect(shell.calls).toHaveLength(1);
    autosaveTick(625_000);
    expect(shell.calls).toHaveLength(1);
  });
});

describe("closing the window and its title", () => {
  it("closes at once with clean documents, and asks first with a dirty one", async () => {
    const shell = installFakeShell({ "window:close": () => null });
    s().addDoc(model("d"));
    await onCloseRequested();
    expect(shell.called("window:close")).toHaveLength(1);

    s().patchDocState("d", { dirty: true });
    const kept = onCloseRequested();
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    modalStore.getState().stack[0]?.close("stay");
    await kept;
    expect(shell.called("window:close")).toHaveLength(1);

    const quit = onCloseRequested();
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    modalStore.getState().stack[0]?.close("quit");
    await quit;
    expect(shell.called("window:close")).toHaveLength(2);
  });

  it("names the active document or bundle", () => {
    const annexId = s().addAnnex({ name: "Bundle", rows: [], settings: { coverTemplateDoc: null } });
    expect(windowTitle(activeName(s()))).toBe("Bundle — Quirevale");
    s().addDoc(model("row", "Exhibit"), { annexId });
    expect(windowTitle(activeName(s()))).toBe("Exhibit — Quirevale");
    s().setActiveTab("home");
    expect(windowTitle(activeName(s()))).toBe("Quirevale");
  });
});

describe("dropped files", () => {
  it("open as new documents outside an editor, and a project opens in its own tab", async () => {
    const shell = installFakeShell({
      open_paths: () => [
        { path: "/p/a.pdf", source: fakeSource("s1", "a.pdf"), error: null, needsPassword: false },
      ],
      load_project: () => ({
        manifest: { kind: "editor", docs: { x: model("x") } },
        sources: [],
        assetIds: [],
      }),
    });
    s().openTab({ kind: "settings" });
    await routeDroppedFiles(["/p/a.pdf"]);
    expect(Object.values(s().docs).map((d) => d.model.name)).toEqual(["a"]);
    await routeDroppedFiles(["/p/x.qvale"]);
    expect(shell.called("load_project")).toHaveLength(1);
    expect(s().tabs.find((t) => t.id === s().activeTab)?.docId).toBe("x");
  });

  it("go into the open document, unless a project is among them", async () => {
    const shell = installFakeShell({
      load_project: () => ({ manifest: { kind: "editor", docs: {} }, sources: [], assetIds: [] }),
      open_paths: () => [],
    });
    s().addDoc(model("d"));
    await routeDroppedFiles(["/p/a.pdf", "/p/b.png"]);
    expect(dropIntoDoc).toHaveBeenCalledWith("d", ["/p/a.pdf", "/p/b.png"]);
    await routeDroppedFiles(["/p/a.pdf", "/p/c.QVALE"]);
    expect(dropIntoDoc).toHaveBeenCalledTimes(1);
    expect(shell.called("load_project")).toHaveLength(1);
  });

  it("are announced as what the drop will do where they are held", () => {
    expect(dropHintKey()).toBe("home.dropNow");
    s().addDoc(model("d"));
    expect(dropHintKey()).toBe("home.dropInsert");
    s().openTab({ kind: "settings" });
    expect(dropHintKey()).toBe("home.dropNow");
  });
});
