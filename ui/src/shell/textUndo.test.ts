import { describe, expect, it } from "vitest";
import { textUndoCommand } from "./textUndo";

function press(target: EventTarget, init: KeyboardEventInit) {
  let command: string | null = null;
  target.addEventListener("keydown", (event) => {
    command = textUndoCommand(event as KeyboardEvent);
  });
  target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init }));
  return command;
}

describe("undo in text fields", () => {
  it.each([
    [{ code: "KeyZ", key: "ז", ctrlKey: true }, "undo"],
    [{ code: "KeyZ", key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    [{ code: "KeyY", key: "y", ctrlKey: true }, "redo"],
    [{ code: "KeyZ", key: "z" }, null],
    [{ code: "KeyZ", key: "z", ctrlKey: true, altKey: true }, null],
  ])("%o in a text field gives %s", (init, command) => {
    expect(press(document.createElement("input"), init)).toBe(command);
  });

  it("leaves other elements to the page's own shortcuts", () => {
    const box = document.createElement("input");
    box.type = "checkbox";
    expect(press(box, { code: "KeyZ", ctrlKey: true })).toBeNull();
    expect(press(document.createElement("div"), { code: "KeyZ", ctrlKey: true })).toBeNull();
  });
});
