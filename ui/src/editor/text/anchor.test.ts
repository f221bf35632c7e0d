import { describe, expect, it } from "vitest";
import { matApply, objectMatrix } from "../geometry";
import { grownTextBox, textDirection } from "./anchor";

describe("a text box growing", () => {
  const box = { x: 100, y: 200, w: 40, h: 20 };
  // The start of the first line, where the user clicked, on the page.
  const lineStart = (b: { x: number; y: number; w: number; h: number }, rotation: number, rtl: boolean) =>
    matApply(objectMatrix(b.x, b.y, b.w, b.h, rotation), rtl ? b.w : 0, 0);

  it.each([
    [0, "ltr"],
    [0, "rtl"],
    [90, "ltr"],
    [270, "rtl"],
    [30, "ltr"],
  ] as const)("turned %i° in a %s text keeps its line's start in place", (rotation, direction) => {
    const grown = grownTextBox({ ...box, rotation }, 120, 45, direction);
    expect(grown).toMatchObject({ w: 120, h: 45 });
    const before = lineStart(box, rotation, direction === "rtl");
    const after = lineStart(grown, rotation, direction === "rtl");
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
  });

  it("grows to the left in a right-to-left text on an upright page", () => {
    expect(grownTextBox({ ...box, rotation: 0 }, 120, 20, "rtl")).toEqual({ x: 20, y: 200, w: 120, h: 20 });
  });

  it.each([
    [{ direction: "auto", text: "שלום world" }, "rtl"],
    [{ direction: "auto", text: "2026 hello שלום" }, "ltr"],
    [{ direction: "ltr", text: "שלום" }, "ltr"],
    [{ direction: "auto", text: "12 ,.!" }, "rtl"],
  ] as const)("reads the direction of %j as %s (a Hebrew interface)", (obj, expected) => {
    expect(textDirection(obj, "rtl")).toBe(expected);
  });
});
