// What the application root does for the whole window: start-up, autosave, the close guard and the
// title. Kept apart from the views so that each can be driven by a test.

import { api } from "./api";
import { whileBusy } from "./busy";
import { isProjectPath, openAny } from "./files";
import { native, onEvent } from "./native";
import { autosaveAll } from "./project/autosave";
import { askToQuit } from "./project/QuitQuestion";
import { saveAllUnsaved } from "./project/save";
import { flushSettings, loadSettings } from "./settings";
import { type AppState, appStore } from "./store";
import { annexOrganiser, views } from "./views";

const store = () => appStore.getState();

/** Opening files that arrive from outside shows nothing when the command itself fails. */
function openArrived(paths: string[]): Promise<void> {
  return openAny(paths).catch((error) => console.error("opening arrived files failed", error));
}

/** How long the window stays blank at most while the files given at start-up open. */
export const START_FILES_WAIT_MS = 300;

/**
 * The questions of start-up are asked together. Files given at start-up are opened before the
 * first view is drawn, so that the window goes straight to them and the back-end reads them while
 * the page draws: its first picture is the document, not its bars alone a moment before, which
 * would cost the document the time of one more layout and paint. A file that asks for a password,
 * or is slow to come, has the window drawn once the wait is over. The font list, wanted only by
 * the font pickers, is asked last.
 */
export async function startUp(): Promise<void> {
  // Without an answer there are no start-up files, and no default font.
  const files = api.startupFiles().catch((): string[] => []);
  const info = api.appInfo().catch(() => null);
  await loadSettings();
  const startFiles = await files;
  if (startFiles.length > 0) {
    appStore.setState({ openingAtStart: true });
    const opening = openArrived(startFiles).finally(() => appStore.setState({ openingAtStart: false }));
    await Promise.race([opening, new Promise((resolve) => setTimeout(resolve, START_FILES_WAIT_MS))]);
  }
  appStore.setState({ defaultFont: (await info)?.defaultFont ?? "", ready: true });
  api
    .listFonts()
    .then((fonts) => appStore.setState({ fonts }))
    .catch(() => {});
}

export function subscribeOpenFiles(): () => void {
  return onEvent("open-files", (paths) => {
    if (Array.isArray(paths) && paths.length > 0) void openArrived(paths);
  });
}

const AUTOSAVE_TICK_MS = 5000;
let lastAutosave = Date.now();

/** Called when the page loads: the first pass waits a whole interval from then. */
export function resetAutosaveClock(now = Date.now()): void {
  lastAutosave = now;
}

const ignore = () => {};

/** One tick of the autosave timer; a pass writes every dirty document and bundle. */
export function autosaveTick(now = Date.now()): void {
  const seconds = store().settings.autosaveSeconds;
  if (!seconds) return;
  if (now - lastAutosave < seconds * 1000) return;
  lastAutosave = now;
  void autosaveAll();
}

export function startAutosaveTimer(): () => void {
  const timer = setInterval(() => autosaveTick(), AUTOSAVE_TICK_MS);
  return () => clearInterval(timer);
}

export function hasUnsavedWork(state: AppState = store()): boolean {
  return (
    Object.values(state.docs).some((doc) => doc.dirty) || Object.values(state.annexes).some((a) => a.dirty)
  );
}

let asking = false;

/**
 * The window closes at once when nothing is unsaved. Otherwise every unsaved piece of work is
 * autosaved first, and the question says whether that worked; only a yes closes the window. A
 * settings change still waiting for its save is written before the window goes.
 */
export async function onCloseRequested(): Promise<void> {
  if (asking) return;
  asking = true;
  try {
    if (hasUnsavedWork()) {
      const failures = await whileBusy("busy.autosaving", autosaveAll);
      const answer = await askToQuit(failures);
      if (answer === "stay" || (answer === "save" && !(await saveAllUnsaved()))) return;
    }
    await flushSettings();
  } finally {
    asking = false;
  }
  await native.closeWindow().catch((error) => console.error("closing the window failed", error));
}

export function subscribeCloseRequest(): () => void {
  return onEvent("close-requested", () => void onCloseRequested());
}

/** The name shown in the window title for the active tab: a document's or a bundle's. */
export function activeName(state: AppState): string {
  const tab = state.tabs.find((candidate) => candidate.id === state.activeTab);
  if (tab?.kind === "editor" && tab.docId) return state.docs[tab.docId]?.model.name ?? "";
  if (tab?.kind === "annex" && tab.annexId) return state.annexes[tab.annexId]?.project.name ?? "";
  return "";
}

export function windowTitle(name: string): string {
  return name ? `${name} — Quirevale` : "Quirevale";
}

export function keepWindowTitle(): () => void {
  let shown: string | undefined;
  const update = (state: AppState) => {
    const title = windowTitle(activeName(state));
    if (title === shown) return;
    shown = title;
    native.setTitle(title).catch(ignore);
  };
  update(store());
  return appStore.subscribe(update);
}

/** What a drop on the window would do, as the overlay says it while files are held over it. */
export function dropHintKey(
  state: AppState = store(),
): "home.dropNow" | "home.dropInsert" | "home.dropAnnex" {
  const tab = state.tabs.find((candidate) => candidate.id === state.activeTab);
  if (tab?.kind === "annex" && tab.annexId && annexOrganiser()) return "home.dropAnnex";
  if (tab?.kind === "editor" && tab.docId && state.docs[tab.docId]) return "home.dropInsert";
  return "home.dropNow";
}

/** Files dropped on the window go where the active tab says; a project always opens in its own tab. */
export async function routeDroppedFiles(paths: string[]): Promise<void> {
  const state = store();
  const tab = state.tabs.find((candidate) => candidate.id === state.activeTab);
  const annex = annexOrganiser();
  if (tab?.kind === "annex" && tab.annexId && annex) {
    await annex.addFilesToAnnex(tab.annexId, paths);
  } else if (tab?.kind === "editor" && tab.docId && !paths.some(isProjectPath)) {
    const untaken = await views().dropIntoDoc(tab.docId, paths);
    if (untaken.length > 0) await openAny(untaken);
  } else {
    await openAny(paths);
  }
}
