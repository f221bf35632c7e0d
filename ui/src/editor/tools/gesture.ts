// A gesture is what one press starts and its release (or a cancelled pointer) ends. Each tool is
// a small state machine in its own file; a gesture that opened an undo step through
// `beginGesture` closes it on release and on cancel alike.

import type { Draft } from "immer";
import type { DocumentModel, Obj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { slotsOf, withObjectsChanged } from "../edit/pageEdit";
import type { PageContext, PointerInput } from "./context";

export interface Gesture {
  move(input: PointerInput): void;
  up(input: PointerInput): void;
  /** The pointer was taken away (lost capture, cancel): end without finishing what a release would. */
  cancel(): void;
}

/**
 * Changes the page's objects without an undo step; the gesture's `endGesture` makes the one step.
 * Only the changed objects are copied: a pointer move costs the same in a long document.
 */
export function liveObjects(ctx: PageContext, change: (obj: Obj) => void, ids: ReadonlySet<string>): void {
  const model = appStore.getState().docs[ctx.docId]?.model;
  const slots = slotsOf(model, ids, ctx.index);
  if (!model || slots.size === 0) return;
  const next = withObjectsChanged(model, slots, change);
  // A recipe that answers a value replaces the model with it.
  appStore.getState().live(ctx.docId, () => next as Draft<DocumentModel>);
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
