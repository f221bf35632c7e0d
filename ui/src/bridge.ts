// The one module that talks to the window shell: commands and native operations travel as POST
// requests on the program's own scheme, events arrive through a global function the shell calls.

const IPC_BASE = "quirevale://app/ipc/";

/** Where requests go; tests and the preview page replace it with a fake. */
export type Transport = (url: string, init: RequestInit) => Promise<Response>;

let transport: Transport = (url, init) => fetch(url, init);

export function setTransport(next: Transport): void {
  transport = next;
}

async function reply(response: Response): Promise<unknown> {
  const type = response.headers.get("content-type") ?? "";
  if (!response.ok) {
    const body = await response.text();
    let message: unknown = body;
    try {
      message = JSON.parse(body);
    } catch {
      // A body that is not JSON is the message as it stands.
    }
    throw typeof message === "string" ? message : body;
  }
  if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
  const text = await response.text();
  return text === "" ? null : JSON.parse(text);
}

/** A JSON command; the reply is the parsed value, or an ArrayBuffer for a raw reply. */
export async function invoke<T>(name: string, args: object = {}): Promise<T> {
  const response = await transport(IPC_BASE + name, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(args),
  });
  return (await reply(response)) as T;
}

/** A command whose request body is raw bytes. A Blob would crash the host, so only arrays pass. */
export async function invokeRaw<T>(
  name: string,
  body: Uint8Array,
  headers: Record<string, string>,
): Promise<T> {
  const response = await transport(IPC_BASE + name, {
    method: "POST",
    headers: { ...headers, "content-type": "application/octet-stream" },
    body: body as Uint8Array<ArrayBuffer>,
  });
  return (await reply(response)) as T;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  /** The texts of the accepting and the cancelling button. */
  accept?: string;
  cancel?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  accept?: string;
  cancel?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  /** The question before an existing file is replaced; "{name}" in the heading is the file's name. */
  replaceQuestion?: { title: string; heading: string; body: string; replace: string; cancel: string };
}

export interface MessageDialogOptions {
  title?: string;
  message: string;
  kind?: "info" | "warning" | "error";
  buttons?: "ok" | "okCancel" | "yesNo";
}

export const native = {
  openDialog: (options: OpenDialogOptions) => invoke<string | string[] | null>("dialog:open", options),
  saveDialog: (options: SaveDialogOptions) => invoke<string | null>("dialog:save", options),
  messageDialog: (options: MessageDialogOptions) => invoke<boolean>("dialog:message", options),
  openPath: (path: string) => invoke<null>("opener:open-path", { path }),
  openUrl: (url: string) => invoke<null>("opener:open-url", { url }),
  reveal: (path: string) => invoke<null>("opener:reveal", { path }),
  setTitle: (title: string) => invoke<null>("window:set-title", { title }),
  closeWindow: () => invoke<null>("window:close"),
  restart: () => invoke<null>("process:restart"),
  /** Whether this build has an update source to check at all. */
  hasUpdateSource: () => invoke<boolean>("updater:source"),
  /** The newer release the build's update source offers, or null when this version is the newest. */
  checkForUpdate: () => invoke<UpdateRelease | null>("updater:check"),
  /** Downloads, verifies and installs the release the last check found; "update-progress" follows it. */
  installUpdate: () => invoke<null>("updater:install"),
};

export interface UpdateRelease {
  version: string;
  date: string;
  /** The release notes, empty when there are none. */
  body: string;
}

export interface UpdateProgress {
  received: number;
  /** The size the server announced, null when it did not. */
  total: number | null;
  finished: boolean;
}

export interface FileDrop {
  paths: string[];
  x: number;
  y: number;
}

export interface ShellEvents {
  "open-files": string[];
  "file-drag-enter": null;
  "file-drag-leave": null;
  "file-drop": FileDrop;
  "close-requested": null;
  /** Pages of a running export written so far, of the pages it writes; `reading`, from 1, is a
   * page whose picture is being read for its text layer. */
  "export-progress": { done: number; total: number; reading?: number };
  /** The bytes of a running update's download so far. */
  "update-progress": UpdateProgress;
}

type Listener = (payload: never) => void;
const listeners = new Map<string, Set<Listener>>();

// Events that must not be lost when they arrive before the interface listens for them; they wait
// for their first listener. A drag's enter and leave are only worth anything at once.
const KEPT_UNTIL_HEARD = new Set(["open-files", "file-drop", "close-requested"]);
const unheard: [string, unknown][] = [];

declare global {
  interface Window {
    __quirevaleEvent?: (name: string, payload: unknown) => void;
    /** Events the shell sent before the page installed its receiver. */
    __quirevalePending?: [string, unknown][];
  }
}

/** Makes the page able to receive events; called once at start-up, before the first command. */
export function installEventSink(): void {
  window.__quirevaleEvent = (name, payload) => emitEvent(name, payload);
  const pending = window.__quirevalePending ?? [];
  window.__quirevalePending = [];
  for (const [name, payload] of pending) emitEvent(name, payload);
}

function deliver(listener: Listener, name: string, payload: unknown): void {
  try {
    (listener as (payload: unknown) => void)(payload);
  } catch (error) {
    console.error(`listener of ${name} failed`, error);
  }
}

export function emitEvent(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set || set.size === 0) {
    if (KEPT_UNTIL_HEARD.has(name)) unheard.push([name, payload]);
    return;
  }
  for (const listener of [...set]) deliver(listener, name, payload);
}

/** Subscribes to a shell event; the returned function unsubscribes. */
export function onEvent<K extends keyof ShellEvents>(
  name: K,
  listener: (payload: ShellEvents[K]) => void,
): () => void {
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(listener as Listener);
  for (let i = 0; i < unheard.length; ) {
    const [event, payload] = unheard[i] as [string, unknown];
    if (event === name) {
      unheard.splice(i, 1);
      deliver(listener as Listener, name, payload);
    } else i += 1;
  }
  return () => {
    set.delete(listener as Listener);
  };
}
