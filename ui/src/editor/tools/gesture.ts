// A gesture is what one press starts and its release (or a cancelled pointer) ends. Each tool is
// a small state machine in its own file; a gesture that opened an undo step through
// `beginGesture` closes it on release and on cancel alike.

import type { Draft } from "immer";
import type { DocumentModel, Obj } from "../../shell/model";
import { appStore } from "../../shell/store";
import type { PageContext, PointerInput } from "./context";

export interface Gesture {
  move(input: PointerInput): void;
  up(input: PointerInput): void;
  /** The pointer was taken away (lost capture, cancel): end without finishing what a release would. */
  cancel(): void;
}

/** Changes the page's objects without an undo step; the gesture's `endGesture` makes the one step. */
export function liveObjects(
  ctx: PageContext,
  change: (obj: Draft<Obj>) => void,
  ids: ReadonlySet<string>,
): void {
  appStore.getState().live(ctx.docId, (doc: Draft<DocumentModel>) => {
    for (const obj of doc.pages[ctx.index]?.objects ?? []) if (ids.has(obj.id)) change(obj);
  });
}

/** A gesture inside one undo step: begun at the press, closed on release or cancel. */
export function undoStepGesture(ctx: PageContext, moveTo: (input: PointerInput) => void): Gesture {
  appStore.getState().beginGesture(ctx.docId);
  const close = () => {
    ctx.show(null, null);
    appStore.getState().endGesture(ctx.docId);
  };
  return { move: moveTo, up: close, cancel: close };
}
