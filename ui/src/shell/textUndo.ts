// WebKitGTK leaves Ctrl+Z and Ctrl+Y in text fields unbound, so undo there would do nothing. The
// physical key is read, not the character, so a Hebrew keyboard layout works the same.

function isTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return ["text", "search", "password", "url", "email", "tel", "number", ""].includes(target.type);
}

export function textUndoCommand(event: KeyboardEvent): "undo" | "redo" | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || !isTextField(event.target)) return null;
  if (event.code === "KeyZ") return event.shiftKey ? "redo" : "undo";
  if (event.code === "KeyY" && !event.shiftKey) return "redo";
  return null;
}

export function bindTextUndo(): void {
  window.addEventListener(
    "keydown",
    (event) => {
      const command = textUndoCommand(event);
      if (!command) return;
      event.preventDefault();
      document.execCommand(command);
    },
    true,
  );
}
