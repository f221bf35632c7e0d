import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel } from "./model";
import { appStore, type DocEntry, SETTINGS_DEFAULTS } from "./store";

const initial = appStore.getState();

function doc(id = "d1"): DocumentModel {
  return {
    id,
    name: "contract",
    metadata: null,
    decorations: {},
    pages: [
      {
        id: "p1",
        source: { kind: "blank", width: 100, height: 100 },
        rotation: 0,
        objects: [],
        resize: null,
        crop: null,
      },
    ],
  };
}

const s = () => appStore.getState();
const entry = (id = "d1") => s().docs[id] as DocEntry;
const rotate = (by: number) => (draft: { pages: { rotation: number }[] }) => {
  const page = draft.pages[0];
  if (page) page.rotation = (page.rotation + by) % 360;
};
const setRotation = (value: number) => (draft: { pages: { rotation: number }[] }) => {
  const page = draft.pages[0];
  if (page) page.rotation = value;
};

beforeEach(() => {
  vi.useFakeTimers();
  appStore.setState(initial, true);
});
afterEach(() => vi.useRealTimers());

describe("commit and merging", () => {
  it("records nothing for a recipe that changes nothing", () => {
    s().addDoc(doc());
    s().commit("d1", rotate(90));
    s().undo("d1");
    s().patchDocState("d1", { dirty: false });
    const before = entry();
    s().commit("d1", () => {});
    expect(entry()).toBe(before);
    expect(entry().future).toHaveLength(1);
    expect(entry().dirty).toBe(false);
  });

  it("shares unchanged parts and freezes the new model", () => {
    const model = doc();
    model.pages.push({ ...model.pages[0], id: "p2" } as DocumentModel["pages"][0]);
    s().addDoc(model);
    const before = entry().model;
    s().commit("d1", rotate(90));
    expect(entry().model.pages[1]).toBe(before.pages[1]);
    expect(entry().past[0]).toBe(before);
    expect(Object.isFrozen(entry().model.pages[0])).toBe(true);
  });

  it.each([
    { gap: 1100, steps: 1 },
    { gap: 1200, steps: 2 },
  ])("merges commits with one key $gap ms apart into $steps step(s)", ({ gap, steps }) => {
    s().addDoc(doc());
    s().commit("d1", setRotation(90), "rot");
    vi.advanceTimersByTime(gap);
    s().commit("d1", setRotation(180), "rot");
    expect(entry().past).toHaveLength(steps);
  });

  it("keeps merging while each edit follows the last within the window", () => {
    s().addDoc(doc());
    for (let i = 1; i <= 5; i++) {
      s().commit("d1", setRotation(i), "rot");
      vi.advanceTimersByTime(1000);
    }
    expect(entry().past).toHaveLength(1);
  });

  it("starts a new step after another key or an undo", () => {
    s().addDoc(doc());
    s().commit("d1", setRotation(1), "a");
    s().commit("d1", setRotation(2), "b");
    s().commit("d1", setRotation(3), "a");
    expect(entry().past).toHaveLength(3);
    s().undo("d1");
    s().commit("d1", setRotation(4), "a");
    expect(entry().past).toHaveLength(3);
    s().undo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(2);
  });

  it("drops the oldest snapshot past 150 and empties redo on commit", () => {
    s().addDoc(doc());
    for (let i = 1; i <= 151; i++) s().commit("d1", setRotation(i));
    expect(entry().past).toHaveLength(150);
    expect(entry().past[0]?.pages[0]?.rotation).toBe(1);
    s().undo("d1");
    s().undo("d1");
    expect(entry().future).toHaveLength(2);
    s().commit("d1", setRotation(999));
    expect(entry().future).toHaveLength(0);
    expect(entry().past.length + entry().future.length).toBeLessThanOrEqual(150);
  });
});

describe("undo, redo and gestures", () => {
  it("moves snapshots between the lists and marks the document dirty, also back at its saved state", () => {
    s().addDoc(doc());
    s().undo("d1");
    s().redo("d1");
    expect(entry().dirty).toBe(false);
    s().commit("d1", rotate(90));
    // Saved here, as a project save marks it.
    s().patchDocState("d1", { dirty: false });
    s().undo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(0);
    expect(entry().dirty).toBe(true);
    s().patchDocState("d1", { dirty: false });
    s().redo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(90);
    expect(entry().dirty).toBe(true);
    expect(entry().past).toHaveLength(1);
    expect(entry().future).toHaveLength(0);
    // A gesture counts as a step like any other.
    s().patchDocState("d1", { dirty: false });
    s().beginGesture("d1");
    s().live("d1", rotate(90));
    s().endGesture("d1");
    expect(entry().dirty).toBe(true);
  });

  it("keeps an annex bundle unsaved after undoing back to where it was opened", () => {
    const id = s().addAnnex({ name: "B", rows: [], settings: { coverTemplateDoc: null } });
    s().commitAnnex(id, (project) => {
      project.name = "C";
    });
    s().undoAnnex(id);
    expect(s().annexes[id]?.project.name).toBe("B");
    expect(s().annexes[id]?.dirty).toBe(true);
  });

  it("records a gesture as one step, and nothing for a gesture that changed nothing", () => {
    s().addDoc(doc());
    s().beginGesture("d1");
    s().endGesture("d1");
    expect(entry().past).toHaveLength(0);
    expect(entry().dirty).toBe(false);
    s().beginGesture("d1");
    for (let i = 1; i <= 10; i++) s().live("d1", setRotation(i));
    expect(entry().past).toHaveLength(0);
    s().endGesture("d1");
    expect(entry().past).toHaveLength(1);
    expect(entry().gestureBase).toBeNull();
    s().undo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(0);
  });

  it("ends a running gesture before undo, so its base cannot come back later", () => {
    s().addDoc(doc());
    s().commit("d1", setRotation(90));
    s().beginGesture("d1");
    s().live("d1", setRotation(180));
    s().undo("d1");
    expect(entry().gestureBase).toBeNull();
    expect(entry().model.pages[0]?.rotation).toBe(90);
    s().endGesture("d1");
    expect(entry().past).toHaveLength(1);
    s().undo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(0);
    s().redo("d1");
    s().redo("d1");
    expect(entry().model.pages[0]?.rotation).toBe(180);
  });

  it("ends a running gesture before redo too", () => {
    s().addDoc(doc());
    s().commit("d1", setRotation(90));
    s().undo("d1");
    s().beginGesture("d1");
    s().live("d1", setRotation(45));
    s().redo("d1");
    expect(entry().gestureBase).toBeNull();
    // The gesture became a step, which emptied the redo list; redo had nothing left to bring back.
    expect(entry().model.pages[0]?.rotation).toBe(45);
    expect(entry().future).toHaveLength(0);
  });

  it("annex history follows the same rules", () => {
    const id = s().addAnnex({ name: "bundle", rows: [], settings: { coverTemplateDoc: null } });
    s().commitAnnex(
      id,
      (p) => {
        p.name = "a";
      },
      "set-name",
    );
    s().commitAnnex(
      id,
      (p) => {
        p.name = "ab";
      },
      "set-name",
    );
    expect(s().annexes[id]?.past).toHaveLength(1);
    s().undoAnnex(id);
    expect(s().annexes[id]?.project.name).toBe("bundle");
    expect(s().annexes[id]?.lastMergeKey).toBeUndefined();
    s().redoAnnex(id);
    expect(s().annexes[id]?.project.name).toBe("ab");
  });
});

describe("tabs", () => {
  it("reuses the tab of an open document and adds none for a document added closed", () => {
    s().addDoc(doc("a"));
    s().addDoc(doc("b"), {}, false);
    expect(s().tabs.map((t) => t.kind)).toEqual(["home", "editor"]);
    const tab = s().openTab({ kind: "editor", docId: "a" });
    s().setActiveTab("home");
    expect(s().openTab({ kind: "editor", docId: "a" })).toBe(tab);
    expect(s().activeTab).toBe(tab);
    expect(s().tabs).toHaveLength(2);
  });

  it("activates the tab before a closed active one, or the new first tab", () => {
    const a = s().openTab({ kind: "editor", docId: "a" });
    const b = s().openTab({ kind: "editor", docId: "b" });
    s().closeTab(b);
    expect(s().activeTab).toBe(a);
    s().setActiveTab("home");
    s().closeTab("home");
    expect(s().activeTab).toBe(a);
    s().closeTab(a);
    expect(s().tabs).toEqual([{ id: "home", kind: "home" }]);
    expect(s().activeTab).toBe("home");
  });

  it("keeps the active tab when another one closes", () => {
    const a = s().openTab({ kind: "settings" });
    const b = s().openTab({ kind: "editor", docId: "x" });
    s().closeTab(a);
    expect(s().activeTab).toBe(b);
  });
});

describe("toasts and settings", () => {
  it("keeps five toasts and dismisses each after its kind's time", () => {
    for (let i = 1; i <= 6; i++) s().toast("info", `t${i}`);
    expect(s().toasts.map((t) => t.text)).toEqual(["t2", "t3", "t4", "t5", "t6"]);
    appStore.setState({ toasts: [] });
    s().toast("error", "e");
    s().toast("warning", "w", { label: "go", run: () => {} });
    s().toast("success", "ok");
    vi.advanceTimersByTime(4499);
    expect(s().toasts).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(s().toasts.map((t) => t.text)).toEqual(["e", "w"]);
    vi.advanceTimersByTime(3500);
    expect(s().toasts.map((t) => t.text)).toEqual(["e"]);
    vi.advanceTimersByTime(1000);
    expect(s().toasts).toHaveLength(0);
  });

  it("replaces nested settings whole", () => {
    s().setSettings({ plugins: { annex: false } });
    expect(s().settings).toEqual({ ...SETTINGS_DEFAULTS, plugins: { annex: false } });
  });
});
