import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { keepLateKeys } from "./lateKeys";

let stop: () => void = () => {};
let field: HTMLInputElement;
let box: HTMLInputElement;
let heard: string[];

function made<T extends Event>(event: T, time: number): T {
  Object.defineProperty(event, "timeStamp", { value: time });
  return event;
}

const press = (on: Element, time: number) =>
  on.dispatchEvent(made(new PointerEvent("pointerdown", { bubbles: true }), time));
const key = (on: Element, name: string, time: number, extra: KeyboardEventInit = {}) =>
  on.dispatchEvent(
    made(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...extra }), time),
  );

beforeEach(() => {
  document.body.innerHTML = '<input id="name" value="report"><input id="box" type="checkbox">';
  field = document.getElementById("name") as HTMLInputElement;
  box = document.getElementById("box") as HTMLInputElement;
  heard = [];
  field.addEventListener("input", () => heard.push(field.value));
  stop = keepLateKeys();
  field.focus();
  field.setSelectionRange(3, 6);
});

afterEach(() => stop());

describe("keys typed before a click", () => {
  it("reach the field that had the keyboard, where its caret was, as typing does", () => {
    press(box, 100);
    box.focus();
    const spaceKept = key(box, " ", 95);
    key(box, "x", 98);
    expect(spaceKept).toBe(false);
    expect(heard).toEqual(["rep ", "rep x"]);
    expect(field.value).toBe("rep x");
  });

  it("stay where they land when typed after the click, with a shortcut held, or into another field", () => {
    press(box, 100);
    box.focus();
    expect(key(box, " ", 101)).toBe(true);
    key(box, "s", 90, { ctrlKey: true });
    key(box, "Tab", 90);
    const other = document.createElement("input");
    document.body.append(other);
    key(other, "q", 90);
    expect(field.value).toBe("report");
  });

  it("stay where they land when no text field had the keyboard at the click", () => {
    box.focus();
    press(box, 100);
    key(box, "x", 95);
    expect(field.value).toBe("report");
  });
});
