import { beforeEach, describe, expect, it } from "vitest";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import { editorMenuItems } from "./contextMenu";
import { viewStore } from "./viewState";

const obj = (id: string, extra: Record<string, unknown> = {}) =>
  ({ id, type: "rect", x: 0, y: 0, w: 5, h: 5, ...extra }) as never;

beforeEach(() => {
  appStore.setState({ docs: {} });
  appStore.getState().setSettings({ language: "en" });
  const model: DocumentModel = {
    id: "d",
    name: "Doc",
    pages: [
      {
        id: "p",
        source: { kind: "blank", width: 100, height: 100 },
        rotation: 0,
        objects: [
          obj("a"),
          obj("b"),
          obj("g1", { groupId: "g" }),
          obj("g2", { groupId: "g" }),
          obj("l", { locked: true }),
        ],
        resize: null,
        crop: null,
      },
    ],
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
  viewStore.setClipboard(null);
});

const labels = (ids: string[]) => editorMenuItems("d", 0, ids).filter((i) => !i.separator);
const item = (ids: string[], label: string) => labels(ids).find((i) => i.label === label);
const objects = () => appStore.getState().docs.d?.model.pages[0]?.objects ?? [];

describe("the page's context menu", () => {
  it("offers only Paste on empty page, disabled while nothing was copied", () => {
    expect(labels([]).map((i) => [i.label, i.disabled])).toEqual([["Paste", true]]);
  });

  it("groups ungrouped objects, and offers Ungroup once any is grouped", () => {
    expect(item(["a", "b"], "Group")).toBeDefined();
    item(["a", "b"], "Group")?.run?.();
    expect(item(["a", "b"], "Group")).toBeUndefined();
    expect(item(["a", "b"], "Ungroup")?.disabled).toBe(false);
    expect(item(["g1", "a"], "Ungroup")?.disabled).toBe(false);
    expect(item(["a"], "Ungroup")?.disabled).toBe(false);
    expect(item(["l"], "Ungroup")?.disabled).toBe(true);
  });

  it("locks a mixed selection, unlocks an all-locked one", () => {
    item(["a", "l"], "Lock")?.run?.();
    expect(
      objects()
        .filter((o) => o.locked)
        .map((o) => o.id),
    ).toEqual(["a", "l"]);
    item(["a", "l"], "Unlock")?.run?.();
    expect(objects().some((o) => o.locked)).toBe(false);
  });

  it("deletes locked objects too", () => {
    item(["l", "b"], "Delete")?.run?.();
    expect(objects().map((o) => o.id)).toEqual(["a", "g1", "g2"]);
  });
});
