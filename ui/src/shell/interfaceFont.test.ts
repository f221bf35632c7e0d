import { describe, expect, it } from "vitest";
import { narrowFontStack } from "./interfaceFont";

// A system with Arial (under any name) and the generic families, where each family has its own width.
function system(installed: Record<string, number>) {
  const widths: Record<string, number> = { monospace: 600, serif: 500, "sans-serif": 520, ...installed };
  return (list: string) => {
    for (const family of list.split(",").map((f) => f.trim().replace(/^"(.*)"$/, "$1"))) {
      const width = widths[family];
      if (width !== undefined) return width;
    }
    return 480;
  };
}

describe("narrowFontStack", () => {
  it.each([
    ['"Segoe UI Variable Text", "Segoe UI", Tahoma, Arial, sans-serif', { Arial: 530 }, "Arial, sans-serif"],
    [
      '"Segoe UI", Tahoma, Arial, sans-serif',
      { "Segoe UI": 540, Arial: 530 },
      '"Segoe UI", Arial, sans-serif',
    ],
    ["Tahoma, sans-serif", {}, "sans-serif"],
    // A family as wide as one generic family is still found through the other.
    ["Courierish, serif", { Courierish: 600 }, "Courierish, serif"],
  ])("%s on a system with %o is %s", (stack, installed, narrowed) => {
    expect(narrowFontStack(stack, system(installed))).toBe(narrowed);
  });

  it("keeps the whole stack when nothing in it is drawn", () => {
    expect(narrowFontStack("Tahoma, Verdana", system({}))).toBe("Tahoma, Verdana");
  });
});
