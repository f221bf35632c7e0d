import { describe, expect, it } from "vitest";
import { canvasScale, isCloseEnough } from "./renderScale";

describe("canvasScale", () => {
  it("draws an A4 page at zoom 2 and pixel ratio 1.5 at the wanted density", () => {
    const wanted = 2 * (96 / 72) * 1.5;
    expect(canvasScale(wanted, 595.276, 841.89)).toBeCloseTo(4);
  });

  it("caps the pixels of a huge page and of a page without size", () => {
    const s = canvasScale(10, 5000, 5000);
    expect(5000 * s * 5000 * s).toBeCloseTo(18_000_000);
    expect(canvasScale(1e6, 0, 0)).toBeCloseTo(Math.sqrt(18_000_000));
  });
});

describe("isCloseEnough", () => {
  it("keeps the picture for changes under 5 %", () => {
    expect(isCloseEnough(2, 2.09)).toBe(true);
    expect(isCloseEnough(2, 2.11)).toBe(false);
  });
});
