import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { HomeView } from "../home/HomeView";
import { requestCloseDocument } from "../shell/close";
import { blankPagesBeyond, openProjectFile } from "../shell/files";
import { ModalHost, modalStore } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { autosaveAll } from "../shell/project/autosave";
import { saveDocProject } from "../shell/project/save";
import { persistSettings } from "../shell/settings";
import { appStore } from "../shell/store";
import { onCloseRequested } from "../shell/windowDuties";
import { fakeSource, type Handler, installFakeShell } from "../testing/fakeShell";
import { openVersionsDialog, versionText } from "./VersionsDialog";

const initial = appStore.getState();
const s = () => appStore.getState();
const modals = () => modalStore.getState().stack;

function model(id: string, sourceId = "s1", pages = 1): DocumentModel {
  return {
    id,
    name: id,
    metadata: null,
    decorations: {},
    pages: Array.from({ length: pages }, (_, pageIndex) => ({
      id: `${id}-${pageIndex}`,
      source: { kind: "pdf" as const, sourceId, pageIndex },
      rotation: 0,
      objects: [],
      resize: null,
      crop: null,
    })),
  };
}

const rename = (name: string) => (doc: { name: string }) => {
  doc.name = name;
};

/** The shell's answers, with the calls every flow here makes by the way. */
function shellWith(handlers: Record<string, Handler> = {}) {
  return installFakeShell({
    discard_autosave: () => null,
    save_settings: () => null,
    "window:close": () => null,
    "dialog:save": () => "/p/brief.qvale",
    ...handlers,
  });
}

async function answer(value: unknown) {
  await vi.waitFor(() => expect(modals()).toHaveLength(1));
  modals()[0]?.close(value);
}

const loaded = (docs: Record<string, DocumentModel>) => () => ({
  manifest: { version: 1, kind: "editor", docs },
  sources: [],
  assetIds: [],
});

beforeEach(() => {
  appStore.setState(initial, true);
  modalStore.setState({ stack: [] });
  render(<ModalHost />);
});

describe("saving a document as a project", () => {
  it("keeps the last 20 undo states with every source they use, and marks the document saved", async () => {
    const shell = shellWith({ save_project: () => null });
    s().addDoc(model("d", "s0"), { autosaveKey: "k", recoveredFrom: "old" });
    for (let i = 1; i <= 25; i++)
      s().commit("d", (doc) => {
        for (const page of doc.pages) page.source = { kind: "pdf", sourceId: `s${i}`, pageIndex: 0 };
      });
    expect(await saveDocProject("d")).toBe(true);

    const [call] = shell.called("save_project");
    const manifest = call?.manifest as { history: { d: { past: DocumentModel[] } } };
    expect(manifest.history.d.past).toHaveLength(20);
    // The current state and the 20 kept before it: s5 … s25, and nothing older.
    expect([...((call?.sourceIds ?? []) as string[])].sort()).toEqual(
      Array.from({ length: 21 }, (_, i) => `s${i + 5}`).sort(),
    );
    expect(s().docs.d).toMatchObject({
      dirty: false,
      projectPath: "/p/brief.qvale",
      recoveredFrom: undefined,
    });
    expect(shell.called("discard_autosave").map((a) => a.key)).toEqual(["k", "old"]);
    expect(s().settings.recent).toEqual(["/p/brief.qvale"]);
  });

  it("leaves a document that was edited while it was being written marked as changed", async () => {
    shellWith({
      save_project: () => {
        s().commit("d", rename("edited meanwhile"));
        return null;
      },
    });
    s().addDoc(model("d"), { dirty: true });
    expect(await saveDocProject("d")).toBe(true);
    expect(s().docs.d).toMatchObject({ dirty: true, projectPath: "/p/brief.qvale" });
  });

  it("keeps the document changed, its path and its autosave when the save fails", async () => {
    const shell = shellWith({
      save_project: () => {
        throw new Error("I/O error: No space left on device");
      },
    });
    s().addDoc(model("d"), { dirty: true, projectPath: "/p/old.qvale" });
    expect(await saveDocProject("d")).toBe(false);
    expect(s().docs.d).toMatchObject({ dirty: true, projectPath: "/p/old.qvale" });
    expect(shell.called("discard_autosave")).toEqual([]);
    expect(s().toasts[0]).toMatchObject({ kind: "error", detail: "I/O error: No space left on device" });
    expect(s().busy).toBeNull();
  });

  it("is offered when a changed document closes, and the document stays when the save is cancelled", async () => {
    const shell = shellWith({ save_project: () => null, "dialog:save": () => null });
    s().addDoc(model("d"), { dirty: true });
    const closing = requestCloseDocument("d");
    await answer("save");
    expect(await closing).toBe(false);
    expect(s().docs.d?.dirty).toBe(true);
    expect(shell.called("save_project")).toEqual([]);
  });
});

describe("quitting", () => {
  it("writes the autosave before it says that the work was kept", async () => {
    const order: string[] = [];
    shellWith({
      autosave: () => void order.push("autosave"),
      "window:close": () => void order.push("close"),
    });
    s().addDoc(model("d"), { dirty: true });
    const quitting = onCloseRequested();
    await vi.waitFor(() => expect(modals()).toHaveLength(1));
    expect(order).toEqual(["autosave"]);
    expect(document.body.textContent).toContain("נשמרו אוטומטית");
    modals()[0]?.close("quit");
    await quitting;
    expect(order).toEqual(["autosave", "close"]);
  });

  it("says which work would be lost when its autosave fails", async () => {
    s().setSettings({ language: "en" });
    shellWith({
      autosave: () => {
        throw new Error("I/O error: No space left on device");
      },
    });
    s().addDoc(model("Contract"), { dirty: true });
    const quitting = onCloseRequested();
    await vi.waitFor(() => expect(modals()).toHaveLength(1));
    const text = document.body.textContent ?? "";
    expect(text).toContain('"\u2068Contract\u2069"');
    expect(text).toContain("No space left on device");
    expect(text).not.toContain("autosaved");
    modals()[0]?.close("stay");
    await quitting;
  });

  it("saves the work as its project when asked to, and quits only once every piece is saved", async () => {
    s().setSettings({ language: "en" });
    const order: string[] = [];
    let where: string | null = null;
    shellWith({
      autosave: () => null,
      "dialog:save": () => where,
      save_project: (args) => void order.push(`save ${args.path}`),
      "window:close": () => void order.push("close"),
    });
    s().addDoc(model("kept"), { dirty: true, projectPath: "/p/kept.qvale" });
    s().addDoc(model("new"), { dirty: true });
    const stayed = onCloseRequested();
    await vi.waitFor(() => expect(modals()).toHaveLength(1));
    fireEvent.click(screen.getByText("Save and quit"));
    await stayed;
    expect(order).toEqual(["save /p/kept.qvale"]);
    expect(s().docs.new?.dirty).toBe(true);

    where = "/p/new.qvale";
    const quit = onCloseRequested();
    await vi.waitFor(() => expect(modals()).toHaveLength(1));
    fireEvent.click(screen.getByText("Save and quit"));
    await quit;
    expect(order).toEqual(["save /p/kept.qvale", "save /p/new.qvale", "close"]);
  });

  it("saves a settings change made just before the window closes", async () => {
    const order: string[] = [];
    shellWith({
      save_settings: (args) => void order.push(`settings ${(args.settings as { theme: string }).theme}`),
      "window:close": () => void order.push("close"),
    });
    s().setSettings({ theme: "dark" });
    persistSettings();
    await onCloseRequested();
    expect(order).toEqual(["settings dark", "close"]);
  });
});

describe("saving under a new name", () => {
  it.each([
    ["a document opened from a file", { originPath: "/docs/in/scan.pdf" }, false, "/docs/in/d.qvale"],
    ["a project saved as another", { projectPath: "/docs/p/old.qvale" }, true, "/docs/p/d.qvale"],
    ["work from nowhere", {}, false, "d.qvale"],
  ])("%s starts the question in its folder and keeps its own name", async (_, extra, saveAs, start) => {
    const shell = shellWith({ save_project: () => null, "dialog:save": () => "/docs/out/Lease 2027.qvale" });
    s().addDoc(model("d"), extra);
    s().commit("d", (doc) => {
      doc.metadata = { title: "t" };
    });
    expect(await saveDocProject("d", saveAs)).toBe(true);
    expect(shell.called("dialog:save").map((a) => a.defaultPath)).toEqual([start]);
    const entry = s().docs.d;
    expect([entry?.model.name, ...(entry?.past.map((step) => step.name) ?? [])]).toEqual(["d", "d"]);
    expect(entry?.projectPath).toBe("/docs/out/Lease 2027.qvale");
    expect(entry?.dirty).toBe(false);
    const manifest = shell.called("save_project")[0]?.manifest as { docs: Record<string, { name: string }> };
    expect(manifest.docs.d?.name).toBe("d");
  });
});

describe("a bundle's autosave", () => {
  it.each([
    ["its own change", { dirty: true }, null],
    ["a row's edited document", {}, "row"],
    ["its edited cover template", {}, "cover"],
  ])("is written for %s", async (_, extra, dirtyDoc) => {
    const shell = shellWith({ autosave: () => null });
    const annexId = s().addAnnex(
      { name: "Exhibits", rows: [{ docId: "row" }], settings: { coverTemplateDoc: "cover" } },
      { autosaveKey: "bundle", ...extra },
    );
    for (const id of ["row", "cover"]) s().addDoc(model(id), { annexId, dirty: id === dirtyDoc }, false);
    await autosaveAll();
    expect(shell.called("autosave").map((call) => call.key)).toEqual(["bundle"]);
  });

  it("is not written while nothing changed", async () => {
    const shell = shellWith({ autosave: () => null });
    const annexId = s().addAnnex({
      name: "Exhibits",
      rows: [{ docId: "row" }],
      settings: { coverTemplateDoc: "cover" },
    });
    for (const id of ["row", "cover"]) s().addDoc(model(id), { annexId }, false);
    await autosaveAll();
    expect(shell.called("autosave")).toEqual([]);
  });
});

describe("recovering an autosave", () => {
  const autosaves = () => [
    { key: "old", path: "/data/autosave/old.qvale", modified: "29/12/2026 09:10", size: 1, names: ["d"] },
  ];

  it("keeps the file until the recovered work has a copy of its own", async () => {
    const shell = shellWith({
      list_autosaves: autosaves,
      load_project: loaded({ d: model("d") }),
      autosave: () => null,
    });
    render(<HomeView />);
    fireEvent.click(await screen.findByRole("button", { name: "שחזור" }));
    await vi.waitFor(() => expect(s().docs.d?.recoveredFrom).toBe("old"));
    expect(shell.called("discard_autosave")).toEqual([]);

    await autosaveAll();
    expect(shell.called("discard_autosave").map((a) => a.key)).toEqual(["old"]);
    expect(s().docs.d?.recoveredFrom).toBeUndefined();
  });

  it("names the work, and saves recovered work of a saved project to that project without asking", async () => {
    const shell = shellWith({ save_project: () => null, autosave: () => null });
    s().addDoc(model("d"), { dirty: true, projectPath: "/p/brief.qvale", autosaveKey: "k" });
    await autosaveAll();
    const written = shell.called("autosave")[0]?.manifest;
    expect(written).toMatchObject({ projectPath: "/p/brief.qvale" });
    appStore.setState(initial, true);

    shellWith({
      list_autosaves: autosaves,
      load_project: () => ({ manifest: written, sources: [], assetIds: [] }),
      save_project: () => null,
      "dialog:save": () => "/elsewhere/copy.qvale",
    });
    render(<HomeView />);
    expect(await screen.findByText(/"\u2068d\u2069": עבודה שלא נשמרה מ-29\/12\/2026/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "שחזור" }));
    await vi.waitFor(() => expect(s().docs.d?.dirty).toBe(true));
    const again = shellWith({ save_project: () => null, "dialog:save": () => "/elsewhere/copy.qvale" });
    expect(await saveDocProject("d")).toBe(true);
    expect(again.called("dialog:save")).toEqual([]);
    expect(again.called("save_project").map((a) => a.path)).toEqual(["/p/brief.qvale"]);
  });

  it("does not offer the file again while the recovered work holds on to it", async () => {
    shellWith({ list_autosaves: autosaves });
    s().addDoc(model("d"), { dirty: true, recoveredFrom: "old" });
    s().setActiveTab("home");
    render(<HomeView />);
    await vi.waitFor(() => expect(screen.queryByText(/עבודה שלא נשמרה מ-/)).toBeNull());
  });

  it("drops the file with the recovered work when that is closed without saving", async () => {
    const shell = shellWith({ release_sources: () => null });
    s().addDoc(model("d"), { dirty: true, autosaveKey: "new", recoveredFrom: "old" });
    const closing = requestCloseDocument("d");
    await answer("discard");
    await closing;
    expect(shell.called("discard_autosave").map((a) => a.key)).toEqual(["new", "old"]);
  });
});

describe("opening over unsaved work", () => {
  it("gives back the sources it read when the opening is cancelled, and keeps those open work shares", async () => {
    const shell = shellWith({
      load_project: () => ({
        manifest: { version: 1, kind: "editor", docs: { d: model("d") } },
        sources: [fakeSource("s1", "a.pdf"), fakeSource("s9", "b.pdf")],
        assetIds: [],
      }),
      release_sources: () => null,
    });
    s().addSources([fakeSource("s1", "a.pdf")]);
    s().addDoc(model("d"));
    s().commit("d", rename("unsaved name"));
    const opening = openProjectFile("/p/brief.qvale");
    await answer("cancel");
    expect(await opening).toBe(false);
    expect(shell.called("release_sources").map((a) => a.ids)).toEqual([["s9"]]);
  });

  it.each([
    ["cancel", "unsaved name", [], null],
    ["discard", "d", [], "unsaved name"],
    // The save asks for a file; the work keeps its own name.
    ["save", "d", ["/p/brief.qvale"], "unsaved name"],
  ])("answering %s leaves the open document named %s", async (choice, name, saved, replaced) => {
    const shell = shellWith({ load_project: loaded({ d: model("d") }), save_project: () => null });
    s().addDoc(model("d"), { autosaveKey: "replaced" });
    s().commit("d", rename("unsaved name"));
    const opening = openProjectFile("/data/versions/v.qvale", { asRecovery: true });
    await answer(choice);
    expect(await opening).toBe(choice !== "cancel");
    expect(s().docs.d?.model.name).toBe(name);
    expect(shell.called("save_project").map((a) => a.path)).toEqual(saved);
    // The replaced document's autosave is not offered for recovery later; a kept one stays.
    const discarded = shell.called("discard_autosave").map((a) => a.key);
    expect(discarded.includes("replaced")).toBe(choice !== "cancel");
    // A tab that now shows something else says so, naming what it showed.
    const told = s().toasts.map((toast) => toast.text);
    expect(told.filter((text) => text.includes("כבר היה פתוח"))).toEqual(
      replaced === null ? [] : [expect.stringContaining(`\u2068${replaced}\u2069`)],
    );
  });

  it("replaces an open document without changes without asking", async () => {
    shellWith({ load_project: loaded({ d: model("d", "s1", 2) }) });
    s().addDoc(model("d"));
    expect(await openProjectFile("/p/d.qvale")).toBe(true);
    expect(modals()).toHaveLength(0);
    expect(s().docs.d?.model.pages).toHaveLength(2);
  });
});

describe("versions", () => {
  it("opens the chosen version as a changed copy without a project path", async () => {
    const shell = shellWith({
      list_versions: () => [
        { path: "/data/versions/h/2026-12-29_09-10-11.qvale", label: "2026-12-29 09-10-11" },
      ],
      load_project: loaded({ d: model("d") }),
    });
    const opening = openVersionsDialog("/p/brief.qvale");
    fireEvent.click(await screen.findByText("כפי שנשמר ב-\u206829/12/2026 09:10:11\u2069"));
    await opening;
    expect(shell.called("load_project").map((a) => a.path)).toEqual([
      "/data/versions/h/2026-12-29_09-10-11.qvale",
    ]);
    expect(s().docs.d).toMatchObject({ dirty: true, projectPath: undefined });
    expect(s().settings.recent).toEqual([]);
  });

  it("shows no dialog when the versions cannot be listed", async () => {
    shellWith({
      list_versions: () => {
        throw new Error("I/O error");
      },
    });
    await openVersionsDialog("/p/brief.qvale");
    expect(modals()).toHaveLength(0);
  });

  it.each([
    ["2026-12-29 09-10-11", "29/12/2026 09:10:11"],
    ["2026-12-29 09-10-11 02", "29/12/2026 09:10:11 (2)"],
    ["a b.c", "a b.c"],
  ])("shows the label %s as %s", (label, shown) => {
    expect(versionText(label)).toBe(shown);
  });
});

describe("a reloaded source with fewer pages", () => {
  it("turns the pages that showed lost pages into blank pages of their size, and says so", () => {
    const before = fakeSource("s1", "a.pdf", 3, {
      pages: [1, 2, 3].map((n) => ({ width: 100 * n, height: 200 * n, rotation: 0 })),
    });
    s().addDoc(model("d", "s1", 3));
    expect(blankPagesBeyond("s1", 1, before)).toBe(2);
    const sources = s().docs.d?.model.pages.map((page) => page.source);
    expect(sources).toEqual([
      { kind: "pdf", sourceId: "s1", pageIndex: 0 },
      { kind: "blank", width: 200, height: 400 },
      { kind: "blank", width: 300, height: 600 },
    ]);
    expect(s().docs.d?.dirty).toBe(true);
    expect(blankPagesBeyond("s1", 1, before)).toBe(0);
  });
});
