// The window's own operations (native dialogs, the opener, the title, closing) and the events the
// window sends. With `api.ts` for the commands, the only way to the bridge.

import { native as bridged, type OpenDialogOptions, type SaveDialogOptions } from "../bridge";
import { translate } from "./i18n/translate";

export type {
  DialogFilter,
  FileDrop,
  MessageDialogOptions,
  OpenDialogOptions,
  SaveDialogOptions,
  ShellEvents,
  UpdateProgress,
  UpdateRelease,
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

/**
 * The file choosers speak the interface's language in their titles and buttons, whatever language
 * the system's own toolkit would use.
 */
export const native = {
  ...bridged,
  openDialog: (options: OpenDialogOptions) =>
    bridged.openDialog({
      title: translate(options.directory ? "dialog.chooseFolder" : "dialog.open"),
      accept: translate(options.directory ? "dialog.choose" : "dialog.openButton"),
      cancel: translate("common.cancel"),
      ...options,
    }),
  saveDialog: (options: SaveDialogOptions) =>
    bridged.saveDialog({
      title: translate("dialog.save"),
      accept: translate("dialog.saveButton"),
      cancel: translate("common.cancel"),
      replaceQuestion: replaceQuestion(),
      ...options,
    }),
};
