// Updates: checks on a schedule and on request, the download and installation with its progress,
// and the restart, which first autosaves unsaved work and does not happen when that fails.

import { create } from "zustand";
import { errorText } from "./api";
import { translate } from "./i18n/translate";
import { native, onEvent, type UpdateRelease } from "./native";
import { autosaveAll } from "./project/autosave";
import { appStore } from "./store";

export const FIRST_CHECK_MS = 20_000;
export const CHECK_EVERY_MS = 21_600_000;

/** The text the host answers when this build has no update source. */
const NO_SOURCE = "no update source is set in this build";

export interface DownloadState {
  received: number;
  /** Null while the server has not said how large the package is. */
  total: number | null;
  finished: boolean;
}

interface UpdateState {
  available: UpdateRelease | null;
  /** Null while no download runs. */
  download: DownloadState | null;
  dismissedVersion: string | null;
  /** Whether the build has an update source to check; null until the host has said. */
  source: boolean | null;
  /** The version installed since the program started: what is left is the restart. */
  installedVersion: string | null;
}

export const updateStore = create<UpdateState>(() => ({
  available: null,
  download: null,
  dismissedVersion: null,
  source: null,
  installedVersion: null,
}));

/** Whether the update on offer is installed already and waits only for the restart. */
export function awaitsRestart(state: UpdateState): boolean {
  return state.available !== null && state.available.version === state.installedVersion;
}

/**
 * Whether this build can check for updates at all, asked of the host once. A build without an
 * update source neither checks nor offers to.
 */
export async function learnUpdateSource(): Promise<boolean> {
  const known = updateStore.getState().source;
  if (known !== null) return known;
  const source = await native.hasUpdateSource().catch(() => false);
  updateStore.setState({ source });
  return source;
}

/** The part of the download received, 0 to 1, or null when its size is not known. */
export function downloadFraction(download: DownloadState): number | null {
  if (download.finished) return 1;
  if (download.total === null || download.total <= 0) return null;
  return Math.min(1, download.received / download.total);
}

function failureText(error: unknown): string {
  const text = errorText(error);
  return text === NO_SOURCE ? translate("update.noSource") : text;
}

export async function checkForUpdates(manual = false): Promise<void> {
  let release: UpdateRelease | null;
  try {
    release = await native.checkForUpdate();
  } catch (error) {
    if (!manual) {
      console.warn("update check failed", error);
      return;
    }
    if (errorText(error) === NO_SOURCE) appStore.getState().toast("info", translate("update.noSource"));
    else appStore.getState().toast("error", translate("update.checkFailed", { error: failureText(error) }));
    return;
  }
  if (release) {
    updateStore.setState(manual ? { available: release, dismissedVersion: null } : { available: release });
  } else if (manual) {
    appStore.getState().toast("success", translate("update.upToDate"));
  }
}

/**
 * Checks 20 seconds after start and every six hours after, while the setting allows it and the
 * build has an update source.
 */
export function startUpdateSchedule(): () => void {
  void learnUpdateSource();
  const run = () => {
    if (appStore.getState().settings.autoUpdate !== false && updateStore.getState().source === true)
      void checkForUpdates(false);
  };
  const first = setTimeout(run, FIRST_CHECK_MS);
  const every = setInterval(run, CHECK_EVERY_MS);
  return () => {
    clearTimeout(first);
    clearInterval(every);
  };
}

/**
 * Downloads and installs the update, then restarts once every piece of unsaved work has its
 * autosave; when one could not be written the program stays open and says which would be lost.
 * An update installed already is not installed again: only the restart is tried again.
 */
export async function installUpdate(): Promise<void> {
  const state = updateStore.getState();
  const { available, download } = state;
  if (!available || download) return;
  if (awaitsRestart(state)) return restartAfterUpdate();
  updateStore.setState({ download: { received: 0, total: null, finished: false } });
  const stop = onEvent("update-progress", (progress) => {
    updateStore.setState({
      download: { received: progress.received, total: progress.total, finished: progress.finished },
    });
  });
  try {
    await native.installUpdate();
  } catch (error) {
    updateStore.setState({ download: null });
    appStore.getState().toast("error", translate("update.installFailed", { error: failureText(error) }));
    return;
  } finally {
    stop();
  }
  updateStore.setState({ download: null, installedVersion: available.version });
  await restartAfterUpdate();
}

async function restartAfterUpdate(): Promise<void> {
  const failures = await autosaveAll();
  if (failures.length > 0) {
    const names = failures.map((failure) => `“${failure.name}”`).join(", ");
    appStore.getState().toast("error", translate("update.notRestarted", { names }));
    return;
  }
  try {
    await native.restart();
  } catch (error) {
    appStore.getState().toast("error", translate("update.restartFailed", { error: failureText(error) }));
  }
}
