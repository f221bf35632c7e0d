// The interface's font stack names faces that many systems lack. WebKit looks a missing family up
// in fontconfig again for every size and weight it lays out, some thousands of times before the
// first page shows, so the stack is narrowed once at start to the families this system draws. The
// interface then looks exactly as the whole stack would make it look, without the searches.

const GENERIC = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"]);

/** The width a sample takes in a CSS font list, in pixels. */
export type Measure = (fontFamily: string) => number;

function families(stack: string): string[] {
  return stack
    .split(",")
    .map((family) => family.trim())
    .filter(Boolean);
}

function unquoted(family: string): string {
  return family.replace(/^(["'])(.*)\1$/, "$2");
}

/**
 * The families of `stack` that this system draws, in their order, with the generic ones kept. A
 * named family counts as missing when text asked of it, with either of two generic families behind
 * it, is as wide as in that generic family alone: the web view fell through to the generic one.
 */
export function narrowFontStack(stack: string, measure: Measure): string {
  const all = families(stack);
  const bases = ["monospace", "serif"];
  const baseWidths = bases.map((base) => measure(base));
  const kept = all.filter((family) => {
    if (GENERIC.has(unquoted(family).toLowerCase())) return true;
    const quoted = `"${unquoted(family).replace(/"/g, '\\"')}"`;
    return bases.some((base, i) => measure(`${quoted}, ${base}`) !== baseWidths[i]);
  });
  return kept.length > 0 ? kept.join(", ") : stack;
}

function canvasMeasure(): Measure | null {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) return null;
  return (fontFamily) => {
    context.font = `32px ${fontFamily}`;
    return context.measureText("mmmmmmmmmmlliWWQq@0123456789").width;
  };
}

/** Narrows the `--font` property of the root to the families this system draws. */
export function narrowInterfaceFont(root: HTMLElement = document.documentElement): void {
  const stack = getComputedStyle(root).getPropertyValue("--font").trim();
  const measure = stack ? canvasMeasure() : null;
  if (!measure) return;
  const narrowed = narrowFontStack(stack, measure);
  if (narrowed !== stack) root.style.setProperty("--font", narrowed);
}
