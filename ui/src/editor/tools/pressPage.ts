// A press on a page's interactive surface: which gesture it starts under which tool.

import { newNoteObject } from "../edit/factories";
import { addObject } from "../edit/objectCommands";
import { editExistingText } from "../text/editExistingText";
import { type ToolId, viewStore } from "../viewState";
import type { PageContext, PointerInput } from "./context";
import { pressCreate } from "./createTool";
import { pressDraw } from "./drawTool";
import { pressErase } from "./eraseTool";
import type { Gesture } from "./gesture";
import { pressHandle } from "./handleTools";
import { pressPan } from "./panTool";
import { pressSelect } from "./selectTool";

/**
 * A note is placed on release, once the press has moved the focus where it goes; its text field in
 * the properties panel then takes the keyboard, so that what the user types next is the note's.
 */
function pressNote(ctx: PageContext, input: PointerInput): Gesture {
  const at = input.point;
  return {
    move() {},
    up() {
      const note = newNoteObject(ctx.options(), at.x, at.y);
      addObject(ctx.docId, ctx.index, note);
      viewStore.patch(ctx.docId, { tool: "select", showProps: true, typingNoteId: note.id });
    },
    cancel() {},
  };
}

/** A press that starts a gesture answers it; the page view then captures the pointer. */
export function pressPage(ctx: PageContext, input: PointerInput, tool: ToolId): Gesture | null {
  if (input.button === 1 || (input.button === 0 && tool === "hand")) return pressPan(ctx, input);
  if (input.button !== 0) return null;
  const view = viewStore.get(ctx.docId);
  if (view.currentPage !== ctx.index) viewStore.patch(ctx.docId, { currentPage: ctx.index });

  if (input.hit.kind === "handle") {
    const selected = ctx.objects().filter((o) => view.selection.includes(o.id));
    const [only] = selected;
    if (selected.length === 1 && only && !only.locked)
      return pressHandle(ctx, only, input.hit.name, input.point);
  }

  switch (tool) {
    case "select":
      return pressSelect(ctx, input);
    case "pen":
    case "highlighter":
      return pressDraw(ctx, input, tool);
    case "eraser":
      return pressErase(ctx, input);
    case "note":
      return pressNote(ctx, input);
    case "editText":
      void editExistingText(ctx.docId, ctx.index, input.point);
      return null;
    case "markup":
    case "redactText":
    case "hand":
      return null;
    default:
      return pressCreate(ctx, input, tool);
  }
}
