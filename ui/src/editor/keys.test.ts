import { describe, expect, it } from "vitest";
import { decideEditorKey, type KeyPress } from "./keys";

const press = (key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});
const none = { hasSelection: false, selectionCount: 0 };
const two = { hasSelection: true, selectionCount: 2 };

describe("decideEditorKey", () => {
  it.each([
    ["undo", press("z", "KeyZ", { ctrlKey: true }), { kind: "undo" }],
    ["redo by Y", press("y", "KeyY", { ctrlKey: true }), { kind: "redo" }],
    ["redo by Shift+Z", press("Z", "KeyZ", { ctrlKey: true, shiftKey: true }), { kind: "redo" }],
    ["save as", press("S", "KeyS", { metaKey: true, shiftKey: true }), { kind: "save", saveAs: true }],
    ["export", press("e", "KeyE", { ctrlKey: true }), { kind: "export" }],
    ["zoom in by +", press("+", "Equal", { ctrlKey: true, shiftKey: true }), { kind: "zoom", direction: 1 }],
    ["zoom out", press("-", "Minus", { ctrlKey: true }), { kind: "zoom", direction: -1 }],
    ["fit width", press("0", "Digit0", { ctrlKey: true }), { kind: "fitWidth" }],
    ["page down", press("PageDown", "PageDown"), { kind: "page", delta: 1 }],
    ["first page", press("Home", "Home", { ctrlKey: true }), { kind: "pageEdge", last: false }],
    ["last page", press("End", "End", { ctrlKey: true }), { kind: "pageEdge", last: true }],
  ])("%s", (_name, key, action) => {
    expect(decideEditorKey(key, none)).toEqual({ action, stop: true });
  });

  it("falls back to the physical key under a Hebrew layout", () => {
    expect(decideEditorKey(press("ז", "KeyZ", { ctrlKey: true }), none).action).toEqual({ kind: "undo" });
    expect(decideEditorKey(press("ר", "KeyR"), none)).toEqual({
      action: { kind: "tool", tool: "rect" },
      stop: false,
    });
    expect(decideEditorKey(press("ה", "KeyV"), none).action).toEqual({ kind: "tool", tool: "select" });
    expect(decideEditorKey(press("ב", "KeyC", { ctrlKey: true }), two).action).toEqual({
      kind: "copy",
      cut: false,
    });
  });

  it("leaves the browser's copy alone without a selection", () => {
    expect(decideEditorKey(press("c", "KeyC", { ctrlKey: true }), none)).toEqual({
      action: null,
      stop: false,
    });
  });

  it("groups only more than one object, but always stops Ctrl+G", () => {
    const one = { hasSelection: true, selectionCount: 1 };
    expect(decideEditorKey(press("g", "KeyG", { ctrlKey: true }), one)).toEqual({ action: null, stop: true });
    expect(decideEditorKey(press("g", "KeyG", { ctrlKey: true }), two).action).toEqual({ kind: "group" });
    expect(decideEditorKey(press("G", "KeyG", { ctrlKey: true, shiftKey: true }), one).action).toEqual({
      kind: "ungroup",
    });
  });

  it("arranges by the character the bracket key produces", () => {
    expect(decideEditorKey(press("]", "BracketRight", { ctrlKey: true }), two)).toEqual({
      action: { kind: "arrange", how: "front" },
      stop: false,
    });
    expect(
      decideEditorKey(press("}", "BracketRight", { ctrlKey: true, shiftKey: true }), two).action,
    ).toBeNull();
  });

  it("nudges a selection, ten points with Shift", () => {
    expect(decideEditorKey(press("ArrowLeft", "ArrowLeft"), two).action).toEqual({
      kind: "nudge",
      dx: -1,
      dy: 0,
    });
    expect(decideEditorKey(press("ArrowDown", "ArrowDown", { shiftKey: true }), two).action).toEqual({
      kind: "nudge",
      dx: 0,
      dy: 10,
    });
    expect(decideEditorKey(press("ArrowLeft", "ArrowLeft"), none).action).toBeNull();
  });

  it("lets the browser scroll pages while objects are selected", () => {
    expect(decideEditorKey(press("PageUp", "PageUp"), two)).toEqual({ action: null, stop: false });
  });

  it("deletes only with a selection, and Escape never stops", () => {
    expect(decideEditorKey(press("Delete", "Delete"), none).action).toBeNull();
    expect(decideEditorKey(press("Backspace", "Backspace"), two).action).toEqual({ kind: "delete" });
    expect(decideEditorKey(press("Escape", "Escape"), none)).toEqual({
      action: { kind: "escape" },
      stop: false,
    });
  });

  it("chooses tools with Shift, but not with Ctrl or Alt", () => {
    expect(decideEditorKey(press("P", "KeyP", { shiftKey: true }), none).action).toEqual({
      kind: "tool",
      tool: "pen",
    });
    expect(decideEditorKey(press("p", "KeyP", { altKey: true }), none).action).toBeNull();
    expect(decideEditorKey(press("q", "KeyQ", { ctrlKey: true }), none).action).toBeNull();
    expect(decideEditorKey(press("q", "KeyQ"), none).action).toBeNull();
  });
});
