import { describe, expect, it } from "vitest";
import {
  normalizeStrokes,
  recognizeShape,
  Stabilizer,
  segmentDistance,
  simplifyPath,
  snapAngle,
} from "./ink";

const around = (n: number, at: (t: number) => { x: number; y: number }) =>
  Array.from({ length: n + 1 }, (_, i) => at(i / n));

/** A square of side 100 walked along its sides, ending where it began. */
const square = [
  ...around(10, (t) => ({ x: 100 * t, y: 0 })),
  ...around(10, (t) => ({ x: 100, y: 100 * t })),
  ...around(10, (t) => ({ x: 100 - 100 * t, y: 100 })),
  ...around(10, (t) => ({ x: 0, y: 100 - 100 * t })),
];
const circle = around(40, (t) => ({
  x: 50 + 50 * Math.cos(2 * Math.PI * t),
  y: 50 + 50 * Math.sin(2 * Math.PI * t),
}));

/** A shaft of 100 to the right, then a head of `length` back toward the start at 30 degrees. */
function arrowStroke(length: number) {
  const shaft = around(10, (t) => ({ x: 100 * t, y: 0 }));
  const angle = Math.PI - Math.PI / 6;
  const head = around(5, (t) => ({
    x: 100 + length * t * Math.cos(angle),
    y: length * t * Math.sin(angle),
  })).slice(1);
  return [...shaft, ...head];
}

describe("the pen's stabiliser", () => {
  it("stays within its radius and trails a pointer that goes beyond it", () => {
    const near = new Stabilizer(5);
    expect([near.push({ x: 0, y: 0 }), near.push({ x: 3, y: 4 })]).toEqual([
      { x: 0, y: 0 },
      { x: 0, y: 0 },
    ]);
    const far = new Stabilizer(5);
    far.push({ x: 0, y: 0 });
    const trailed = far.push({ x: 6, y: 8 });
    expect(trailed.x).toBeCloseTo(3);
    expect(trailed.y).toBeCloseTo(4);
  });
});

describe("a finished stroke", () => {
  it("keeps only the corners of a straight run, and a two-point stroke as it is", () => {
    const run = around(10, (t) => ({ x: 10 * t, y: 20 * t }));
    expect(simplifyPath(run, 0.35)).toEqual([run[0], run[10]]);
    const two = [
      { x: 0, y: 0 },
      { x: 1, y: 5 },
    ];
    expect(simplifyPath(two, 0.35)).toEqual(two);
    const bend = [
      { x: 0, y: 0 },
      { x: 5, y: 5 },
      { x: 10, y: 0 },
    ];
    expect(simplifyPath(bend, 0.35)).toEqual(bend);
  });

  it("snaps a straight stroke onto 45 degrees at its own length", () => {
    const b = snapAngle({ x: 0, y: 0 }, { x: 10, y: 9 });
    expect(Math.atan2(b.y, b.x)).toBeCloseTo(Math.PI / 4);
    expect(Math.hypot(b.x, b.y)).toBeCloseTo(Math.sqrt(181));
  });

  it("is stored as fractions of its box, a single point in a box of 0.01", () => {
    expect(normalizeStrokes([[{ x: 5, y: 7 }]], 0)).toEqual({
      box: { x: 5, y: 7, w: 0.01, h: 0.01 },
      strokes: [[{ x: 0, y: 0 }]],
    });
    const { box, strokes } = normalizeStrokes(
      [
        [
          { x: 10, y: 10 },
          { x: 30, y: 50 },
        ],
      ],
      2,
    );
    expect(box).toEqual({ x: 8, y: 8, w: 24, h: 44 });
    expect(strokes[0]?.[1]?.x).toBeCloseTo(22 / 24);
  });
});

describe("recognising a drawn shape", () => {
  it.each([
    ["a square along its sides", square, "rect"],
    ["a circle drawn round", circle, "ellipse"],
    ["a straight stroke", around(10, (t) => ({ x: 100 * t, y: 30 * t })), "line"],
    ["a shaft with a head of 30 back at 30 degrees", arrowStroke(30), "arrow"],
    ["a head too long", arrowStroke(60), undefined],
    ["three points", square.slice(0, 3), undefined],
    [
      "a scribble smaller than 8",
      around(10, (t) => ({ x: 4 * Math.cos(6 * t), y: 4 * Math.sin(6 * t) })),
      undefined,
    ],
    [
      "a loop 9 wide",
      around(40, (t) => ({
        x: 4.5 + 4.5 * Math.cos(2 * Math.PI * t),
        y: 50 + 50 * Math.sin(2 * Math.PI * t),
      })),
      undefined,
    ],
    ["an open loop", circle.slice(0, 30), undefined],
  ])("%s", (_name, points, kind) => {
    expect(recognizeShape(points)?.kind).toBe(kind);
  });

  it("reports the arrow from its start to its tip", () => {
    expect(recognizeShape(arrowStroke(30))).toMatchObject({ a: { x: 0, y: 0 }, b: { x: 100, y: 0 } });
  });

  it("a short head is no arrow", () => {
    expect(recognizeShape(arrowStroke(5))?.kind).not.toBe("arrow");
  });
});

describe("the eraser's distance", () => {
  it.each([
    [{ x: 5, y: 3 }, 3],
    [{ x: -4, y: 3 }, 5],
    [{ x: 13, y: 4 }, 5],
  ])("from %o to the segment (0,0)–(10,0) is %d", (p, d) => {
    expect(segmentDistance(p, { x: 0, y: 0 }, { x: 10, y: 0 })).toBeCloseTo(d);
  });
});
