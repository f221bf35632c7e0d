import { describe, expect, it } from "vitest";
import { dragFrame, frameAroundContent } from "./cropFrame";

const frame = { x: 100, y: 100, w: 200, h: 300 };
const W = 595;
const H = 842;

describe("dragging the crop frame", () => {
  it.each([
    ["moved past the right edge stops at it", "move", 1000, 0, { x: 395, y: 100, w: 200, h: 300 }],
    ["moved past the top stops at it", "move", 0, -500, { x: 100, y: 0, w: 200, h: 300 }],
    [
      "its west handle over the east edge stops 10 points from it",
      "w",
      500,
      0,
      { x: 290, y: 100, w: 10, h: 300 },
    ],
    [
      "its north-west handle past the page corner stops there",
      "nw",
      -500,
      -500,
      { x: 0, y: 0, w: 300, h: 400 },
    ],
    [
      "its south-east handle past the page stops at the page",
      "se",
      1000,
      1000,
      { x: 100, y: 100, w: 495, h: 742 },
    ],
    [
      "its north handle below the south edge stops 10 points from it",
      "n",
      0,
      900,
      { x: 100, y: 390, w: 200, h: 10 },
    ],
  ] as const)("%s", (_, grip, dx, dy, expected) => {
    expect(dragFrame(frame, grip, dx, dy, W, H)).toEqual(expected);
  });
});

describe("the frame found from a page's content", () => {
  it("is the content widened by 8 points, within the page", () => {
    expect(frameAroundContent([20, 30, 100, 50], W, H)).toEqual({ x: 12, y: 22, w: 116, h: 66 });
    expect(frameAroundContent([2, 3, 590, 838], W, H)).toEqual({ x: 0, y: 0, w: 595, h: 842 });
  });
});
