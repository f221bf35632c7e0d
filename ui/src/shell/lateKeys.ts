// Keys typed into a field just before a click elsewhere. The web view hands the page its key events
// one at a time and its pointer events on their own, so while the page is busy drawing, a click can
// arrive before the last keys typed ahead of it: those then reach the button or box that the click
// focused, and the field loses its last letters. Each event keeps the time it was made; a key made
// before the latest press of the pointer belongs to the text field that had the keyboard then.

interface Press {
  time: number;
  field: HTMLInputElement | HTMLTextAreaElement | null;
}

const TEXT_INPUTS = new Set(["text", "search", "email", "url", "tel", "password", ""]);

function textField(element: Element | null): HTMLInputElement | HTMLTextAreaElement | null {
  if (element instanceof HTMLTextAreaElement) return element.readOnly ? null : element;
  if (element instanceof HTMLInputElement && TEXT_INPUTS.has(element.type) && !element.readOnly)
    return element;
  return null;
}

/** Gives the field a value the way typing does, so that its handlers (React's too) hear of it. */
function typeInto(field: HTMLInputElement | HTMLTextAreaElement, value: string, caret: number): void {
  const prototype =
    field instanceof HTMLInputElement ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(field, value);
  field.setSelectionRange(caret, caret);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** Sends each key typed before the latest click to the field that had the keyboard then. */
export function keepLateKeys(target: Window = window): () => void {
  let press: Press = { time: Number.NEGATIVE_INFINITY, field: null };
  const onPointerDown = (event: PointerEvent) => {
    press = { time: event.timeStamp, field: textField(target.document.activeElement) };
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const field = press.field;
    if (!field?.isConnected || event.timeStamp >= press.time) return;
    if (event.target === field || textField(event.target as Element | null)) return;
    if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    typeInto(field, field.value.slice(0, start) + event.key + field.value.slice(end), start + 1);
  };
  target.addEventListener("pointerdown", onPointerDown, true);
  target.addEventListener("keydown", onKeyDown, true);
  return () => {
    target.removeEventListener("pointerdown", onPointerDown, true);
    target.removeEventListener("keydown", onKeyDown, true);
  };
}
