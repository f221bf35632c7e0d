import { describe, expect, it } from "vitest";
import { fitZoom, wheelZoom, zoomStep } from "./zoom";

describe("zoomStep", () => {
  it.each([
    [1, 1, 1.1],
    [1.05, 1, 1.1],
    [5, 1, 5],
    [1, -1, 0.9],
    [0.25, -1, 0.25],
    [0.1, -1, 0.25],
    [1.05, -1, 1],
  ])("from %d in direction %d gives %d", (z, direction, out) => {
    expect(zoomStep(z, direction)).toBe(out);
  });
});

describe("wheelZoom", () => {
  it("zooms by the wheel and rounds small movements away", () => {
    expect(wheelZoom(1, 100)).toBe(0.86);
    expect(wheelZoom(1, -100)).toBe(1.16);
    expect(wheelZoom(1, 3)).toBe(1);
    expect(wheelZoom(5, -100)).toBe(5);
    expect(wheelZoom(0.1, 100)).toBe(0.1);
  });
});

describe("fitZoom", () => {
  const a4 = { finalW: 595.276, finalH: 841.89 };
  it("fits the width, and the height for a whole page", () => {
    expect(fitZoom("width", a4, { clientWidth: 1200, clientHeight: 800 })).toBe(1.4);
    expect(fitZoom("page", a4, { clientWidth: 1200, clientHeight: 800 })).toBe(0.66);
  });
});
