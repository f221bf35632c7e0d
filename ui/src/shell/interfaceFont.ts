// The interface's font stack names faces that many systems lack. WebKit looks a missing family up
// in fontconfig again for every size and weight it lays out, some thousands of times before the
// first page shows, so the stack is narrowed at start to the families this system draws. The
// interface then looks exactly as the whole stack would make it look, without the searches.
// Finding them costs the web view as many font searches again, so the answer is remembered for the
// next start, which uses it at once and finds it again once the window has shown itself.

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

const REMEMBERED_KEY = "interface-font";
/** How long after a start with a remembered answer the families are found again. */
export const RECHECK_MS = 5000;

function recall(storage: Storage | null, stack: string): string | null {
  try {
    const remembered = JSON.parse(storage?.getItem(REMEMBERED_KEY) ?? "null");
    return remembered?.stack === stack && typeof remembered.narrowed === "string"
      ? remembered.narrowed
      : null;
  } catch {
    return null;
  }
}

function remember(storage: Storage | null, stack: string, narrowed: string): void {
  try {
    storage?.setItem(REMEMBERED_KEY, JSON.stringify({ stack, narrowed }));
  } catch {
    // Not remembered: the next start finds the families again.
  }
}

function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/**
 * Narrows the `--font` property of the root to the families this system draws: at once to those
 * remembered from the last start for the same stack, found again a little later (a font installed
 * or removed since then shows from then on), else found now.
 */
export function narrowInterfaceFont(
  root: HTMLElement = document.documentElement,
  storage: Storage | null = pageStorage(),
  measure: () => Measure | null = canvasMeasure,
): void {
  const stack = getComputedStyle(root).getPropertyValue("--font").trim();
  if (!stack) return;
  let shown = stack;
  const show = (narrowed: string | null) => {
    if (narrowed === null || narrowed === shown) return;
    root.style.setProperty("--font", narrowed);
    shown = narrowed;
  };
  const find = () => {
    const measuring = measure();
    if (!measuring) return null;
    const narrowed = narrowFontStack(stack, measuring);
    remember(storage, stack, narrowed);
    return narrowed;
  };
  const remembered = recall(storage, stack);
  if (remembered === null) {
    show(find());
    return;
  }
  show(remembered);
  setTimeout(() => show(find()), RECHECK_MS);
}
