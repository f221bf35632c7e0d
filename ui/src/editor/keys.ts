// The editor's keyboard shortcuts as a pure decision: which action a key press asks for and
// whether the browser's default must be stopped. The editor view carries the action out.
import type { ToolId } from "./viewState";

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export type EditorKeyAction =
  | { kind: "undo" }
  | { kind: "redo" }
  | { kind: "save"; saveAs: boolean }
  | { kind: "export" }
  | { kind: "openSearch" }
  | { kind: "copy"; cut: boolean }
  | { kind: "paste" }
  | { kind: "duplicate" }
  | { kind: "selectAll" }
  | { kind: "group" }
  | { kind: "ungroup" }
  | { kind: "arrange"; how: "front" | "forward" | "back" | "backward" }
  | { kind: "zoom"; direction: 1 | -1 }
  | { kind: "fitWidth" }
  | { kind: "delete" }
  | { kind: "escape" }
  | { kind: "nudge"; dx: number; dy: number }
  | { kind: "page"; delta: 1 | -1 }
  | { kind: "pageEdge"; last: boolean }
  | { kind: "tool"; tool: ToolId };

export interface KeyDecision {
  action: EditorKeyAction | null;
  stop: boolean;
}

export const TOOL_LETTERS: Readonly<Record<string, ToolId>> = {
  v: "select",
  h: "hand",
  t: "text",
  r: "rect",
  o: "ellipse",
  l: "line",
  a: "arrow",
  p: "pen",
  m: "highlighter",
  u: "markup",
  x: "redact",
  n: "note",
  e: "eraser",
};

/**
 * The key's Latin letter or digit. Under a Hebrew (or any non-Latin) layout `key` holds the
 * layout's own character, so letter shortcuts fall back to the physical key.
 */
function latinKey(press: KeyPress): string {
  const key = press.key.toLowerCase();
  if (key.length === 1 && key >= " " && key <= "~") return key;
  const physical = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(press.code);
  return physical ? (physical[1] ?? physical[2] ?? key).toLowerCase() : key;
}

const NUDGE: Readonly<Record<string, [number, number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

const act = (action: EditorKeyAction, stop = true): KeyDecision => ({ action, stop });
const NOTHING: KeyDecision = { action: null, stop: false };
const SWALLOW: KeyDecision = { action: null, stop: true };

export function decideEditorKey(
  press: KeyPress,
  ctx: { hasSelection: boolean; selectionCount: number },
): KeyDecision {
  const ctrl = press.ctrlKey || press.metaKey;
  const shift = press.shiftKey;
  const k = latinKey(press);

  if (ctrl) {
    switch (k) {
      case "z":
        return shift ? act({ kind: "redo" }) : act({ kind: "undo" });
      case "y":
        return act({ kind: "redo" });
      case "s":
        return act({ kind: "save", saveAs: shift });
      case "e":
        return act({ kind: "export" });
      case "f":
        return act({ kind: "openSearch" });
      case "c":
        return ctx.hasSelection ? act({ kind: "copy", cut: false }) : NOTHING;
      case "x":
        return ctx.hasSelection ? act({ kind: "copy", cut: true }) : NOTHING;
      case "v":
        return act({ kind: "paste" });
      case "d":
        return ctx.hasSelection ? act({ kind: "duplicate" }) : NOTHING;
      case "a":
        return act({ kind: "selectAll" });
      case "g":
        if (shift) return act({ kind: "ungroup" });
        return ctx.selectionCount > 1 ? act({ kind: "group" }) : SWALLOW;
    }
    // The bracket keys go by the character produced, so a layout that turns Shift+] into "}"
    // never reaches "forward" from the keyboard.
    if (press.key === "]") return act({ kind: "arrange", how: shift ? "forward" : "front" }, false);
    if (press.key === "[") return act({ kind: "arrange", how: shift ? "backward" : "back" }, false);
    if (press.key === "=" || press.key === "+") return act({ kind: "zoom", direction: 1 });
    if (press.key === "-") return act({ kind: "zoom", direction: -1 });
    if (k === "0") return act({ kind: "fitWidth" });
    if (press.key === "Home" || press.key === "End")
      return act({ kind: "pageEdge", last: press.key === "End" });
  }

  if ((press.key === "Delete" || press.key === "Backspace") && ctx.hasSelection)
    return act({ kind: "delete" });
  if (press.key === "Escape") return act({ kind: "escape" }, false);

  const nudge = NUDGE[press.key];
  if (nudge && ctx.hasSelection) {
    const step = shift ? 10 : 1;
    return act({ kind: "nudge", dx: nudge[0] * step, dy: nudge[1] * step });
  }

  if (press.key === "PageDown" || press.key === "PageUp") {
    if (ctx.hasSelection) return NOTHING;
    return act({ kind: "page", delta: press.key === "PageDown" ? 1 : -1 });
  }

  if (ctrl || press.altKey) return NOTHING;

  const tool = TOOL_LETTERS[k];
  if (tool) return act({ kind: "tool", tool }, false);
  return NOTHING;
}

/** Key presses typed into fields never reach the editor's shortcuts. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}
