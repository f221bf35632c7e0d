import { describe, expect, it, vi } from "vitest";
import { narrowFontStack, narrowInterfaceFont, RECHECK_MS } from "./interfaceFont";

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

describe("narrowInterfaceFont", () => {
  const STACK = '"Segoe UI", Arial, sans-serif';

  function page() {
    const root = document.createElement("div");
    root.style.setProperty("--font", STACK);
    document.body.append(root);
    return root;
  }

  function storage(): Storage {
    const items = new Map<string, string>();
    return {
      getItem: (key) => items.get(key) ?? null,
      setItem: (key, value) => void items.set(key, value),
    } as Storage;
  }

  it("finds the families once, uses them at the next start at once, and finds them again later", () => {
    vi.useFakeTimers();
    try {
      const kept = storage();
      let installed: Record<string, number> = { Arial: 530 };
      let measured = 0;
      const measure = () => {
        measured++;
        return system(installed);
      };

      const first = page();
      narrowInterfaceFont(first, kept, measure);
      expect(first.style.getPropertyValue("--font")).toBe("Arial, sans-serif");
      expect(measured).toBe(1);

      // A font installed since: the next start uses what it remembers, then sees the new one.
      installed = { Arial: 530, "Segoe UI": 540 };
      const second = page();
      narrowInterfaceFont(second, kept, measure);
      expect(second.style.getPropertyValue("--font")).toBe("Arial, sans-serif");
      expect(measured).toBe(1);
      vi.advanceTimersByTime(RECHECK_MS);
      expect(measured).toBe(2);
      expect(second.style.getPropertyValue("--font")).toBe(STACK);

      const third = page();
      narrowInterfaceFont(third, kept, measure);
      expect(third.style.getPropertyValue("--font")).toBe(STACK);
    } finally {
      vi.useRealTimers();
    }
  });

  it("finds the families again when the stack is not the one remembered, or nothing can be kept", () => {
    const kept = storage();
    kept.setItem("interface-font", JSON.stringify({ stack: "Tahoma, serif", narrowed: "serif" }));
    let measured = 0;
    const measure = () => {
      measured++;
      return system({ Arial: 530 });
    };
    narrowInterfaceFont(page(), kept, measure);
    narrowInterfaceFont(page(), null, measure);
    expect(measured).toBe(2);
  });
});
