import { describe, expect, it } from "vitest";
import {
  cssMatrix,
  type GeometryPage,
  matApply,
  matInvert,
  matMul,
  matRotate,
  normRect,
  normRotation,
  objectBounds,
  pageBox,
  rectsIntersect,
  resizeFactor,
} from "./geometry";

const letter = { s1: { pages: [{ width: 612, height: 792, rotation: 0 }] } };
const pdfPage = (extra: Partial<GeometryPage> = {}): GeometryPage => ({
  source: { kind: "pdf", sourceId: "s1", pageIndex: 0 },
  rotation: 0,
  ...extra,
});

describe("normRotation", () => {
  it.each([
    [0, 0],
    [45, 90],
    [-45, 0],
    [-135, 270],
    [-90, 270],
    [360, 0],
    [450, 90],
    [89, 90],
  ])("%d → %d", (input, out) => {
    expect(normRotation(input)).toBe(out);
  });
});

describe("pageBox", () => {
  it("adds the source's own rotation to the page's", () => {
    const sources = { s1: { pages: [{ width: 612, height: 792, rotation: 90 }] } };
    expect(pageBox(pdfPage({ rotation: 270 }), sources).totalRot).toBe(0);
    expect(pageBox(pdfPage({ rotation: -90 }), letter).totalRot).toBe(270);
  });

  it("crops and turns a page", () => {
    const box = pageBox(
      pdfPage({ rotation: 90, crop: { rect: { x: 100, y: 100, w: 200, h: 300 } } }),
      letter,
    );
    expect([box.finalW, box.finalH]).toEqual([300, 200]);
    const p = matApply(box.baseToFinal, 100, 100);
    expect(p.x).toBeCloseTo(300);
    expect(p.y).toBeCloseTo(0);
  });

  it("normalises a crop given with negative sizes", () => {
    expect(normRect({ x: 300, y: 400, w: -200, h: -300 })).toEqual({ x: 100, y: 100, w: 200, h: 300 });
    const box = pageBox(pdfPage({ crop: { rect: { x: 300, y: 400, w: -200, h: -300 } } }), letter);
    expect(box.crop).toEqual({ x: 100, y: 100, w: 200, h: 300 });
  });

  it("fits a resized page and centres it", () => {
    const box = pageBox(pdfPage({ resize: { width: 595.276, height: 841.89 } }), letter);
    expect(box.finalW).toBe(595.276);
    expect(box.reframe[0]).toBeCloseTo(0.97267, 4);
    expect(box.reframe[4]).toBeCloseTo(0);
    expect(box.reframe[5]).toBeCloseTo(35.766, 2);
    expect(resizeFactor(box)).toBeCloseTo(0.97267, 4);
  });

  it("measures a page of a missing source and a blank page", () => {
    const box = pageBox(pdfPage(), {});
    expect([box.baseW, box.baseH]).toEqual([595.28, 841.89]);
    const blank = pageBox({ source: { kind: "blank", width: 100, height: 50 }, rotation: 180 }, {});
    expect([blank.finalW, blank.finalH]).toEqual([100, 50]);
    const corner = matApply(blank.baseToFinal, 0, 0);
    expect([corner.x, corner.y]).toEqual([100, 50]);
  });
});

describe("matrices", () => {
  it("writes tiny remainders as 0", () => {
    expect(cssMatrix(matRotate(90))).toBe("matrix(0,1,-1,0,0,0)");
  });

  it("inverts a singular matrix to finite numbers", () => {
    const inv = matInvert([0, 0, 0, 0, 5, 5]);
    expect(inv.every(Number.isFinite)).toBe(true);
  });

  it("composes left to right and inverts", () => {
    const m = matMul(matRotate(30), [2, 0, 0, 3, 7, -4]);
    const back = matApply(matInvert(m), ...(Object.values(matApply(m, 5, 9)) as [number, number]));
    expect(back.x).toBeCloseTo(5);
    expect(back.y).toBeCloseTo(9);
  });

  it("bounds a turned object", () => {
    const b = objectBounds({ x: 0, y: 0, w: 20, h: 10, rotation: 90 });
    expect(b.x).toBeCloseTo(5);
    expect(b.y).toBeCloseTo(-5);
    expect(b.w).toBeCloseTo(10);
    expect(b.h).toBeCloseTo(20);
  });
});

describe("rectsIntersect", () => {
  it("does not count touching edges", () => {
    expect(rectsIntersect({ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 })).toBe(false);
    expect(rectsIntersect({ x: 0, y: 0, w: 10, h: 10 }, { x: 9.9, y: 0, w: 10, h: 10 })).toBe(true);
  });
});
