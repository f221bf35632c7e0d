// The window's own operations (native dialogs, the opener, the title, closing) and the events the
// window sends. With `api.ts` for the commands, the only way to the bridge.

import { native as bridged, type SaveDialogOptions } from "../bridge";
import { translate } from "./i18n/translate";

export type {
  DialogFilter,
  FileDrop,
  MessageDialogOptions,
  OpenDialogOptions,
  SaveDialogOptions,
  ShellEvents,
} from "../bridge";
export { installEventSink, onEvent } from "../bridge";

/** The window asks before a file is replaced; it asks in the interface's language. */
function replaceQuestion(): NonNullable<SaveDialogOptions["replaceQuestion"]> {
  return {
    title: translate("replace.title"),
    heading: translate("replace.heading"),
    body: translate("replace.body"),
    replace: translate("replace.replace"),
    cancel: translate("replace.cancel"),
  };
}

export const native = {
  ...bridged,
  saveDialog: (options: SaveDialogOptions) =>
    bridged.saveDialog({ replaceQuestion: replaceQuestion(), ...options }),
};
