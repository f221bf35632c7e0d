// The window's own operations (native dialogs, the opener, the title, closing) and the events the
// window sends. With `api.ts` for the commands, the only way to the bridge.

export type {
  DialogFilter,
  FileDrop,
  MessageDialogOptions,
  OpenDialogOptions,
  SaveDialogOptions,
  ShellEvents,
} from "../bridge";
export { installEventSink, native, onEvent } from "../bridge";
