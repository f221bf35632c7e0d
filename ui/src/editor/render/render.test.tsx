import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Decorations, TextObj } from "../../shell/model";
import { arrowHead, dashPattern, inkPathData } from "./drawing";
import { ObjectView } from "./ObjectView";

const textPreview = vi.fn();
const decorationsPreview = vi.fn();
vi.mock("../../shell/api", () => ({
  api: {
    textPreview: (...args: unknown[]) => textPreview(...args),
    decorationsPreview: (...args: unknown[]) => decorationsPreview(...args),
    fontBytes: () => Promise.reject(new Error("none")),
    assetBytes: () => Promise.reject(new Error("none")),
  },
}));
const service = await import("./renderService");
const { useDecorations } = await import("./useRender");

const flush = () => act(async () => {});

beforeEach(() => {
  service.resetRenderCaches();
  textPreview.mockReset();
  decorationsPreview.mockReset();
});

const props = (text: string) => ({ text, fontId: "f", fontSize: 12 });

describe("laid-out text", () => {
  it("shares one layout for widths that round alike, and ignores the width of an auto-width text", () => {
    expect(service.textLayoutKey(props("a"), 100.004)).toBe(service.textLayoutKey(props("a"), 100.001));
    const auto = { ...props("a"), autoWidth: true };
    expect(service.textLayoutKey(auto, 10)).toBe(service.textLayoutKey(auto, 500));
  });

  it("asks once for one layout, and lets the first inserted go after 3000 others", async () => {
    textPreview.mockResolvedValue({ path: "M0 0Z", width: 1, height: 1 });
    await Promise.all([
      service.getTextPreview(props("first"), 10),
      service.getTextPreview(props("first"), 10),
    ]);
    expect(textPreview).toHaveBeenCalledTimes(1);
    for (let i = 0; i < 3000; i++) await service.getTextPreview(props(`t${i}`), 10);
    await service.getTextPreview(props("t0"), 10);
    expect(textPreview).toHaveBeenCalledTimes(3001);
    await service.getTextPreview(props("first"), 10);
    expect(textPreview).toHaveBeenCalledTimes(3002);
  });

  it("keeps a failed layout as none, without asking again", async () => {
    textPreview.mockRejectedValue(new Error("no font"));
    expect(await service.getTextPreview(props("x"), 10)).toBeNull();
    expect(await service.getTextPreview(props("x"), 10)).toBeNull();
    expect(textPreview).toHaveBeenCalledTimes(1);
  });
});

const decorated: Decorations = { header: { fontId: "f", center: "Header" } };
const item = {
  path: "M0 0L1 1Z",
  imageAssetId: null,
  width: 1,
  matrix: [1, 0, 0, 1, 0, 0],
  color: "#000",
  opacity: 1,
  underObjects: false,
};

function Decorated({ pageIndex, decorations = decorated }: { pageIndex: number; decorations?: Decorations }) {
  const items = useDecorations({
    decorations,
    pageIndex,
    pageCount: 3000,
    width: 100,
    height: 100,
    name: "n",
  });
  return <output>{items.length}</output>;
}

describe("a page's decorations", () => {
  it("are never asked for a document without any", async () => {
    const { container } = render(<Decorated pageIndex={0} decorations={{}} />);
    await flush();
    expect(decorationsPreview).not.toHaveBeenCalled();
    expect(container.textContent).toBe("0");
  });

  it("are asked again once the cache has let them go", async () => {
    decorationsPreview.mockResolvedValue([item]);
    const page = render(<Decorated pageIndex={0} />);
    await flush();
    expect(page.container.textContent).toBe("1");
    // Two thousand other pages pass through the cache while this one stays on screen.
    for (let i = 1; i <= 2000; i++)
      await service.getDecorations({
        decorations: decorated,
        pageIndex: i,
        pageCount: 3000,
        width: 100,
        height: 100,
        name: "n",
      });
    const before = decorationsPreview.mock.calls.length;
    page.rerender(<Decorated pageIndex={0} />);
    await flush();
    expect(decorationsPreview.mock.calls.length).toBe(before + 1);
    expect(page.container.textContent).toBe("1");
  });

  it("draw nothing when refused, and are not asked again for the same page", async () => {
    decorationsPreview.mockRejectedValue(new Error("bad decorations"));
    const page = render(<Decorated pageIndex={0} />);
    await flush();
    page.rerender(<Decorated pageIndex={0} />);
    await flush();
    expect(decorationsPreview).toHaveBeenCalledTimes(1);
    expect(page.container.textContent).toBe("0");
  });
});

describe("drawing objects", () => {
  it.each([
    [[], ""],
    [[{ x: 1, y: 2 }], "M1 2L1.01 2"],
    [
      [
        { x: 0, y: 0 },
        { x: 3, y: 2.5 },
      ],
      "M0 0L3 2.5",
    ],
    [
      [
        { x: 0, y: 0 },
        { x: 2, y: 2 },
        { x: 4, y: 0 },
      ],
      "M0 0Q2 2 3 1L4 0",
    ],
  ])("ink %j is drawn as %s", (points, path) => {
    expect(inkPathData(points)).toBe(path);
  });

  it("shortens an arrow's shaft into its head and sizes the head from the width", () => {
    const head = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 3);
    expect(head.shaftEnd.x).toBeCloseTo(100 - 0.9 * 12);
    expect(head.left).toEqual({ x: 88, y: 6 });
    expect([dashPattern("dashed", 2), dashPattern("dotted", 2), dashPattern("solid", 2)]).toEqual([
      "6 4",
      "0 4",
      undefined,
    ]);
  });

  it("shows an empty text box as a dashed placeholder and sizes it from its layout", async () => {
    textPreview.mockResolvedValue({
      path: "M0 0L5 5Z",
      width: 42,
      height: 17,
      lineCount: 1,
      fallbackFonts: [],
      firstBaseline: 12,
    });
    const onAutoSize = vi.fn();
    const obj: TextObj = {
      id: "t",
      type: "text",
      x: 0,
      y: 0,
      w: 40,
      h: 15,
      text: "",
      fontId: "f",
      fontSize: 12,
      autoWidth: true,
    };
    const { container, rerender } = render(
      <svg aria-hidden="true">
        <ObjectView obj={obj} onAutoSize={onAutoSize} />
      </svg>,
    );
    expect(container.querySelector('rect[stroke-dasharray="3 3"]')).not.toBeNull();
    rerender(
      <svg aria-hidden="true">
        <ObjectView obj={{ ...obj, text: "Hi" }} onAutoSize={onAutoSize} />
      </svg>,
    );
    await flush();
    expect(container.querySelector("path")?.getAttribute("d")).toBe("M0 0L5 5Z");
    expect(onAutoSize).toHaveBeenCalledWith("t", 42, 17);
  });
});
