// The recent-files list, kept with the settings: newest first, each path once.

import { persistSettings } from "./settings";
import { appStore } from "./store";

export const RECENT_LIMIT = 12;

/** Puts a path at the top of the recent list. Paths are compared exactly, as the file system does. */
export function addRecent(path: string): void {
  const { settings, setSettings } = appStore.getState();
  const recent = [path, ...settings.recent.filter((entry) => entry !== path)].slice(0, RECENT_LIMIT);
  setSettings({ recent });
  persistSettings();
}
